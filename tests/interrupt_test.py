"""Ctrl-C (SIGINT) ends the run wherever the program waits, also on a
write to a pipe that nobody reads, during the dialogue and at the end of
the run, with one signal however close to the wait it lands; the report
goes where it is taken at once, or nowhere; and a program started with it
ignored keeps it ignored."""

import fcntl
import os
import random
import shutil
import signal
import subprocess
import time

import harness
from harness import (BANNER, DIALOGUE, EXAMPLE_ANSWERS, EXAMPLE_F01, EXAMPLE_ZAREVN_OUT, P1,
                     report)

SEED = int(os.environ.get("ZAREV_TEST_SEED", random.randrange(2**32)))
# One interrupt ends the run within a tenth of a second; the tests allow a
# loaded machine more.
PROMPTLY = 2

KO_05 = report("KO-05 program interrupted from keyboard")
CONSOLE_BUFFER = 128  # console text to a pipe goes out in pieces of this size


@harness.native_only("signals are sent to the native process")
class InterruptWhileWriting(harness.Workspace):
    def start(self, stdout, stdin=subprocess.PIPE, preexec_fn=None, stderr=subprocess.PIPE):
        return subprocess.Popen([harness.ZAREV], cwd=self.dir, stdin=stdin, stdout=stdout,
                                stderr=stderr, env=harness.program_environment(),
                                preexec_fn=preexec_fn)

    def full_pipe_but(self, room):
        """A pipe whose reader does not read, with room bytes left in it."""
        read_end, write_end = os.pipe()
        size = fcntl.fcntl(write_end, fcntl.F_GETPIPE_SZ)
        os.set_blocking(write_end, False)
        fill = b"#" * (size - room)
        self.assertEqual(os.write(write_end, fill), len(fill))
        os.set_blocking(write_end, True)
        return read_end, write_end, fill

    def read_all(self, read_end):
        received = b""
        while chunk := os.read(read_end, 65536):
            received += chunk
        os.close(read_end)
        return received

    def test_interrupt_where_the_console_write_waits(self):
        # The pipe takes the console text written while the dialogue runs
        # and then no more: the last piece waits at the end of the run, or
        # the first piece waits in the dialogue.
        written_in_dialogue = len(DIALOGUE) // CONSOLE_BUFFER * CONSOLE_BUFFER
        cases = [
            # room in the pipe, console text that gets through, the files afterwards
            (written_in_dialogue, DIALOGUE[:written_in_dialogue], EXAMPLE_ZAREVN_OUT, EXAMPLE_F01),
            (0, b"", b"", b""),
        ]
        for room, console, zarevn_out, f01 in cases:
            with self.subTest(room=room):
                self.renew()
                read_end, write_end, fill = self.full_pipe_but(room)
                run = self.start(write_end)
                os.close(write_end)
                run.stdin.write(EXAMPLE_ANSWERS)
                run.stdin.close()
                try:
                    harness.wait_until_in_call(run.pid, harness.WRITE_CALLS)
                    run.send_signal(signal.SIGINT)
                    self.assertEqual(run.wait(timeout=10), 1)
                finally:
                    run.kill()
                    run.wait()
                # The report does not wait on the pipe that held the run up.
                self.assertEqual(run.stderr.read(), KO_05)
                run.stderr.close()
                self.assertEqual(self.read_all(read_end), fill + console)
                self.assertEqual(self.content("zarevn.out"), zarevn_out)
                self.assertEqual(self.content("f01"), f01)

    def test_the_report_goes_where_it_is_taken_at_once(self):
        # One SIGINT while the program waits ends the run at once. Console
        # text that standard output does not take at once is abandoned, and
        # the report goes to the first of standard output and standard
        # error that takes it at once; when neither does, only the exit
        # status tells.
        cases = [
            # name, room in the pipe on standard output, whether the answers
            # come (else standard input stays open and empty), standard error
            # ("pipe", "same" as standard output, "full" pipe), the wait, what
            # the output pipe holds after its fill, what standard error holds
            ("a read waits, the console text is not taken", CONSOLE_BUFFER, False, "pipe",
             harness.READ_CALLS, DIALOGUE[:CONSOLE_BUFFER], KO_05),
            # A pipe tells that it takes bytes at once when it has a page free
            # (poll): the first piece of console text takes one of two.
            ("a read waits, standard output takes all", 8192, False, "pipe", harness.READ_CALLS,
             BANNER + P1 + KO_05, b""),
            ("a write waits, standard error the same pipe", 0, True, "same", harness.WRITE_CALLS,
             b"", None),
            ("a read waits, standard error the same pipe", CONSOLE_BUFFER, False, "same",
             harness.READ_CALLS, DIALOGUE[:CONSOLE_BUFFER], None),
            ("a write waits, standard error a full pipe", 0, True, "full", harness.WRITE_CALLS,
             b"", b""),
        ]
        for name, room, answered, stderr, wait, console, error in cases:
            with self.subTest(name):
                self.renew()
                self.put("f01", b"kept\r\n")
                read_end, write_end, fill = self.full_pipe_but(room)
                error_pipe = None
                if stderr == "full":
                    error_pipe = self.full_pipe_but(0)
                error_end = {"pipe": subprocess.PIPE, "same": write_end,
                             "full": error_pipe and error_pipe[1]}[stderr]
                run = self.start(write_end, stderr=error_end)
                os.close(write_end)
                if error_pipe:
                    os.close(error_pipe[1])
                if answered:
                    run.stdin.write(EXAMPLE_ANSWERS)
                    run.stdin.close()
                try:
                    harness.wait_until_in_call(run.pid, wait)
                    run.send_signal(signal.SIGINT)
                    self.assertEqual(run.wait(timeout=PROMPTLY), 1)
                finally:
                    run.kill()
                    run.wait()
                    if not answered:
                        run.stdin.close()
                self.assertEqual(self.read_all(read_end), fill + console)
                if stderr == "pipe":
                    self.assertEqual(run.stderr.read(), error)
                    run.stderr.close()
                if error_pipe:
                    self.assertEqual(self.read_all(error_pipe[0]), error_pipe[2])
                self.assertEqual(self.content("zarevn.out"), b"")
                self.assertEqual(self.content("f01"), b"kept\r\n")

    def test_no_report_where_every_look_at_an_output_fails(self):
        # After the interrupt nothing waits: an output takes the report
        # only if a look at it (poll) says it takes bytes at once. When the
        # look itself fails, with any error poll can meet, the report is not
        # written there, even to a standard error that would have taken it:
        # strace fails every poll.
        strace = shutil.which("strace")
        if strace is None:
            self.skipTest("strace fails the program's polls")
        if os.environ.get("ZAREV_SANITIZED"):
            self.skipTest("LeakSanitizer cannot run under ptrace")
        for error in ("ENOMEM", "EINTR", "EINVAL", "EFAULT"):
            with self.subTest(error=error):
                self.renew()
                self.put("f01", b"kept\r\n")
                read_end, write_end, fill = self.full_pipe_but(0)
                run = subprocess.Popen(
                    [strace, "-qq", "-o", "/dev/null", "-e", "trace=poll,ppoll",
                     "-e", "inject=poll,ppoll:error=" + error, harness.ZAREV],
                    cwd=self.dir, stdin=subprocess.PIPE, stdout=write_end,
                    stderr=subprocess.PIPE, env=harness.program_environment())
                os.close(write_end)
                run.stdin.write(EXAMPLE_ANSWERS)
                run.stdin.close()
                try:
                    program = harness.child_running(run.pid, harness.ZAREV)
                    harness.wait_until_in_call(program, harness.WRITE_CALLS)
                    os.kill(program, signal.SIGINT)
                    self.assertEqual(run.wait(timeout=10), 1)  # strace ends as the program did
                finally:
                    run.kill()
                    run.wait()
                self.assertEqual(run.stderr.read(), b"")
                run.stderr.close()
                self.assertEqual(self.read_all(read_end), fill)
                self.assertEqual(self.content("zarevn.out"), b"")
                self.assertEqual(self.content("f01"), b"kept\r\n")

    def interrupt_marked(self, pid):
        """Whether the program's interrupt mark (interruptPending) is set,
        read from its memory: a SIGINT that came during an operation has
        set it, one that came between operations has not."""
        address = self.mark_address
        with open("/proc/%d/exe" % pid, "rb") as exe:
            kind = exe.read(18)[16]
        if kind == 3:  # a position-independent program: add where it lies
            path = os.readlink("/proc/%d/exe" % pid)
            with open("/proc/%d/maps" % pid) as maps:
                for line in maps:
                    fields = line.split()
                    if fields[-1] == path and int(fields[2], 16) == 0:
                        address += int(fields[0].split("-")[0], 16)
                        break
        with open("/proc/%d/mem" % pid, "rb") as mem:
            mem.seek(address)
            return mem.read(1) != b"\0"

    def test_an_interrupt_as_a_write_begins(self):
        # The signal is sent a random few microseconds after the answer
        # that ends a waiting read: it lands in the read, between
        # operations, or in the next operation just before or after its
        # write to the full pipe begins to wait, the window where an
        # interrupt must not leave the write waiting. Landed in an
        # operation, it ends the run at once; between operations it has no
        # effect, and the program then waits in the write with no interrupt
        # marked. A program left waiting with the interrupt marked fails.
        nm = shutil.which("nm")
        if nm is None:
            self.skipTest("nm (binutils) finds the interrupt mark in the program")
        symbols = subprocess.run([nm, harness.ZAREV], capture_output=True, text=True).stdout
        marks = [line.split()[0] for line in symbols.splitlines()
                 if line.endswith(" _ZN5recio6detail16interruptPendingE")]
        if not marks:
            self.skipTest("the program has no symbol table")
        self.mark_address = int(marks[0], 16)
        rng = random.Random(SEED)
        outcomes = {"ended": 0, "between operations": 0}
        for attempt in range(40):
            with self.subTest(seed=SEED, attempt=attempt):
                self.renew()
                read_end, write_end, fill = self.full_pipe_but(CONSOLE_BUFFER)
                run = self.start(write_end)
                os.close(write_end)
                try:
                    run.stdin.write(b"6\n")
                    run.stdin.flush()
                    harness.wait_until_in_call(run.pid, harness.READ_CALLS)
                    self.assertFalse(self.interrupt_marked(run.pid))
                    spin = rng.randrange(3000)
                    run.stdin.write(b"1\n")
                    run.stdin.flush()
                    for _ in range(spin):
                        pass
                    run.send_signal(signal.SIGINT)
                    try:
                        status = run.wait(timeout=PROMPTLY)
                    except subprocess.TimeoutExpired:
                        harness.wait_until_in_call(run.pid, harness.WRITE_CALLS)
                        self.assertFalse(self.interrupt_marked(run.pid),
                                         "an interrupt left the write waiting (spin %d)" % spin)
                        outcomes["between operations"] += 1
                        continue
                    self.assertEqual(status, 1)
                    self.assertEqual(run.stderr.read(), KO_05)
                    outcomes["ended"] += 1
                finally:
                    run.kill()
                    run.wait()
                    run.stdin.close()
                    run.stderr.close()
                    os.close(read_end)
                self.assertEqual(self.content("f01"), b"")
        self.assertGreater(outcomes["ended"], 0, outcomes)

    def test_keyboard_signals_ignored_at_start_stay_ignored(self):
        def ignore_keyboard_signals():
            signal.signal(signal.SIGINT, signal.SIG_IGN)
            signal.signal(signal.SIGQUIT, signal.SIG_IGN)

        run = self.start(subprocess.PIPE, preexec_fn=ignore_keyboard_signals)
        try:
            harness.wait_until_in_call(run.pid, harness.READ_CALLS)
            run.send_signal(signal.SIGINT)
            run.send_signal(signal.SIGQUIT)
            out, err = run.communicate(EXAMPLE_ANSWERS, timeout=10)
        finally:
            run.kill()
            run.wait()
        self.assertEqual((out, err, run.returncode), (DIALOGUE, b"", 0))
        self.assertEqual(self.content("f01"), EXAMPLE_F01)


if __name__ == "__main__":
    harness.main()
