#!/usr/bin/env python3
"""Runs the real mazewalk in a pseudo-terminal and reports how well it keeps
time: wall time against the 39.1 s floor, CPU time, what it sent to the
terminal, the interval between one "X" and the next, and the drift.

    python3 bench/pty_bench.py build-release/app/mazewalk [--runs N] [--strace]

Standard library only. --strace makes one more run under `strace -c -f -e
trace=write` to count the program's write calls (strace slows the program, so
that run's timings are not used).
"""
import argparse
import fcntl
import os
import pty
import re
import select
import statistics
import struct
import subprocess
import termios
import time

MOVES = 742
MOVE_PAUSE = 0.050
FLOOR = MOVES * MOVE_PAUSE + 2.0  # every pause of a run, and nothing else


def run_once(program):
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 30, 80, 0, 0))
    started = time.monotonic()
    pid = os.fork()
    if pid == 0:
        os.setsid()
        fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
        for fd in (0, 1, 2):
            os.dup2(slave, fd)
        os.execv(program, [program])
    os.close(slave)

    received = 0
    reads = 0
    walker_times = []  # when each chunk holding an "X" arrived
    verdict_time = None
    tail = b""
    while True:
        ready, _, _ = select.select([master], [], [], 1.0)
        if not ready:
            continue
        try:
            chunk = os.read(master, 65536)
        except OSError:  # EIO: the program has gone
            break
        if not chunk:
            break
        now = time.monotonic()
        received += len(chunk)
        reads += 1
        walker_times.extend([now] * chunk.count(b"X"))
        if verdict_time is None and "출구가".encode() in tail + chunk:
            verdict_time = now
        tail = chunk[-16:]
    _, status, usage = os.wait4(pid, 0)
    ended = time.monotonic()
    os.close(master)

    intervals = [b - a for a, b in zip(walker_times, walker_times[1:])]
    intervals.sort()
    return {
        "status": os.waitstatus_to_exitcode(status),
        "wall": ended - started,
        "cpu": usage.ru_utime + usage.ru_stime,
        "bytes": received,
        "reads": reads,
        "walkers": len(walker_times),
        "median": statistics.median(intervals),
        "p99": intervals[int(0.99 * (len(intervals) - 1))],
        "max": intervals[-1],
        # The verdict is written when the last move's pause ends, 742 pauses
        # after the first "X" appeared.
        "drift": verdict_time - walker_times[0] - MOVES * MOVE_PAUSE,
    }


def count_writes(program):
    result = subprocess.run(["strace", "-c", "-f", "-e", "trace=write", program],
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                            stdin=subprocess.DEVNULL)
    match = re.search(r"^\s*[\d.]+\s+[\d.]+\s+\d+\s+(\d+)\s+(?:\d+\s+)?write$", result.stderr,
                      re.MULTILINE)
    return int(match.group(1)) if match else None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("program")
    parser.add_argument("--runs", type=int, default=1)
    parser.add_argument("--strace", action="store_true")
    arguments = parser.parse_args()
    program = os.path.abspath(arguments.program)

    for run in range(arguments.runs):
        r = run_once(program)
        print(f"run {run + 1}: exit {r['status']}")
        print(f"  wall time      {r['wall']:.3f} s  ({r['wall'] / FLOOR:.4f} x the {FLOOR:.1f} s floor)")
        print(f"  CPU time       {r['cpu'] * 1000:.1f} ms (user + system)")
        print(f"  to terminal    {r['bytes']} bytes in {r['reads']} reads, {r['walkers']} walkers")
        print(f"  X interval     median {r['median'] * 1000:.3f} ms, p99 {r['p99'] * 1000:.3f} ms, "
              f"max {r['max'] * 1000:.3f} ms")
        print(f"  drift          {r['drift'] * 1000:+.3f} ms at the last move")
    if arguments.strace:
        print(f"write calls      {count_writes(program)} (strace -c, output to /dev/null)")


if __name__ == "__main__":
    main()
