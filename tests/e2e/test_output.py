"""The POSIX build with standard output that is not a terminal, and with odd
arguments and environments; and what it allocates, on a terminal too."""
import concurrent.futures
import os
import re
import signal
import subprocess
import tempfile
import time
import unittest

from harness import MAZEWALK, PtyRun, expected_text

RUN_TIMEOUT = 90


def run(arguments=(), environment=None, **redirect):
    return subprocess.run([MAZEWALK, *arguments], env=environment, timeout=RUN_TIMEOUT,
                          stdin=subprocess.DEVNULL, **redirect)


class OutputTest(unittest.TestCase):

    def test_pipe_gets_the_text_alone_in_program_order(self):
        result = run(stdout=subprocess.PIPE)
        self.assertEqual(result.returncode, 0)
        self.assertNotIn(b"\x1b", result.stdout)
        self.assertEqual(result.stdout.decode("utf-8"), expected_text())

    def test_interrupt_leaves_the_text_up_to_a_pause_in_a_pipe(self):
        # As `mazewalk | tee walk.txt` and Ctrl-C. The text goes out at every
        # pause, so the pipe holds the text up to where a pause began, in
        # program order, and nothing else. The first read waits for the first
        # pause, however slowly the program starts.
        expected = expected_text().encode("utf-8")
        pause_starts = {i + 1 for i, byte in enumerate(expected) if byte == ord("X")}
        process = subprocess.Popen([MAZEWALK], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE)
        first = os.read(process.stdout.fileno(), 1 << 20)
        time.sleep(2)
        process.send_signal(signal.SIGINT)
        rest, _ = process.communicate(timeout=10)
        output = first + rest
        self.assertEqual(process.returncode, -signal.SIGINT)
        self.assertTrue(expected.startswith(output), output[-200:])
        self.assertTrue(len(output) in pause_starts,
                        f"{len(output)} bytes, cut where no pause began: {output[-40:]!r}")
        self.assertGreater(len(rest), 0, "the pauses after the first sent nothing")

    def test_closed_output(self):
        result = subprocess.run(["sh", "-c", 'exec "$0" >&-', MAZEWALK],
                                stderr=subprocess.PIPE, timeout=RUN_TIMEOUT)
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stderr, b"")

    def test_full_device(self):
        with open("/dev/full", "wb") as full:
            result = run(stdout=full, stderr=subprocess.PIPE)
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stderr, b"")

    def test_arguments_and_environment_change_nothing(self):
        variants = [
            ((), None),
            (("--help",), None),
            (("x" * 5000,), None),
            (("/etc/passwd", "../..", "-", ""), None),
            ((), {}),
            ((), {"TERM": "dumb"}),
            ((), {"LANG": "C", "LC_ALL": "C"}),
        ]
        # Files, not pipes: a run blocked on a full pipe would wait for the
        # others to be read first.
        files = [tempfile.TemporaryFile() for _ in variants]
        runs = [subprocess.Popen([MAZEWALK, *arguments], env=environment,
                                 stdin=subprocess.DEVNULL, stdout=output)
                for (arguments, environment), output in zip(variants, files)]
        for process in runs:
            process.wait(timeout=RUN_TIMEOUT)
        outputs = []
        for output in files:
            output.seek(0)
            outputs.append(output.read())
            output.close()
        self.assertEqual([process.returncode for process in runs], [0] * len(runs))
        plain = outputs[0]
        self.assertEqual(plain.decode("utf-8"), expected_text())
        for (arguments, environment), output in zip(variants, outputs):
            self.assertEqual(output, plain, f"arguments {arguments!r:.40}, env {environment}")

    def test_allocates_nothing_beyond_the_runtime(self):
        # On a terminal, where the terminal back end draws every frame, and
        # with the output to /dev/null, where the text alone goes out. Each
        # against a program that does nothing, run the same way.
        def heap_use(program, on_terminal):
            """What valgrind counts of a run's allocations, and the bytes the
            run sent to the terminal."""
            with tempfile.TemporaryDirectory() as folder:
                log = os.path.join(folder, "valgrind.log")
                command = ["valgrind", "--error-exitcode=99", f"--log-file={log}", program]
                sent = b""
                if on_terminal:
                    run = PtyRun(command, 80, 30)
                    status = run.run(timeout=3 * RUN_TIMEOUT)
                    sent = bytes(run.sent)
                else:
                    status = subprocess.run(command, stdin=subprocess.DEVNULL,
                                            stdout=subprocess.DEVNULL,
                                            timeout=3 * RUN_TIMEOUT).returncode
                with open(log) as report_file:
                    report = report_file.read()
            self.assertEqual(status, 0, report)
            usage = re.search(r"total heap usage: ([\d,]+) allocs", report)
            self.assertIsNotNone(usage, report)
            return int(usage.group(1).replace(",", "")), sent

        runtime = os.environ["EMPTY_PROGRAM"]
        ways = [(MAZEWALK, True), (runtime, True), (MAZEWALK, False), (runtime, False)]
        with concurrent.futures.ThreadPoolExecutor(len(ways)) as pool:
            [(on_terminal, sent), (runtime_on_terminal, _), (to_null, _),
             (runtime_to_null, _)] = pool.map(lambda way: heap_use(*way), ways)
        self.assertIn(b"\x1b[", sent, "the terminal back end sent nothing")
        self.assertEqual(on_terminal, runtime_on_terminal, "on a terminal")
        self.assertEqual(to_null, runtime_to_null, "with the output to /dev/null")

if __name__ == "__main__":
    unittest.main()
