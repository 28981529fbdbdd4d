#!/usr/bin/python3
"""What a waiting Quillo costs beside CopyQ and a minimal Qt 6 program, measured in one run.

    scripts/headless-session benchmarks/idle-resident.py build/release/bin/quillo \
        [--minimal build/dev/bin/quillo-benchmark-minimal-qt] [--rounds 10] \
        [--signed-in build/dev/bin/quillo-benchmark-signed-in-backend]

Run inside the headless desktop (it needs its session bus and sound server). The script owns
the StatusNotifier watcher on the session bus, so the programs' tray icons register with it.
Each round starts, in turn, Quillo, CopyQ with its main window shown and the minimal Qt program
(a 1080 x 700 window and a tray icon, built with the project under benchmarks/), each with a
fresh home and without GL (Quillo loads none), and measures each alone: the time from its start
to its tray icon's registration, the resident memory after 5 s, and the CPU ticks, the time on a
CPU (from the scheduler's statistics, to the microsecond) and the wake-ups over the next 10 s of
idle, the threads and the shared libraries it maps. A fourth program is the minimal one with an
empty timer every 0.5 s (`--poll`), the period of Quillo's permission poll: what the wake-ups
alone cost on this machine. With `--signed-in`, Quillo is also started signed in, as a fifth
program: against the development backend that program serves (an account with 200 history records
and 50 vocabulary terms, its session token in the keyring), so that each launch restores the
session and loads the history and the vocabulary before it waits. It prints the medians over the
rounds and the ratios of each Quillo to the others. CopyQ comes from the distribution
(apt-get install copyq); without it the script says so and compares with the minimal program
only.
"""

import argparse
import os
import shutil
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


class Program:
    """One program the run measures: how to start it and what to do once its icon is up."""

    def __init__(self, name, command, after_start=None, environment=None):
        self.name = name
        self.command = command
        self.after_start = after_start
        self.environment = environment or {}
        self.rounds = []


