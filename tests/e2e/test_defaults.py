"""The POSIX build in the terminals users have, at their defaults: a real
xterm under Xvfb, and tmux, each running an interactive bash. Each run is
typed after `seq 200` on 80 x 30 (or 80 x 24), and meets a resize, a stop,
a stop and bg, or Ctrl-C. After it the user must find:

- every line from before the run in the scrollback, in order, once, and the
  shell's lines from while the program was stopped after them, in the
  scrollback or on the screen, in order, once;
- no more copies of the picture than the run's own scrolling puts there:
  an erase of the whole screen must not save one into the history;
- the golden final screen with the prompt under the verdict (after Ctrl-C,
  the picture with the prompt under the panel).

Each test runs its case in both terminals at once."""
import collections
import concurrent.futures
import difflib
import os
import re
import time
import unittest

from harness import (MAZEWALK, PANEL_LABEL, PictureChecks, Shell, XtermShell, child_pids,
                     final_screen, shell_prompt)

TERMINALS = {"xterm": XtermShell, "tmux": Shell}
RUN_TIMEOUT = 90  # a run takes 39.1 s; a loaded machine may add some
COMMAND = os.path.basename(MAZEWALK)  # typed by name, found in the PATH
VERDICT = final_screen()[-1]
# The lines on the terminal when the command is typed, oldest first.
EARLIER = [shell_prompt(0) + " seq 200", *[str(n) for n in range(1, 201)],
           shell_prompt(0) + " " + COMMAND]
STOPPED = re.compile(r"\[1\]\+ +Stopped +" + re.escape(COMMAND))
STOPPED_STATUS = 148  # 128 + SIGTSTP
PANEL_WORD = PANEL_LABEL.decode("utf-8")  # the first word of the panel, once a picture


def line_matches(line, expected):
    return expected.fullmatch(line) if isinstance(expected, re.Pattern) else line == expected


def ends_with(rows, lines):
    """Whether the last rows that are not blank are lines."""
    shown = [row for row in rows if row]
    return len(shown) >= len(lines) and all(
        line_matches(row, line) for row, line in zip(shown[-len(lines):], lines))


def text_of(history, screen):
    """The scrollback and the screen as one text, without the blank rows at
    its end: a scroll moves a line from one to the other, not in this."""
    lines = history + screen
    while lines and not lines[-1]:
        lines.pop()
    return lines


class Run:
    """The program typed into a shell after `seq 200`, and the steps of a
    scenario on it."""

    def __init__(self, shell, size):
        self.shell = shell
        self.size = size
        shell.type("seq 200")
        shell.wait_for(lambda rows: ends_with(rows, ["200", shell_prompt(0)]), 10)
        self.recorded = None
        if isinstance(shell, Shell):
            self.recorded = os.path.join(shell.home, "received")
            shell.record_output(self.recorded)
        shell.type(COMMAND)
        self.start = time.monotonic()
        self.stopped_at = None
        self.background = None

    def at(self, seconds):
        """Waits until that many seconds after the command was typed."""
        time.sleep(max(0.0, self.start + seconds - time.monotonic()))

    def verdict(self):
        """Waits until the verdict shows: the final pause has begun."""
        self.shell.wait_for(lambda rows: VERDICT in rows, RUN_TIMEOUT)

    def wait_for_lines(self, lines, timeout=10):
        """Waits until the screen's last lines are lines. A program that
        draws over them shows in the checks after the run, so the run goes
        on either way."""
        try:
            self.shell.wait_for(lambda rows: ends_with(rows, lines), timeout)
        except AssertionError:
            pass

    def stop(self):
        """Ctrl-Z, and the shell's prompt back."""
        self.shell.keys("C-z")
        self.stopped_at = time.monotonic()
        self.wait_for_lines([STOPPED, shell_prompt(STOPPED_STATUS)])

    def command(self, command_line, last_line, status=0):
        """Types a command to the shell, and waits for its last line and the
        next prompt."""
        self.shell.type(command_line)
        self.wait_for_lines([last_line, shell_prompt(status)])

    def received(self):
        """How many bytes the pane's terminal has received (tmux only)."""
        time.sleep(0.5)  # pipe-pane's own copy lags behind
        return os.path.getsize(self.recorded)

    def end(self, status):
        """Waits for the run's end and the shell's prompt; returns the
        scrollback and the screen."""
        shell_pid = self.shell.shell_pid()
        deadline = time.monotonic() + RUN_TIMEOUT
        while child_pids(shell_pid):
            if time.monotonic() > deadline:
                raise AssertionError("the run did not end; the screen was:\n"
                                     + "\n".join(self.shell.capture()))
            time.sleep(0.2)
        self.wait_for_lines([shell_prompt(status)], 5)
        return self.shell.everything()


# The scenarios. Each acts on a Run, with what a user does.

