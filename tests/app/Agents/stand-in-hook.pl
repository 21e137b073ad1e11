#!/usr/bin/perl
# Stands in for the agents' hook script: sends the hook JSON on standard input as one line over
# Kivro's agent socket and prints whatever reply line comes back.
use strict;
use warnings;
use IO::Socket::UNIX;

my $source = shift // 'claude';
my $data = ($ENV{XDG_DATA_HOME} // '') =~ m{^/} ? $ENV{XDG_DATA_HOME} : "$ENV{HOME}/.local/share";
my $json = do { local $/; <STDIN> } // '';
$json =~ s/[\r\n]+/ /g;
my $socket = IO::Socket::UNIX->new(Type => SOCK_STREAM(), Peer => "$data/Kivro/agent.sock") or exit 0;
print {$socket} "$source\t$json\n";
local $/;
my $reply = <$socket>;
print $reply if defined $reply;
