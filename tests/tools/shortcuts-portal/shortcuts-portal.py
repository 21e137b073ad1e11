#!/usr/bin/python3
"""A stand-in for the desktop portal's GlobalShortcuts, RemoteDesktop and Screenshot services on the
session bus it is started on.

Every shortcut offered is confirmed at once, with its preferred key written as a desktop writes it
("Shift+Super+Space"), or the key --key id=words gives it ("" for none), unless its id is named in
--decline. --refuse answers every BindShortcuts as cancelled by the user; --silent-bind never answers
one, as a desktop that offers the service but binds nothing; --bind-nothing answers each at once as
done with no shortcut bound, as KDE's portal of Plasma 5 does. A test drives it through
org.kivro.test.ShortcutsPortal on the same object: Activate(id) presses a bound shortcut, Offered()
returns what was last offered as JSON lines, Rebind(id, words) gives a bound shortcut another key as
the user would in the desktop's settings.

A remote desktop session's Start is granted at once, as a user consenting would be, unless
--refuse-remote cancels it. A Start (Starts()) without a valid restore token counts as one consent
(Consents());
each Start hands out a fresh single-use token. The keys sent are recorded (Keys(), one "keysym state"
line each) and, where mutter's own remote desktop service is on the bus, typed on its seat.

Screenshot answers as the user taking a picture would: the stand-in writes a fresh PNG of its own
(400 x 300, orange with a blue 100 x 50 block at the top left) into its picture folder and answers
with its file URI; PickColor answers with the colour --color gives (red,green,blue from 0 to 1).
--screenshot-response answers both with that response instead (1 cancelled, 2 failed);
--without-screenshot leaves the interface out, as a desktop with no screenshot service does.
Pictures() lists the pictures written, ScreenshotOptions() the options of each request as JSON lines.
--witness NAME asks the test as each Screenshot or PickColor arrives, before it is answered, what
is on the screen then (Look() of org.kivro.test.Witness at /witness of the bus name NAME), as the
desktop's tool looks at it; Witnessed() gives the answers, one JSON string a request.
"""

import argparse
import json
import os
import shutil
import signal
import struct
import sys
import tempfile
import uuid
import zlib

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

BUS_NAME = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
IFACE = "org.freedesktop.portal.GlobalShortcuts"
REMOTE = "org.freedesktop.portal.RemoteDesktop"
CONTROL = "org.kivro.test.ShortcutsPortal"
MUTTER = "org.gnome.Mutter.RemoteDesktop"
REQUEST = "org.freedesktop.portal.Request"
SESSION = "org.freedesktop.portal.Session"
SCREENSHOT = "org.freedesktop.portal.Screenshot"
ORANGE = (0xFF, 0x80, 0x00)
BLUE = (0x33, 0x66, 0xCC)


