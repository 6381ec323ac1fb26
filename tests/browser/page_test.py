"""The page (build/web/zarev.html) in headless Chromium and in headless
Firefox, opened from disk and from a static server on 127.0.0.1, answered
through its address and by typing at the keyboard. The console it shows
and the files it offers are compared byte for byte with the native program
run at a pseudo-terminal with the same answers. The cases are written once
(PageCases) and run in each browser (PageInChromium, PageInFirefox).

    python3 tests/browser/page_test.py build/release/zarev build/web/zarev.html
"""

import base64
import functools
import http.server
import os
import random
import select
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
sys.path.insert(0, HERE)

import chromium  # noqa: E402
import firefox  # noqa: E402
import harness  # noqa: E402

NATIVE = None  # the native program, from the command line
PAGE = None  # the page

XYZ_NAME = "molecule.xyz"
SVG_NAME = "molecule.svg"
PAGE_LIMIT = 1536 * 1024
AXE = os.path.join(HERE, "node_modules", "axe-core", "axe.min.js")

EXAMPLE = ["6", "1", "1.339", "1.086", "117.6"]
# A phone's screen, in CSS pixels.
PHONE = (390, 844)
# The drawing's labels are 15 units high on its 640-unit canvas; shown at
# this many CSS pixels or more they can be read on a phone.
LEGIBLE_LABEL = 12


def seeded(test):
    """A random generator for test, its seed given by ZAREV_SEED or chosen
    now, and printed when test fails."""
    @functools.wraps(test)
    def with_generator(self):
        seed = int(os.environ.get("ZAREV_SEED") or random.randrange(1 << 32))
        try:
            test(self, random.Random(seed))
        except BaseException:
            print("\n%s failed with ZAREV_SEED=%d" % (test.__name__, seed), file=sys.stderr)
            raise
    return with_generator


@functools.lru_cache(maxsize=None)
def native_draws():
    """Whether the native program has --svg (and so the page's program)."""
    help_text = subprocess.run([NATIVE, "--help"], stdout=subprocess.PIPE, check=True).stdout
    return b"--svg" in help_text


def native_arguments():
    return ["--xyz", XYZ_NAME] + (["--svg", SVG_NAME] if native_draws() else [])


def downloads():
    """The files the page offers after a complete run, by the id of the link."""
    offered = {"download-f01": "f01", "download-zarevn.out": "zarevn.out",
               "download-xyz": XYZ_NAME}
    if native_draws():
        offered["download-svg"] = SVG_NAME
    return offered


