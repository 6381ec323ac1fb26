"""Runs the built program as a user would: in a temporary directory, with
answers on a pipe or typed at a pseudo-terminal, and reads back every byte
it wrote to the console and to its files."""

import fcntl
import functools
import os
import pty
import random
import re
import select
import shlex
import signal
import stat
import struct
import subprocess
import sys
import tempfile
import termios
import time
import unittest

ZAREV = None  # path of the program under test, from the command line
WINDOWS = False  # whether it is a Windows program (run by Wine)

# A command that runs the program, such as ZAREV_LAUNCHER=wine64 for the
# Windows build or qemu-i386-static for the 32-bit Linux build; empty for a
# native program.
LAUNCHER = shlex.split(os.environ.get("ZAREV_LAUNCHER", ""))
# What the launcher needs from the environment besides PATH.
LAUNCHER_ENVIRONMENT = ("HOME", "WINEPREFIX", "WINEDEBUG", "WINESERVER", "WINELOADER")
# Where a build measured for coverage says that it could not write its
# counts (under a file-size limit), instead of on the program's standard
# error (make coverage).
MEASURE_ENVIRONMENT = ("GCOV_ERROR_FILE",)


# Whether the program is the WebAssembly build run by Node (make test-web).
NODE = bool(LAUNCHER) and os.path.basename(LAUNCHER[0]) in ("node", "nodejs")


SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def project_version():
    """The newest released version of CHANGELOG.md ("## 1.0.0 — date"): the
    project's version, which CMake and debian/changelog take from there."""
    with open(os.path.join(SOURCE_DIR, "CHANGELOG.md"), encoding="utf-8") as f:
        return re.search(r"^## (\d+\.\d+\.\d+) ", f.read(), re.M).group(1)


def native_only(reason):
    """Skips a test that cannot apply to a program run by a launcher."""
    return unittest.skipIf(LAUNCHER, reason)


def not_under_node(reason):
    """Skips a test of what Node cannot give the WebAssembly program, such
    as a keyboard interrupt while it waits in a read."""
    return unittest.skipIf(NODE, reason)

def not_for_windows(reason):
    """Skips a test that cannot apply to a Windows program. Decided when the
    test runs: which program it is is known only then."""
    def decorate(test):
        @functools.wraps(test)
        def run(self, *args, **kwargs):
            if WINDOWS:
                self.skipTest(reason)
            return test(self, *args, **kwargs)
        return run
    return decorate

CRLF = b"\r\n"
BANNER = (b"\r\n*** Program Zarev (pirKel NON-SPIN version)\r\n"
          b"*** for A2B4 type molecule (e. g. C2H4)\r\n")
P1 = b"\r\n   Input Atomic Number(Z) (1 < Z < 94) of Central Atom A, Z = ? "
P2 = b"\r\n   Input Atomic Number(Z) (1 < Z < 94) of Terminal Atom B, Z = ? "
P3 = b"\r\n   Input Distance(angstrom), A - A = ? "
P4 = b"\r\n   Input Distance(angstrom), A - B = ? "
P5 = b"\r\n   Input Angle(degree)( 0 deg.< Angle < 180 deg.), B-A-B = ? "
STAR_LINE = b"     ***********************************************"
E1 = (CRLF + CRLF + STAR_LINE + CRLF
      + b"     *** Error *** Atomic Number(Z) (1 < Z < 94) ***" + CRLF
      + STAR_LINE + CRLF + CRLF)
E2 = (CRLF + CRLF + STAR_LINE + CRLF
      + b"     *** Error *** B-A-B ( 0 deg.< Angle < 180 deg.)" + CRLF
      + STAR_LINE + CRLF + CRLF)
DIALOGUE = BANNER + P1 + P2 + P3 + P4 + P5

EXAMPLE_ANSWERS = b"6\n1\n1.339\n1.086\n117.6\n"


def lines(*texts):
    return b"".join(t.encode() + CRLF for t in texts)


EXAMPLE_ZAREVN_OUT = lines(
    "    8",
    "    1    1    1    1    1    1    1    1",
    "    1    1    1    1    1    1    1    1",
    "    0.0000000000D+00    0.0000000000D+00    0.1265171693D+01    1",
    "    0.0000000000D+00    0.0000000000D+00   -0.1265171693D+01    1",
    "    0.0000000000D+00    0.1755415052D+01    0.2328288769D+01    2",
    "    0.0000000000D+00   -0.1755415052D+01    0.2328288769D+01    2",
    "    0.0000000000D+00    0.1755415052D+01   -0.2328288769D+01    2",
    "    0.0000000000D+00   -0.1755415052D+01   -0.2328288769D+01    2")

