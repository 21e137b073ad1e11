#!/usr/bin/python3
# A screen saver service that is slow to answer, as a desktop's helper is when the bus starts it on
# a busy machine: it takes the name given and answers GetActive after a second. Each start is noted
# in the log file given.
#   slow-screensaver.py <bus name> <log file>
import sys
import time

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

name, log = sys.argv[1], sys.argv[2]
interface = name
path = '/' + name.replace('.', '/')

with open(log, 'a') as out:
    out.write(name + '\n')


class ScreenSaver(dbus.service.Object):
    @dbus.service.method(interface, in_signature='', out_signature='b')
    def GetActive(self):
        time.sleep(1)
        return False

    @dbus.service.method(interface, in_signature='', out_signature='u')
    def GetSessionIdleTime(self):
        time.sleep(1)
        return 0


dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
keep = dbus.service.BusName(name, bus)
ScreenSaver(bus, path)
GLib.MainLoop().run()
