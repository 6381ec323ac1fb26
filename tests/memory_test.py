"""Memory of a whole run under valgrind memcheck: no error, no leak, and a
fixed handful of heap blocks, whatever the length of the dialogue."""

import os
import re
import shutil
import subprocess
import unittest

import harness
from harness import EXAMPLE_ANSWERS, EXAMPLE_F01, EXAMPLE_ZAREVN_OUT

# The buffers a run allocates: the record of standard input, and for each
# of the two files its name, its stream buffer and its record buffer; plus
# the C++ run-time's emergency exception pool.
NAMED_BUFFERS = 1 + 2 * 3
SUPPRESSIONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "valgrind.supp")
RUNTIME_BLOCKS = 1


def instrumented(path):
    with open(path, "rb") as f:
        return b"__asan_init" in f.read()


@harness.native_only("memcheck would watch the launcher, not the program")
@unittest.skipIf(shutil.which("valgrind") is None, "valgrind is not installed")
class Memcheck(harness.Workspace):
    def memcheck(self, answers):
        if instrumented(harness.ZAREV):
            self.skipTest("the sanitizer build checks memory itself")
        result = self.run_zarev(answers, prefix=("valgrind", "--leak-check=full", "--show-leak-kinds=all",
                                                 "--errors-for-leak-kinds=all", "--error-exitcode=99",
                                                 "--suppressions=" + SUPPRESSIONS),
                                timeout=120)
        log = result.stderr.decode()
        # Every block still in use at exit is an error, but for the run-time's
        # own exception pool.
        self.assertNotEqual(result.returncode, 99, log)
        self.assertIn("ERROR SUMMARY: 0 errors", log)
        allocations = int(re.search(r"total heap usage: ([\d,]+) allocs", log).group(1).replace(",", ""))
        # memcheck replaces the allocator of the shared C library only: in a
        # static program every count here would be a meaningless zero.
        self.assertGreater(allocations, 0, "memcheck sees no heap: test the dynamic build")
        return result, allocations

    def test_complete_run(self):
        result, allocations = self.memcheck(EXAMPLE_ANSWERS)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.content("zarevn.out"), EXAMPLE_ZAREVN_OUT)
        self.assertEqual(self.content("f01"), EXAMPLE_F01)
        self.assertLessEqual(allocations, NAMED_BUFFERS + RUNTIME_BLOCKS)

    def test_no_allocation_per_read_or_record(self):
        _, short = self.memcheck(EXAMPLE_ANSWERS)
        self.renew()
        long_dialogue = b"0\n" * 200 + b"\n" * 500 + b"6\n1\n1.339\n1.086\n" + b"0\n180\n" * 100 + b"117.6\n"
        result, long = self.memcheck(long_dialogue)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(long, short)

    def test_failed_run(self):
        result, allocations = self.memcheck(b"6\nx\n")
        self.assertEqual(result.returncode, 1)
        self.assertLessEqual(allocations, NAMED_BUFFERS + RUNTIME_BLOCKS + 1)  # + the exception


if __name__ == "__main__":
    harness.main()