F01_TEMPLATE = lines(
    "---------------------------------------------",
    "|NEQ||  CHG   ||U/D||   RD   ||   VD   |    1",
    "---------------------------------------------",
    "    0     Unit     (0:angstrom  1:atomic)",
    "    0     Spin     (0:non-spin  1:spin  )",
    "    0     M.P.     (0:No        1:Yes   )",
    "20000     Sample Point ( <100000, =0 autoset )")

F01_HEADER = lines("| Z ||NEQ||   X    ||   Y    ||   Z    |")

EXAMPLE_F01 = F01_HEADER + lines(
    "    6    1   0.00000   0.00000   0.66950",
    "    6    1   0.00000   0.00000  -0.66950",
    "    1    2   0.00000   0.92893   1.23208",
    "    1    2   0.00000  -0.92893   1.23208",
    "    1    2   0.00000   0.92893  -1.23208",
    "    1    2   0.00000  -0.92893  -1.23208") + F01_TEMPLATE

EXAMPLE_XYZ = lines(
    "6",
    "C2H4  A-A =       1.3390000000  A-B =       1.0860000000  B-A-B =  117.6000000000",
    " C       0.0000000000       0.0000000000       0.6695000000",
    " C       0.0000000000       0.0000000000      -0.6695000000",
    " H       0.0000000000       0.9289256026       1.2320773057",
    " H       0.0000000000      -0.9289256026       1.2320773057",
    " H       0.0000000000       0.9289256026      -1.2320773057",
    " H       0.0000000000      -0.9289256026      -1.2320773057")


def seeded_random():
    """A random generator and its seed: the seed is ZAREV_TEST_SEED when set,
    so that a failure can be run again, or a fresh one. Run the cases under
    subTest(seed=seed) so that every failure names it."""
    seed = int(os.environ.get("ZAREV_TEST_SEED") or random.SystemRandom().randrange(1 << 32))
    return random.Random(seed), seed


def report(identifier_and_message):
    return b"*ERR* " + identifier_and_message.encode() + CRLF


def program_environment(path="/usr/bin:/bin"):
    """The environment the program runs with: PATH, and what the launcher
    or the coverage measurement needs."""
    names = MEASURE_ENVIRONMENT + (LAUNCHER_ENVIRONMENT if LAUNCHER else ())
    return {"PATH": path, **{k: os.environ[k] for k in names if k in os.environ}}


class Workspace(unittest.TestCase):
    """A test case with a fresh, empty current directory for the program."""

    def setUp(self):
        self._dir = tempfile.TemporaryDirectory()
        self.dir = self._dir.name

    def tearDown(self):
        # Undo permission games so the directory can be removed: every
        # directory in it open to its owner again (removing a file needs
        # nothing of the file). Through no symbolic link: a link's target
        # may be anything on the machine, /dev/null for one.
        os.chmod(self.dir, 0o700)
        for root, dirs, _ in os.walk(self.dir):
            for name in dirs:
                path = os.path.join(root, name)
                if stat.S_ISDIR(os.lstat(path).st_mode):
                    os.chmod(path, 0o700)
        self._dir.cleanup()

    def renew(self):
        """A fresh, empty directory for the next case of a table."""
        self.tearDown()
        self.setUp()

    def path(self, name):
        return os.path.join(self.dir, name)

    def put(self, name, content):
        with open(self.path(name), "wb") as f:
            f.write(content)

    def content(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def files(self):
        return sorted(os.listdir(self.dir))

    def assert_worked_example(self, result, extra_files=None):
        """The worked example ran to its end: the whole dialogue, no report,
        status 0, both files byte for byte, and besides them exactly the
        extra files named, each with its content."""
        extra_files = extra_files or {}
        self.assertEqual(result.stdout, DIALOGUE)
        self.assertEqual(result.stderr, b"")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.content("zarevn.out"), EXAMPLE_ZAREVN_OUT)
        self.assertEqual(self.content("f01"), EXAMPLE_F01)
        for name, content in extra_files.items():
            self.assertEqual(self.content(name), content)
        self.assertEqual(self.files(), sorted(["f01", "zarevn.out", *extra_files]))

    def run_zarev(self, answers=b"", env=None, prefix=(), shell=None, stdout=subprocess.PIPE,
                  timeout=30, cwd=None, preexec_fn=None, args=(), pass_fds=(), stdin=None,
                  stderr=subprocess.PIPE):
        """Runs the program with answers on a pipe (or stdin, an open file,
        instead) and args on its command line, in the workspace or in cwd;
        returns the completed process with stdout and stderr as bytes."""
        environment = program_environment(os.environ.get("PATH", "/usr/bin:/bin"))
        environment.update(env or {})
        command = list(prefix) + LAUNCHER + [ZAREV] + list(args)
        if shell is not None:  # a shell wrapper that changes the standard handles:
            command = ["/bin/sh", "-c", shell] + command  # exec "$0" "$@" ...
        for attempt in range(3):
            result = subprocess.run(command, input=answers if stdin is None else None,
                                    stdin=stdin, stdout=stdout, stderr=stderr,
                                    cwd=cwd or self.dir, env=environment, timeout=timeout,
                                    preexec_fn=preexec_fn, pass_fds=pass_fds)
            if attempt == 2 or not (stdin is None and wine_did_not_start(result)):
                return result
            sys.stderr.write("Wine did not start the program, so it runs again: %r\n"
                             % result.stderr[-300:])


