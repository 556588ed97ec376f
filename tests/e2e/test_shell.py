"""The POSIX build the way users meet it: typed into an interactive bash with
job control. The pane is one that earlier commands have filled (up to its
bottom row), or one of 80 x 24. The runs meet a real Ctrl-Z and fg, Ctrl-C,
Ctrl-\\ and timeout, and output to a file."""
import concurrent.futures
import os
import shlex
import shutil
import tempfile
import time
import unittest

from harness import (DRAWING_ROWS, HEIGHT, MAZEWALK, PANEL_TITLE, PictureChecks, Shell,
                     expected_text, final_screen, layout, parse_panel, pictures_in, shell_prompt)

RUN_TIMEOUT = 90  # a run takes 39.1 s; a loaded machine may add some
PROGRAM = shlex.quote(MAZEWALK)


def prompt_rows(rows, status):
    """Rows that hold the shell's prompt with that status, under a panel: the
    prompt the command line was typed at does not count."""
    return [y for y, row in enumerate(rows) if row.startswith(shell_prompt(status))
            and any(above.startswith(PANEL_TITLE) for above in rows[:y])]


class ShellTest(PictureChecks, unittest.TestCase):

    def wait_for_prompt(self, shell, status, timeout=RUN_TIMEOUT):
        """The screen once the shell's prompt is back, and the prompt's row."""
        rows = shell.wait_for(lambda rows: prompt_rows(rows, status), timeout)
        return rows, prompt_rows(rows, status)[-1]

    def test_earlier_output_goes_to_the_scrollback_untouched(self):
        earlier = [f"earlier output {i:02d} " + f"{i:060d}" for i in range(1, 41)]
        with Shell(80, 30) as shell:
            shell.type("for i in $(seq 40); do printf 'earlier output %02d %060d\\n' $i $i; done; "
                       + PROGRAM)
            rows, prompt_row = self.wait_for_prompt(shell, 0)
            self.assertEqual(rows[:DRAWING_ROWS], final_screen())
            self.assertEqual(prompt_row, DRAWING_ROWS)
            self.assertEqual(rows[DRAWING_ROWS + 1:], [""] * (len(rows) - DRAWING_ROWS - 1))
            history = shell.history()
            self.assertEqual([line for line in history if line.startswith("earlier")], earlier)

    def test_text_left_on_the_bottom_row_goes_to_the_scrollback(self):
        # A long line without a newline, the cursor after it on the bottom row.
        left = "left on the bottom row " + "7" * 50
        with Shell(80, 30) as shell:
            shell.type(f"seq 40; printf %s {shlex.quote(left)}; " + PROGRAM)
            rows, prompt_row = self.wait_for_prompt(shell, 0)
            self.assertEqual(rows[:DRAWING_ROWS], final_screen())
            self.assertFalse([row for row in rows if "7777" in row], "\n".join(rows))
            self.assertIn(left, shell.history())

    def test_output_to_a_file_from_a_terminal(self):
        # Standard input and standard error stay the terminal.
        walk = os.path.join(tempfile.mkdtemp(), "walk.txt")
        with Shell(80, 30) as shell:
            shell.type(f"{PROGRAM} > {shlex.quote(walk)}; echo status=$?")
            rows = shell.wait_for(lambda rows: "status=0" in rows, RUN_TIMEOUT)
            self.assertFalse([row for row in rows if "#" in row], "\n".join(rows))
        with open(walk, "rb") as f:
            written = f.read()
        shutil.rmtree(os.path.dirname(walk))
        self.assertNotIn(b"\x1b", written)
        self.assertEqual(written.decode("utf-8"), expected_text())

    def test_80_by_24_keeps_the_verdict_above_the_prompt(self):
        with Shell(80, 24) as shell:
            shell.type("clear; " + PROGRAM)
            rows, prompt_row = self.wait_for_prompt(shell, 0)
            self.assertEqual(rows[:23], final_screen()[1:24])
            self.assertEqual(prompt_row, 23)
            self.assertEqual(shell.history()[-1], final_screen()[0])

    def test_ctrl_z_then_fg_repaints_the_whole_picture(self):
        # Twice: the second stop must be handled as the first was. On 80 x 24
        # the shell's "Stopped" line and its prompt scroll the picture up, so
        # the walker goes on drawing on the right rows only after a repaint.
        # After each fg the whole picture is back before the next stop: the
        # maze with one walker, the panel, none of the shell's lines among
        # them. It came in one repaint, counted in the bytes the pane got
        # in the second after it: none missing, none doubled.
        # Each case: the pane's size, and the row of the prompt after the run.
        # The stops come at about 17 s and 19 s of the walk, while the walker
        # is low in the maze, where the scrolled pane still shows it.
        cases = [(80, 30, DRAWING_ROWS), (80, 24, 23)]

        def picture_back(rows):
            maze = rows[:HEIGHT]
            return ([row.replace("X", ".") for row in maze] == layout() and
                    sum(row.count("X") for row in maze) == 1 and parse_panel(rows) is not None)

        def stop_twice(case):
            columns, rows, _ = case
            stops, repaints = [], []
            with Shell(columns, rows) as shell:
                received = os.path.join(shell.home, "received")
                shell.record_output(received)
                shell.type(PROGRAM)
                for walk_before_stop in (17, 1):
                    time.sleep(walk_before_stop)
                    shell.keys("C-z")
                    stops.append(shell.wait_for(
                        lambda rows: len([row for row in rows if "Stopped" in row]) == 1 and
                        prompt_rows(rows, 148), 10))
                    time.sleep(1)
                    before_fg = os.path.getsize(received)
                    shell.type("fg")
                    shell.wait_for(picture_back, 10)
                    time.sleep(1)
                    with open(received, "rb") as f:
                        repaints.append(pictures_in(f.read()[before_fg:]))
                return case, stops, repaints, self.wait_for_prompt(shell, 0)

        with concurrent.futures.ThreadPoolExecutor(len(cases)) as pool:
            for case, stops, repaints, (rows, prompt_row) in pool.map(stop_twice, cases):
                with self.subTest(case=case):
                    for stopped in stops:
                        stopped_row = self.only_row(stopped, lambda row: "Stopped" in row)
                        self.assert_whole_picture_above(stopped, stopped_row, walker=True)
                        self.assertFalse([row for row in stopped if "^Z" in row],
                                         "\n".join(stopped))
                    self.assertEqual(repaints, [1, 1], "whole pictures after each fg")
                    # The final picture's last rows, the prompt right under them.
                    self.assertEqual(prompt_row, case[2], "\n".join(rows))
                    self.assertEqual(rows[:prompt_row], final_screen()[-prompt_row:])

    def test_ctrl_c_on_80_by_24_leaves_the_prompt_under_the_panel(self):
        with Shell(80, 24) as shell:
            shell.type(PROGRAM)
            time.sleep(3)
            shell.keys("C-c")
            rows, prompt_row = self.wait_for_prompt(shell, 130, 10)
            self.assert_whole_picture_above(rows, prompt_row, walker=True)

    def test_ctrl_backslash_leaves_the_prompt_under_the_panel(self):
        with Shell(80, 30) as shell:
            shell.type("ulimit -c 0; " + PROGRAM)
            time.sleep(3)
            shell.keys("C-\\")
            rows, prompt_row = self.wait_for_prompt(shell, 131, 10)
            quit_row = self.only_row(rows, lambda row: row.startswith("Quit"))
            self.assert_whole_picture_above(rows, quit_row, walker=True)

    def test_ctrl_c_and_ctrl_backslash_in_a_narrow_window(self):
        # From about 20 s to the end the walker is past the right edge of a
        # 40-column pane, and the cursor waits near it. The tty's two-cell
        # echo must not wrap onto the next row, nor stay in the picture. On
        # 40 x 30 the cursor is on a middle row. On 40 x 12 the drawing is
        # taller than the pane, and the exit scrolls it up by a row.
        cases = [(40, 30, "C-c", 130), (40, 12, "C-c", 130), (40, 30, "C-\\", 131),
                 (40, 12, "C-\\", 131)]

        def interrupt(case):
            columns, rows, key, status = case
            with Shell(columns, rows) as shell:
                shell.type("ulimit -c 0; " + PROGRAM)
                time.sleep(28)
                shell.keys(key)
                return case, self.wait_for_prompt(shell, status, 10)

        with concurrent.futures.ThreadPoolExecutor(len(cases)) as pool:
            for case, (rows, prompt_row) in pool.map(interrupt, cases):
                with self.subTest(case=case):
                    columns, _, key, _ = case
                    if key == "C-\\":
                        prompt_row = self.only_row(rows, lambda row: row.startswith("Quit"))
                    self.assert_whole_picture_above(rows, prompt_row, None, columns)

    def test_timeout_leaves_the_shell_under_the_panel(self):
        with Shell(80, 30) as shell:
            shell.type(f"timeout 4 {PROGRAM}; echo status=$?")
            rows, prompt_row = self.wait_for_prompt(shell, 0, 30)
            status_row = self.only_row(rows, lambda row: row == "status=124")
            self.assert_whole_picture_above(rows, status_row, walker=True)


if __name__ == "__main__":
    unittest.main()
