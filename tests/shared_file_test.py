"""One file never takes two connections: when both output names lead to one
file, or another run holds the files, the connection is refused before the
banner and nothing is touched."""

import os
import subprocess
import unittest

import harness
from harness import BANNER, DIALOGUE, EXAMPLE_ANSWERS, EXAMPLE_F01, EXAMPLE_ZAREVN_OUT, P1, report

PERMISSION_DENIED = report("IO-09 system file error - Permission denied")
OLD = b"old content\r\n"


class OneFileTwoNames(harness.Workspace):
    CASES = [
        # name, environment, links made beforehand (kind, target, link), the one file
        ("F01 names the first file", {"F01": "zarevn.out"}, [], "zarevn.out"),
        ("ZAREVN.OUT names the second file", {"ZAREVN.OUT": "f01"}, [], "f01"),
        ("a path to the same file", {"f01": "./zarevn.out"}, [], "zarevn.out"),
        ("f01 a symbolic link to zarevn.out", {}, [("symlink", "zarevn.out", "f01")], "zarevn.out"),
        ("f01 a hard link to zarevn.out", {}, [("link", "zarevn.out", "f01")], "zarevn.out"),
    ]

    def test_cases(self):
        for name, environment, links, shared in self.CASES:
            for old in (None, OLD):
                with self.subTest(name, old=old):
                    self.renew()
                    if old is not None or links:
                        self.put(shared, old or b"")
                    for kind, target, link in links:
                        getattr(os, kind)(self.path(target), self.path(link))
                    result = self.run_zarev(EXAMPLE_ANSWERS, env=environment)
                    self.assertEqual(result.stdout, PERMISSION_DENIED)
                    self.assertEqual(result.returncode, 1)
                    self.assertEqual(self.content(shared), old or b"")
                    self.assertEqual(self.files(), sorted({shared} | {link for _, _, link in links}))


@harness.native_only("FIFOs and mounts are tried on the native program")
class OneFileOfAnotherKind(harness.Workspace):
    """Files that no lock holds are still one file by identity."""

    def test_fifo_by_two_names(self):
        os.mkfifo(self.path("zarevn.out"))
        os.symlink("zarevn.out", self.path("f01"))
        reader = os.open(self.path("zarevn.out"), os.O_RDONLY | os.O_NONBLOCK)
        try:
            result = self.run_zarev(EXAMPLE_ANSWERS, timeout=10)
            received = os.read(reader, 65536)
        finally:
            os.close(reader)
        self.assertEqual((result.stdout, result.returncode), (PERMISSION_DENIED, 1))
        self.assertEqual(received, b"")

    def test_f01_a_read_only_mount_of_zarevn_out(self):
        # The second name opens read-only, so no lock can refuse it.
        if os.geteuid() != 0:
            self.skipTest("a bind mount needs root")
        if subprocess.run(["unshare", "--mount", "true"], capture_output=True).returncode != 0:
            self.skipTest("no mount namespace can be made here")
        self.put("zarevn.out", OLD)
        self.put("f01", b"")
        mount = ('mount --bind zarevn.out f01 && mount -o remount,bind,ro f01 && exec "$0"')
        result = self.run_zarev(EXAMPLE_ANSWERS, prefix=("unshare", "--mount", "--propagation",
                                                          "private", "/bin/sh", "-c", mount))
        self.assertEqual((result.stdout, result.stderr, result.returncode),
                         (PERMISSION_DENIED, b"", 1))
        self.assertEqual(self.content("zarevn.out"), OLD)
        self.assertEqual(self.content("f01"), b"")


@harness.native_only("runs side by side are tried on the native program")
class RunsSideBySide(harness.Workspace):
    def test_second_run_while_the_first_waits(self):
        self.put("zarevn.out", OLD)
        first = harness.Terminal(self.dir)
        first.read_until(BANNER + P1, timeout=5)
        second = self.run_zarev(EXAMPLE_ANSWERS)
        self.assertEqual(second.stdout, PERMISSION_DENIED)
        self.assertEqual(second.returncode, 1)
        self.assertEqual(self.content("zarevn.out"), OLD)
        self.assertEqual(self.content("f01"), b"")
        first.type(EXAMPLE_ANSWERS)
        self.assertEqual(first.finish(timeout=5), 0)
        self.assertEqual(self.content("zarevn.out"), EXAMPLE_ZAREVN_OUT)
        self.assertEqual(self.content("f01"), EXAMPLE_F01)

    def test_twenty_runs_at_once(self):
        # Run n answers n for the central atom, so that f01 tells whose it is.
        def answers(n):
            return b"%d\n1\n1.339\n1.086\n117.6\n" % n

        def f01_of(n):
            rows = EXAMPLE_F01.split(b"\r\n")
            for row in (1, 2):
                rows[row] = b"%5d" % n + rows[row][5:]
            return b"\r\n".join(rows)

        runs = [subprocess.Popen([harness.ZAREV], cwd=self.dir, stdin=subprocess.PIPE,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                 env={"PATH": "/usr/bin:/bin"})
                for _ in range(20)]
        outcomes = {n: run.communicate(answers(n), timeout=30)[0:1] + (run.returncode,)
                    for n, run in enumerate(runs, start=1)}
        # Each run either did the whole job or was refused before the banner:
        # none reports success with its output lost or mixed with another's.
        for outcome in outcomes.values():
            self.assertIn(outcome, [(DIALOGUE, 0), (PERMISSION_DENIED, 1)])
        done = [n for n, outcome in outcomes.items() if outcome[1] == 0]
        self.assertTrue(done)
        self.assertEqual(self.content("zarevn.out"), EXAMPLE_ZAREVN_OUT)
        self.assertIn(self.content("f01"), [f01_of(n) for n in done])


if __name__ == "__main__":
    harness.main()
