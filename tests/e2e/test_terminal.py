"""The POSIX build in a real terminal: a tmux pane."""
import os
import signal
import time
import unittest

from harness import (HEIGHT, MAZEWALK, PROMPT, Terminal, final_screen, layout, parse_panel,
                     shows_verdict)

RUN_TIMEOUT = 90  # a run takes 39.1 s; a loaded machine may add some


class TerminalTest(unittest.TestCase):

    def assert_final_screen(self, terminal):
        rows = terminal.wait_for(shows_verdict, RUN_TIMEOUT)
        self.assertEqual(terminal.cursor(), (0, 24))
        self.assertEqual(rows[:24], final_screen())
        self.assertEqual(rows[24:], [""] * (len(rows) - 24))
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
        with Terminal(80, 30, [MAZEWALK]) as terminal:
            time.sleep(4)
            terminal.tmux("resize-window", "-x", "120", "-y", "40")
            time.sleep(2)
            terminal.tmux("resize-window", "-x", "72", "-y", "26")
            time.sleep(2)
            terminal.tmux("resize-window", "-x", "80", "-y", "30")
            rows = terminal.wait_for(shows_verdict, RUN_TIMEOUT)
            self.assertEqual(rows[20:24], final_screen()[20:24])
            self.assertEqual(terminal.ending(10), "exit 0")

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
        with Terminal(40, 12, [MAZEWALK]) as terminal:
            self.assertEqual(terminal.ending(RUN_TIMEOUT), "exit 0")

    def test_interrupted_leaves_the_prompt_under_the_drawing(self):
        with Terminal(80, 30, [MAZEWALK]) as terminal:
            time.sleep(3)
            terminal.tmux("send-keys", "C-c")
            self.assertEqual(terminal.ending(10), f"signal {signal.SIGINT.value}")
            rows = terminal.wait_for(lambda rows: rows[24] == PROMPT.rstrip(), 10)
            self.assertEqual(terminal.cursor(), (len(PROMPT), 24))
            self.assertTrue(rows[20].startswith("방향전환 횟수"))


if __name__ == "__main__":
    unittest.main()
