"""What the end-to-end tests share: the expected picture and text of a run,
and real terminals to run the program in. A terminal is a tmux pane, a real
xterm under Xvfb, or a pty of our own whose bytes libvterm reads back."""
import fcntl
import os
import pathlib
import re
import select
import shlex
import signal
import struct
import shutil
import subprocess
import tempfile
import termios
import time
import unicodedata
import uuid

HERE = pathlib.Path(__file__).resolve().parent
GOLDEN = HERE.parent / "golden" / "final_screen.txt"
LAUNCH = HERE / "launch.py"

MAZEWALK = os.environ.get("MAZEWALK", "")
PYTHON = os.environ.get("PYTHON", "python3")
TERMINAL_REPLAY = os.environ.get("TERMINAL_REPLAY", "")

WIDTH, HEIGHT = 70, 20
# The rows of the run's drawing: the maze, the panel's three lines under it,
# the verdict under them; the cursor ends on the row under the verdict.
PANEL_ROW = HEIGHT
VERDICT_ROW = PANEL_ROW + 3
DRAWING_ROWS = VERDICT_ROW + 1
ENTRANCE, EXIT = (0, 2), (69, 17)
PROMPT = "PROMPT$ "


def final_screen():
    """The 24 rows on the screen during the final pause."""
    return GOLDEN.read_text(encoding="utf-8").splitlines()


def layout():
    return final_screen()[:HEIGHT]


def panel(left, right, east, west, south, north, total):
    return (f"방향전환 횟수     좌 : {left:3d},   우 : {right:3d}\n"
            f"방향별 이동 횟수  동 : {east:3d},   서 : {west:3d},   남 : {south:3d},   북 : {north:3d}\n"
            f"총 이동 거리 : {total:4d}\n")


def expected_text():
    """Everything a run writes when its output is not a terminal, in order:
    worked out here from the layout alone, by a walk of the test's own."""
    rows = layout()
    text = [rows[y][x] for x in range(WIDTH) for y in range(HEIGHT)]

    def is_open(x, y):
        return 0 <= x < WIDTH and 0 <= y < HEIGHT and rows[y][x] == "."

    # west, north, east, south: a step, and the right-hand side
    steps = [(-1, 0), (0, -1), (1, 0), (0, 1)]
    direction, x, y = 2, *ENTRANCE
    left = right = 0
    moves = [0, 0, 0, 0]
    while (x, y) != EXIT:
        text.append(panel(left, right, moves[2], moves[0], moves[3], moves[1], sum(moves)))
        front = steps[direction]
        hand = steps[(direction + 1) % 4]
        if is_open(x + hand[0], y + hand[1]):
            direction = (direction + 1) % 4
            right += 1
        elif not is_open(x + front[0], y + front[1]):
            direction = (direction + 3) % 4
            left += 1
            continue
        x, y = x + steps[direction][0], y + steps[direction][1]
        moves[direction] += 1
        text.append("X.")
        assert (x, y) != ENTRANCE
    text.append("출구가 있다.\n")
    return "".join(text)


def clip(line, columns):
    """The part of line that fits in that many columns, a wide character that
    would straddle the edge left out."""
    shown, width = "", 0
    for character in line:
        width += 2 if unicodedata.east_asian_width(character) in "WF" else 1
        if width > columns:
            break
        shown += character
    return shown


def bottom_of_picture(columns, rows):
    """What a terminal of that size shows at the end: the bottom of the final
    screen, cut at its right edge; and the model row on its top row."""
    top = max(0, len(final_screen()) + 1 - rows)
    shown = [clip(line, columns).rstrip() for line in final_screen()[top:]]
    return shown + [""] * (rows - len(shown)), top


def parse_panel(rows):
    """The seven numbers of the panel on its rows, or None."""
    numbers = [re.findall(r"\d+", rows[r]) for r in range(PANEL_ROW, VERDICT_ROW)]
    if [len(n) for n in numbers] != [2, 4, 1]:
        return None
    return [int(n) for group in numbers for n in group]


