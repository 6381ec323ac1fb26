"""The map of the code (doc/architecture.md) names, for each rule a user can
observe, what decides it: a function, a type, a constant or a table. Every
name of every row must be defined in the file it gives, so that the map
cannot drift from the code."""

import os
import re
import sys
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MAP = os.path.join(ROOT, "doc", "architecture.md")


def rule_table():
    """The rows of the table under "Where each rule lives": (rule, cell)."""
    with open(MAP, encoding="utf-8") as f:
        text = f.read()
    section = text.split("## Where each rule lives", 1)[1].split("\n## ", 1)[0]
    rows = [line for line in section.splitlines() if line.startswith("| ")]
    return [tuple(cell.strip() for cell in row.strip("|").split("|")) for row in rows[2:]]


def named_functions(cell):
    """The (file, name) pairs of a cell such as
    "`a.cpp: f`, `g`, `b.cpp: h`": a bare name belongs to the last file."""
    pairs = []
    path = None
    for item in re.findall(r"`([^`]+)`", cell):
        if ":" in item:
            path, item = (part.strip() for part in item.split(":", 1))
        pairs.append((path, item))
    return pairs


def defines(source, name):
    """Whether source defines name: a function (its definition or, in a
    header, its declaration starts a line outside any block), a type, or a
    constant or table (a declaration outside any block that gives it its
    value: "constexpr double LIMIT = ...", "constexpr Row TABLE[] = {")."""
    outside_block = r"^(?![ \t]|return\b|#)[^;=(]*?\b"
    function = re.compile(outside_block + r"(?:\w+::)*" + re.escape(name) + r"\s*\(", re.MULTILINE)
    constant = re.compile(outside_block + re.escape(name) + r"\s*(?:\[[^\]]*\]\s*)?(?:=|\{)",
                          re.MULTILINE)
    kind = re.compile(r"\b(?:class|struct|enum class|enum)\s+" + re.escape(name) + r"\b")
    # The page's script: a function statement, at any depth.
    script_function = re.compile(r"^[ \t]*function\s+" + re.escape(name) + r"\s*\(", re.MULTILINE)
    return any(pattern.search(source) for pattern in (function, constant, kind, script_function))


class ArchitectureMap(unittest.TestCase):
    def test_every_named_function_is_defined_where_the_map_says(self):
        rows = rule_table()
        self.assertGreater(len(rows), 20)
        for row in rows:
            self.assertEqual(len(row), 2, "a row of two cells: %r" % (row,))
        for rule, cell in rows:
            pairs = named_functions(cell)
            self.assertTrue(pairs, "no function named for %r" % rule)
            for path, name in pairs:
                with self.subTest(rule=rule, name=name):
                    self.assertIsNotNone(path, "no file for %r" % name)
                    with open(os.path.join(ROOT, path), encoding="utf-8") as f:
                        self.assertTrue(defines(f.read(), name), "%s does not define %s" % (path, name))

    def test_the_check_tells_a_definition_from_a_call(self):
        source = ("int used(int x);\n"
                  "void Owner::decides(int x) {\n"
                  "  return used(x) + called(x) + LIMIT;\n"
                  "}\n"
                  "struct Thing {};\n"
                  "  function nested(a) {\n"
                  "    return show(a);\n"
                  "  }\n"
                  "inline constexpr double LIMIT = 1.5;\n"
                  "constexpr std::array<Row, 2> TABLE = {{\n"
                  "    {1, 2}, {3, 4},\n"
                  "}};\n"
                  "constexpr Row ROWS[] = {{1, 2}};\n"
                  "constexpr Text FRAME =\n"
                  "    parse(BORDER);\n"
                  "int copy = COPIED;\n"
                  "  const int LOCAL = 2;\n")
        cases = [("decides", True), ("used", True), ("Thing", True), ("called", False),
                 ("absent", False), ("nested", True), ("show", False), ("LIMIT", True),
                 ("TABLE", True), ("ROWS", True), ("FRAME", True), ("BORDER", False),
                 ("COPIED", False), ("LOCAL", False)]
        for name, expected in cases:
            with self.subTest(name=name):
                self.assertEqual(defines(source, name), expected)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]], verbosity=2)
