"""The POSIX build on a pty of the test's own, read back through libvterm:
the terminals that tmux cannot be. Among them: a window resized and left
small, a tty without ONLCR, one that reports its size as 0 x 0. Also signals
ignored from the start, and repaint signals all through the pauses."""
import concurrent.futures
import os
import shlex
import signal
import unittest

from harness import (ERASE_FROM_HOME, ERASE_SCREEN, MAZEWALK, PANEL_LABEL, PtyRun,
                     bottom_of_picture, clip, final_screen, layout, pictures_in)

RUN_TIMEOUT = 90  # a run takes 39.1 s; a loaded machine may add some
PAUSES = 39.0  # seconds: 742 moves of 50 ms, then 2 s, with a little to spare
# What a shell writes on its terminal around a stop and fg, as a pty gets it.
SHELL_LINES = b"\n[1]+  Stopped                 mazewalk\nPROMPT$ fg\nmazewalk\n"
EARLIER = [f"earlier output {i:02d}" for i in range(1, 41)]


def signal_then_wait(name, pictures):
    """An action: sends the signal, then reads until the terminal has that
    many whole pictures, so that the next signal comes after the repaint."""
    def act(run):
        run.process.send_signal(getattr(signal, "SIG" + name))
        run.wait_for_pictures(pictures)
    return act


def lines_kept(scrollback, written):
    """The lines of written that begin a line of the scrollback, in its
    order. A line written over the picture keeps the picture's cells to its
    right."""
    return [line for kept in scrollback for line in set(written) if kept.startswith(line)]


def run_all(runs, actions):
    """Runs each PtyRun with its actions, all at once; returns their statuses."""
    with concurrent.futures.ThreadPoolExecutor(len(runs)) as pool:
        return list(pool.map(lambda run, act: run.run(act, RUN_TIMEOUT), runs, actions))


