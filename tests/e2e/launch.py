#!/usr/bin/env python3
"""Runs a program in the foreground of this terminal as a job-control shell
would: in a process group of its own, which gets the terminal's keys and
signals. Records how it ended, then prints a prompt where the cursor stands.

Usage: launch.py STATUS_FILE PROMPT PROGRAM [ARGUMENT...]

The status file gets "exit N" or "signal N". STATUS_FILE.pid gets the
program's process id as soon as it is known. A stop on the way is ignored:
the test that stops the program continues it itself.
"""
import os
import signal
import sys
import time

status_file, prompt, *command = sys.argv[1:]
signal.signal(signal.SIGTTOU, signal.SIG_IGN)

pid = os.fork()
if pid == 0:
    os.setpgid(0, 0)
    os.tcsetpgrp(0, os.getpgrp())
    signal.signal(signal.SIGTTOU, signal.SIG_DFL)
    os.execv(command[0], command)

try:
    os.setpgid(pid, pid)
except OSError:
    pass  # the child got there first
with open(status_file + ".pid.part", "w") as f:
    f.write(str(pid))
os.replace(status_file + ".pid.part", status_file + ".pid")
while True:
    _, status = os.waitpid(pid, os.WUNTRACED)
    if not os.WIFSTOPPED(status):
        break
os.tcsetpgrp(0, os.getpgrp())

if os.WIFSIGNALED(status):
    ending = f"signal {os.WTERMSIG(status)}"
else:
    ending = f"exit {os.WEXITSTATUS(status)}"
with open(status_file + ".part", "w") as f:
    f.write(ending)
os.replace(status_file + ".part", status_file)

sys.stdout.write(prompt)
sys.stdout.flush()
while True:
    time.sleep(60)
