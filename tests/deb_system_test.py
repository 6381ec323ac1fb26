"""The two .debs as a distribution takes them: lintian finds neither an
error nor a warning in them; dpkg -i installs them on this machine, where
they are used as a user would (zarev --version, man -w zarev, the worked
example, the completion at an interactive bash, a program built against the
installed library with find_package and with pkg-config); dpkg -r removes
them and none of their files is left.

This changes the machine: `make test-deb` runs it, as root (.ci/run does),
not `make test`. Where it cannot run (not root, no dpkg, the packages
already installed by someone else) it says why and skips; under CI that is
a failure."""

import fcntl
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import harness
from harness import DIALOGUE, EXAMPLE_ANSWERS, EXAMPLE_F01, EXAMPLE_ZAREVN_OUT
from completion_test import completions, help_options
from install_test import CONSUMER, CONSUMER_CONSOLE, CONSUMER_TABLE, cache_value, run
from package_test import make_packages, multiarch, project_version

PACKAGES = ["zarev", "librecio-dev"]
SYSTEM_PATH = "/usr/bin:/bin"
# Serialises this test between work trees of one machine: one run's
# packages must not be removed under another's checks.
TEST_LOCK = os.path.join("/run/lock" if os.path.isdir("/run/lock") else tempfile.gettempdir(),
                         "zarev-deb-system-test.lock")
DPKG_FRONTEND_LOCK = "/var/lib/dpkg/lock-frontend"


def cannot_run(reason):
    """Skips, or under CI, which must run this test, fails."""
    if os.environ.get("CI"):
        raise AssertionError("cannot run under CI: " + reason)
    raise unittest.SkipTest(reason)


def package_status(name):
    result = subprocess.run(["dpkg-query", "-W", "-f=${db:Status-Status}", name],
                            capture_output=True)
    return result.stdout.decode().strip() or "not-installed"


def dpkg(*args):
    """Runs dpkg as a package manager front end does: it waits for the
    front-end lock (held by apt-get or another dpkg for a while) instead of
    failing at once, and tells dpkg that it holds it."""
    fd = os.open(DPKG_FRONTEND_LOCK, os.O_RDWR | os.O_CREAT, 0o640)
    try:
        fcntl.lockf(fd, fcntl.LOCK_EX)
        return subprocess.run(["dpkg"] + list(args), capture_output=True,
                              env=dict(os.environ, DPKG_FRONTEND_LOCKED="1"))
    finally:
        os.close(fd)


def package_paths(deb):
    """The files and the directories of a .deb, as absolute paths."""
    listing = subprocess.run(["dpkg-deb", "-c", deb], capture_output=True,
                             check=True).stdout.decode()
    files, directories = [], []
    for line in listing.splitlines():
        path = line.split()[-1][1:].rstrip("/")
        if path:
            (directories if line.startswith("d") else files).append(path)
    return files, directories