def wine_did_not_start(result):
    """Whether Wine failed before the program ran: a failure status, not a
    byte from the program (its banner comes first), and a line of Wine's own
    on standard error ("wine: ...", "wine client error: ..."). Rare, and the
    launcher's fault, not the program's."""
    return (WINDOWS and result.returncode != 0 and result.stdout == b""
            and re.search(rb"(^|\n)wine( client error)?:", result.stderr or b"") is not None)


# System calls as /proc/PID/syscall numbers them on x86-64 (also the host
# calls of a program under qemu-user).
READ_CALLS = (0,)  # read
WRITE_CALLS = (1,)  # write
OPEN_CALLS = (2, 257)  # open, openat


def process_state(pid):
    """The state letter of process pid (S: sleeping) and the system call it
    is in, by number, as /proc shows them; the call empty when there is
    none to see (a zombie), both when the process is gone."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            state = f.read().rsplit(")", 1)[1].split()[0]
    except OSError:
        return "", ""
    try:
        with open("/proc/%d/syscall" % pid) as f:
            call = (f.read().split() or [""])[0]
    except OSError:
        call = ""
    return state, call


def wait_until_in_call(pid, calls, timeout=10):
    """Waits until process pid sleeps in one of the system calls calls: the
    program waits for input, or its write waits on a full pipe or a stopped
    terminal. Fails on timeout."""
    deadline = time.monotonic() + timeout
    while True:
        state, call = process_state(pid)
        if state == "S" and call.isdigit() and int(call) in calls:
            return
        if time.monotonic() > deadline:
            raise AssertionError("process %d is not waiting in %r (state %r, call %r)"
                                 % (pid, calls, state, call))
        time.sleep(0.005)


def child_running(pid, program, timeout=10):
    """The child of process pid (a tracer, a shell) that runs the file
    program, once it does; a tracer's own short-lived children are passed
    over. Fails on timeout."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
                children = [int(child) for child in f.read().split()]
        except OSError:
            children = []
        for child in children:
            try:
                if os.path.samefile("/proc/%d/exe" % child, program):
                    return child
            except OSError:
                pass
        if time.monotonic() > deadline:
            raise AssertionError("process %d runs no %s" % (pid, program))
        time.sleep(0.005)