def png(width, height, pixel):
    """A PNG of 8-bit RGB pixels, pixel(x, y) giving each."""
    rows = b"".join(b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")


def unknown_method(name):
    return dbus.exceptions.DBusException("No such interface \"%s\"" % SCREENSHOT,
                                         name="org.freedesktop.DBus.Error.UnknownMethod")


def request_path(sender, token):
    return "%s/request/%s/%s" % (PATH, sender[1:].replace(".", "_"), token)


class Request(dbus.service.Object):
    def __init__(self, bus, path):
        super().__init__(bus, path)

    @dbus.service.signal(REQUEST, signature="ua{sv}")
    def Response(self, response, results):
        pass


class Session(dbus.service.Object):
    def __init__(self, portal, path):
        super().__init__(portal.bus, path)
        self.portal = portal
        self.path = path
        self.devices = {}
        self.started = False
        self.mutter = None

    @dbus.service.signal(SESSION, signature="a{sv}")
    def Closed(self, details):
        pass

    @dbus.service.method(SESSION, in_signature="", out_signature="")
    def Close(self):
        self.portal.sessions.pop(self.path, None)
        if self.mutter is not None:
            try:
                self.mutter.Stop()
            except dbus.exceptions.DBusException:
                pass
        self.remove_from_connection()


class RemoteDesktop(dbus.service.Object):
    """The RemoteDesktop methods; the portal's own class has the shortcut service's CreateSession,
    and dbus-python finds each by its interface along the classes."""

    def session_of(self, path):
        session = self.sessions.get(str(path))
        if session is None:
            raise dbus.exceptions.DBusException("no such session", name="org.freedesktop.portal.Error.NotFound")
        return session

    @dbus.service.method(REMOTE, in_signature="a{sv}", out_signature="o", sender_keyword="sender")
    def CreateSession(self, options, sender=None):
        return self.create_session(options, sender)

    @dbus.service.method(REMOTE, in_signature="oa{sv}", out_signature="o", sender_keyword="sender")
    def SelectDevices(self, session, options, sender=None):
        self.session_of(session).devices = dict(options)
        return self.answer(sender, str(options.get("handle_token", "t")), 0, {})

    @dbus.service.method(REMOTE, in_signature="osa{sv}", out_signature="o", sender_keyword="sender")
    def Start(self, session, parent_window, options, sender=None):
        token = str(options.get("handle_token", "t"))
        entry = self.session_of(session)
        self.starts += 1
        if self.refuse_remote:
            return self.answer(sender, token, 1, {})
        restore = str(entry.devices.get("restore_token", ""))
        if restore in self.tokens:
            self.tokens.discard(restore)
        else:
            self.consents += 1
        results = {"devices": dbus.UInt32(int(entry.devices.get("types", 1)))}
        if int(entry.devices.get("persist_mode", 0)) == 2:
            fresh = uuid.uuid4().hex
            self.tokens.add(fresh)
            results["restore_token"] = dbus.String(fresh)
        entry.started = True
        entry.mutter = self.mutter_session()
        return self.answer(sender, token, 0, results)

    def mutter_session(self):
        """A session of mutter's remote desktop, when mutter is on this bus."""
        try:
            remote = self.bus.get_object(MUTTER, "/org/gnome/Mutter/RemoteDesktop")
            path = dbus.Interface(remote, MUTTER).CreateSession()
            session = dbus.Interface(self.bus.get_object(MUTTER, path), MUTTER + ".Session")
            session.Start()
        except dbus.exceptions.DBusException:
            return None
        # mutter makes its virtual keyboard at the first key; a lone Shift readies it.
        session.NotifyKeyboardKeysym(dbus.UInt32(0xffe1), True)
        session.NotifyKeyboardKeysym(dbus.UInt32(0xffe1), False)
        return session

    @dbus.service.method(REMOTE, in_signature="oa{sv}iu", out_signature="")
    def NotifyKeyboardKeysym(self, session, options, keysym, state):
        entry = self.session_of(session)
        if not entry.started:
            raise dbus.exceptions.DBusException("session not started", name="org.freedesktop.portal.Error.Failed")
        self.keys.append("%#x %d" % (keysym, state))
        if entry.mutter is not None:
            entry.mutter.NotifyKeyboardKeysym(dbus.UInt32(keysym), bool(state))

    @dbus.service.method(CONTROL, in_signature="", out_signature="i")
    def Consents(self):
        return self.consents

    @dbus.service.method(CONTROL, in_signature="", out_signature="i")
    def Starts(self):
        return self.starts

    @dbus.service.method(CONTROL, in_signature="", out_signature="s")
    def Keys(self):
        return "\n".join(self.keys)

    @dbus.service.method(CONTROL, in_signature="", out_signature="i")
    def CloseSessions(self):
        """The desktop ends every session, as when the user stops the sharing."""
        sessions = list(self.sessions.values())
        for session in sessions:
            session.Closed(dbus.Dictionary({}, signature="sv"))
            session.Close()
        return len(sessions)



class Screenshot(dbus.service.Object):
    """The Screenshot methods, answered through request objects as the portal does."""

    def look(self):
        """Asks the test what is on the screen; the request's answer waits for its reply. Asked
        without blocking: the test may be calling the stand-in meanwhile."""
        if not self.witness:
            return

        def done(seen):
            self.witnessed.append(seen)
            for emit in self.after_look:
                emit()
            self.after_look = []

        self.looking = True
        test = dbus.Interface(self.bus.get_object(self.witness, "/witness", introspect=False),
                              "org.kivro.test.Witness")

        def seen(text):
            self.looking = False
            done(str(text))

        def failed(error):
            self.looking = False
            done("failed: %s" % error)

        test.Look(reply_handler=seen, error_handler=failed, timeout=20)

    @dbus.service.method(CONTROL, in_signature="", out_signature="s")
    def Witnessed(self):
        return "\n".join(json.dumps(w) for w in self.witnessed)

    @dbus.service.method(SCREENSHOT, in_signature="sa{sv}", out_signature="o", sender_keyword="sender")
    def Screenshot(self, parent_window, options, sender=None):
        if self.without_screenshot:
            raise unknown_method("Screenshot")
        token = str(options.get("handle_token", "t"))
        self.look()
        self.screenshot_options.append({str(k): bool(v) if isinstance(v, dbus.Boolean) else str(v)
                                        for k, v in options.items() if k != "handle_token"})
        if self.screenshot_response != 0:
            return self.answer(sender, token, self.screenshot_response, {})
        fd, path = tempfile.mkstemp(prefix="Screenshot-", suffix=".png", dir=self.picture_dir)
        with os.fdopen(fd, "wb") as picture:
            picture.write(png(400, 300, lambda x, y: BLUE if x < 100 and y < 50 else ORANGE))
        self.pictures.append(path)
        return self.answer(sender, token, 0, {"uri": dbus.String("file://" + path)})

    @dbus.service.method(SCREENSHOT, in_signature="sa{sv}", out_signature="o", sender_keyword="sender")
    def PickColor(self, parent_window, options, sender=None):
        if self.without_screenshot:
            raise unknown_method("PickColor")
        token = str(options.get("handle_token", "t"))
        self.look()
        if self.screenshot_response != 0:
            return self.answer(sender, token, self.screenshot_response, {})
        color = dbus.Struct([dbus.Double(c) for c in self.color], signature="ddd")
        return self.answer(sender, token, 0, {"color": color})

    @dbus.service.method(CONTROL, in_signature="", out_signature="s")
    def Pictures(self):
        return "\n".join(self.pictures)

    @dbus.service.method(CONTROL, in_signature="", out_signature="s")
    def ScreenshotOptions(self):
        return "\n".join(json.dumps(o, sort_keys=True) for o in self.screenshot_options)


class Portal(RemoteDesktop, Screenshot):
    def __init__(self, bus, declined, refuse, refuse_remote, keys, screenshot, silent_bind=False,
                 bind_nothing=False):
        super().__init__(bus, PATH)
        self.bus = bus
        self.declined = declined
        self.refuse = refuse
        self.silent_bind = silent_bind
        self.bind_nothing = bind_nothing
        self.refuse_remote = refuse_remote
        self.consents = 0
        self.starts = 0
        self.tokens = set()  # handed out and not yet used
        self.keys = []
        self.sessions = {}
        self.bound = {}  # session path -> [shortcut ids]
        self.offered = []
        self.keys_given = keys  # shortcut id -> the desktop's words for its key
        self.descriptions = {}  # bound shortcut id -> its description
        self.silent_requests = []  # the binds never answered
        self.without_screenshot = screenshot.without
        self.screenshot_response = screenshot.response
        self.color = screenshot.color
        self.witness = screenshot.witness
        self.looking = False
        self.after_look = []  # answers held until the test has said what is on the screen
        self.witnessed = []
        self.picture_dir = tempfile.mkdtemp(prefix="portal-pictures-")
        self.pictures = []
        self.screenshot_options = []

    def answer(self, sender, token, response, results):
        request = Request(self.bus, request_path(sender, token))

        def emit():
            request.Response(dbus.UInt32(response), dbus.Dictionary(results, signature="sv"))
            request.remove_from_connection()
            return False

        if self.looking:
            self.after_look.append(emit)
        else:
            GLib.idle_add(emit)
        return dbus.ObjectPath(request_path(sender, token))

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        if interface == IFACE and name == "version":
            return dbus.UInt32(1, variant_level=1)
        if interface == SCREENSHOT and name == "version" and not self.without_screenshot:
            return dbus.UInt32(2, variant_level=1)
        if interface == SCREENSHOT and self.without_screenshot:
            raise dbus.exceptions.DBusException("No such interface", name="org.freedesktop.DBus.Error.InvalidArgs")
        raise dbus.exceptions.DBusException("no such property", name="org.freedesktop.DBus.Error.UnknownProperty")

    def create_session(self, options, sender):
        token = str(options.get("handle_token", "t"))
        path = "%s/session/%s/%s" % (PATH, sender[1:].replace(".", "_"), options.get("session_handle_token", "s"))
        self.sessions[path] = Session(self, path)
        return self.answer(sender, token, 0, {"session_handle": dbus.String(path)})

    @dbus.service.method(IFACE, in_signature="a{sv}", out_signature="o", sender_keyword="sender")
    def CreateSession(self, options, sender=None):
        return self.create_session(options, sender)

    @dbus.service.method(IFACE, in_signature="oa(sa{sv})sa{sv}", out_signature="o", sender_keyword="sender")
    def BindShortcuts(self, session, shortcuts, parent_window, options, sender=None):
        token = str(options.get("handle_token", "t"))
        if str(session) not in self.sessions:
            raise dbus.exceptions.DBusException("no such session", name="org.freedesktop.portal.Error.NotFound")
        self.offered = [{"id": str(i), **{str(k): str(v) for k, v in o.items()}} for i, o in shortcuts]
        if self.refuse:
            return self.answer(sender, token, 1, {})
        if self.silent_bind:
            self.silent_requests.append(Request(self.bus, request_path(sender, token)))
            return dbus.ObjectPath(request_path(sender, token))
        if self.bind_nothing:
            return self.answer(sender, token, 0, {"shortcuts": self.described([])})
        kept = [(i, o) for i, o in shortcuts if str(i) not in self.declined]
        self.bound[str(session)] = [str(i) for i, _ in kept]
        result = self.described([(str(i), str(o.get("description", "")),
                                   self.keys_given.get(str(i), words(str(o.get("preferred_trigger", "")))))
                                  for i, o in kept])
        self.descriptions = {str(i): str(o.get("description", "")) for i, o in kept}
        return self.answer(sender, token, 0, {"shortcuts": result})

    @staticmethod
    def described(shortcuts):
        return dbus.Array(
            [dbus.Struct((i, dbus.Dictionary({"description": d, "trigger_description": k}, signature="sv")))
             for i, d, k in shortcuts],
            signature="(sa{sv})")

    @dbus.service.signal(IFACE, signature="oa(sa{sv})")
    def ShortcutsChanged(self, session, shortcuts):
        pass

    @dbus.service.method(CONTROL, in_signature="ss", out_signature="b")
    def Rebind(self, shortcut, key):
        changed = False
        for session, ids in self.bound.items():
            if session in self.sessions and shortcut in ids:
                description = self.descriptions.get(shortcut, "")
                self.ShortcutsChanged(dbus.ObjectPath(session), self.described([(shortcut, description, key)]))
                changed = True
        return changed

    @dbus.service.signal(IFACE, signature="osta{sv}")
    def Activated(self, session, shortcut, timestamp, options):
        pass

    @dbus.service.signal(IFACE, signature="osta{sv}")
    def Deactivated(self, session, shortcut, timestamp, options):
        pass

    @dbus.service.method(CONTROL, in_signature="s", out_signature="b")
    def Activate(self, shortcut):
        pressed = False
        for session, ids in self.bound.items():
            if session in self.sessions and shortcut in ids:
                self.Activated(dbus.ObjectPath(session), shortcut, dbus.UInt64(1), dbus.Dictionary({}, signature="sv"))
                self.Deactivated(dbus.ObjectPath(session), shortcut, dbus.UInt64(2), dbus.Dictionary({}, signature="sv"))
                pressed = True
        return pressed

    @dbus.service.method(CONTROL, in_signature="", out_signature="s")
    def Offered(self):
        return "\n".join(json.dumps(o, sort_keys=True) for o in self.offered)


def words(trigger):
    """A shortcut trigger ("SHIFT+LOGO+space") as a desktop shows it ("Shift+Super+Space")."""
    names = {"CTRL": "Ctrl", "ALT": "Alt", "SHIFT": "Shift", "LOGO": "Super"}
    return "+".join(names.get(part, part.capitalize()) for part in trigger.split("+")) if trigger else ""


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--decline", default="", help="comma-separated shortcut ids the user turns down")
    parser.add_argument("--refuse", action="store_true", help="the user cancels the whole dialog")
    parser.add_argument("--silent-bind", action="store_true", help="never answer a BindShortcuts")
    parser.add_argument("--bind-nothing", action="store_true", help="answer every bind with nothing bound")
    parser.add_argument("--refuse-remote", action="store_true", help="the user turns down remote control")
    parser.add_argument("--key", action="append", default=[], help="id=words: the key the user gives a shortcut")
    parser.add_argument("--without-screenshot", action="store_true", help="no Screenshot interface")
    parser.add_argument("--screenshot-response", type=int, default=0, help="1 cancelled, 2 failed")
    parser.add_argument("--witness", default="", help="the test's bus name asked what is on screen")
    parser.add_argument("--color", default="1,0.5,0", help="the colour PickColor answers, red,green,blue")
    args = parser.parse_args()
    keys = dict(k.split("=", 1) for k in args.key)
    screenshot = argparse.Namespace(without=args.without_screenshot, response=args.screenshot_response,
                                    color=[float(c) for c in args.color.split(",")], witness=args.witness)
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    portal = Portal(bus, set(filter(None, args.decline.split(","))), args.refuse, args.refuse_remote, keys,
                    screenshot, args.silent_bind, args.bind_nothing)
    name = dbus.service.BusName(BUS_NAME, bus, do_not_queue=True)
    print("ready", flush=True)
    loop = GLib.MainLoop()
    # Ended by the test: the pictures nobody took go with the stand-in.
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
    try:
        loop.run()
    finally:
        shutil.rmtree(portal.picture_dir, ignore_errors=True)
        del name, portal


if __name__ == "__main__":
    sys.exit(main())
