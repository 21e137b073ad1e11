# Shared by the stand-in AI tools: how they misbehave when asked, and how they read and write a
# JSON settings file the way a real tool does (the whole file rewritten, two-space indent).
#
# KIVRO_STAND_IN selects the behaviour: unset or "writes" edits the file; "silent" exits 0
# without writing; "elsewhere" writes another file; "fail" exits 1; "grandchild" leaves a child
# that holds standard output and sleeps, its pid written to KIVRO_STAND_IN_PIDFILE.
# KIVRO_STAND_IN_LOG, when set, receives one line per call with the arguments.
package StandIn;

use strict;
use warnings;
use JSON::PP;
use File::Basename qw(dirname basename);
use File::Path qw(make_path);

sub begin {
    my @args = @_;
    if (my $log = $ENV{KIVRO_STAND_IN_LOG}) {
        open(my $fh, '>>', $log) or die "log: $!";
        print {$fh} basename($0), ' ', join(' ', @args), "\n";
        close $fh;
    }
    my $mode = $ENV{KIVRO_STAND_IN} // 'writes';
    return if $mode eq 'writes';
    if ($mode eq 'silent') {
        print "Added.\n";
        exit 0;
    }
    if ($mode eq 'elsewhere') {
        write_text("$ENV{HOME}/stand-in-elsewhere.json", "{}\n");
        exit 0;
    }
    if ($mode eq 'fail') {
        print STDERR "error: something went wrong\n";
        exit 1;
    }
    if ($mode eq 'grandchild') {
        my $pid = fork();
        die "fork: $!" unless defined $pid;
        if ($pid == 0) {
            sleep 60;
            print "late\n";
            exit 0;
        }
        write_text($ENV{KIVRO_STAND_IN_PIDFILE}, "$pid\n") if $ENV{KIVRO_STAND_IN_PIDFILE};
        print "started\n";
        exit 0;
    }
    die "unknown stand-in mode $mode\n";
}

sub read_json {
    my ($path) = @_;
    return {} unless -e $path;
    open(my $fh, '<:raw', $path) or die "read $path: $!";
    local $/;
    my $bytes = <$fh>;
    close $fh;
    return {} if $bytes =~ /^\s*$/;
    return JSON::PP->new->utf8->relaxed->decode($bytes);
}

sub write_json {
    my ($path, $data) = @_;
    my $text = JSON::PP->new->utf8->canonical->pretty->indent_length(2)->encode($data);
    write_text($path, $text);
}

sub write_text {
    my ($path, $text) = @_;
    make_path(dirname($path));
    open(my $fh, '>:raw', $path) or die "write $path: $!";
    print {$fh} $text;
    close $fh;
}

sub fail {
    print STDERR @_, "\n";
    exit 1;
}

1;
