#!/usr/bin/python3
# A screen reader's ears on another process: it listens to the state changes and the name and
# description changes of the process's accessibility objects, and for each one prints, as a line
# of JSON, the event's type and number (the new value of a state) with the role, name and
# description its object has when the event is heard, as a screen reader reads them to say what
# changed. It prints "listening" once it listens, and ends when its input closes.
#
#   screen-reader-events.py PID
import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402


def main():
    pid = int(sys.argv[1])

    def heard(event):
        source = event.source
        try:
            if source is None or source.get_process_id() != pid:
                return
            line = {
                "type": event.type,
                "detail1": event.detail1,
                "role": source.get_role_name(),
                "name": source.get_name(),
                "description": source.get_description(),
            }
        except Exception:
            # An object gone meanwhile answers with an error.
            return
        print(json.dumps(line), flush=True)

    listener = Atspi.EventListener.new(heard)
    listener.register("object:state-changed")
    listener.register("object:property-change")
    GLib.io_add_watch(sys.stdin, GLib.IO_HUP | GLib.IO_IN, lambda *_: Atspi.event_quit())
    print("listening", flush=True)
    Atspi.event_main()
    return 0


sys.exit(main())
