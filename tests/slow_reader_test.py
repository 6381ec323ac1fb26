"""An output that is a FIFO is written as fast as its reader reads: a write
into a full FIFO waits for room, however long and however often, and
nothing is lost or reported."""

import os
import subprocess
import time

import harness
from harness import DIALOGUE, EXAMPLE_ANSWERS, EXAMPLE_F01, EXAMPLE_XYZ, EXAMPLE_ZAREVN_OUT

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# Small enough that a reader taking it a piece at a time lets the program
# fill the FIFO again many times.
PIECE = 512


def fill(fifo):
    """Fills the FIFO to the brim through a writer of its own, which it
    closes again; returns the bytes put in."""
    writer = os.open(fifo, os.O_WRONLY | os.O_NONBLOCK)
    put = 0
    try:
        while True:
            put += os.write(writer, b"=" * 4096)
    except BlockingIOError:
        pass
    finally:
        os.close(writer)
    return b"=" * put


@harness.native_only("FIFOs are tried on the native program")
class FullFifo(harness.Workspace):
    def test_each_output_a_full_fifo_read_slowly(self):
        with open(os.path.join(SOURCE_DIR, "doc", "ethylene.svg"), "rb") as f:
            svg = f.read()
        expected = {"zarevn.out": EXAMPLE_ZAREVN_OUT, "f01": EXAMPLE_F01, "mol.xyz": EXAMPLE_XYZ,
                    "mol.svg": svg}
        for fifo_name in expected:
            with self.subTest(fifo=fifo_name):
                self.renew()
                os.mkfifo(self.path(fifo_name))
                reader = os.open(self.path(fifo_name), os.O_RDONLY | os.O_NONBLOCK)
                try:
                    filler = fill(self.path(fifo_name))
                    answers, answering = os.pipe()
                    os.write(answering, EXAMPLE_ANSWERS)
                    os.close(answering)
                    run = subprocess.Popen([harness.ZAREV, "--xyz", "mol.xyz", "--svg", "mol.svg"],
                                           cwd=self.dir, stdin=answers, stdout=subprocess.PIPE,
                                           stderr=subprocess.PIPE, env=harness.program_environment())
                    os.close(answers)
                    received = self.read_slowly(reader, run.pid, self.path(fifo_name))
                    stdout, stderr = run.communicate(timeout=30)
                finally:
                    os.close(reader)
                self.assertEqual((stdout, stderr, run.returncode), (DIALOGUE, b"", 0))
                self.assertEqual(received, filler + expected[fifo_name])
                for name, content in expected.items():
                    if name != fifo_name:
                        self.assertEqual(self.content(name), content, name)

    def read_slowly(self, reader, pid, fifo):
        """Reads the FIFO a piece at a time until its writer closes it,
        each time only once the program waits to write into it or has
        closed it. The program must have waited at least once."""
        harness.wait_until_in_call(pid, harness.WRITE_CALLS)
        received = b""
        os.set_blocking(reader, True)
        while waiting_to_write(pid, fifo):
            received += os.read(reader, PIECE)
        while piece := os.read(reader, 65536):
            received += piece
        return received


def waiting_to_write(pid, fifo, timeout=10):
    """Waits until the program waits in a write (True) or no longer holds
    the FIFO open (False)."""
    fifo = os.path.realpath(fifo)
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        state, call = harness.process_state(pid)
        try:
            holds = any(os.readlink("/proc/%d/fd/%s" % (pid, fd)) == fifo
                        for fd in os.listdir("/proc/%d/fd" % pid))
        except OSError:
            return False
        if not holds:
            return False
        if state == "S" and call.isdigit() and int(call) in harness.WRITE_CALLS:
            return True
        time.sleep(0.002)
    raise AssertionError("the program neither waits to write nor closes the FIFO")

if __name__ == "__main__":
    harness.main()
