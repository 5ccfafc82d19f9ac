"""Stand-ins for the desktop's services on a private session bus, for the
notification and tray tests.

    desktop_bus_stubs.py RECORD [--notifications answer|mute] [--watcher]

--notifications owns org.freedesktop.Notifications and writes every call
(Notify, CloseNotification) as one JSON line to RECORD. "answer" replies to
Notify with an id (replaces_id when it is not 0, else a new one); "mute"
never replies. Test-only: org.kelmar.Test.Invoke(u id, s action) emits
ActionInvoked, as a person clicking the notification would.

--watcher owns org.kde.StatusNotifierWatcher with a host registered, takes
the items' registrations (recorded as JSON lines too), and answers the
test-only org.kelmar.Test.ReadItem() with what the last registered item
shows: its tooltip and, for each icon size, how many pixels are red, green
or coloured at all.

Prints "ready" once its names are owned; ends on SIGTERM. Exits 77 when
python3-dbus or python3-gi is missing.
"""
import json
import signal
import sys

try:
    import dbus
    import dbus.mainloop.glib
    import dbus.service
    from gi.repository import GLib
except ImportError:
    sys.exit(77)

NOTIFICATIONS = "org.freedesktop.Notifications"
WATCHER = "org.kde.StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
PROPERTIES = "org.freedesktop.DBus.Properties"
TEST = "org.kelmar.Test"

ARGS = sys.argv[1:]
RECORD = ARGS[0]
MODE = ARGS[ARGS.index("--notifications") + 1] if "--notifications" in ARGS else None
WATCH = "--watcher" in ARGS


def record(entry):
    with open(RECORD, "a", encoding="utf-8") as f:
        f.write(json.dumps(entry, ensure_ascii=False) + "\n")


def hint(value):
    """A hint as JSON with its D-Bus type, so the test sees a byte as a byte."""
    kinds = [(dbus.Byte, "y"), (dbus.Boolean, "b"), (dbus.Int32, "i"), (dbus.UInt32, "u"),
             (dbus.String, "s")]
    for kind, code in kinds:
        if isinstance(value, kind):
            return {"type": code, "value": str(value) if code == "s" else int(value)}
    return {"type": "?", "value": str(value)}


class Notifications(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/org/freedesktop/Notifications")
        self.next_id = 1

    @dbus.service.method(NOTIFICATIONS, in_signature="susssasa{sv}i", out_signature="u",
                         async_callbacks=("reply", "error"))
    def Notify(self, app, replaces_id, icon, summary, body, actions, hints, timeout,
               reply, error):
        record({"call": "Notify", "app": str(app), "replaces_id": int(replaces_id),
                "icon": str(icon), "summary": str(summary), "body": str(body),
                "actions": [str(a) for a in actions],
                "hints": {str(k): hint(v) for k, v in hints.items()},
                "expire_timeout": int(timeout)})
        if MODE == "mute":
            return  # never answers
        if replaces_id == 0:
            replaces_id = self.next_id
            self.next_id += 1
        reply(dbus.UInt32(replaces_id))

    @dbus.service.method(NOTIFICATIONS, in_signature="u")
    def CloseNotification(self, notification_id):
        record({"call": "CloseNotification", "id": int(notification_id)})
        self.NotificationClosed(notification_id, 3)

    @dbus.service.method(NOTIFICATIONS, out_signature="as")
    def GetCapabilities(self):
        return ["body", "actions"]

    @dbus.service.method(NOTIFICATIONS, out_signature="ssss")
    def GetServerInformation(self):
        return ("kelmar-test", "kelmar", "1", "1.2")

    @dbus.service.signal(NOTIFICATIONS, signature="us")
    def ActionInvoked(self, notification_id, action):
        pass

    @dbus.service.signal(NOTIFICATIONS, signature="uu")
    def NotificationClosed(self, notification_id, reason):
        pass

    @dbus.service.method(TEST, in_signature="us")
    def Invoke(self, notification_id, action):
        self.ActionInvoked(notification_id, action)


def pixel_counts(width, height, data):
    """ARGB32 in network order: red, green and any coloured pixels."""
    red = green = coloured = 0
    for i in range(0, min(len(data), width * height * 4), 4):
        a, r, g, b = data[i], data[i + 1], data[i + 2], data[i + 3]
        if a < 128:
            continue
        red += r > 180 and g < 80 and b < 80
        green += g > 120 and r < 80 and b < 80
        coloured += max(r, g, b) - min(r, g, b) > 40
    return {"w": int(width), "h": int(height), "red": red, "green": green,
            "coloured": coloured}


class Watcher(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/StatusNotifierWatcher")
        self.bus = bus
        self.items = []

    @dbus.service.method(WATCHER, in_signature="s", sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender=None):
        # An item names its bus name, or only its path on its sender's name.
        name = service if not service.startswith("/") else sender
        self.items.append(str(name))
        record({"call": "RegisterStatusNotifierItem", "service": str(service)})
        self.StatusNotifierItemRegistered(name)

    @dbus.service.method(WATCHER, in_signature="s")
    def RegisterStatusNotifierHost(self, service):
        pass

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemRegistered(self, service):
        pass

    # Qt reads the properties through the introspection data, which
    # dbus-python does not write for properties of its own.
    @dbus.service.method(dbus.INTROSPECTABLE_IFACE, out_signature="s",
                         path_keyword="object_path", connection_keyword="connection")
    def Introspect(self, object_path, connection):
        xml = super().Introspect(object_path, connection)
        properties = ('<property name="RegisteredStatusNotifierItems" type="as" access="read"/>'
                      '<property name="IsStatusNotifierHostRegistered" type="b" access="read"/>'
                      '<property name="ProtocolVersion" type="i" access="read"/>')
        opening = f'<interface name="{WATCHER}">'
        return xml.replace(opening, opening + properties, 1)

    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.GetAll(interface)[name]

    @dbus.service.method(PROPERTIES, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return {"RegisteredStatusNotifierItems": dbus.Array(self.items, signature="s"),
                "IsStatusNotifierHostRegistered": dbus.Boolean(True),
                "ProtocolVersion": dbus.Int32(0)}

    @dbus.service.method(TEST, out_signature="s")
    def ReadItem(self):
        if not self.items:
            return json.dumps({"error": "no item registered"})
        item = self.bus.get_object(self.items[-1], "/StatusNotifierItem")
        props = dbus.Interface(item, PROPERTIES)
        tip = props.Get(ITEM, "ToolTip", timeout=10)
        pixmaps = props.Get(ITEM, "IconPixmap", timeout=10)
        return json.dumps({
            "service": self.items[-1],
            "status": str(props.Get(ITEM, "Status", timeout=10)),
            "tooltip_title": str(tip[2]),
            "tooltip_text": str(tip[3]),
            "icons": [pixel_counts(w, h, bytes(d)) for w, h, d in pixmaps],
        }, ensure_ascii=False)


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    keep = []
    if MODE:
        keep.append(dbus.service.BusName(NOTIFICATIONS, bus, do_not_queue=True))
        keep.append(Notifications(bus))
    if WATCH:
        keep.append(dbus.service.BusName(WATCHER, bus, do_not_queue=True))
        keep.append(Watcher(bus))
    loop = GLib.MainLoop()
    signal.signal(signal.SIGTERM, lambda *_: loop.quit())
    print("ready", flush=True)
    loop.run()


if __name__ == "__main__":
    main()
