"""Ctrl-C (SIGINT) ends the run wherever the program waits, also on a
write to a pipe that nobody reads, during the dialogue and at the end of
the run; and a program started with it ignored keeps it ignored."""

import fcntl
import os
import signal
import subprocess

import harness
from harness import DIALOGUE, EXAMPLE_ANSWERS, EXAMPLE_F01, EXAMPLE_ZAREVN_OUT, report

KO_05 = report("KO-05 program interrupted from keyboard")
CONSOLE_BUFFER = 128  # console text to a pipe goes out in pieces of this size


@harness.native_only("signals are sent to the native process")
class InterruptWhileWriting(harness.Workspace):
    def start(self, stdout, stdin=subprocess.PIPE, preexec_fn=None):
        return subprocess.Popen([harness.ZAREV], cwd=self.dir, stdin=stdin, stdout=stdout,
                                stderr=subprocess.PIPE, env={"PATH": "/usr/bin:/bin"},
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
