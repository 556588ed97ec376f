"""The Windows build under Wine, in a real terminal: with a console whose
code page is 949, with one whose code page is not, and with output to a
file."""
import concurrent.futures
import os
import shutil
import subprocess
import time
import unittest

from harness import (DRAWING_ROWS, PROMPT, Terminal, bottom_of_picture, clip, expected_text,
                     final_screen, shows_verdict)

MAZEWALK_EXE = os.environ.get("MAZEWALK_EXE", "")
WINE_PREFIX = os.environ.get("WINE_PREFIX", "")
RUN_TIMEOUT = 120  # Wine takes a few seconds to start


def wine():
    path = shutil.which("wine")
    if path is None:
        raise AssertionError("wine is not installed")
    return path


def wine_environment(language):
    return {"WINEPREFIX": WINE_PREFIX, "WINEDEBUG": "-all", "LANG": language, "LC_ALL": language}


def has_locale(name):
    available = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout
    return name.lower().replace("utf-8", "utf8") in available.lower().split()


class WindowsTest(unittest.TestCase):

    def test_prepare_prefix(self):
        """Makes the fresh Wine prefix the other tests share."""
        shutil.rmtree(WINE_PREFIX, ignore_errors=True)
        environment = dict(os.environ, **wine_environment("C.UTF-8"))
        subprocess.run([wine(), "wineboot", "--init"], env=environment, check=True,
                       stdin=subprocess.DEVNULL, capture_output=True, timeout=300)
        subprocess.run(["wineserver", "--wait"], env=environment, check=True, timeout=300)

    def run_in_terminal(self, language):
        self.assertTrue(has_locale(language), f"locale {language} is not generated")
        with Terminal(80, 30, [wine(), MAZEWALK_EXE], wine_environment(language)) as terminal:
            rows = terminal.wait_for(shows_verdict, RUN_TIMEOUT)
            self.assertEqual(rows[:DRAWING_ROWS], final_screen())
            self.assertEqual(rows[DRAWING_ROWS:], [""] * (len(rows) - DRAWING_ROWS))
            self.assertEqual(terminal.cursor(), (0, DRAWING_ROWS))
            self.assertEqual(terminal.ending(30), "exit 0")

    def test_console_with_korean_code_page(self):
        self.run_in_terminal("ko_KR.UTF-8")

    def test_console_with_another_code_page(self):
        self.run_in_terminal("C.UTF-8")

    def test_consoles_smaller_than_the_drawing(self):
        # A Windows Terminal pane or an editor's panel, whose buffer is the
        # window. It shows the bottom of the picture, cut at its right edge.
        # The history gets only the row that the verdict's newline pushes up.
        cases = [(60, 30, "ko_KR.UTF-8"), (72, 20, "C.UTF-8"), (80, 15, "ko_KR.UTF-8"),
                 (60, 12, "C.UTF-8")]

        def run(case):
            columns, rows, language = case
            with Terminal(columns, rows, [wine(), MAZEWALK_EXE],
                          wine_environment(language)) as terminal:
                _, top = bottom_of_picture(columns, rows)
                shown = terminal.wait_for(lambda shown: shown[23 - top] == "출구가 있다.",
                                          RUN_TIMEOUT)
                return shown, terminal.cursor(), terminal.history(), terminal.ending(30)

        with concurrent.futures.ThreadPoolExecutor(len(cases)) as pool:
            for case, (shown, cursor, history, ending) in zip(cases, pool.map(run, cases)):
                with self.subTest(case=case):
                    columns, rows, _ = case
                    expected, top = bottom_of_picture(columns, rows)
                    self.assertEqual(shown, expected)
                    self.assertEqual(cursor, (0, len(final_screen()) - top))
                    pushed = [clip(line, columns) for line in final_screen()[top - 1:top]]
                    self.assertEqual([line.rstrip() for line in history], pushed)
                    self.assertEqual(ending, "exit 0")

    def test_ctrl_c_leaves_the_next_line_under_the_panel(self):
        # Only the console control handler moves the cursor there: without it
        # the next line would start beside the walker, inside the maze. On a
        # buffer smaller than the drawing, the panel is on its bottom rows.
        # Wine leaves ISIG to the tty, which on Ctrl-C discards the output
        # still queued to the terminal (no NOFLSH). On a loaded machine that
        # can be Wine's last updates of the panel. So the test checks what
        # comes after the interrupt (the cursor and the prompt), and the
        # panel's first line, drawn long before.
        cases = [(80, 30), (80, 15)]

        def interrupt(case):
            columns, rows = case
            top = max(0, 24 - rows)  # during the walk, the newline row at the bottom
            with Terminal(columns, rows, [wine(), MAZEWALK_EXE],
                          wine_environment("ko_KR.UTF-8")) as terminal:
                terminal.wait_for(lambda shown: shown[20 - top].startswith("방향전환 횟수"),
                                  RUN_TIMEOUT)
                time.sleep(2)
                terminal.keys("C-c")
                terminal.ending(20)
                shown = terminal.wait_for(lambda shown: PROMPT.rstrip() in shown, 10)
                return top, shown, terminal.cursor()

        with concurrent.futures.ThreadPoolExecutor(len(cases)) as pool:
            for case, (top, shown, cursor) in zip(cases, pool.map(interrupt, cases)):
                with self.subTest(case=case):
                    self.assertEqual(shown.index(PROMPT.rstrip()), 23 - top, "\n".join(shown))
                    self.assertEqual(cursor, (len(PROMPT), 23 - top))
                    self.assertTrue(shown[20 - top].startswith("방향전환 횟수"), "\n".join(shown))

    def test_file_gets_the_cp949_bytes_in_program_order(self):
        expected = subprocess.run(["iconv", "-f", "UTF-8", "-t", "CP949"],
                                  input=expected_text().encode("utf-8"), capture_output=True,
                                  check=True).stdout
        environment = dict(os.environ, **wine_environment("C.UTF-8"))
        result = subprocess.run([wine(), MAZEWALK_EXE], env=environment,
                                stdin=subprocess.DEVNULL, capture_output=True,
                                timeout=RUN_TIMEOUT)
        self.assertEqual(result.returncode, 0)
        self.assertNotIn(b"\x1b", result.stdout)
        self.assertEqual(result.stdout, expected)


if __name__ == "__main__":
    unittest.main()
