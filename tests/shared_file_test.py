"""One file never takes two connections: when both output names lead to one
file, when a name leads to the program's own standard input, output or
error, or when another run holds the files, the connection is refused before
the banner and nothing is touched."""

import os
import subprocess
import unittest

import harness
from harness import BANNER, DIALOGUE, EXAMPLE_ANSWERS, EXAMPLE_F01, EXAMPLE_ZAREVN_OUT, P1, P5, report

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


class StandardHandlesAreConnections(harness.Workspace):
    """A file that is the program's own standard input, output or error is
    held by the run already: a connection to it, under any name, is refused
    before anything is written to it. Terminals and other devices stay
    exempt."""

    # The connections in the order the run makes them, and how each is
    # given a name: an environment variable or an option.
    CONNECTIONS = [
        ("zarevn.out", lambda name: ({"ZAREVN.OUT": name}, ())),
        ("f01", lambda name: ({"F01": name}, ())),
        ("--xyz", lambda name: ({}, ("--xyz", name))),
        ("--svg", lambda name: ({}, ("--svg=" + name,))),
    ]
    HANDLES = ["standard input", "standard output", "standard error"]

    def names_for(self, handle):
        """Every way this test knows to name the file "held" that is open as
        standard handle number handle."""
        os.symlink("held", self.path("alias"))
        os.link(self.path("held"), self.path("hard"))
        return ["held", "./held", self.path("held"), "alias", "hard",
                "/dev/" + ("stdin", "stdout", "stderr")[handle], "/proc/self/fd/%d" % handle]

    def run_with_held_file(self, handle, env, args, before):
        """Runs with the file "held" (holding before) as standard handle
        number handle; returns the console and the file afterwards."""
        with open(self.path("held"), "ab" if handle == 1 else "rb") as held:
            streams = {("stdin", "stdout", "stderr")[handle]: held}
            result = self.run_zarev(EXAMPLE_ANSWERS, env=env, args=args, **streams)
        console = self.content("held")[len(before):] if handle == 1 else result.stdout
        return result, console

    def assert_refused(self, result, console, connected_before):
        self.assertEqual(console, PERMISSION_DENIED)
        self.assertEqual(result.returncode, 1)
        for name in connected_before:  # created, and left empty
            self.assertEqual(self.content(name), b"")

    WINE = ("Wine tells no identity of a standard handle that is a Unix file "
            "(GetFileInformationByHandle fails on it)")

    @harness.not_for_windows(WINE)
    def test_every_name_of_every_standard_handle_for_every_connection(self):
        for handle, handle_name in enumerate(self.HANDLES):
            for index, (connection, naming) in enumerate(self.CONNECTIONS):
                self.renew()
                before = EXAMPLE_ANSWERS if handle == 0 else OLD
                self.put("held", before)
                for name in self.names_for(handle):
                    with self.subTest(handle=handle_name, connection=connection, name=name):
                        env, args = naming(name)
                        result, console = self.run_with_held_file(handle, env, args, before)
                        connected = [c for c, _ in self.CONNECTIONS[:index] if not c.startswith("-")]
                        self.assert_refused(result, console, connected)
                        # Standard output has the report after its old content.
                        self.assertEqual(self.content("held"),
                                         before + (PERMISSION_DENIED if handle == 1 else b""))
                        self.put("held", before)
                        for made in connected:
                            os.unlink(self.path(made))

    @harness.not_for_windows(WINE)
    def test_the_cases_of_the_issue(self):
        rows = [
            # command line, the file, its content, handle, environment, arguments, connected before
            ("zarev > f01", "f01", b"", 1, {}, (), ["zarevn.out"]),
            ("F01=answers.txt zarev < answers.txt", "answers.txt", EXAMPLE_ANSWERS, 0,
             {"F01": "answers.txt"}, (), ["zarevn.out"]),
            ("zarev --xyz /dev/stdout > log", "log", b"", 1, {}, ("--xyz", "/dev/stdout"),
             ["zarevn.out", "f01"]),
            ("F01=/dev/stdout zarev > log", "log", b"", 1, {"F01": "/dev/stdout"}, (), ["zarevn.out"]),
        ]
        for command, name, content, handle, env, args, connected in rows:
            with self.subTest(command):
                self.renew()
                self.put(name, content)
                stream = ("stdin", "stdout", "stderr")[handle]
                with open(self.path(name), "wb" if handle == 1 else "rb") as held:
                    result = self.run_zarev(EXAMPLE_ANSWERS, env=env, args=args, **{stream: held})
                console = self.content(name) if handle == 1 else result.stdout
                self.assert_refused(result, console, connected)
                if handle != 1:
                    self.assertEqual(self.content(name), content)
                self.assertEqual(self.files(), sorted({name, *connected}))

    @harness.not_for_windows("no /dev names for a Windows program")
    def test_a_device_stays_exempt(self):
        # Both files and the console to /dev/null: the run does its whole job.
        with open(os.devnull, "wb") as null:
            result = self.run_zarev(EXAMPLE_ANSWERS, env={"F01": "/dev/stdout"}, stdout=null)
        self.assertEqual((result.stderr, result.returncode), (b"", 0))
        self.assertEqual(self.content("zarevn.out"), EXAMPLE_ZAREVN_OUT)
        self.assertEqual(self.files(), ["zarevn.out"])

    @harness.not_under_node("Node writes a file at a position, which a terminal refuses")
    def test_a_terminal_stays_exempt(self):
        # f01 appears on the screen after the last answer.
        term = harness.Terminal(self.dir, environment={**harness.program_environment(), "F01": "/dev/stdout"})
        term.read_until(BANNER + P1)
        term.type(EXAMPLE_ANSWERS)
        self.assertEqual(term.finish(), 0)
        self.assertTrue(term.screen.endswith(P5 + EXAMPLE_F01), term.screen[-200:])
        self.assertEqual(self.files(), ["zarevn.out"])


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
        namespace = harness.mount_namespace(self)
        self.put("zarevn.out", OLD)
        self.put("f01", b"")
        mount = ('mount --bind zarevn.out f01 && mount -o remount,bind,ro f01 && exec "$0"')
        result = self.run_zarev(EXAMPLE_ANSWERS, prefix=(*namespace, "/bin/sh", "-c", mount))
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
                                 env=harness.program_environment())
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