class Terminal:
    """The program at a pseudo-terminal in canonical mode with echo: output
    passes untranslated (no output processing) and control characters are
    not echoed, so the screen bytes are exactly what the program wrote plus
    the echoed answers. With canonical False the terminal hands over each
    key as it comes (stty -icanon)."""

    def __init__(self, cwd, command=None, environment=None, canonical=True):
        self.canonical = canonical
        if command is None and WINDOWS:
            raise unittest.SkipTest("a pseudo-terminal is no console to a program under " + LAUNCHER[0])
        command = command or LAUNCHER + [ZAREV]
        pid, fd = pty.fork()
        if pid == 0:
            try:
                self.prepare_terminal()
                os.chdir(cwd)
                os.execvpe(command[0], command, environment or program_environment())
            finally:
                os._exit(127)
        self.pid = pid
        self.fd = fd
        self.screen = b""

    def prepare_terminal(self):
        """Sets up the terminal in the child, before the program starts."""
        attrs = termios.tcgetattr(0)
        attrs[1] &= ~termios.OPOST
        attrs[3] |= termios.ICANON | termios.ECHO | termios.ISIG
        attrs[3] &= ~termios.ECHOCTL
        if not self.canonical:
            attrs[3] &= ~termios.ICANON
            attrs[6][termios.VMIN] = 1
            attrs[6][termios.VTIME] = 0
        termios.tcsetattr(0, termios.TCSANOW, attrs)

    def shown(self):
        """What the screen shows, as compared by the tests."""
        return self.screen

    def read_some(self, timeout):
        """Adds what the terminal has to the screen; False when the program
        has closed the terminal."""
        if not select.select([self.fd], [], [], timeout)[0]:
            return True
        try:
            chunk = os.read(self.fd, 4096)
        except OSError:
            chunk = b""
        self.screen += chunk
        return bool(chunk)

    def read_until(self, tail, timeout=10):
        """Reads the screen until it ends with tail; fails on timeout."""
        deadline = time.monotonic() + timeout
        while not self.shown().endswith(tail):
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise AssertionError("screen does not end with %r: %r" % (tail, self.shown()[-300:]))
            if not self.read_some(remaining):
                raise AssertionError("program ended; screen %r" % self.shown()[-300:])

    def type(self, text):
        os.write(self.fd, text)

    def unread_input(self):
        """The count of typed bytes that the program has not read yet."""
        if not hasattr(self, "slave_name"):
            self.slave_name = os.readlink("/proc/%d/fd/0" % self.pid)
        slave = os.open(self.slave_name, os.O_RDONLY | os.O_NOCTTY | os.O_NONBLOCK)
        try:
            return struct.unpack("i", fcntl.ioctl(slave, termios.TIOCINQ, b"\0" * 4))[0]
        finally:
            os.close(slave)

    def type_and_wait_until_read(self, key, screen):
        """Types key, waits until the screen begins with screen (which ends
        with the key's echo), then until the program has read the key: each
        key comes to the program in a read of its own."""
        self.type(key)
        deadline = time.monotonic() + 10
        while len(self.screen) < len(screen):
            if not self.read_some(max(deadline - time.monotonic(), 0)) or time.monotonic() > deadline:
                raise AssertionError("screen %r, expected %r" % (self.screen[-300:], screen[-300:]))
        if not self.screen.startswith(screen):
            raise AssertionError("screen %r, expected %r" % (self.screen[-300:], screen[-300:]))
        while self.unread_input() > 0:
            if time.monotonic() > deadline:
                raise AssertionError("the program does not read %r" % key)
            time.sleep(0.002)

    def finish(self, timeout=30):
        """Waits for the program to end by itself, collecting the rest of
        the screen; returns the exit status."""
        deadline = time.monotonic() + timeout
        while True:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                # The terminal hands on the program's last bytes after it
                # has ended: read until the terminal reports it closed.
                closing = time.monotonic() + 5
                while self.read_some(0.05) and time.monotonic() < closing:
                    pass
                os.close(self.fd)
                return os.waitstatus_to_exitcode(status)
            if time.monotonic() > deadline:
                os.kill(self.pid, signal.SIGKILL)
                os.waitpid(self.pid, 0)
                raise AssertionError("program did not end; screen %r" % self.shown()[-300:])
            self.read_some(0.1)


def main():
    global ZAREV, WINDOWS
    # The program starts with the keyboard signals as a terminal's user
    # has them, also when the tests were started with them ignored (a
    # background job of a shell without job control): an ignored signal
    # stays ignored across exec, a caught one is reset to its default.
    if signal.getsignal(signal.SIGINT) == signal.SIG_IGN:
        signal.signal(signal.SIGINT, signal.default_int_handler)
    if signal.getsignal(signal.SIGQUIT) == signal.SIG_IGN:
        signal.signal(signal.SIGQUIT, signal.SIG_DFL)
    ZAREV = os.path.abspath(sys.argv[1])
    with open(ZAREV, "rb") as f:
        WINDOWS = f.read(2) == b"MZ"
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)