def smaller_mid_walk_and_back(run):
    for seconds, size in ((4, (80, 20)), (7, (80, 30)), (10, (50, 12)), (13, (80, 30))):
        run.at(seconds)
        run.shell.resize(*size)


def larger_mid_walk_and_back(run):
    for seconds, size in ((4, (100, 40)), (8, (80, 30))):
        run.at(seconds)
        run.shell.resize(*size)


def resized_in_the_final_pause_and_back(run):
    run.verdict()
    run.shell.resize(60, 15)
    time.sleep(0.6)
    run.shell.resize(*run.size)


def stopped_mid_walk(run):
    run.at(10)
    run.stop()
    run.command("echo hello-while-stopped; seq 101 103", "103")
    run.shell.type("fg")


def stopped_in_the_final_pause(run):
    run.verdict()
    run.stop()
    run.command("echo one-while-stopped", "one-while-stopped")
    run.command("echo two-while-stopped", "two-while-stopped")
    # fg after the end of the pause, which the stop came in.
    time.sleep(max(0.0, run.stopped_at + 2.5 - time.monotonic()))
    run.shell.type("fg")


def stopped_then_bg(run):
    # What the terminal holds when the shell takes it back, and twice
    # while the program walks in the background: after the shell's lines,
    # and 3 s (60 moves) later. With the bytes received in between (tmux).
    run.at(8)
    run.stop()
    stopped = text_of(*run.shell.everything())
    received_before = run.received() if run.recorded else None
    run.command("bg", f"[1]+ {COMMAND} &")
    run.command("echo typed-in-background", "typed-in-background")
    shell_lines = text_of(*run.shell.everything())
    time.sleep(3)
    later = text_of(*run.shell.everything())
    bytes_in_background = None
    if run.recorded:
        received_after = run.received()
        with open(run.recorded, "rb") as f:
            bytes_in_background = f.read()[received_before:received_after]
    run.background = stopped, shell_lines, later, bytes_in_background
    time.sleep(1)
    run.shell.type("fg")


def interrupted_mid_walk(run):
    run.at(5)
    run.shell.keys("C-c")


Scenario = collections.namedtuple("Scenario", "size act shell_lines pictures status")
# What the shell writes from bg on, with the program in the background.
BACKGROUND_LINES = [shell_prompt(STOPPED_STATUS) + " bg", f"[1]+ {COMMAND} &",
                    shell_prompt(0) + " echo typed-in-background", "typed-in-background"]
# shell_lines: what the shell writes from the stop on, fg and the job's
# name included. pictures: how many times the panel's first word may be in
# the scrollback and on the screen together. The final screen holds it
# once. A resize mid-walk adds none: the cursor waits in the maze, above the
# panel, and a terminal that shrinks drops the rows under the cursor and
# pushes only rows above it into the scrollback. In the final pause the
# cursor is under the verdict, and a shrink to 15 rows pushes only the top
# of the maze. A stop adds one: after fg the program pushes what the
# terminal showed, the stop's picture and the shell's lines, into the
# scrollback. Ctrl-C leaves the one picture.
SCENARIOS = {
    "smaller_mid_walk_and_back": Scenario((80, 30), smaller_mid_walk_and_back, [], 1, 0),
    "larger_mid_walk_and_back": Scenario((80, 30), larger_mid_walk_and_back, [], 1, 0),
    "final_pause_80x30": Scenario((80, 30), resized_in_the_final_pause_and_back, [], 1, 0),
    "final_pause_80x24": Scenario((80, 24), resized_in_the_final_pause_and_back, [], 1, 0),
    "stopped_mid_walk": Scenario((80, 30), stopped_mid_walk, [
        STOPPED, shell_prompt(STOPPED_STATUS) + " echo hello-while-stopped; seq 101 103",
        "hello-while-stopped", "101", "102", "103", shell_prompt(0) + " fg", COMMAND], 2, 0),
    "stopped_in_the_final_pause": Scenario((80, 30), stopped_in_the_final_pause, [
        STOPPED, shell_prompt(STOPPED_STATUS) + " echo one-while-stopped", "one-while-stopped",
        shell_prompt(0) + " echo two-while-stopped", "two-while-stopped",
        shell_prompt(0) + " fg", COMMAND], 2, 0),
    "stopped_then_bg": Scenario((80, 30), stopped_then_bg, [
        STOPPED, *BACKGROUND_LINES, shell_prompt(0) + " fg", COMMAND], 2, 0),
    "interrupted_mid_walk": Scenario((80, 30), interrupted_mid_walk, [], 1, 130),
}