def start(program, watcher):
    """Starts `program` with a fresh home; returns it and the time to its tray icon (or None)."""
    home = tempfile.mkdtemp(prefix="quillo-idle-")
    environment = dict(os.environ, HOME=home, XDG_CONFIG_HOME=f"{home}/.config",
                       XDG_DATA_HOME=f"{home}/.local/share", XDG_CACHE_HOME=f"{home}/.cache",
                       QT_XCB_GL_INTEGRATION="none", **program.environment)
    watcher.registered_at = None
    started_at = time.monotonic()
    process = subprocess.Popen(program.command, env=environment, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    watcher.spin(10, until=lambda: watcher.registered_at is not None)
    if watcher.registered_at is None:
        stop(process)
        sys.exit(f"idle-resident: the tray icon of {program.name} did not register within 10 s")
    if program.after_start:
        program.after_start(environment)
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


def scheduled(pid):
    """Nanoseconds on a CPU and times put on a CPU, summed over the process's threads."""
    on_cpu = woken = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            fields = read(f"/proc/{pid}/task/{task}/schedstat").split()
            on_cpu += int(fields[0])
            woken += int(fields[2])
        except (FileNotFoundError, IndexError):
            pass
    return on_cpu, woken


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


def measure(program, watcher):
    """One start of `program`: its figures, measured while nothing else of the run lives."""
    process, to_icon = start(program, watcher)
    try:
        time.sleep(5)
        rss, pss = memory_kib(process.pid)
        ticks, (on_cpu, woken) = cpu_ticks(process.pid), scheduled(process.pid)
        time.sleep(10)
        on_cpu_after, woken_after = scheduled(process.pid)
        figures = {
            "icon_ms": to_icon,
            "rss": rss / 1024,
            "pss": pss / 1024,
            "ticks": cpu_ticks(process.pid) - ticks,
            "cpu_ms": (on_cpu_after - on_cpu) / 1e6,
            "wakeups": woken_after - woken,
            "threads": len(os.listdir(f"/proc/{process.pid}/task")),
        }
        libraries = shared_libraries(process.pid)
        figures["libraries"] = len(libraries)
        figures["ffmpeg"] = sum("libavcodec" in path or "libavformat" in path
                                for path in libraries)
        figures["sockets"] = sockets(process.pid)
        figures["pulse"] = pulse_clients(process.pid)
        return figures
    finally:
        stop(process)


def median(program, key):
    return statistics.median(figures[key] for figures in program.rounds)


def show_copyq_window(environment):
    subprocess.run(["copyq", "show"], env=environment, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=10, check=False)


def start_signed_in_backend(path):
    """Starts the signed-in user's backend; returns it and the variables Quillo needs for it."""
    backend = subprocess.Popen([path], stdout=subprocess.PIPE, text=True)
    variables = {}
    for line in backend.stdout:
        line = line.strip()
        if line == "ready":
            return backend, variables
        name, _, value = line.partition("=")
        variables[name] = value
    backend.wait()
    sys.exit(f"idle-resident: {path} ended before it was ready")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program", help="the quillo executable")
    parser.add_argument("--minimal", help="the minimal Qt program (default: beside the quillo "
                        "executable, else in build/dev/bin)")
    parser.add_argument("--rounds", type=int, default=10, help="rounds measured (default 10)")
    parser.add_argument("--signed-in", metavar="BACKEND", help="also measure Quillo signed in, "
                        "against this quillo-benchmark-signed-in-backend (default: none)")
    arguments = parser.parse_args()

    minimal = arguments.minimal
    if minimal is None:
        beside = os.path.join(os.path.dirname(arguments.program), "quillo-benchmark-minimal-qt")
        minimal = beside if os.path.exists(beside) else "build/dev/bin/quillo-benchmark-minimal-qt"
    if not os.access(minimal, os.X_OK):
        sys.exit(f"idle-resident: no minimal Qt program at {minimal} (build the dev preset, or "
                 "name it with --minimal)")

    quillo = Program("Quillo", [arguments.program])
    programs = [quillo]
    quillos = [quillo]
    backend = None
    if arguments.signed_in:
        backend, variables = start_signed_in_backend(arguments.signed_in)
        signed_in = Program("Quillo, signed in", [arguments.program], environment=variables)
        programs.append(signed_in)
        quillos.append(signed_in)
    copyq = None
    if shutil.which("copyq"):
        copyq = Program("CopyQ (window shown)", ["copyq"], after_start=show_copyq_window)
        programs.append(copyq)
    else:
        print("idle-resident: CopyQ is NOT installed (apt-get install copyq): no comparison with "
              "it in this run, only with the minimal Qt program", file=sys.stderr)
    yardstick = Program("minimal Qt 6", [minimal])
    polling = Program("minimal Qt 6, 0.5 s timer", [minimal, "--poll"])
    programs += [yardstick, polling]

    watcher = Watcher()
    try:
        for round_number in range(arguments.rounds):
            # Interleaved, each round in another order, so that a drift of the machine spreads.
            for offset in range(len(programs)):
                program = programs[(round_number + offset) % len(programs)]
                program.rounds.append(measure(program, watcher))
    finally:
        if backend:
            stop(backend)

    print(f"medians of {arguments.rounds} rounds, each program started alone:")
    print(f"{'':28}{'to tray icon':>14}{'RSS after 5 s':>15}{'PSS':>9}{'ticks in 10 s':>15}"
          f"{'on CPU':>11}{'wake-ups':>10}{'threads':>9}{'libraries':>11}")
    for program in programs:
        print(f"{program.name:28}{median(program, 'icon_ms'):>11.0f} ms"
              f"{median(program, 'rss'):>11.1f} MiB{median(program, 'pss'):>5.1f} MiB"
              f"{median(program, 'ticks'):>15.1f}{median(program, 'cpu_ms'):>8.1f} ms"
              f"{median(program, 'wakeups'):>10.0f}"
              f"{median(program, 'threads'):>9.0f}{median(program, 'libraries'):>11.0f}")
    for measured in quillos:
        last = measured.rounds[-1]
        print(f"{measured.name}, last round: sockets {last['sockets']}, sound-server clients "
              f"{last['pulse']}, FFmpeg codec/format libraries mapped {last['ffmpeg']}")
    for measured in quillos:
        for other in (copyq, yardstick, polling):
            if other is None:
                continue
            print(f"{measured.name} / {other.name}: "
                  f"RSS {median(measured, 'rss') / median(other, 'rss'):.2f}x, "
                  f"libraries {median(measured, 'libraries') / median(other, 'libraries'):.2f}x, "
                  f"ticks {median(measured, 'ticks'):.1f} against {median(other, 'ticks'):.1f}, "
                  f"on CPU {median(measured, 'cpu_ms'):.1f} ms against "
                  f"{median(other, 'cpu_ms'):.1f} ms")


if __name__ == "__main__":
    main()