def wait_for_screen(capture, condition, timeout, interval):
    """Looks at the screen, capture(), every interval seconds until
    condition(rows) holds; returns those rows."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        rows = capture()
        if condition(rows):
            return rows
        time.sleep(interval)
    raise AssertionError("timed out; the screen was:\n" + "\n".join(capture()))


class Pane:
    """A tmux pane of the given size running a command, on a tmux server of its
    own, started with no configuration of ours: tmux as it ships. Its status
    line is drawn for a client, and no client is attached, so the pane has
    every row of the window. Its defaults save a screen erased whole into
    the history, as many terminals do."""

    def __init__(self, columns, rows, command, environment):
        self.socket = f"mazewalk-test-{uuid.uuid4().hex[:12]}"
        self.tmux("-f", "/dev/null", "new-session", "-d", "-x", str(columns), "-y", str(rows),
                  shlex.join(command), env=environment)
        self.wait_for_size(columns, rows)

    def tmux(self, *arguments, env=None):
        return subprocess.run(["tmux", "-u", "-L", self.socket, *arguments], check=True,
                              capture_output=True, text=True, env=env).stdout

    def capture(self):
        return self.tmux("capture-pane", "-p").split("\n")[:-1]

    def history(self):
        """The lines scrolled off the top of the pane, oldest first."""
        return self.everything()[0]

    def everything(self):
        """The history and the screen, read at one moment."""
        output = self.tmux("display-message", "-p", "#{pane_height}", ";",
                           "capture-pane", "-p", "-S", "-")
        rows, *lines = output.split("\n")[:-1]
        return lines[:-int(rows)], lines[-int(rows):]

    def shell_pid(self):
        """The process id of the pane's command."""
        return int(self.tmux("display-message", "-p", "#{pane_pid}"))

    def wait_for_size(self, columns, rows):
        """Waits until the pane has that size."""
        deadline = time.monotonic() + 10
        while self.tmux("display-message", "-p", "#{pane_width} #{pane_height}").split() != [
                str(columns), str(rows)]:
            if time.monotonic() > deadline:
                raise AssertionError(f"the pane never became {columns} x {rows}")
            time.sleep(0.05)

    def keys(self, *keys):
        self.tmux("send-keys", *keys)

    def record_output(self, path):
        """From now on, the bytes the pane's terminal receives go to path too."""
        self.tmux("pipe-pane", f"cat > {shlex.quote(path)}")

    def resize(self, columns, rows):
        self.tmux("resize-window", "-x", str(columns), "-y", str(rows))
        self.wait_for_size(columns, rows)

    def cursor(self):
        x, y = self.tmux("display-message", "-p", "#{cursor_x} #{cursor_y}").split()
        return int(x), int(y)

    def wait_for(self, condition, timeout):
        return wait_for_screen(self.capture, condition, timeout, 0.05)

    def close(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], capture_output=True)

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()


