"""cmake --install into a temporary prefix: the layout, the installed
program through a whole session, and a project outside the tree built
against the installed recio both ways (find_package and pkg-config), after
the prefix was moved, then run."""

import gzip
import os
import re
import shutil
import subprocess
import tempfile
import unittest

import harness
from harness import DIALOGUE, EXAMPLE_ANSWERS, EXAMPLE_F01, EXAMPLE_ZAREVN_OUT, project_version

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CONSUMER = os.path.join(SOURCE_DIR, "tests", "consumer")

CONSUMER_CONSOLE = b"name   n       x\r\n"
CONSUMER_TABLE = (b" row   1   1.500  0.1500D+01\r\n"
                  b" row   2   3.000  0.3000D+01\r\n"
                  b" row   3   4.500  0.4500D+01\r\n")


def build_dir():
    """The program lands in the top of its build tree."""
    return os.path.dirname(harness.ZAREV)


def cache_value(name):
    with open(os.path.join(build_dir(), "CMakeCache.txt")) as f:
        match = re.search(r"^%s:\w+=(.*)$" % name, f.read(), re.M)
    return match.group(1) if match else ""


def libdir():
    """Where the library goes under the prefix: lib, or on Debian with the
    prefix /usr of the presets, lib/<triplet>."""
    return cache_value("CMAKE_INSTALL_LIBDIR")


def run(command, **kwargs):
    result = subprocess.run(command, capture_output=True, **kwargs)
    if result.returncode != 0:
        raise AssertionError("%s failed (%d):\n%s%s" % (
            " ".join(command), result.returncode, result.stdout.decode(errors="replace"),
            result.stderr.decode(errors="replace")))
    return result


def run_consumer(test, program):
    """Runs the consumer program built against the installed library in an
    empty directory and checks its console and its file byte for byte."""
    with tempfile.TemporaryDirectory() as work:
        result = subprocess.run([program], input=b"3\n1.5\n", capture_output=True, cwd=work)
        test.assertEqual((result.returncode, result.stdout, result.stderr), (0, CONSUMER_CONSOLE, b""))
        with open(os.path.join(work, "table.txt"), "rb") as f:
            test.assertEqual(f.read(), CONSUMER_TABLE)


