#!/usr/bin/python3
"""What a waiting Quillo costs: start-up to its tray icon, memory, wake-ups and what it maps.

    scripts/headless-session benchmarks/idle-resident.py build/dev/bin/quillo [--starts 10]

Run inside the headless desktop (it needs its session bus and sound server). The script owns
the StatusNotifier watcher on the session bus, so the program's tray icon registers with it;
every start gets a fresh home. It prints the median time from starting the program to the
icon's registration over the starts, then, for the last start, the resident memory after 5 s
and what the process does and holds over the next 10 s of idle.
"""

import argparse
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

WATCHER_XML = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
  </interface>
</node>
"""


class Watcher:
    """The StatusNotifier watcher a desktop's panel would run, noting when items register."""

    def __init__(self):
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION)
        self.registered_at = None
        self.items = []
        node = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML)
        self.bus.register_object(
            "/StatusNotifierWatcher", node.interfaces[0], self.call, self.property, None)
        owned = Gio.bus_own_name_on_connection(
            self.bus, "org.kde.StatusNotifierWatcher", Gio.BusNameOwnerFlags.NONE, None, None)
        if not owned:
            sys.exit("idle-resident: cannot own org.kde.StatusNotifierWatcher")
        self.spin(0.2)

    def call(self, _connection, sender, _path, _interface, method, parameters, invocation):
        if method == "RegisterStatusNotifierItem":
            if self.registered_at is None:
                self.registered_at = time.monotonic()
            self.items.append(parameters.unpack()[0] or sender)
        invocation.return_value(None)

    def property(self, _connection, _sender, _path, _interface, name):
        if name == "RegisteredStatusNotifierItems":
            return GLib.Variant("as", self.items)
        if name == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", True)
        return GLib.Variant("i", 0)

    def spin(self, seconds, until=lambda: False):
        context = GLib.MainContext.default()
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline and not until():
            context.iteration(False)
            time.sleep(0.0005)


def start(program, watcher):
    """Starts the program with a fresh home; returns it and the time to its tray icon."""
    home = tempfile.mkdtemp(prefix="quillo-idle-")
    environment = dict(os.environ, HOME=home, XDG_CONFIG_HOME=f"{home}/.config",
                       XDG_DATA_HOME=f"{home}/.local/share", XDG_CACHE_HOME=f"{home}/.cache")
    watcher.registered_at = None
    started_at = time.monotonic()
    process = subprocess.Popen([program], env=environment, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    watcher.spin(10, until=lambda: watcher.registered_at is not None)
    if watcher.registered_at is None:
        stop(process)
        sys.exit("idle-resident: the tray icon did not register within 10 s")
    return process, (watcher.registered_at - started_at) * 1000


def stop(process):
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(5)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def read(path):
    with open(path) as file:
        return file.read()


def cpu_ticks(pid):
    fields = read(f"/proc/{pid}/stat").rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def wakeups(pid):
    """Times any thread of the process was put on a CPU."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            total += int(read(f"/proc/{pid}/task/{task}/schedstat").split()[2])
        except (FileNotFoundError, IndexError):
            pass
    return total


def memory_kib(pid):
    figures = {}
    for line in read(f"/proc/{pid}/smaps_rollup").splitlines()[1:]:
        key, value = line.split(":", 1)
        figures[key] = int(value.split()[0])
    return figures["Rss"], figures["Pss"]


def shared_libraries(pid):
    return {line.split()[-1] for line in read(f"/proc/{pid}/maps").splitlines()
            if ".so" in line.split()[-1]}


def sockets(pid):
    count = 0
    for descriptor in os.listdir(f"/proc/{pid}/fd"):
        try:
            count += os.readlink(f"/proc/{pid}/fd/{descriptor}").startswith("socket:")
        except FileNotFoundError:
            pass
    return count


def pulse_clients(pid):
    listing = subprocess.run(["pactl", "list", "clients"], capture_output=True, text=True).stdout
    return listing.count(f'application.process.id = "{pid}"')


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program", help="the quillo executable")
    parser.add_argument("--starts", type=int, default=10, help="starts timed (default 10)")
    arguments = parser.parse_args()

    watcher = Watcher()
    times = []
    for attempt in range(arguments.starts):
        process, elapsed = start(arguments.program, watcher)
        times.append(elapsed)
        if attempt < arguments.starts - 1:
            stop(process)

    try:
        time.sleep(5)
        rss, pss = memory_kib(process.pid)
        ticks, woken = cpu_ticks(process.pid), wakeups(process.pid)
        time.sleep(10)
        ticks, woken = cpu_ticks(process.pid) - ticks, wakeups(process.pid) - woken
        threads = len(os.listdir(f"/proc/{process.pid}/task"))
        libraries = shared_libraries(process.pid)
        print(f"start to tray icon registered: median {statistics.median(times):.0f} ms "
              f"(min {min(times):.0f}, max {max(times):.0f}, {len(times)} starts)")
        print(f"resident memory after 5 s: RSS {rss / 1024:.1f} MiB, PSS {pss / 1024:.1f} MiB")
        print(f"over 10 s of idle: {ticks} CPU ticks, {woken} wake-ups")
        print(f"threads: {threads}, sockets: {sockets(process.pid)}, "
              f"sound-server clients: {pulse_clients(process.pid)}")
        encoder = sum("libavcodec" in path or "libavformat" in path for path in libraries)
        print(f"shared libraries mapped: {len(libraries)} (FFmpeg codec/format: {encoder})")
    finally:
        stop(process)


if __name__ == "__main__":
    main()