class Terminal(Pane):
    """A pane running a command through launch.py, which records how it ended
    and then prints PROMPT where the cursor stands."""

    def __init__(self, columns, rows, command, environment=None):
        self.folder = tempfile.TemporaryDirectory()
        self.status_file = os.path.join(self.folder.name, "status")
        launched = [PYTHON, str(LAUNCH), self.status_file, PROMPT, *command]
        super().__init__(columns, rows, launched, dict(os.environ, **(environment or {})))

    def program_pid(self):
        """The program's process id, as the launcher reports it."""
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            if os.path.exists(self.status_file + ".pid"):
                with open(self.status_file + ".pid") as f:
                    return int(f.read())
            time.sleep(0.05)
        raise AssertionError("the program did not start")

    def ending_so_far(self):
        """How the program ended, or None while it runs."""
        if os.path.exists(self.status_file):
            with open(self.status_file) as f:
                return f.read()
        return None

    def ending(self, timeout):
        """How the program ended: "exit N" or "signal N"."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            ending = self.ending_so_far()
            if ending is not None:
                return ending
            time.sleep(0.05)
        raise AssertionError("the program did not end")

    def close(self):
        super().close()
        self.folder.cleanup()


SHELL_PROMPT = "[$?] bash$ "


def shell_prompt(status):
    return SHELL_PROMPT.replace("$?", str(status)).rstrip()


def shell_home(folders=()):
    """A home of nothing of the user's, for an interactive bash: its rc file
    sets the prompt alone. Returns the home, the shell's command line and its
    environment, whose PATH starts with folders."""
    home = tempfile.mkdtemp()
    rc_file = os.path.join(home, "bashrc")
    with open(rc_file, "w") as f:
        f.write(f"PS1='{SHELL_PROMPT}'\n")
    path = os.pathsep.join([*folders, os.environ.get("PATH", "/usr/bin:/bin")])
    environment = {"PATH": path, "HOME": home, "LANG": "C.UTF-8"}
    return home, ["bash", "--noprofile", "--rcfile", rc_file, "-i"], environment


def child_pids(pid):
    with open(f"/proc/{pid}/task/{pid}/children") as f:
        return [int(child) for child in f.read().split()]


class Shell(Pane):
    """A pane running an interactive bash with job control, with nothing of
    the user's configuration: the way people meet the program. Its prompt
    shows the last exit status. Commands in folders are found by name."""

    def __init__(self, columns, rows, folders=()):
        self.home, command, environment = shell_home(folders)
        super().__init__(columns, rows, command, environment)
        self.wait_for(lambda rows: any(row.startswith(shell_prompt(0)) for row in rows), 30)

    def type(self, command_line):
        self.keys("-l", command_line)
        self.keys("Enter")

    def close(self):
        super().close()
        shutil.rmtree(self.home, ignore_errors=True)


# xterm's printer: each print goes whole into a file of its own in the folder.
PRINTER = """#!/bin/sh
part=$(mktemp {folder}/part.XXXXXX) && cat > "$part" && mv "$part" {folder}/printed.$(date +%s%N)
"""


class XtermShell:
    """A real xterm under an Xvfb of its own, running the same interactive
    bash as Shell. The xterm keeps its defaults, but for two settings:
    2000 lines of scrollback (-sl 2000), as a user might have, and one key
    for the test to look with. It shows UTF-8 because its locale is UTF-8
    (LANG=C.UTF-8), as a user's is; it gets no -u8.

    The key, Ctrl+Shift+F12, runs xterm's own print-everything action:
    xterm pipes its scrollback and screen, as text, to a printer command of
    ours, which files them. Neither changes what the user sees. The printer
    would also get the print sequences (MC), which the program never sends.

    Keys and resizes reach the xterm as a user's do: keys through the X
    server (xdotool's XTEST), and a resize of its window by character
    cells, through the size hints xterm gives."""

    PRINT_KEY = "ctrl+shift+F12"
    KEYS = {"C-z": "ctrl+z", "C-c": "ctrl+c", "C-\\": "ctrl+backslash", "Enter": "Return"}

    def __init__(self, columns, rows, folders=()):
        self.home, command, environment = shell_home(folders)
        self.server = self.xterm = None
        try:
            self.start(columns, rows, command, environment)
            self.wait_for(lambda rows: any(row.startswith(shell_prompt(0)) for row in rows), 30)
        except BaseException:
            self.close()
            raise

    def start(self, columns, rows, command, environment):
        self.prints = os.path.join(self.home, "prints")
        os.mkdir(self.prints)
        printer = os.path.join(self.home, "printer")
        with open(printer, "w") as f:
            f.write(PRINTER.format(folder=shlex.quote(self.prints)))
        os.chmod(printer, 0o755)
        # Xvfb picks a free display and writes its number once it listens.
        read, write = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-nolisten", "tcp", "-screen", "0", "800x600x24"],
            pass_fds=[write], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as display_number:
            if not select.select([display_number], [], [], 30)[0]:
                raise AssertionError("Xvfb did not start")
            self.display = ":" + display_number.readline().strip()
        self.x_environment = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"),
                              "DISPLAY": self.display}
        self.xterm = subprocess.Popen(
            ["xterm", "-geometry", f"{columns}x{rows}+0+0", "-sl", "2000",
             "-xrm", f"XTerm*printerCommand: {printer}",
             "-xrm", f"XTerm*VT100.translations: #override Ctrl Shift <Key>F12: "
                     "print-everything(noAttrs)",
             "-e", *command],
            env=dict(environment, DISPLAY=self.display), stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 30
        windows = []
        while not windows:
            if self.xterm.poll() is not None or time.monotonic() > deadline:
                raise AssertionError("xterm did not start")
            time.sleep(0.05)
            windows = self.xdotool("search", "--class", "xterm", check=False).split()
        self.window = windows[0]
        # With no window manager, the keys go to the window under the pointer.
        self.xdotool("mousemove", "1", "1")
        self.size = (columns, rows)
        self.wait_for_size(columns, rows)

    def xdotool(self, *arguments, check=True):
        return subprocess.run(["xdotool", *arguments], env=self.x_environment, check=check,
                              capture_output=True, text=True, timeout=30).stdout

    def shell_pid(self):
        """The process id of the shell, a child of the xterm. Another may
        come and go: the helper that records the login."""
        deadline = time.monotonic() + 10
        while True:
            for pid in child_pids(self.xterm.pid):
                try:
                    with open(f"/proc/{pid}/comm") as f:
                        if f.read().strip() == "bash":
                            return pid
                except FileNotFoundError:
                    pass
            if time.monotonic() > deadline:
                raise AssertionError("xterm started no shell")
            time.sleep(0.05)

    def terminal_size(self):
        """The size the xterm has given its pty, as its programs read it."""
        terminal = os.open(os.readlink(f"/proc/{self.shell_pid()}/fd/0"),
                           os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
        try:
            rows, columns, _, _ = struct.unpack(
                "HHHH", fcntl.ioctl(terminal, termios.TIOCGWINSZ, b"\0" * 8))
        finally:
            os.close(terminal)
        return columns, rows

    def wait_for_size(self, columns, rows):
        deadline = time.monotonic() + 10
        while self.terminal_size() != (columns, rows):
            if time.monotonic() > deadline:
                raise AssertionError(f"the xterm never became {columns} x {rows}")
            time.sleep(0.05)

    def resize(self, columns, rows):
        self.xdotool("windowsize", "--usehints", self.window, str(columns), str(rows))
        self.wait_for_size(columns, rows)
        self.size = (columns, rows)

    def keys(self, *keys):
        """Presses each key, named as tmux names them."""
        self.xdotool("key", *[self.KEYS[key] for key in keys])

    def type(self, command_line):
        self.xdotool("type", "--delay", "20", "--", command_line)
        self.keys("Enter")

    def everything(self):
        """The scrollback and the screen, as xterm prints them."""
        before = set(os.listdir(self.prints))
        self.xdotool("key", self.PRINT_KEY)
        deadline = time.monotonic() + 10
        while True:
            printed = [name for name in os.listdir(self.prints)
                       if name.startswith("printed.") and name not in before]
            if printed:
                break
            if time.monotonic() > deadline:
                raise AssertionError("xterm printed nothing")
            time.sleep(0.02)
        path = os.path.join(self.prints, printed[0])
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        os.remove(path)
        # The print gives a wide character's right half as U+FFFF.
        lines = [line.rstrip() for line in text.replace("\uffff", "").split("\n")[:-1]]
        rows = self.size[1]
        return lines[:-rows], lines[-rows:]

    def capture(self):
        return self.everything()[1]

    def history(self):
        return self.everything()[0]

    def wait_for(self, condition, timeout):
        return wait_for_screen(self.capture, condition, timeout, 0.1)

    def close(self):
        for process in (self.xterm, self.server):
            if process is not None:
                process.terminate()
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        shutil.rmtree(self.home, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()


class Replayed:
    """What a pty's bytes leave on a terminal: its rows, cursor and scrollback,
    and for each resize the rows that the resize itself scrolled off."""

    def __init__(self, output):
        lines = output.split("\n")
        _, x, y = lines.pop(0).split()
        self.cursor = (int(x), int(y))
        self.pushed_by_resize = []
        while lines[0].startswith("resize "):
            self.pushed_by_resize.append(int(lines.pop(0).split()[1]))
        count = int(lines.pop(0).split()[1])
        self.scrollback, lines = lines[:count], lines[count:]
        count = int(lines.pop(0).split()[1])
        self.rows = lines[:count]


class PtyRun:
    """A command on a pty of its own: in a new session whose controlling
    terminal the pty is, so that a resize signals it as a window's would.
    The test reads the master side, and libvterm reads back what the bytes
    leave on a terminal of the pty's size (or of read_as, for a pty that
    reports none)."""

    def __init__(self, command, columns=80, rows=30, onlcr=True, read_as=None):
        self.master, slave = os.openpty()
        self.slave_name = os.ttyname(slave)
        self.set_size(columns, rows)
        modes = termios.tcgetattr(slave)
        if not onlcr:
            modes[1] &= ~termios.ONLCR
        termios.tcsetattr(slave, termios.TCSANOW, modes)
        self.read_as = read_as or (columns, rows)
        self.sent = bytearray()
        self.reads = []  # where each read began in sent: mostly one frame each
        self.resizes = []  # (bytes sent before it, columns, rows)
        self.start = time.monotonic()
        self.process = subprocess.Popen(
            command, stdin=slave, stdout=slave, stderr=slave, start_new_session=True,
            preexec_fn=self.become_terminal_session)
        os.close(slave)
        self.end = None

    @staticmethod
    def become_terminal_session():
        """In the child: the pty as its controlling terminal. The signals its
        keys send act as under a login shell, whatever the test runner
        ignores (a background job ignores SIGINT and SIGQUIT)."""
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)
        for number in (signal.SIGINT, signal.SIGQUIT, signal.SIGTERM, signal.SIGTSTP):
            signal.signal(number, signal.SIG_DFL)

    def set_size(self, columns, rows):
        fcntl.ioctl(self.master, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))

    def read(self, timeout):
        """Reads what is there, waiting up to timeout for it; False at the end."""
        if not select.select([self.master], [], [], timeout)[0]:
            return True
        try:
            data = os.read(self.master, 65536)
        except OSError:  # EIO: the program and its pty are gone
            return False
        self.reads.append(len(self.sent))
        self.sent += data
        return bool(data)

    def drain(self):
        while select.select([self.master], [], [], 0)[0] and self.read(0):
            pass

    def write_on_terminal(self, text):
        """Writes text on the pty as another program there would, a shell
        while the program is stopped, say."""
        terminal = os.open(self.slave_name, os.O_WRONLY | os.O_NOCTTY)
        try:
            os.write(terminal, text)
        finally:
            os.close(terminal)

    def wait_for_pictures(self, count, timeout=5):
        """Reads until the terminal has received count whole pictures."""
        deadline = time.monotonic() + timeout
        while pictures_in(self.sent) < count and time.monotonic() < deadline:
            if not self.read(0.05):
                break

    def resize(self, columns, rows):
        """Resizes the terminal, between the frames sent so far and the next."""
        self.drain()
        self.resizes.append((len(self.sent), columns, rows))
        self.set_size(columns, rows)

    def run(self, actions=(), timeout=90):
        """Reads until the program ends, calling each action(self) of the list
        of (seconds, action) that many seconds after the start. Returns the
        exit status, negative for a signal."""
        actions = sorted(actions, key=lambda action: action[0])
        deadline = self.start + timeout
        while time.monotonic() < deadline:
            elapsed = time.monotonic() - self.start
            while actions and actions[0][0] <= elapsed:
                actions.pop(0)[1](self)
            wait = min(0.5, actions[0][0] - elapsed if actions else 0.5)
            if not self.read(max(0.0, wait)):
                break
        else:
            self.process.kill()
        status = self.process.wait(timeout=10)
        self.end = time.monotonic()
        os.close(self.master)
        return status

    def replayed(self, received=None):
        """What the bytes sent leave on the terminal, or those received, if
        it received others (with no resize)."""
        arguments = [str(n) for n in self.read_as]
        for offset, columns, rows in self.resizes:
            arguments += [str(offset), str(columns), str(rows)]
        received = bytes(self.sent) if received is None else received
        result = subprocess.run([TERMINAL_REPLAY, *arguments], input=received,
                                capture_output=True, check=True)
        return Replayed(result.stdout.decode("utf-8"))


# The first word of the panel goes out with the first frame and with each whole
# picture after it, never with a frame that only moves the walker.
PANEL_LABEL = "방향전환".encode("utf-8")
# Erases of the whole screen, which a terminal may keep in its scrollback.
ERASE_SCREEN = b"\x1b[2J"
ERASE_FROM_HOME = b"\x1b[H\x1b[J"


def pictures_in(received):
    """How many whole pictures the bytes a terminal received hold."""
    return received.count(PANEL_LABEL)


PANEL_TITLE = "방향전환 횟수"


class PictureChecks:
    """Checks of a screen that a test case class takes in."""

    def only_row(self, rows, condition):
        """The one row that meets condition."""
        found = [y for y, row in enumerate(rows) if condition(row)]
        self.assertEqual(len(found), 1, "\n".join(rows))
        return found[0]

    def assert_whole_picture_above(self, rows, prompt_row, walker, columns=80):
        """The maze and the panel, right above the prompt, with nothing else
        among them. They show as far as the pane shows them, cut at its
        width. An "X" is on the maze if walker (None: maybe)."""
        panel_row = max(y for y, row in enumerate(rows) if row.startswith(PANEL_TITLE))
        self.assertGreater(prompt_row, panel_row + 2, "the prompt is inside the drawing")
        self.assertEqual(rows[panel_row + 3:prompt_row], [""] * (prompt_row - panel_row - 3))
        shown = rows[max(0, panel_row - HEIGHT):panel_row]
        walkers = [row.count("X") for row in shown].count(1)
        self.assertIn(walkers, (0, 1) if walker is None else (1 if walker else 0,))
        maze = [clip(line, columns) for line in layout()[-len(shown):]]
        self.assertEqual([row.replace("X", ".") for row in shown], maze, "\n".join(rows))


def shows_verdict(rows):
    return len(rows) > VERDICT_ROW and rows[VERDICT_ROW] == "출구가 있다."
