"""The source package and the two .debs that dpkg-buildpackage made from it
(make deb: in build/deb, or in the directory ZAREV_DEB_DIR names) as a
distribution takes them: unpacked with dpkg-deb, their control fields and
every file (the copyright, the changelog, the compressed manual page, the
modes), the packaged program through a whole session; lintian finds neither
an error nor a warning in the .dsc, the .changes and the .debs; dpkg -i
installs them on this machine, where they are used as a user would (zarev
--version, man -w zarev, the worked example, the completion at an
interactive bash, a program built against the installed library with
find_package and with pkg-config); dpkg -r removes them and none of their
files is left.

This changes the machine: `make test-deb` runs it, as root (.ci/run does),
not `make test`. Where it cannot run (no packages built, not root, no dpkg,
the packages already installed by someone else) it says why and skips;
under CI that is a failure."""

import fcntl
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import harness
from harness import DIALOGUE, EXAMPLE_ANSWERS, EXAMPLE_F01, EXAMPLE_ZAREVN_OUT
from completion_test import completions, help_options, tab_at_an_interactive_bash
from install_test import CONSUMER, cache_value, run, run_consumer
from harness import project_version
from package_test import (SOURCE_DIR, Session, check_debian_changelog, copyright_as_debian_has_it,
                          gunzip, multiarch, read_source, static_program)

PACKAGES = ["zarev", "librecio-dev"]
DEB_DIR = os.path.abspath(os.environ.get("ZAREV_DEB_DIR", os.path.join(SOURCE_DIR, "build", "deb")))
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


def architecture():
    return subprocess.run(["dpkg", "--print-architecture"], capture_output=True,
                          check=True).stdout.decode().strip()


def built_files():
    """The files of the source package build: the .dsc, the source
    tarball, the .buildinfo, the .changes and the .debs, by name."""
    if not shutil.which("dpkg"):
        cannot_run("dpkg is not installed: not a Debian system")
    if not glob.glob(os.path.join(DEB_DIR, "*.changes")):
        cannot_run("no source package built in %s: make deb" % DEB_DIR)
    return sorted(f for f in os.listdir(DEB_DIR) if os.path.isfile(os.path.join(DEB_DIR, f)))


def deb_path(name):
    return os.path.join(DEB_DIR, "%s_%s_%s.deb" % (name, project_version(), architecture()))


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


