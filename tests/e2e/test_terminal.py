"""The POSIX build in a real terminal: a tmux pane."""
import os
import signal
import time
import unittest

from harness import (DRAWING_ROWS, HEIGHT, MAZEWALK, PANEL_ROW, PROMPT, Terminal, clip,
                     final_screen, layout, parse_panel, shows_verdict)

RUN_TIMEOUT = 90  # a run takes 39.1 s; a loaded machine may add some


class TerminalTest(unittest.TestCase):

    def assert_final_screen(self, terminal):
        rows = terminal.wait_for(shows_verdict, RUN_TIMEOUT)
        self.assertEqual(terminal.cursor(), (0, DRAWING_ROWS))
        self.assertEqual(rows[:DRAWING_ROWS], final_screen())
        self.assertEqual(rows[DRAWING_ROWS:], [""] * (len(rows) - DRAWING_ROWS))
        self.assertEqual(terminal.ending(10), "exit 0")

    def test_final_screen_and_mid_walk(self):
        with Terminal(80, 30, [MAZEWALK]) as terminal:
            time.sleep(8)
            rows = terminal.capture()
            walkers = [(x, y) for y, row in enumerate(rows[:HEIGHT])
                       for x, c in enumerate(row) if c == "X"]
            self.assertEqual(len(walkers), 1, "\n".join(rows))
            x, y = walkers[0]
            self.assertEqual(layout()[y][x], ".")
            others = [row.replace("X", ".") for row in rows[:HEIGHT]]
            self.assertEqual(others, layout())
            left, right, east, west, south, north, total = parse_panel(rows)
            self.assertEqual(total, east + west + south + north)
            self.assertGreater(total, 0)
            self.assert_final_screen(terminal)

    def test_resized_mid_walk(self):
        # Smaller than the drawing, then larger, then back: the terminal
        # reflows and drops what it held, and the program repaints it all.
        with Terminal(80, 30, [MAZEWALK]) as terminal:
            time.sleep(4)
            for columns, rows in ((40, 12), (120, 40), (80, 30)):
                terminal.resize(columns, rows)
                time.sleep(2)
            self.assert_final_screen(terminal)

    def test_stopped_and_continued_mid_walk(self):
        with Terminal(80, 30, [MAZEWALK]) as terminal:
            pid = terminal.program_pid()
            time.sleep(4)
            self.assertIsNone(terminal.ending_so_far())
            os.kill(pid, signal.SIGTSTP)
            time.sleep(0.5)
            with open(f"/proc/{pid}/stat") as f:
                self.assertEqual(f.read().rsplit(")", 1)[1].split()[0], "T")
            stopped = terminal.capture()
            time.sleep(2)
            self.assertEqual(terminal.capture(), stopped)
            os.kill(pid, signal.SIGCONT)
            self.assert_final_screen(terminal)

    def test_smaller_terminal_than_the_drawing(self):
        # The pane shows the bottom of the drawing, cut at its right edge, as
        # it would after scrolling: the panel and the verdict.
        with Terminal(40, 12, [MAZEWALK]) as terminal:
            expected = [clip(line, 40).rstrip() for line in final_screen()[13:24]] + [""]
            rows = terminal.wait_for(lambda rows: rows[10] == "출구가 있다.", RUN_TIMEOUT)
            self.assertEqual(rows, expected)
            self.assertEqual(terminal.cursor(), (0, 11))
            self.assertEqual(terminal.ending(10), "exit 0")

    def test_interrupted_leaves_the_prompt_under_the_drawing(self):
        # Right under the panel, with the terminal's "^C" taken out of the maze.
        with Terminal(80, 30, [MAZEWALK]) as terminal:
            time.sleep(3)
            terminal.keys("C-c")
            self.assertEqual(terminal.ending(10), f"signal {signal.SIGINT.value}")
            rows = terminal.wait_for(lambda rows: rows[23] == PROMPT.rstrip(), 10)
            self.assertEqual(terminal.cursor(), (len(PROMPT), 23))
            self.assertEqual([row.count("X") for row in rows[:HEIGHT]].count(1), 1)
            self.assertEqual([row.replace("X", ".") for row in rows[:HEIGHT]], layout())
            self.assertTrue(rows[PANEL_ROW].startswith("방향전환 횟수"))


if __name__ == "__main__":
    unittest.main()
