#!/usr/bin/python3
# A screen reader's review mode over another process: it listens to the focus, then presses Tab
# through the X server (as a keyboard does) and reads the whole tree of the process after each
# press: every element's role, name and extents, then its children. It prints a line after each
# press's reading, and "read" at the end.
#
#   screen-reader-review.py PID PRESSES
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

TAB_KEYCODE = 23


def application(pid):
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        candidate = desktop.get_child_at_index(index)
        if candidate is not None and candidate.get_process_id() == pid:
            return candidate
    return None


def read(element, depth=0):
    try:
        element.get_role()
        element.get_name()
        try:
            element.get_extents(Atspi.CoordType.SCREEN)
        except Exception:
            pass
        if depth > 40:
            return 1
        count = 1
        for index in range(element.get_child_count()):
            child = element.get_child_at_index(index)
            if child is not None:
                count += read(child, depth + 1)
        return count
    except Exception:
        # An element gone meanwhile answers with an error.
        return 0


def main():
    pid, presses = int(sys.argv[1]), int(sys.argv[2])
    listener = Atspi.EventListener.new(lambda event: None)
    listener.register("focus:")
    listener.register("object:state-changed:focused")
    listener.register("object:children-changed")
    app = application(pid)
    if app is None:
        print("no application", flush=True)
        return 2
    for press in range(presses):
        Atspi.generate_keyboard_event(TAB_KEYCODE, None, Atspi.KeySynthType.PRESSRELEASE)
        read(app)
        print(f"pressed {press + 1}", flush=True)
    print("read", flush=True)
    return 0


sys.exit(main())