@harness.native_only("the .debs hold a native build")
class PackageFiles(Session):
    @classmethod
    def setUpClass(cls):
        cls.built = built_files()
        cls._out = tempfile.TemporaryDirectory()
        cls.out = cls._out.name
        cls.version = project_version()
        cls.arch = architecture()

    @classmethod
    def tearDownClass(cls):
        cls._out.cleanup()

    def field(self, name, field):
        return subprocess.run(["dpkg-deb", "-f", deb_path(name), field], capture_output=True,
                              check=True).stdout.decode().strip()

    def listing(self, name):
        return subprocess.run(["dpkg-deb", "-c", deb_path(name)], capture_output=True,
                              check=True).stdout.decode().splitlines()

    def contents(self, name):
        return sorted(line.split()[-1] for line in self.listing(name) if not line.startswith("d"))

    def unpacked(self, name):
        root = os.path.join(self.out, "root-" + name)
        if not os.path.isdir(root):
            subprocess.run(["dpkg-deb", "-x", deb_path(name), root], check=True)
        return root

    def file_of(self, name, path):
        with open(os.path.join(self.unpacked(name), path), "rb") as f:
            return f.read()

    def test_the_files_built(self):
        stem = "zarev_%s" % self.version
        self.assertEqual(self.built, sorted([
            stem + ".dsc", stem + ".tar.xz", "%s_%s.buildinfo" % (stem, self.arch),
            "%s_%s.changes" % (stem, self.arch),
            "librecio-dev_%s_%s.deb" % (self.version, self.arch),
            "zarev_%s_%s.deb" % (self.version, self.arch)]))

    def test_control_fields(self):
        # dpkg names the source package only where it has another name.
        for name, source, section in (("zarev", "", "science"),
                                      ("librecio-dev", "zarev", "libdevel")):
            with self.subTest(package=name):
                self.assertEqual(
                    [self.field(name, f) for f in ("Package", "Version", "Source", "Section",
                                                   "Priority", "Maintainer")],
                    [name, self.version, source, section, "optional",
                     "The zarev developers <zarev@example.org>"])
                description = self.field(name, "Description").split("\n")
                self.assertGreater(len(description), 1)
                for line in description:
                    self.assertLessEqual(len(line), 80, line)

    def test_owners_and_modes_whatever_the_umask_of_the_build(self):
        for name in PACKAGES:
            with self.subTest(package=name):
                for line in self.listing(name):
                    mode, owner, path = line.split()[0], line.split()[1], line.split()[-1]
                    self.assertEqual(owner, "root/root", line)
                    if line.startswith("d"):
                        self.assertEqual(mode, "drwxr-xr-x", line)
                    elif path == "./usr/bin/zarev":
                        self.assertEqual(mode, "-rwxr-xr-x", line)
                    else:
                        self.assertEqual(mode, "-rw-r--r--", line)

    def test_program_package(self):
        self.assertEqual(self.contents("zarev"), [
            "./usr/bin/zarev", "./usr/share/bash-completion/completions/zarev",
            "./usr/share/doc/zarev/changelog.gz", "./usr/share/doc/zarev/copyright",
            "./usr/share/man/man1/zarev.1.gz"])
        # Debian ships dynamically linked programs: one that needs the C
        # library only, the C++ run-time being inside it.
        self.assertFalse(static_program(os.path.join(self.unpacked("zarev"), "usr/bin/zarev")))
        self.assertRegex(self.field("zarev", "Depends"), r"^libc6 \(>= \d+\.\d+\)$")
        self.assertEqual(gunzip(self.file_of("zarev", "usr/share/man/man1/zarev.1.gz")),
                         read_source("doc/zarev.1"))
        self.assertEqual(self.file_of("zarev", "usr/share/bash-completion/completions/zarev"),
                         read_source("doc/zarev.bash"))

    def test_unpacked_program_runs_a_whole_session(self):
        program = os.path.join(self.unpacked("zarev"), "usr/bin/zarev")
        self.check_session([program])
        version = subprocess.run([program, "--version"], capture_output=True)
        built = subprocess.run([harness.ZAREV, "--version"], capture_output=True)
        self.assertEqual((version.returncode, version.stdout), (0, built.stdout))
        self.assertTrue(version.stdout.startswith(("zarev %s\n" % self.version).encode()))

    def test_library_package(self):
        public = os.path.join(SOURCE_DIR, "recio", "include")
        headers = ["./usr/include/" + os.path.relpath(os.path.join(root, f), public)
                   for root, _, files in os.walk(os.path.join(public, "recio")) for f in files]
        contents = self.contents("librecio-dev")
        lib = "./usr/lib/%s/" % multiarch()
        targets = [f for f in contents
                   if re.fullmatch(re.escape(lib) + r"cmake/recio/recioTargets-\w+\.cmake", f)]
        self.assertEqual(len(targets), 1, contents)
        self.assertEqual(contents, sorted(headers + targets + [
            lib + "librecio.a", lib + "cmake/recio/recioConfig.cmake",
            lib + "cmake/recio/recioConfigVersion.cmake", lib + "cmake/recio/recioTargets.cmake",
            lib + "pkgconfig/recio.pc", "./usr/share/doc/librecio-dev/changelog.gz",
            "./usr/share/doc/librecio-dev/copyright"]))
        for header in headers:
            self.assertEqual(self.file_of("librecio-dev", header),
                             read_source(os.path.join("recio", "include", header[len("./usr/include/"):])))
        # Nothing of the program's: neither its files nor a dependency on it.
        self.assertEqual(self.field("librecio-dev", "Depends"), "")
        self.assertEqual(self.field("librecio-dev", "Multi-Arch"), "same")

    def test_copyright_and_changelog_are_the_source_package_ones(self):
        for name in PACKAGES:
            with self.subTest(package=name):
                self.assertEqual(self.file_of(name, "usr/share/doc/%s/copyright" % name).decode(),
                                 copyright_as_debian_has_it())
                changelog = gunzip(self.file_of(name, "usr/share/doc/%s/changelog.gz" % name))
                self.assertEqual(changelog, read_source("debian/changelog"))
                check_debian_changelog(self, changelog.decode())

    def test_lintian_finds_no_error_and_no_warning(self):
        if not shutil.which("lintian"):
            cannot_run("lintian is not installed (Debian: lintian)")
        files = [os.path.join(DEB_DIR, f) for f in self.built if f.endswith((".dsc", ".changes"))]
        result = subprocess.run(["lintian", "--display-info", "--fail-on", "error,warning"]
                                + files + [deb_path(name) for name in PACKAGES],
                                capture_output=True)
        tags = result.stdout.decode().splitlines()
        # What is left, for the record: informational tags only.
        print("\nlintian:\n" + "\n".join(tags), file=sys.stderr)
        self.assertEqual([t for t in tags if not t.startswith(("I: ", "N: "))], [])
        self.assertEqual(result.returncode, 0, result.stderr.decode())


@harness.native_only("installs the .debs of a native build")
class InstalledPackages(harness.Workspace):
    @classmethod
    def setUpClass(cls):
        built_files()
        cls.debs = [deb_path(name) for name in PACKAGES]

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
        tab_at_an_interactive_bash(self, self.dir, loader, SYSTEM_PATH)

    def check_find_package(self):
        # No prefix path: CMake finds the package where Debian put it.
        build = os.path.join(self.dir, "consumer-cmake")
        run(["cmake", "-S", CONSUMER, "-B", build, "-G", "Ninja",
             "-DCMAKE_CXX_COMPILER=" + cache_value("CMAKE_CXX_COMPILER")])
        with open(os.path.join(build, "CMakeCache.txt")) as f:
            self.assertIn("recio_DIR:PATH=/usr/lib/%s/cmake/recio\n" % multiarch(), f.read())
        run(["cmake", "--build", build])
        run_consumer(self, os.path.join(build, "table"))

    def check_pkg_config(self):
        environment = {k: v for k, v in os.environ.items() if not k.startswith("PKG_CONFIG")}
        options = run(["pkg-config", "--cflags", "--libs", "recio"], env=environment).stdout
        program = os.path.join(self.dir, "table-pkg-config")
        run([cache_value("CMAKE_CXX_COMPILER"), "-std=c++20", os.path.join(CONSUMER, "table.cpp"),
             "-o", program] + options.decode().split())
        run_consumer(self, program)


if __name__ == "__main__":
    harness.main()