class PtyTest(unittest.TestCase):

    def assert_golden_end(self, run, status, columns=80, rows=30):
        self.assertEqual(status, 0)
        shown = run.replayed()
        expected, top = bottom_of_picture(columns, rows)
        self.assertEqual(shown.rows, expected)
        self.assertEqual(shown.cursor, (0, len(final_screen()) - top))
        return shown

    def test_resized_and_left_at_a_new_size(self):
        # Shorter and narrower than the drawing, and larger than it. The
        # scrollback gets the blank screen scrolled away at the start, and
        # what the terminal itself moves there as it shrinks. A terminal that
        # grows pulls lines back from its scrollback; the program pushes
        # them back before it paints. Then the scrollback gets only the rows
        # that the verdict's newline pushes up: no copy of the drawing.
        sizes = [(60, 12), (100, 40)]
        runs = [PtyRun([MAZEWALK], 80, 30) for _ in sizes]
        actions = [[(4, lambda run, size=size: run.resize(*size))] for size in sizes]
        for run, status, (columns, rows) in zip(runs, run_all(runs, actions), sizes):
            with self.subTest(size=f"{columns}x{rows}"):
                shown = self.assert_golden_end(run, status, columns, rows)
                [moved] = shown.pushed_by_resize
                pushed_by_shrink = max(moved, 0)
                self.assertEqual(shown.scrollback[:30], [""] * 30)
                _, top = bottom_of_picture(columns, rows)
                verdict_pushed = [clip(line, columns).rstrip()
                                  for line in final_screen()[top - 1:top]]
                self.assertEqual(shown.scrollback[30 + pushed_by_shrink:], verdict_pushed)

    def test_ctrl_c_after_the_terminal_lost_the_last_frames(self):
        # A tty discards what the terminal has not yet received when it sees
        # Ctrl-C, then echoes "^C" where the terminal's cursor really is. A
        # busy terminal on macOS loses several frames so; Linux passes a
        # pty's output on to its master side at once, and loses none. So
        # here the terminal loses them itself: the bytes of the last one or
        # three reads before the echo, a frame each, never reach it. The
        # picture must still be whole, with no trace of the echo, and the
        # cursor under the panel. From 28 s on, the walker is past the right
        # edge of a 40-column window, where the cursor waits beside it.
        cases = [(80, 30, 5, 1), (80, 30, 5, 3), (40, 30, 28, 1), (40, 12, 28, 3)]
        runs = [PtyRun([MAZEWALK], columns, rows) for columns, rows, _, _ in cases]
        actions = [[(at, lambda run: os.write(run.master, b"\x03"))] for _, _, at, _ in cases]
        for run, status, (columns, rows, at, lost) in zip(runs, run_all(runs, actions), cases):
            with self.subTest(size=f"{columns}x{rows}", lost=lost):
                self.assertEqual(status, -signal.SIGINT)
                echo = run.sent.find(b"^C")
                self.assertGreater(echo, 0)
                reads = [offset for offset in run.reads if offset < echo]
                received = bytes(run.sent[:reads[-lost]] + run.sent[echo:])
                shown = run.replayed(received)
                top = max(0, 24 - rows)  # mid-walk: the panel's last newline is on row 23
                maze = [clip(line, columns) for line in layout()][top:]
                picture = shown.rows[:len(maze)]
                self.assertEqual([row.replace("X", ".") for row in picture], maze,
                                 "\n".join(shown.rows))
                self.assertLessEqual(sum(row.count("X") for row in picture), 1)
                panel_rows = shown.rows[20 - top:23 - top]
                self.assertTrue(panel_rows[0].startswith("방향전환 횟수"), "\n".join(shown.rows))
                self.assertFalse([row for row in shown.rows if "^" in row or "C" in row],
                                 "\n".join(shown.rows))
                self.assertEqual(shown.cursor, (0, min(23 - top, rows - 1)))

    def test_kill_ends_a_run_whose_terminal_takes_no_output(self):
        # Ctrl-S (XOFF) stops a tty's output: the program's next write blocks
        # until Ctrl-Q, as it would on a terminal that reads nothing. A kill
        # must still end the run, long before its 39 s are up.
        run = PtyRun([MAZEWALK])
        status = run.run([(3, lambda run: os.write(run.master, b"\x13")),
                          (5, lambda run: run.process.send_signal(signal.SIGTERM))], timeout=20)
        self.assertEqual(status, -signal.SIGTERM)

    def test_tty_without_onlcr(self):
        run = PtyRun([MAZEWALK], 80, 30, onlcr=False)
        self.assert_golden_end(run, run.run(timeout=RUN_TIMEOUT))

    def test_tty_that_reports_0_by_0(self):
        run = PtyRun([MAZEWALK], 0, 0, read_as=(80, 25))
        self.assert_golden_end(run, run.run(timeout=RUN_TIMEOUT), 80, 25)

    def test_signals_ignored_at_start_stay_ignored(self):
        # As a script's `trap '' INT` leaves them, through the shell's exec.
        names = ["INT", "TERM"]
        runs = [PtyRun(["bash", "-c", f"trap '' {name}; exec {shlex.quote(MAZEWALK)}"])
                for name in names]
        actions = [[(2, lambda run, name=name: run.process.send_signal(
            getattr(signal, "SIG" + name)))] for name in names]
        for run, status, name in zip(runs, run_all(runs, actions), names):
            with self.subTest(signal=name):
                self.assert_golden_end(run, status)
                self.assertGreaterEqual(run.end - run.start, PAUSES)

    def test_continued_on_a_terminal_shorter_than_the_drawing(self):
        # A SIGCONT alone, and a stop and continue, on 80 x 12, with a
        # shell's lines written on the terminal before the program goes on.
        # They scroll the terminal. The one repaint shows the window onto
        # the bottom of the drawing, as before it. The scrollback gets the
        # blank screen scrolled away at the start, what the shell's lines
        # pushed up, and the row that the verdict's newline pushes up.
        # Four times the shell's lines: more than the terminal's 12 rows.
        # Every one of them must be in the scrollback, in order: the program
        # pushes what the terminal shows there before it repaints.
        shell_lines = SHELL_LINES * 4
        ways = {"continue": [(4, lambda run: run.write_on_terminal(shell_lines)),
                             (4.5, lambda run: run.process.send_signal(signal.SIGCONT))],
                "stop and continue": [(4, lambda run: run.process.send_signal(signal.SIGSTOP)),
                                      (4.5, lambda run: run.write_on_terminal(shell_lines)),
                                      (5, lambda run: run.process.send_signal(signal.SIGCONT))]}
        runs = [PtyRun([MAZEWALK], 80, 12) for _ in ways]
        for run, status, way in zip(runs, run_all(runs, list(ways.values())), ways):
            with self.subTest(way=way):
                shown = self.assert_golden_end(run, status, 80, 12)
                _, top = bottom_of_picture(80, 12)
                self.assertEqual(shown.scrollback[:12], [""] * 12)
                self.assertEqual(shown.scrollback[-1:], final_screen()[top - 1:top])
                written = [line for line in shell_lines.decode().split("\n") if line]
                self.assertEqual(lines_kept(shown.scrollback, written), written)
                self.assertEqual(pictures_in(run.sent), 2, "the first frame, then one repaint")

    def test_a_stop_that_outlasts_a_pause_repaints_before_anything_else(self):
        # SIGSTOP, the shell's lines, then SIGCONT after the pause that the
        # stop cut short was due to end: mid-walk, and in the final pause
        # (from 37.1 s to 39.1 s) with the continue after its end. The first
        # bytes after the continue push what the terminal shows into the
        # scrollback; then one whole picture follows, and no frame made for
        # the terminal as it was before the stop. The run ends on the whole
        # picture with the cursor under the verdict, the shell's lines kept.
        scroll_away = b"\x1b[30H" + b"\r\n" * 30  # the tty adds each CR
        cases = {"mid-walk": (4, 5), "in the final pause, fg after its end": (38, 40)}
        runs = [PtyRun([MAZEWALK]) for _ in cases]
        continued_at = [None] * len(runs)

        def continue_run(index):
            def act(run):
                run.drain()
                continued_at[index] = len(run.sent)
                run.process.send_signal(signal.SIGCONT)
            return act

        actions = [[(stop, lambda run: run.process.send_signal(signal.SIGSTOP)),
                    (stop + 0.5, lambda run: run.write_on_terminal(SHELL_LINES)),
                    (resume, continue_run(index))]
                   for index, (stop, resume) in enumerate(cases.values())]
        for index, (run, status, name) in enumerate(zip(runs, run_all(runs, actions), cases)):
            with self.subTest(case=name):
                shown = self.assert_golden_end(run, status)
                after = bytes(run.sent[continued_at[index]:])
                self.assertTrue(after.startswith(scroll_away), after[:40])
                self.assertEqual(after.count(PANEL_LABEL), 1)
                written = [line for line in SHELL_LINES.decode().split("\n") if line]
                self.assertEqual(lines_kept(shown.scrollback, written), written)

    def test_repaint_signals_keep_every_pause_whole(self):
        # SIGWINCH or SIGCONT every 100 ms or so through the last 8 s, each
        # once the repaint of the one before it is in. Each brings exactly
        # one repaint, and the pauses still take their full time.
        names = ["WINCH", "CONT"]
        runs = [PtyRun([MAZEWALK]) for _ in names]
        actions = [[(31 + tick / 10, signal_then_wait(name, 2 + tick)) for tick in range(80)]
                   for name in names]
        for run, status, name in zip(runs, run_all(runs, actions), names):
            with self.subTest(signal=name):
                self.assert_golden_end(run, status)
                self.assertGreaterEqual(run.end - run.start, PAUSES)
                self.assertEqual(pictures_in(run.sent), 1 + 80)

    def test_each_repaint_signal_brings_one_repaint(self):
        # Counted as the terminal receives them: a whole picture each time,
        # none missing, none doubled, and never an erase of the whole
        # screen, which a terminal may keep in its scrollback. A stop during
        # which the terminal was resized leaves both SIGWINCH and SIGCONT
        # pending when it goes on: one repaint for the two.
        def stop_resized(columns, rows):
            return [lambda run: run.process.send_signal(signal.SIGSTOP),
                    lambda run: run.resize(columns, rows),
                    lambda run: run.process.send_signal(signal.SIGCONT)]

        def send(name):
            return [lambda run: run.process.send_signal(getattr(signal, "SIG" + name))]

        def resize(columns, rows):
            return [lambda run: run.resize(columns, rows)]

        # Each case: its three rounds of steps, and the repaints that they
        # bring in all.
        cases = {"SIGCONT": ([send("CONT")] * 3, 3),
                 "a resize, then SIGCONT twice": ([resize(80, 28), send("CONT"), send("CONT")], 3),
                 "resizes back and forth": ([resize(80, 28), resize(80, 30), resize(70, 30)], 3),
                 "a stop resized": ([stop_resized(80, 28), stop_resized(80, 30),
                                     stop_resized(70, 30)], 3),
                 # The program's own stop. Here its process group has no
                 # shell to continue it, so the system drops the stop: the
                 # picture that the signal sends, and no SIGCONT after it.
                 "SIGTSTP that cannot stop": ([send("TSTP")] * 3, 3)}
        runs = [PtyRun([MAZEWALK]) for _ in cases]
        actions = []
        for name in cases:
            steps = []
            for number, round_steps in enumerate(cases[name][0]):
                for step, act in enumerate(round_steps):
                    steps.append((4 + 2 * number + 0.3 * step, act))
            actions.append(steps)
        for run, status, name in zip(runs, run_all(runs, actions), cases):
            with self.subTest(case=name):
                _, repaints = cases[name]
                self.assertEqual(status, 0)
                self.assertEqual(pictures_in(run.sent), 1 + repaints)
                self.assertEqual(run.sent.count(ERASE_SCREEN), 0)
                self.assertEqual(run.sent.count(ERASE_FROM_HOME), 0)

    def test_earlier_output_kept_when_the_first_frame_never_arrives(self):
        # Output held with Ctrl-S before the program writes anything, then
        # Ctrl-C: the tty throws away whatever it holds, and the program's
        # first write gives up at the signal. The earlier lines must still
        # go to the scrollback, not under the picture.
        printing = "for i in $(seq 40); do printf 'earlier output %02d\\n' $i; done"
        command = ["bash", "-c", f"{printing}; sleep 1; exec {shlex.quote(MAZEWALK)}"]
        run = PtyRun(command, 80, 25)
        status = run.run([(0.5, lambda run: os.write(run.master, b"\x13")),
                          (2.5, lambda run: os.write(run.master, b"\x03"))], timeout=20)
        self.assertEqual(status, -signal.SIGINT)
        shown = run.replayed()
        self.assertEqual([line for line in shown.scrollback if line.startswith("earlier")],
                         EARLIER)
        self.assertFalse([row for row in shown.rows if row.startswith("earlier")],
                         "\n".join(shown.rows))
        self.assertEqual([row.replace("X", ".") for row in shown.rows[:20]], layout())
        self.assertEqual(shown.cursor, (0, 23))

if __name__ == "__main__":
    unittest.main()