@harness.native_only("installs and builds for this machine")
class Install(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls._dir = tempfile.TemporaryDirectory()
        cls.root = cls._dir.name
        cls.prefix = os.path.join(cls.root, "prefix")
        run(["cmake", "--install", build_dir(), "--prefix", cls.prefix])

    @classmethod
    def tearDownClass(cls):
        cls._dir.cleanup()

    def installed(self):
        found = []
        for root, _, files in os.walk(self.prefix):
            found += [os.path.relpath(os.path.join(root, f), self.prefix) for f in files]
        return sorted(found)

    def test_layout(self):
        public = os.path.join(SOURCE_DIR, "recio", "include")
        headers = sorted("include/" + os.path.relpath(os.path.join(root, f), public)
                         for root, _, files in os.walk(os.path.join(public, "recio")) for f in files)
        installed = self.installed()
        lib = libdir() + "/"
        targets = [f for f in installed
                   if re.fullmatch(re.escape(lib) + r"cmake/recio/recioTargets-\w+\.cmake", f)]
        self.assertEqual(len(targets), 1, installed)
        self.assertEqual(installed, sorted(
            ["bin/zarev", "share/man/man1/zarev.1.gz", "share/bash-completion/completions/zarev",
             "share/doc/zarev/LICENSE", "share/doc/zarev/CHANGELOG.md", lib + "librecio.a",
             lib + "cmake/recio/recioConfig.cmake", lib + "cmake/recio/recioConfigVersion.cmake",
             lib + "cmake/recio/recioTargets.cmake", lib + "pkgconfig/recio.pc"]
            + targets + headers))
        for installed_file, source, unpack in (
                ("share/man/man1/zarev.1.gz", "doc/zarev.1", gzip.decompress),
                ("share/bash-completion/completions/zarev", "doc/zarev.bash", bytes),
                ("share/doc/zarev/LICENSE", "LICENSE", bytes),
                ("share/doc/zarev/CHANGELOG.md", "CHANGELOG.md", bytes)):
            with open(os.path.join(self.prefix, installed_file), "rb") as f, \
                    open(os.path.join(SOURCE_DIR, source), "rb") as g:
                self.assertEqual(unpack(f.read()), g.read(), installed_file)
        # The program of the build: in a static build the static one, the
        # dynamic twin being the .deb's.
        with open(os.path.join(self.prefix, "bin/zarev"), "rb") as f, \
                open(harness.ZAREV, "rb") as g:
            self.assertEqual(f.read(), g.read())

    def test_installed_program_runs_a_whole_session(self):
        with tempfile.TemporaryDirectory() as work:
            result = subprocess.run([os.path.join(self.prefix, "bin/zarev")], input=EXAMPLE_ANSWERS,
                                    capture_output=True, cwd=work)
            self.assertEqual((result.returncode, result.stdout, result.stderr), (0, DIALOGUE, b""))
            with open(os.path.join(work, "f01"), "rb") as f:
                self.assertEqual(f.read(), EXAMPLE_F01)
            with open(os.path.join(work, "zarevn.out"), "rb") as f:
                self.assertEqual(f.read(), EXAMPLE_ZAREVN_OUT)

    def test_outside_project_builds_both_ways_after_the_prefix_moved(self):
        moved = os.path.join(self.root, "moved")
        shutil.copytree(self.prefix, moved, symlinks=True)
        compiler = cache_value("CMAKE_CXX_COMPILER")
        flags = cache_value("CMAKE_CXX_FLAGS")  # the sanitizers of a sanitizer build

        # find_package, with and without a version that the package cannot meet.
        build = os.path.join(self.root, "consumer-cmake")
        run(["cmake", "-S", CONSUMER, "-B", build, "-G", "Ninja", "-DCMAKE_PREFIX_PATH=" + moved,
             "-DCMAKE_CXX_COMPILER=" + compiler, "-DCMAKE_CXX_FLAGS=" + flags])
        run(["cmake", "--build", build])
        run_consumer(self, os.path.join(build, "table"))

        major = int(project_version().split(".")[0])
        too_new = os.path.join(self.root, "too-new")
        os.makedirs(too_new)
        with open(os.path.join(too_new, "CMakeLists.txt"), "w") as f:
            f.write("cmake_minimum_required(VERSION 3.25)\nproject(p LANGUAGES CXX)\n"
                    "find_package(recio %d.0 REQUIRED)\n" % (major + 1))
        refused = subprocess.run(["cmake", "-S", too_new, "-B", os.path.join(too_new, "b"),
                                  "-DCMAKE_PREFIX_PATH=" + moved], capture_output=True)
        self.assertNotEqual(refused.returncode, 0)
        self.assertIn(("recioConfig.cmake, version: %s" % project_version()).encode(), refused.stderr)

        # pkg-config
        environment = dict(os.environ, PKG_CONFIG_PATH=os.path.join(moved, libdir(), "pkgconfig"))
        version = run(["pkg-config", "--modversion", "recio"], env=environment).stdout
        self.assertEqual(version.decode().strip(), project_version())
        options = run(["pkg-config", "--cflags", "--libs", "recio"], env=environment).stdout
        include = [o[2:] for o in options.decode().split() if o.startswith("-I")]
        self.assertEqual([os.path.realpath(i) for i in include],
                         [os.path.realpath(os.path.join(moved, "include"))])
        program = os.path.join(self.root, "table-pkg-config")
        run([compiler, "-std=c++20"] + flags.split() +
            [os.path.join(CONSUMER, "table.cpp"), "-o", program] + options.decode().split())
        run_consumer(self, program)


if __name__ == "__main__":
    harness.main()