def waits_for_an_answer(term, timeout=10):
    """Whether the program at term waits for a line (asleep in a read with
    every typed byte taken) rather than having ended; collects what it
    wrote meanwhile."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        term.read_some(0.005)
        state, call = harness.process_state(term.pid)  # nothing while it starts (exec)
        if state == "Z":
            return False
        try:
            waiting = (state == "S" and call.isdigit() and int(call) in harness.READ_CALLS
                       and term.unread_input() == 0)
        except OSError:  # it ends meanwhile
            continue
        if waiting:
            while select.select([term.fd], [], [], 0)[0] and term.read_some(0):
                pass
            return True
    raise AssertionError("the program neither waits nor ends; screen %r" % term.screen[-300:])


def native_session(directory, answers):
    """Runs the native program at a pseudo-terminal in directory, typing
    each answer when the program waits for it. Returns what the screen
    shows (the program's bytes and the terminal's echo) and the exit
    status, or None when the program waits for more answers than these."""
    term = harness.Terminal(directory, [NATIVE] + native_arguments())
    for answer in answers:
        if not waits_for_an_answer(term):
            break
        line = answer.encode() + b"\n"
        echoed_at = len(term.screen)
        term.type(line)
        # Until the terminal has taken the line (its echo shows it), the
        # program seems to wait with nothing typed.
        deadline = time.monotonic() + 10
        while term.screen[echoed_at:echoed_at + len(line)] != line:
            if time.monotonic() > deadline:
                raise AssertionError("no echo of %r: %r" % (line, term.screen[-300:]))
            term.read_some(0.01)
    if waits_for_an_answer(term):
        screen = term.screen
        term.type(b"\x04")  # end of input: the run ends with its report
        term.finish()
        return screen, None
    return term.screen, term.finish()


class StaticServer:
    """python's http.server on 127.0.0.1 serving one directory, noting the
    path of every request."""

    def __init__(self, directory):
        requests = self.requests = []

        class Handler(http.server.SimpleHTTPRequestHandler):
            def __init__(self, *args, **kwargs):
                super().__init__(*args, directory=directory, **kwargs)

            def log_message(self, format, *args):
                requests.append(self.path)

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def url(self, name):
        return "http://127.0.0.1:%d/%s" % (self.server.server_address[1], name)

    def close(self):
        self.server.shutdown()
        self.server.server_close()
        self.thread.join()


def data_url_bytes(url):
    header, _, data = url.partition(",")
    assert header.endswith(";base64"), header
    return base64.b64decode(data)


def relative_luminance(colour):
    """The relative luminance of a CSS rgb()/rgba() colour."""
    values = [float(v) for v in colour[colour.index("(") + 1:colour.index(")")].split(",")[:3]]
    linear = [v / 255 / 12.92 if v / 255 <= 0.04045 else ((v / 255 + 0.055) / 1.055) ** 2.4
              for v in values]
    return 0.2126 * linear[0] + 0.7152 * linear[1] + 0.0722 * linear[2]


def contrast(first, second):
    lighter, darker = sorted((relative_luminance(first), relative_luminance(second)), reverse=True)
    return (lighter + 0.05) / (darker + 0.05)


# Each line of the console, as the browser lays it out: its text, how many
# line boxes it takes and where it ends; and where the console's visible
# content ends.
MEASURE_CONSOLE = """(() => {
    const view = document.getElementById('console');
    const style = getComputedStyle(view);
    const box = view.getBoundingClientRect();
    const visibleRight = box.left + view.clientLeft + view.clientWidth
        - parseFloat(style.paddingRight);
    const lines = [];
    const walk = document.createTreeWalker(view, NodeFilter.SHOW_TEXT);
    for (let node = walk.nextNode(); node; node = walk.nextNode()) {
        const text = node.data;
        for (let start = 0; start < text.length;) {
            let end = text.indexOf('\\n', start);
            if (end < 0) end = text.length;
            const last = end > start && text[end - 1] === '\\r' ? end - 1 : end;
            if (last > start) {
                const range = document.createRange();
                range.setStart(node, start);
                range.setEnd(node, last);
                const boxes = [...range.getClientRects()];
                lines.push({text: text.slice(start, last),
                            rows: new Set(boxes.map(b => Math.round(b.top))).size,
                            right: Math.max(...boxes.map(b => b.right))});
            }
            start = end + 1;
        }
    }
    return {lines: lines, visibleRight: visibleRight, scrollLeft: view.scrollLeft,
            pageWidth: document.documentElement.scrollWidth, viewWidth: innerWidth};
})()"""


class PageCases:
    """The cases, for any browser: a subclass names it (start_browser)."""

    @classmethod
    def setUpClass(cls):
        cls.served = tempfile.TemporaryDirectory()
        shutil.copy(PAGE, os.path.join(cls.served.name, "zarev.html"))
        cls.server = StaticServer(cls.served.name)
        cls.browser = cls.start_browser()

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.server.close()
        cls.served.cleanup()

    def setUp(self):
        self.page = self.browser.new_page()
        self.work = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.page.close()
        self.work.cleanup()

    def renew_work(self):
        self.work.cleanup()
        self.work = tempfile.TemporaryDirectory()

    def url(self, where, address=None):
        """The page's address, with address as the value of answers."""
        query = "" if address is None else "?answers=" + urllib.parse.quote(address)
        if where == "file":
            return "file://" + urllib.parse.quote(os.path.abspath(PAGE)) + query
        return self.server.url("zarev.html") + query

    # What the page shows.

    def state(self):
        return self.page.evaluate("document.body.dataset.state")

    def wait_until_shown(self, lines, states=("waiting", "complete", "report"), timeout=30):
        """Waits for the run given lines lines to be on the page."""
        condition = "document.body.dataset.lines === '%d' && %s.includes(document.body.dataset.state)"
        self.page.wait_for(condition % (lines, list(states)), timeout)

    def console(self):
        return self.page.evaluate("document.getElementById('console').textContent").encode()

    def status(self):
        return self.page.evaluate("document.getElementById('status').textContent")

    def offered(self):
        """The download links on the page: id to (file name, bytes)."""
        links = self.page.evaluate(
            "[...document.querySelectorAll('a[download]')]"
            ".map(a => [a.id, a.getAttribute('download'), a.href])")
        return {link_id: (name, data_url_bytes(href)) for link_id, name, href in links}

    def picture(self):
        """The bytes of the drawing on the page, or None."""
        src = self.page.evaluate(
            "(p => !document.getElementById('drawing').hidden && p.getAttribute('src'))"
            "(document.getElementById('picture'))")
        return data_url_bytes(src) if src else None

    def focused(self):
        return self.page.evaluate("document.activeElement && document.activeElement.id")

    # Running it.

    def run_page(self, where, address, in_address, typed):
        """Opens the page with address as its answers (in_address the lines
        they make), then types the others one at a time, each when the
        program waits for it."""
        self.page.open(self.url(where, address))
        given = len(in_address)
        self.wait_until_shown(given)
        for answer in typed:
            self.assertEqual(self.state(), "waiting")
            self.assertEqual(self.focused(), "answer")
            self.page.type_text(answer)
            self.page.press("Enter")
            given += 1
            self.wait_until_shown(given)

    def native_file(self, name):
        with open(os.path.join(self.work.name, name), "rb") as f:
            return f.read()

    def check_against_native(self, answers):
        """Compares the page as it now stands with the native program given
        the same answers."""
        screen, status = native_session(self.work.name, answers)
        self.assertEqual(self.console(), screen)
        self.assertEqual(self.state(), {None: "waiting", 0: "complete", 1: "report"}[status])
        offered = self.offered()
        if status == 0:
            self.assertEqual(offered, {link_id: (name, self.native_file(name))
                                       for link_id, name in downloads().items()})
            self.assertEqual(self.picture(),
                             self.native_file(SVG_NAME) if native_draws() else None)
        else:
            self.assertEqual(offered, {})
            self.assertIsNone(self.picture())
        if status is None:
            self.assertEqual(self.focused(), "answer")
        else:
            self.assertIn("Start again", self.status())
            # The run is over: the keyboard is at the button that starts again.
            self.assertEqual(self.focused(), "again")
        return screen, status

    # The cases.

    def test_sessions_match_the_native_program(self):
        example_on_lines = "\n".join(EXAMPLE)
        cases = [
            # name, where, the answers in the address, the lines they make, answers typed
            ("the worked example, in the address", "file", ",".join(EXAMPLE), EXAMPLE, []),
            ("the worked example, in the address", "http", ",".join(EXAMPLE), EXAMPLE, []),
            ("the worked example on lines in the address", "file", example_on_lines, EXAMPLE, []),
            ("lines ending CR LF, the last one too", "http",
             "\r\n".join(EXAMPLE) + "\r\n", EXAMPLE, []),
            ("two lines in the address: the program waits at the third question", "file",
             "6\n1", ["6", "1"], []),
            ("two lines in the address, the rest typed", "http", "6\n1", ["6", "1"], EXAMPLE[2:]),
            ("the worked example, typed", "http", None, [], EXAMPLE),
            ("Z = 95 is refused, then 6 taken", "file", None, [], ["95"] + EXAMPLE),
            ("Z = 95 in the address, the rest typed", "http", "95,6", ["95", "6"], EXAMPLE[1:]),
            ("a bad character ends the run with IO-07", "file", None, [], ["6", "1", "1.3x9"]),
            ("a bad character in the address", "http", "6,x", ["6", "x"], []),
            ("answers in free form", "file", None, [], [" 6 ,", "1", "1.339D0", "1.086", "117.6"]),
            ("empty lines are skipped", "http", "\n6\n\n1", ["", "6", "", "1"], []),
        ]
        for name, where, address, in_address, typed in cases:
            with self.subTest(name, where=where):
                self.renew_work()
                self.run_page(where, address, in_address, typed)
                self.check_against_native(in_address + typed)

    def test_start_again_from_the_keyboard(self):
        self.run_page("file", None, [], ["6", "0.5e"])  # IO-07 at the second prompt
        self.assertEqual(self.state(), "report")
        self.assertEqual(self.focused(), "again")
        self.page.press("Enter")
        self.wait_until_shown(0, states=("waiting",))
        self.assertEqual(self.console(), harness.BANNER + harness.P1)
        self.assertEqual(self.focused(), "answer")
        for answer in EXAMPLE:
            self.page.type_text(answer)
            self.page.press("Enter")
        self.wait_until_shown(len(EXAMPLE), states=("complete",))
        self.check_against_native(EXAMPLE)

    def test_enter_held_on_the_last_answer_keeps_the_results(self):
        # The focus moves to Start again when the run ends, while the Enter
        # that ended it may still be down: its repeats must not start again.
        cases = [
            # name, the answers, the last of them typed with Enter held down
            ("the run completes", EXAMPLE),
            ("the run ends with a report", ["6", "1", "1.339", "1.3x9"]),
        ]
        for name, answers in cases:
            for repeat in (True, False):
                with self.subTest(name, repeats_flagged=repeat):
                    self.renew_work()
                    *in_address, last = answers
                    self.run_page("file", ",".join(in_address), in_address, [])
                    self.page.type_text(last)
                    self.page.key_down("Enter")
                    self.wait_until_shown(len(answers), states=("complete", "report"))
                    self.assertEqual(self.focused(), "again")
                    # Without the flag: a system that does not mark repeats.
                    for _ in range(20):
                        self.page.key_down("Enter", repeat=repeat)
                    self.page.key_up("Enter")
                    screen, status = self.check_against_native(answers)
                    self.assertEqual(self.page.evaluate("document.body.dataset.lines"),
                                     str(len(answers)))
                    self.assertEqual(self.page.evaluate(
                        "document.getElementById('result').hidden"), status != 0)
                    # A press made for it starts again.
                    self.page.press("Enter")
                    self.wait_until_shown(0, states=("waiting",))
                    self.assertEqual(self.console(), harness.BANNER + harness.P1)

    def test_reports_in_plain_words(self):
        # The report line stays in the console as the program wrote it; a
        # sentence under the console says what was wrong with which answer.
        prompt = {1: "Input Atomic Number(Z) (1 < Z < 94) of Central Atom A, Z = ?",
                  3: "Input Distance(angstrom), A - A = ?",
                  5: "Input Angle(degree)( 0 deg.< Angle < 180 deg.), B-A-B = ?"}
        cases = [
            # answers, the report, the question, the answer as the sentence quotes it
            (["6", "1", "1.3x9"], "IO-07", prompt[3], "1.3x9"),
            (["1.5"], "IO-07", prompt[1], "1.5"),
            (["T"], "IO-11", prompt[1], "T"),
            (["(1,", "2)"], "IO-11", prompt[1], "(1, 2)"),
            (["99999999999"], "IO-37", prompt[1], "99999999999"),
            (["6", "1", "1e400"], "IO-38", prompt[3], "1e400"),
            (["6", "1", "1", "1", "1e-320"], "IO-38", prompt[5], "1e-320"),
            (["6", "1", "x" * 60], "IO-07", prompt[3], "x" * 40 + "…"),
        ]
        for answers, identifier, question, quoted in cases:
            with self.subTest(answers=answers):
                self.renew_work()
                self.run_page("http", None, [], answers)
                screen, status = self.check_against_native(answers)
                self.assertEqual(status, 1)
                self.assertIn(b"\n*ERR* " + identifier.encode() + b" ", screen)
                sentence = self.status()
                self.assertIn("“%s” to “%s”" % (quoted, question), sentence)
                self.assertTrue(sentence.endswith("Start again begins a new run."), sentence)
                self.assertNotIn("*ERR*", sentence)

    @seeded
    def test_any_answer_ends_as_in_the_native_program(self, generator):
        # Whatever is typed, the page shows what the native program shows,
        # and each report has one sentence, which quotes what was typed.
        pieces = ["1", "9", "0", "-", "+", ".", "E", "D", "e", "x", "T", "'", "(", ")", ",",
                  "/", " ", "*", "3*", "1e400", "99999999999"]
        for case in range(6):
            answers = EXAMPLE[:generator.randrange(5)]
            answers.append("".join(generator.choice(pieces) for _ in range(generator.randrange(1, 6))))
            with self.subTest(answers=answers):
                self.renew_work()
                self.run_page("file", None, [], answers)
                screen, status = self.check_against_native(answers)
                reports = screen.count(b"*ERR* ")
                if status == 1:
                    self.assertEqual(self.status().count("Start again begins a new run."), reports)
                    last = answers[-1].strip()
                    self.assertIn("“%s”" % (last[:40] + ("…" if len(last) > 40 else "")),
                                  self.status())

    def test_the_picture_is_the_programs_own(self):
        if not native_draws():
            self.skipTest("the program has no --svg option yet: the page shows a picture "
                          "only when the program draws one")
        self.run_page("file", ",".join(EXAMPLE), EXAMPLE, [])
        native_session(self.work.name, EXAMPLE)
        drawing = self.native_file(SVG_NAME)
        self.assertIn(b"<svg", drawing)
        self.assertEqual(self.picture(), drawing)
        self.assertEqual(self.offered()["download-svg"], (SVG_NAME, drawing))
        # The file as the browser saves it.
        with tempfile.TemporaryDirectory() as saved:
            path = self.page.download("download-svg", saved)
            self.assertEqual(os.path.basename(path), SVG_NAME)
            with open(path, "rb") as f:
                self.assertEqual(f.read(), drawing)
        self.assertTrue(self.page.evaluate(
            "(p => p.complete && p.naturalWidth > 0)(document.getElementById('picture'))"))

    def test_one_file_asking_the_server_for_nothing_else(self):
        self.assertLess(os.path.getsize(PAGE), PAGE_LIMIT)
        del self.server.requests[:]
        self.run_page("http", ",".join(EXAMPLE), EXAMPLE, [])
        self.assertEqual(self.state(), "complete")
        self.assertEqual(self.server.requests, ["/zarev.html?answers=" +
                                                urllib.parse.quote(",".join(EXAMPLE))])

    def test_on_a_phone(self):
        self.page.set_viewport(*PHONE)
        cases = [
            # both error boxes, a long answer, a complete run
            ["95", "6", "0", "1", "1.339", "1.086", "180", "117.6000000000000000000000"],
            # a report after a long answer
            ["6", "1", "1.339", "1.0860000000000000000000000000x"],
        ]
        for answers in cases:
            with self.subTest(answers=answers):
                self.renew_work()
                self.run_page("file", ",".join(answers), answers, [])
                screen, status = self.check_against_native(answers)
                laid_out = self.page.evaluate(MEASURE_CONSOLE)
                shown = [line["text"] for line in laid_out["lines"]]
                self.assertEqual(shown, [line.rstrip(b"\r").decode()
                                         for line in screen.split(b"\n") if line.rstrip(b"\r")])
                for line in laid_out["lines"]:
                    # No line folds; the error boxes' frames are seen whole.
                    self.assertEqual(line["rows"], 1, line["text"])
                    if line["text"].startswith("     ***"):
                        self.assertLessEqual(line["right"], laid_out["visibleRight"] + 0.5,
                                             line["text"])
                self.assertEqual(laid_out["scrollLeft"], 0)
                # The page itself does not slide sideways.
                self.assertLessEqual(laid_out["pageWidth"], laid_out["viewWidth"])
                if status != 0:
                    continue
                # The labels are drawn large enough to read, and the
                # picture, below the fold or not, is a link away.
                shown_width = self.page.evaluate(
                    "document.getElementById('picture').getBoundingClientRect().width")
                self.assertGreaterEqual(shown_width * 15 / 640, LEGIBLE_LABEL)
                self.page.evaluate("document.querySelector('#status a[href=\"#result\"]').click()")
                self.page.wait_for("(r => r.top >= 0 && r.top < innerHeight)"
                                   "(document.getElementById('picture').getBoundingClientRect())")

    def test_no_accessibility_violation_light_or_dark(self):
        if not os.path.exists(AXE):
            self.skipTest("axe-core is not installed in tests/browser (make browser-modules)")
        with open(AXE) as f:
            axe = f.read()
        for scheme in ("light", "dark"):
            page = self.browser.new_page(scheme)
            try:
                for name, address, lines in [("waiting", None, 0),
                                             ("a report", "6,1,x", 3),
                                             ("complete", ",".join(EXAMPLE), 5)]:
                    with self.subTest(scheme=scheme, state=name):
                        page.open(self.url("file", address))
                        page.wait_for("document.body.dataset.lines === '%d' && "
                                      "document.body.dataset.state !== 'loading'" % lines)
                        page.evaluate(axe + "\n;true")
                        violations = page.evaluate(
                            "axe.run(document, {resultTypes: ['violations']}).then(r => "
                            "r.violations.map(v => [v.id, v.impact, v.nodes.map(n => n.target)]))",
                            timeout=120)
                        self.assertEqual(violations, [])
                        colours = page.evaluate("""(() => {
                            const style = e => getComputedStyle(document.querySelector(e));
                            return [style('body').backgroundColor, style('body').color,
                                    style('#console').backgroundColor,
                                    style('#console').borderTopColor]; })()""")
                        page_colour, text_colour, console_colour, edge_colour = colours
                        # The page takes the system's scheme ...
                        dark_page = relative_luminance(page_colour) < 0.2
                        self.assertEqual(dark_page, scheme == "dark", colours)
                        self.assertGreaterEqual(contrast(page_colour, text_colour), 7, colours)
                        # ... and the console stands out from it, by its
                        # colour or by its edge.
                        self.assertGreaterEqual(max(contrast(page_colour, console_colour),
                                                    contrast(page_colour, edge_colour)), 3,
                                                colours)
            finally:
                page.close()

    def test_memory_in_proportion_to_the_answers(self):
        self.skipTest("this browser's driver has no measure of a page's script heap")