class DefaultTerminalsTest(PictureChecks, unittest.TestCase):

    def play(self, *names):
        """Plays each scenario in each terminal, all at once, and checks what
        each leaves."""
        cases = [(name, terminal) for name in names for terminal in TERMINALS]

        def play_one(case):
            name, terminal = case
            scenario = SCENARIOS[name]
            try:
                with TERMINALS[terminal](*scenario.size,
                                         folders=[os.path.dirname(MAZEWALK)]) as shell:
                    run = Run(shell, scenario.size)
                    scenario.act(run)
                    return run, run.end(scenario.status)
            except AssertionError as error:
                return None, error

        with concurrent.futures.ThreadPoolExecutor(len(cases)) as pool:
            results = list(pool.map(play_one, cases))
        for (name, terminal), (run, ending) in zip(cases, results):
            with self.subTest(scenario=name, terminal=terminal):
                if run is None:
                    raise ending
                self.check(SCENARIOS[name], run, *ending)

    def assert_lines(self, found, wanted, what, screen):
        """found must be wanted; else the difference, and the screen."""
        if found != wanted:
            difference = difflib.unified_diff(wanted, found, "wanted", "found", lineterm="", n=1)
            self.fail("\n".join([f"-- {what}:", *difference, "-- the screen:", *screen]))

    def check(self, scenario, run, history, screen):
        everything = history + screen
        screen_shown = "\n".join(["-- the screen:", *screen])

        with self.subTest(check="the user's lines"):
            # Those from before the run, all in the scrollback, then the
            # shell's from while the program was stopped, in order, once.
            expected = EARLIER + scenario.shell_lines

            def named(line):
                """The line, or the pattern it matches."""
                for wanted in expected:
                    if line_matches(line, wanted):
                        return wanted.pattern if isinstance(wanted, re.Pattern) else line
                return None

            found = [named(line) for line in everything if named(line) is not None]
            self.assert_lines(found, [getattr(line, "pattern", line) for line in expected],
                              "the user's lines", screen)
            in_scrollback = [line for line in history if named(line) is not None]
            self.assertGreaterEqual(len(in_scrollback), len(EARLIER), screen_shown)

        with self.subTest(check="copies of the picture"):
            panels = [y - len(history) for y, line in enumerate(everything) if PANEL_WORD in line]
            self.assertLessEqual(len(panels), scenario.pictures,
                                 f"the panel on rows {panels}, counted from the screen's top\n"
                                 + screen_shown)

        with self.subTest(check="the final screen"):
            if scenario.status:
                prompt_row = max(y for y, row in enumerate(screen) if row)
                self.assertEqual(screen[prompt_row], shell_prompt(scenario.status), screen_shown)
                self.assert_whole_picture_above(screen, prompt_row, walker=True)
            else:
                # The final picture's last rows, the prompt right under them.
                rows = len(screen)
                shown_rows = min(rows - 1, len(final_screen()))
                self.assert_lines(screen, final_screen()[-shown_rows:] + [shell_prompt(0)]
                                  + [""] * (rows - shown_rows - 1), "the screen", screen)
                if shown_rows < len(final_screen()):
                    # On 80 x 24 the verdict's newline scrolled the drawing's
                    # top row into the scrollback, after the earlier lines.
                    typed = history.index(EARLIER[-1]) if EARLIER[-1] in history else len(history)
                    self.assertIn(final_screen()[0], history[typed + 1:], screen_shown)

        if run.background:
            with self.subTest(check="nothing drawn in the background"):
                stopped, shell_lines, later, received = run.background
                # Only the shell's own lines came, under the stop's last
                # prompt; and nothing at all in the next 3 s of the walk.
                self.assert_lines(shell_lines, stopped[:-1] + BACKGROUND_LINES + [shell_prompt(0)],
                                  "what the terminal holds after the shell's lines", screen)
                self.assert_lines(later, shell_lines, "what it holds 3 s later", screen)
                if received is not None:
                    # No picture, and no escape but the shell's bracketed paste.
                    self.assertNotIn(PANEL_LABEL, received)
                    rest = received.replace(b"\x1b[?2004h", b"").replace(b"\x1b[?2004l", b"")
                    self.assertNotIn(b"\x1b", rest, repr(received))

    def test_resized_smaller_mid_walk_and_back(self):
        self.play("smaller_mid_walk_and_back")

    def test_resized_larger_mid_walk_and_back(self):
        self.play("larger_mid_walk_and_back")

    def test_resized_in_the_final_pause_and_back(self):
        self.play("final_pause_80x30", "final_pause_80x24")

    def test_stopped_mid_walk_while_the_shell_writes(self):
        self.play("stopped_mid_walk")

    def test_stopped_in_the_final_pause_and_continued_after_its_end(self):
        self.play("stopped_in_the_final_pause")

    def test_stopped_then_run_in_the_background(self):
        self.play("stopped_then_bg")

    def test_interrupted_mid_walk(self):
        self.play("interrupted_mid_walk")


if __name__ == "__main__":
    unittest.main()
