#!/usr/bin/python3
# A GTK 3 application with one focused text field, for the desktop tests of text insertion.
# It speaks like quillo-test-text-field: JSON lines out ("ready", "text", "state"), commands in
# ("state", "focus", "type TEXT", "reset", "quit").
#
#   --field entry|view|password|read-only   the kind of field (default entry; "read-only" is an
#                                           entry whose text can be selected but not changed)
#   --text TEXT                   its text at start
#   --select START LENGTH         the selection at start (else the caret at the end)
import argparse
import json
import os
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib  # noqa: E402

# The window class, which names the application on the desktop; GTK reads it when it starts.
GLib.set_prgname("quillo-gtk-text-field")
from gi.repository import Gtk  # noqa: E402


def report(**fields):
    print(json.dumps(fields), flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--field", default="entry")
    parser.add_argument("--text", default="")
    parser.add_argument("--select", nargs=2, type=int)
    options = parser.parse_args()

    window = Gtk.Window(title="Quillo GTK test text field")
    window.connect("destroy", Gtk.main_quit)
    if options.field == "view":
        field = Gtk.TextView()
        buffer = field.get_buffer()
        buffer.set_text(options.text)

        def state():
            insert = buffer.get_iter_at_mark(buffer.get_insert())
            text = buffer.get_text(buffer.get_start_iter(), buffer.get_end_iter(), True)
            return {"text": text, "cursor": insert.get_offset()}

        buffer.connect("changed", lambda *_: report(event="text", **state()))
    else:
        field = Gtk.Entry()
        field.set_text(options.text)
        if options.field == "password":
            field.set_visibility(False)
        field.set_editable(options.field != "read-only")

        def state():
            return {"text": field.get_text(), "cursor": field.get_position()}

        field.connect("changed", lambda *_: report(event="text", **state()))
    window.add(field)
    window.set_default_size(420, 120)
    window.show_all()
    window.present()

    def focus():
        # An entry selects all its text when it takes the focus the usual way.
        if options.field == "view":
            field.grab_focus()
        else:
            field.grab_focus_without_selecting()

    focus()

    def select():
        if options.select:
            start, length = options.select
            if options.field == "view":
                buffer.select_range(buffer.get_iter_at_offset(start),
                                    buffer.get_iter_at_offset(start + length))
            else:
                field.select_region(start, start + length)
        elif options.field == "view":
            buffer.place_cursor(buffer.get_end_iter())
        else:
            field.set_position(-1)

    def reset():
        if options.field == "view":
            buffer.set_text(options.text)
        else:
            field.set_text(options.text)
        select()

    def type_text(text):
        if options.field == "view":
            buffer.delete_selection(True, True)
            buffer.insert_at_cursor(text)
        else:
            field.delete_selection()
            position = field.get_position()
            field.insert_text(text, position)
            field.set_position(position + len(text))

    select()

    def ready():
        if not window.is_active() or not field.has_focus():
            window.present()
            focus()
            return True
        report(event="ready", pid=os.getpid())
        return False

    GLib.timeout_add(20, ready)

    def command(channel, condition):
        line = sys.stdin.readline()
        if not line:
            Gtk.main_quit()
            return False
        line = line.strip()
        if line == "state":
            report(event="state", **state())
        elif line.startswith("type "):
            type_text(line[5:])
        elif line == "reset":
            reset()
        elif line == "focus":
            window.present()
            focus()
        elif line == "quit":
            Gtk.main_quit()
        return True

    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, command)
    Gtk.main()


if __name__ == "__main__":
    main()