@unittest.skipIf(chromium.find_chromium() is None, "Chromium is not installed (Debian: chromium)")
class PageInChromium(PageCases, unittest.TestCase):
    @staticmethod
    def start_browser():
        return chromium.Browser(chromium.find_chromium())

    # A few megabytes of script heap, whatever the number of answers in the
    # address: the base of the page, and this many bytes for each answer.
    HEAP_BASE = 16 << 20
    HEAP_PER_ANSWER = 1024

    @seeded
    def test_memory_in_proportion_to_the_answers(self, generator):
        # Each count in a browser whose script heap may not grow beyond the
        # bound for that count: a page that needs more at any moment runs
        # out of memory and does not complete. Answers the program refuses,
        # each bringing its error box, then the worked example.
        refused = ["95", "0", "-1", "100", " 95 ", "/"]
        for count in (50, 5000, 20000):
            answers = [generator.choice(refused) for _ in range(count - 5)] + EXAMPLE
            bound = self.HEAP_BASE + self.HEAP_PER_ANSWER * count
            browser = chromium.Browser(chromium.find_chromium(),
                                       ["--js-flags=--max-old-space-size=%d" % (bound >> 20)])
            try:
                page = browser.new_page()
                page.open(self.url("file", "\n".join(answers)))
                page.wait_for("document.body.dataset.lines === '%d' && "
                              "document.body.dataset.state === 'complete'" % count, timeout=300)
                used = page.heap_used()
                self.assertLessEqual(used, bound, "%d answers" % count)
            finally:
                browser.close()


@unittest.skipIf(firefox.missing(), firefox.missing())
class PageInFirefox(PageCases, unittest.TestCase):
    @staticmethod
    def start_browser():
        return firefox.Browser(firefox.find_firefox())


def main():
    global NATIVE, PAGE
    NATIVE = os.path.abspath(sys.argv[1])
    PAGE = os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2)


if __name__ == "__main__":
    main()