@harness.native_only("installs the .debs of a native build")
class InstalledPackages(harness.Workspace):
    @classmethod
    def setUpClass(cls):
        if not shutil.which("dpkg"):
            cannot_run("dpkg is not installed: not a Debian system")
        cls._out = tempfile.TemporaryDirectory()
        cls.out = cls._out.name
        make_packages(cls.out)
        arch = subprocess.run(["dpkg", "--print-architecture"], capture_output=True,
                              check=True).stdout.decode().strip()
        cls.debs = [os.path.join(cls.out, "%s_%s_%s.deb" % (name, project_version(), arch))
                    for name in PACKAGES]

    @classmethod
    def tearDownClass(cls):
        cls._out.cleanup()

    def test_lintian_finds_no_error_and_no_warning(self):
        if not shutil.which("lintian"):
            cannot_run("lintian is not installed (Debian: lintian)")
        result = subprocess.run(["lintian", "--display-info", "--fail-on", "error,warning"]
                                + self.debs, capture_output=True)
        tags = result.stdout.decode().splitlines()
        # What is left, for the record: informational tags only.
        print("\nlintian:\n" + "\n".join(tags), file=sys.stderr)
        self.assertEqual([t for t in tags if not t.startswith(("I: ", "N: "))], [])
        self.assertEqual(result.returncode, 0, result.stderr.decode())

    def test_install_use_and_remove(self):
        if os.geteuid() != 0:
            cannot_run("installing packages with dpkg needs root")
        for tool in ("man", "cmake", "pkg-config"):
            if not shutil.which(tool):
                cannot_run("%s is not installed" % tool)
        with open(TEST_LOCK, "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            for name in PACKAGES:
                if package_status(name) != "not-installed":
                    cannot_run("%s is on this machine (%s): this test would replace and remove "
                               "it; dpkg -r %s first" % (name, package_status(name), name))
            files, directories = [], []
            for deb in self.debs:
                package_files, package_directories = package_paths(deb)
                files += package_files
                directories += [d for d in package_directories if not os.path.isdir(d)]
            try:
                # Every file of the packages, whatever path-exclude the
                # machine's dpkg.cfg.d has (slim images drop manual pages).
                installed = dpkg("--path-include=/usr/*", "-i", *self.debs)
                self.assertEqual(installed.returncode, 0,
                                 installed.stdout.decode() + installed.stderr.decode())
                self.assertEqual([package_status(name) for name in PACKAGES],
                                 ["installed", "installed"])
                for path in files:
                    self.assertTrue(os.path.isfile(path), path)
                with self.subTest("zarev --version"):
                    self.check_version()
                with self.subTest("man -w zarev"):
                    self.check_manual_page()
                with self.subTest("the worked example"):
                    self.check_worked_example()
                with self.subTest("the completion"):
                    self.check_completion()
                with self.subTest("find_package(recio)"):
                    self.check_find_package()
                with self.subTest("pkg-config --cflags --libs recio"):
                    self.check_pkg_config()
            finally:
                removed = dpkg("-r", *PACKAGES)
            self.assertEqual(removed.returncode, 0, removed.stdout.decode() + removed.stderr.decode())
            self.assertEqual([package_status(name) for name in PACKAGES],
                             ["not-installed", "not-installed"])
            self.assertEqual([p for p in files + directories if os.path.lexists(p)], [])

    def run_installed(self, args, answers=b"", cwd=None):
        return subprocess.run(["zarev"] + args, input=answers, capture_output=True,
                              cwd=cwd or self.dir, env={"PATH": SYSTEM_PATH})

    def check_version(self):
        self.assertEqual(shutil.which("zarev", path=SYSTEM_PATH), "/usr/bin/zarev")
        installed = self.run_installed(["--version"])
        built = subprocess.run([harness.ZAREV, "--version"], capture_output=True)
        self.assertEqual((installed.returncode, installed.stdout, installed.stderr),
                         (0, built.stdout, b""))
        self.assertTrue(installed.stdout.startswith(("zarev %s\n" % project_version()).encode()))

    def check_manual_page(self):
        where = subprocess.run(["man", "-w", "zarev"], capture_output=True,
                               env={"PATH": SYSTEM_PATH})
        self.assertEqual((where.returncode, where.stdout.decode()),
                         (0, "/usr/share/man/man1/zarev.1.gz\n"))
        page = subprocess.run(["man", "zarev"], capture_output=True,
                              env={"PATH": SYSTEM_PATH, "MANWIDTH": "80", "MANPAGER": "cat"})
        self.assertEqual(page.returncode, 0)
        self.assertIn(b"prepare the input of a molecular-orbital calculation", page.stdout)

    def check_worked_example(self):
        # The installed program and the built one write the same bytes.
        built_dir = os.path.join(self.dir, "built")
        installed_dir = os.path.join(self.dir, "installed")
        for where in (built_dir, installed_dir):
            os.mkdir(where)
        args = ["--xyz", "ethylene.xyz"]
        installed = self.run_installed(args, EXAMPLE_ANSWERS, cwd=installed_dir)
        self.assertEqual((installed.returncode, installed.stdout, installed.stderr),
                         (0, DIALOGUE, b""))
        subprocess.run([harness.ZAREV] + args, input=EXAMPLE_ANSWERS, capture_output=True,
                       cwd=built_dir, check=True)
        names = sorted(os.listdir(built_dir))
        self.assertEqual(names, ["ethylene.xyz", "f01", "zarevn.out"])
        self.assertEqual(sorted(os.listdir(installed_dir)), names)
        for name in names:
            with open(os.path.join(built_dir, name), "rb") as f, \
                    open(os.path.join(installed_dir, name), "rb") as g:
                self.assertEqual(g.read(), f.read(), name)
        with open(os.path.join(installed_dir, "f01"), "rb") as f:
            self.assertEqual(f.read(), EXAMPLE_F01)
        with open(os.path.join(installed_dir, "zarevn.out"), "rb") as f:
            self.assertEqual(f.read(), EXAMPLE_ZAREVN_OUT)

    def check_completion(self):
        completion = "/usr/share/bash-completion/completions/zarev"
        for name in ("ethylene.xyz", "f01"):
            self.put(name, b"")
        help_text = self.run_installed(["--help"]).stdout.decode()
        self.assertEqual(completions(completion, "zarev --", self.dir), help_options(help_text))
        self.assertEqual(completions(completion, "zarev --xyz e", self.dir), ["ethylene.xyz"])
        # bash-completion finds it by the command's name, at the first Tab.
        loader = "/usr/share/bash-completion/bash_completion"
        if not os.path.isfile(loader):
            cannot_run("bash-completion is not installed")
        terminal = harness.Terminal(self.dir, ["bash", "--norc", "--noprofile", "-i"], {
            "PATH": SYSTEM_PATH, "HOME": self.dir, "TERM": "dumb", "PS1": "$ ",
            "INPUTRC": "/dev/null"})
        terminal.type(b"source %s; echo 'sourced'\n" % loader.encode())
        terminal.read_until(b"sourced\n$ ")
        terminal.type(b"zarev --xy\t")
        terminal.read_until(b"zarev --xyz ")
        terminal.type(b"eth\t")
        terminal.read_until(b"zarev --xyz ethylene.xyz ")
        terminal.type(b"\x15exit\n")
        self.assertEqual(terminal.finish(), 0)

    def run_consumer(self, program):
        with tempfile.TemporaryDirectory() as work:
            result = subprocess.run([program], input=b"3\n1.5\n", capture_output=True, cwd=work)
            self.assertEqual((result.returncode, result.stdout, result.stderr),
                             (0, CONSUMER_CONSOLE, b""))
            with open(os.path.join(work, "table.txt"), "rb") as f:
                self.assertEqual(f.read(), CONSUMER_TABLE)

    def check_find_package(self):
        # No prefix path: CMake finds the package where Debian put it.
        build = os.path.join(self.dir, "consumer-cmake")
        run(["cmake", "-S", CONSUMER, "-B", build, "-G", "Ninja",
             "-DCMAKE_CXX_COMPILER=" + cache_value("CMAKE_CXX_COMPILER")])
        with open(os.path.join(build, "CMakeCache.txt")) as f:
            self.assertIn("recio_DIR:PATH=/usr/lib/%s/cmake/recio\n" % multiarch(), f.read())
        run(["cmake", "--build", build])
        self.run_consumer(os.path.join(build, "table"))

    def check_pkg_config(self):
        environment = {k: v for k, v in os.environ.items() if not k.startswith("PKG_CONFIG")}
        options = run(["pkg-config", "--cflags", "--libs", "recio"], env=environment).stdout
        program = os.path.join(self.dir, "table-pkg-config")
        run([cache_value("CMAKE_CXX_COMPILER"), "-std=c++20", os.path.join(CONSUMER, "table.cpp"),
             "-o", program] + options.decode().split())
        self.run_consumer(program)


if __name__ == "__main__":
    harness.main()
