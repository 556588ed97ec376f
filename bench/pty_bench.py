#!/usr/bin/env python3
"""Runs programs side by side, each in a pseudo-terminal of its own, all
started at the same moment, and reports how each kept time and what it
cost: wall time against the 39.1 s floor, CPU time, bytes written, the
interval between one "X" and the next, and the drift. Then the medians over
the runs, and each program's ratios to the last one named (the floor).

    python3 bench/pty_bench.py --runs 5 build-release/app/mazewalk build-bench/bench/sleep_floor
    wineserver -p; wine cmd /c exit </dev/null >/dev/null 2>&1   # Wine's services, started apart
    python3 bench/pty_bench.py --runs 5 --env LANG=ko_KR.UTF-8 \\
        "wine build-windows/app/mazewalk.exe" "wine build-windows/bench/plain_port.exe" \\
        "wine build-windows/bench/wine_floor.exe"

A program is a command line. Standard library only. CPU time is the user and
system time of the process started, from wait4 (for "wine x.exe", the Windows
process itself). Bytes are counted twice: as the terminal receives them, read
on the pty's master side after the line discipline has turned each LF into
CR LF (the headline figure, what crosses an ssh link or a serial line), and
as the program passed them to write(), from /proc/PID/io.
"""
import argparse
import fcntl
import os
import pty
import select
import shlex
import statistics
import struct
import termios
import threading
import time

MOVES = 742
MOVE_PAUSE = 0.050
FLOOR = MOVES * MOVE_PAUSE + 2.0  # every pause of a run, and nothing else


def written_bytes(pid):
    """What the process has passed to write(), read while it is a zombie."""
    try:
        with open(f"/proc/{pid}/io") as f:
            for line in f:
                if line.startswith("wchar:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def run_once(command, environment, start, results, index):
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 30, 80, 0, 0))
    start.wait()
    started = time.monotonic()
    pid = os.fork()
    if pid == 0:
        os.setsid()
        fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
        for fd in (0, 1, 2):
            os.dup2(slave, fd)
        os.execvpe(command[0], command, environment)
    os.close(slave)

    received = 0
    walker_times = []  # when each chunk holding an "X" arrived
    verdict_time = None
    tail = b""
    # Read until the program has ended: processes it started (Wine's services)
    # may hold the terminal open after it, so the end of the output proves
    # nothing. A thread of its own notes the moment of the end.
    end = []

    def wait_for_end():
        os.waitid(os.P_PID, pid, os.WEXITED | os.WNOWAIT)
        end.append(time.monotonic())

    waiter = threading.Thread(target=wait_for_end)
    waiter.start()
    while True:
        ready, _, _ = select.select([master], [], [], 0.05)
        if not ready:
            if end:
                break
            continue
        try:
            chunk = os.read(master, 65536)
        except OSError:  # EIO: everything holding the terminal has gone
            chunk = b""
        if not chunk:
            break
        now = time.monotonic()
        received += len(chunk)
        walker_times.extend([now] * chunk.count(b"X"))
        if verdict_time is None and ("출구가".encode() in tail + chunk or
                                     "\xc3\xe2\xb1\xb8".encode("latin-1") in tail + chunk):
            verdict_time = now
        tail = chunk[-16:]
    waiter.join()
    ended = end[0]
    written = written_bytes(pid)
    _, status, usage = os.wait4(pid, 0)
    os.close(master)

    intervals = sorted(b - a for a, b in zip(walker_times, walker_times[1:]))
    results[index] = {
        "status": os.waitstatus_to_exitcode(status),
        "wall": ended - started,
        "cpu": usage.ru_utime + usage.ru_stime,
        "received": received,
        "bytes": written,
        "walkers": len(walker_times),
        "median": statistics.median(intervals) if intervals else None,
        "p99": intervals[int(0.99 * (len(intervals) - 1))] if intervals else None,
        # The verdict is written when the last move's pause ends, 742 pauses
        # after the first "X" appeared.
        "drift": (verdict_time - walker_times[0] - MOVES * MOVE_PAUSE
                  if verdict_time and walker_times else None),
    }


def milliseconds(value):
    return "-" if value is None else f"{value * 1000:.3f} ms"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("programs", nargs="+", help="command lines, the floor last")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--env", action="append", default=[], help="NAME=VALUE for every program")
    arguments = parser.parse_args()
    environment = dict(os.environ)
    environment.update(pair.split("=", 1) for pair in arguments.env)
    commands = [shlex.split(program) for program in arguments.programs]
    for command in commands:
        if os.path.exists(command[-1]):
            command[-1] = os.path.abspath(command[-1])

    runs = []
    for run in range(arguments.runs):
        start = threading.Event()
        results = [None] * len(commands)
        threads = [threading.Thread(target=run_once, args=(command, environment, start, results, i))
                   for i, command in enumerate(commands)]
        for thread in threads:
            thread.start()
        start.set()
        for thread in threads:
            thread.join()
        runs.append(results)
        print(f"run {run + 1}")
        for program, r in zip(arguments.programs, results):
            print(f"  {program}: exit {r['status']}, wall {r['wall']:.3f} s, "
                  f"CPU {r['cpu'] * 1000:.0f} ms, {r['received']} bytes received "
                  f"({r['bytes']} written), "
                  f"X interval median {milliseconds(r['median'])} p99 {milliseconds(r['p99'])}, "
                  f"drift {milliseconds(r['drift'])}")

    print(f"medians of {arguments.runs} runs, side by side; ratios to {arguments.programs[-1]}")
    floor = len(commands) - 1
    for i, program in enumerate(arguments.programs):
        wall = statistics.median(r[i]["wall"] for r in runs)
        cpu = statistics.median(r[i]["cpu"] for r in runs)
        wall_ratio = statistics.median(r[i]["wall"] / r[floor]["wall"] for r in runs)
        cpu_ratio = statistics.median(r[i]["cpu"] / r[floor]["cpu"] for r in runs)
        print(f"  {program}")
        print(f"    wall {wall:.3f} s ({wall / FLOOR:.5f} x the {FLOOR:.1f} s floor), "
              f"{wall_ratio:.4f} x the last")
        print(f"    CPU  {cpu * 1000:.0f} ms, {cpu_ratio:.3f} x the last")
        print(f"    bytes received {statistics.median(r[i]['received'] for r in runs):.0f}")
        if runs[0][i]["bytes"] is not None:
            print(f"    bytes written {statistics.median(r[i]['bytes'] for r in runs):.0f}")


if __name__ == "__main__":
    main()
