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
import json
import os
import random
import re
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


# Widths and heights of screens, in CSS pixels: phones, a tablet, laptops
# and a desktop.
WIDTHS = [(320, 640), (390, 844), (768, 1024), (1024, 768), (1200, 900), (1280, 800),
          (1920, 1080)]

# The part of the viewport where an element's content can be seen: the
# viewport cut by each ancestor that clips what overflows it (its padding
# box, without scroll bars).
VISIBLE_BOX = """const visibleBox = (element) => {
    const root = document.documentElement;
    let box = {left: 0, top: 0, right: root.clientWidth, bottom: root.clientHeight};
    for (let e = element.parentElement; e && e !== document.body && e !== root;
         e = e.parentElement) {
        const style = getComputedStyle(e);
        const clips = style.overflowX !== 'visible' || style.overflowY !== 'visible'
            || /paint|strict|content/.test(style.contain) || style.contentVisibility !== 'visible';
        if (!clips) continue;
        const r = e.getBoundingClientRect();
        const left = r.left + e.clientLeft, top = r.top + e.clientTop;
        box = {left: Math.max(box.left, left), top: Math.max(box.top, top),
               right: Math.min(box.right, left + e.clientWidth),
               bottom: Math.min(box.bottom, top + e.clientHeight)};
    }
    return box;
};
const inside = (r, b) => r.left >= b.left - 0.5 && r.right <= b.right + 0.5
    && r.top >= b.top - 0.5 && r.bottom <= b.bottom + 0.5;"""

# Each character of each console line, brought on screen as a person
# would: the console scrolled to it, then the page. A character is seen
# when its box then lies in the viewport and in every box that clips it.
CHARACTERS_IN_VIEW = """(() => {
    %s
    const view = document.getElementById('console');
    const hidden = [];
    let checked = 0;
    const walk = document.createTreeWalker(view, NodeFilter.SHOW_TEXT);
    for (let node = walk.nextNode(); node; node = walk.nextNode()) {
        const text = node.data;
        for (let i = 0; i < text.length;) {
            const end = i + String.fromCodePoint(text.codePointAt(i)).length;
            if (text[i] === '\\n' || text[i] === '\\r') { i = end; continue; }
            ++checked;
            const range = document.createRange();
            range.setStart(node, i);
            range.setEnd(node, end);
            const rect = () => [...range.getClientRects()].find(r => r.width > 0);
            let r = rect();
            if (r) {
                const inView = (b) => [
                    r.left < b.left ? r.left - b.left : r.right > b.right ? r.right - b.right : 0,
                    r.top < b.top ? r.top - b.top : r.bottom > b.bottom ? r.bottom - b.bottom : 0];
                const box = view.getBoundingClientRect();
                const [dx, dy] = inView({left: box.left + view.clientLeft,
                                         top: box.top + view.clientTop,
                                         right: box.left + view.clientLeft + view.clientWidth,
                                         bottom: box.top + view.clientTop + view.clientHeight});
                const whole = (d) => d > 0 ? Math.ceil(d) : Math.floor(d);
                view.scrollLeft += whole(dx);
                view.scrollTop += whole(dy);
                r = rect();
                const [px, py] = inView({left: 0, top: 0,
                                         right: document.documentElement.clientWidth,
                                         bottom: document.documentElement.clientHeight});
                window.scrollBy(whole(px), whole(py));
                r = rect();
            }
            if (!r || !inside(r, visibleBox(node))) {
                const line = text.lastIndexOf('\\n', i) + 1;
                if (hidden.length < 5) {
                    hidden.push({line: text.slice(line, text.indexOf('\\n', i)),
                                 column: i - line, box: r && [r.left, r.top, r.right, r.bottom],
                                 visible: visibleBox(node)});
                }
            }
            i = end;
        }
    }
    return {checked: checked, hidden: hidden, pageWidth: document.documentElement.scrollWidth,
            viewWidth: document.documentElement.clientWidth};
})()""" % VISIBLE_BOX

# The picture of the run on screen brought into view, its frame slid to
# the start and to the end.
PICTURE_IN_VIEW = """(() => {
    %s
    const frame = document.getElementById('frame');
    const picture = document.getElementById('picture');
    const hint = document.querySelector('#drawing .slide');
    picture.scrollIntoView({block: 'center', inline: 'nearest'});
    const seen = {};
    for (const [edge, scroll] of [['left', 0], ['right', frame.scrollWidth]]) {
        frame.scrollLeft = scroll;
        const r = picture.getBoundingClientRect(), b = visibleBox(picture);
        seen[edge + 'Seen'] = edge === 'left' ? r.left >= b.left - 0.5 : r.right <= b.right + 0.5;
        seen[edge + 'Rows'] = r.top >= b.top - 0.5 && r.bottom <= b.bottom + 0.5;
        if (edge === 'left') {
            seen.wholeSeen = inside(r, b);
            seen.width = r.width;
        }
    }
    seen.slides = frame.scrollWidth > frame.clientWidth;
    seen.hintShown = hint !== null && hint.getClientRects().length > 0
        && getComputedStyle(hint).visibility === 'visible';
    seen.pageWidth = document.documentElement.scrollWidth;
    seen.viewWidth = document.documentElement.clientWidth;
    return seen;
})()""" % VISIBLE_BOX

# A paste into the answer field of the text given, as the browser hands
# it to the page: the clipboard's data in the event (Chromium takes it as
# clipboardData, Firefox as dataType and data).
PASTE = """(text => {
    const field = document.getElementById('answer');
    const data = new DataTransfer();
    data.setData('text/plain', text);
    field.dispatchEvent(new ClipboardEvent('paste', {
        clipboardData: data, dataType: 'text/plain', data: text, bubbles: true,
        cancelable: true}));
})(%s)"""

# The answers the status line sets apart, and each character of its own
# words (all but the answer given, in its quotes) that stands left of the
# one before it on the same line.
SET_APART = """(answer => {
    const status = document.getElementById('status');
    const isolated = [...status.querySelectorAll('bdi')].map(b => b.textContent);
    const at = status.textContent.indexOf('“' + answer + '”') + 1;
    const backwards = [];
    const walk = document.createTreeWalker(status, NodeFilter.SHOW_TEXT);
    let offset = 0, before = null;
    for (let node = walk.nextNode(); node; node = walk.nextNode()) {
        for (let i = 0; i < node.data.length; ++i) {
            const position = offset + i;
            if (at > 0 && position >= at && position < at + answer.length) continue;
            const range = document.createRange();
            range.setStart(node, i);
            range.setEnd(node, i + 1);
            const r = [...range.getClientRects()].find(r => r.width > 0);
            if (!r) continue;
            if (before && Math.abs(before.top - r.top) < 1 && r.left < before.left - 0.5) {
                backwards.push(status.textContent.slice(Math.max(0, position - 5), position + 5));
            }
            before = r;
        }
        offset += node.data.length;
    }
    return {found: at > 0, isolated: isolated, backwards: backwards};
})(%s)"""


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
        """The download links of the run on screen: id to (file name, bytes)."""
        links = self.page.evaluate(
            "[...document.querySelectorAll('#result a[download]')]"
            ".map(a => [a.id, a.getAttribute('download'), a.href])")
        return {link_id: (name, data_url_bytes(href)) for link_id, name, href in links}

    def picture(self):
        """The bytes of the drawing of the run on screen, or None."""
        src = self.page.evaluate(
            "(p => p && !document.getElementById('result').hidden && p.getAttribute('src'))"
            "(document.querySelector('#result #picture'))")
        return data_url_bytes(src) if src else None

    def runs_on_page(self):
        """Every complete run the page holds, the one on screen first, then
        the earlier ones, newest first: for each, its files by name and the
        bytes of its picture (or None)."""
        runs = self.page.evaluate("""[
            ...(document.getElementById('result').hidden ? [] : [document.getElementById('result')]),
            ...document.querySelectorAll('#kept-runs > li')].map(run => [
                [...run.querySelectorAll('a[download]')].map(
                    a => [a.getAttribute('download'), a.href]),
                (p => p && p.getAttribute('src'))(run.querySelector('img'))])""")
        return [({name: data_url_bytes(href) for name, href in links},
                 data_url_bytes(src) if src else None) for links, src in runs]

    def settled(self):
        """Waits until no run is to come."""
        self.page.wait_for("document.body.dataset.running === 'no' && "
                           "!['loading'].includes(document.body.dataset.state)")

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

    def type_example_to_its_end(self):
        """Types the example's answers, each with Enter, into the page that
        waits for the first: the run completes as the native program's."""
        for answer in EXAMPLE:
            self.page.type_text(answer)
            self.page.press("Enter")
        self.wait_until_shown(len(EXAMPLE), states=("complete",))
        self.check_against_native(EXAMPLE)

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
        self.type_example_to_its_end()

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
                for name, address, lines, then in [
                        ("waiting", None, 0, None),
                        ("a refused answer", "99", 1, None),
                        ("a report", "6,1,x", 3, None),
                        ("complete", ",".join(EXAMPLE), 5, None),
                        ("run again, the run before kept", ",".join(EXAMPLE), 5,
                         "document.getElementById('run-again').click()"),
                        ("an atom focused", ",".join(EXAMPLE), 5,
                         "document.querySelector('#drawing .atom').focus()")]:
                    with self.subTest(scheme=scheme, state=name):
                        page.open(self.url("file", address))
                        page.wait_for("document.body.dataset.lines === '%d' && "
                                      "document.body.dataset.state !== 'loading'" % lines)
                        if then:
                            page.evaluate(then)
                            page.wait_for("document.body.dataset.running === 'no'")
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

    def native_run(self, answers):
        """The files the native program writes with answers, by name, and
        its screen."""
        with tempfile.TemporaryDirectory() as directory:
            screen, status = native_session(directory, answers)
            self.assertEqual(status, 0, screen[-300:])
            files = {}
            for name in downloads().values():
                with open(os.path.join(directory, name), "rb") as f:
                    files[name] = f.read()
            return files, screen

    def check_run_shown(self, answers):
        """The run on screen is the native program's with answers: console,
        the four files and the picture, and the address carries answers."""
        files, screen = self.native_run(answers)
        self.assertEqual(self.console(), screen)
        self.assertEqual(self.state(), "complete")
        self.assertEqual({name: data for name, data in self.offered().values()}, files)
        self.assertEqual(self.picture(), files.get(SVG_NAME))
        self.assertEqual(self.answers_in_address(), answers)
        return files

    def answers_in_address(self):
        """The answers the page's address carries, as the page reads them."""
        value = self.page.evaluate("new URLSearchParams(location.search).get('answers')")
        if value is None:
            return []
        if "\n" in value or "\r" in value:
            return value.replace("\r\n", "\n").replace("\r", "\n").removesuffix("\n").split("\n")
        return value.split(",")

    @seeded
    def test_every_character_and_the_whole_picture_at_every_width(self, generator):
        for width, height in WIDTHS:
            # Refused answers bring the error boxes; long answers, and an
            # answer after 60 blanks, make the console's longest lines.
            answers = [" " * generator.randrange(80) + "95", " " * 60 + "6", "1",
                       "1.339" + "0" * generator.randrange(300), "1.086", "180",
                       " " * generator.randrange(100) + "117.6" + "0" * generator.randrange(60)]
            with self.subTest(width=width, answers=answers):
                self.renew_work()
                self.page.set_viewport(width, height)
                self.run_page("file", "\n".join(answers), answers, [])
                screen, status = self.check_against_native(answers)
                self.assertEqual(status, 0)
                seen = self.page.evaluate(CHARACTERS_IN_VIEW)
                expected = sum(len(line.rstrip(b"\r").decode()) for line in screen.split(b"\n"))
                self.assertEqual(seen["checked"], expected)
                self.assertEqual(seen["hidden"], [], "characters that cannot be brought on screen")
                self.assertLessEqual(seen["pageWidth"], seen["viewWidth"])
                picture = self.page.evaluate(PICTURE_IN_VIEW)
                # The labels are drawn large enough to read ...
                self.assertGreaterEqual(picture["width"], 512, picture)
                self.assertGreaterEqual(picture["width"] * 15 / 640, LEGIBLE_LABEL)
                self.assertLessEqual(picture["pageWidth"], picture["viewWidth"], picture)
                for edge in ("left", "right"):
                    # ... each edge can be brought into view, in the frame
                    # and in the viewport, and the whole height.
                    self.assertTrue(picture[edge + "Seen"], (edge, picture))
                    self.assertTrue(picture[edge + "Rows"], (edge, picture))
                if width >= 1024:
                    # The whole picture at once, nothing to slide.
                    self.assertFalse(picture["slides"], picture)
                    self.assertTrue(picture["wholeSeen"], picture)
                if picture["slides"]:
                    self.assertTrue(picture["hintShown"], picture)

    def test_enter_twice_on_the_last_answer_keeps_the_run(self):
        files, _ = self.native_run(EXAMPLE)
        for interval in (0.08, 0.2, 0.4):
            with self.subTest(interval=interval):
                *in_address, last = EXAMPLE
                self.run_page("file", ",".join(in_address), in_address, [])
                self.page.type_text(last)
                # The interval between the two presses is what is tested.
                first = time.monotonic()
                self.page.press("Enter")
                time.sleep(max(0, first + interval - time.monotonic()))
                self.page.press("Enter")
                self.settled()
                runs = self.runs_on_page()
                self.assertEqual(len(runs), 1, [sorted(r[0]) for r in runs])
                self.assertEqual(runs[0], (files, files.get(SVG_NAME)))
                if self.state() == "waiting":
                    # The second press began a new run: the finished one
                    # stays, listed below.
                    self.assertEqual(self.page.evaluate("document.body.dataset.lines"), "0")
                    self.assertEqual(self.console(), harness.BANNER + harness.P1)
                    self.assertEqual(self.page.evaluate(
                        "document.querySelectorAll('#kept-runs > li').length"), 1)
                # It stays until the user removes it.
                if self.state() == "complete":
                    self.page.evaluate("document.getElementById('again').click()")
                    self.settled()
                self.assertEqual(len(self.runs_on_page()), 1)
                self.page.evaluate("document.querySelector('#kept-runs .remove').click()")
                self.assertEqual(self.runs_on_page(), [])

    @seeded
    def test_change_one_answer_and_run_again(self, generator):
        choices = [["1", "5", "7", "14", "94", " 8 "],
                   ["1", "9", "17", "35"],
                   ["1.2", "1.54", "0.74", "2.5E0"],
                   ["0.96", "1.1", "1.4D0"],
                   ["104.5", "120", "90", "0.5", "179.5"]]
        original, _ = self.native_run(EXAMPLE)
        for case in range(3):
            index = generator.randrange(len(EXAMPLE))
            edited = list(EXAMPLE)
            edited[index] = generator.choice(choices[index])
            with self.subTest(edited=edited):
                self.run_page("http", ",".join(EXAMPLE), EXAMPLE, [])
                self.assertEqual(self.answers_in_address(), EXAMPLE)
                field = "edit-%d" % (index + 1)
                self.assertEqual(self.page.evaluate(
                    "[...document.querySelectorAll('#edit input')].map(f => f.value)"), EXAMPLE)
                self.page.evaluate("(f => { f.focus(); f.select(); })(document.getElementById(%s))"
                                   % json.dumps(field))
                self.page.type_text(edited[index])
                self.page.press("Enter")
                self.settled()
                self.assertEqual(self.page.evaluate(
                    "document.querySelectorAll('#kept-runs > li').length"), 1)
                files = self.check_run_shown(edited)
                # The run before stays below it, whole.
                self.assertEqual(self.runs_on_page(),
                                 [(files, files.get(SVG_NAME)),
                                  (original, original.get(SVG_NAME))])
                # The address opens the run on screen again.
                address = self.page.evaluate("location.href")
                self.page.open(address)
                self.wait_until_shown(len(edited), states=("complete",))
                self.check_run_shown(edited)

    def test_a_paste_of_several_lines_gives_one_answer_a_line(self):
        cases = [
            # name, what is done: text pasted, typed, or Enter pressed
            ("all five at once", [("paste", "6\n1\n1.339\n1.086\n117.6\n")]),
            ("CR LF and CR line ends, the last line kept in the field for its Enter",
             [("paste", "6\r\n1\r\n1.3"), ("type", "39"), ("enter", None),
              ("paste", "1.086\r117.6\r\n")]),
            ("pasted after what was typed", [("type", "6"), ("paste", "\n1\n"), ("type", "1.339"),
                                             ("paste", "\n1.086\n117.6\n")]),
        ]
        for name, actions in cases:
            with self.subTest(name):
                self.page.open(self.url("file"))
                self.wait_until_shown(0)
                for action, text in actions:
                    if action == "type":
                        self.page.type_text(text)
                    elif action == "enter":
                        self.page.press("Enter")
                    else:
                        self.page.evaluate(PASTE % json.dumps(text))
                    self.settled()
                self.assertEqual(self.page.evaluate("document.body.dataset.lines"),
                                 str(len(EXAMPLE)))
                self.check_run_shown(EXAMPLE)

    def test_each_atom_and_the_text_alternative(self):
        if not native_draws():
            self.skipTest("the program has no --svg option")
        files, _ = self.native_run(EXAMPLE)
        self.run_page("file", ",".join(EXAMPLE), EXAMPLE, [])
        alternative = self.page.evaluate("document.getElementById('picture').alt")
        # The drawing's own title and description: the formula, the typed
        # values, the elements and the geometry.
        title = re.search(rb"<title>([^<]*)</title>", files[SVG_NAME]).group(1).decode()
        description = re.search(rb"<desc>([^<]*)</desc>", files[SVG_NAME]).group(1).decode()
        self.assertEqual(alternative, title + ". " + description)
        for value in ("C2H4", "1.339 Å", "1.086 Å", "117.6°"):
            self.assertIn(value, alternative)
        # The drawing's atoms, each with its title: its name and coordinates.
        titles = [t.decode() for t in re.findall(
            rb'<g data-atom="[^"]*"><title>([^<]*)</title><circle ', files[SVG_NAME])]
        self.assertEqual(len(titles), 6)
        info = "document.querySelector('#drawing .atom-info').textContent"
        atoms = "document.querySelectorAll('#drawing .atom')"
        self.assertEqual(self.page.evaluate(
            "[...%s].map(a => a.getAttribute('aria-label'))" % atoms), titles)
        for number, title in enumerate(titles):
            # Reached with Tab from the one before (the picture's frame for
            # the first), the pointer away from the picture ...
            self.page.hover(0, 0)
            before = ("document.getElementById('frame')" if number == 0 else
                      "%s[%d]" % (atoms, number - 1))
            self.page.evaluate("%s.focus()" % before)
            self.page.press("Tab")
            self.assertEqual(self.page.evaluate(
                "document.activeElement === %s[%d]" % (atoms, number)), True)
            self.assertEqual(self.page.evaluate(info), title)
            self.page.evaluate("document.activeElement.blur()")
            # ... and pointed at: the middle of its circle on the picture.
            x, y = self.page.evaluate("""(a => { a.scrollIntoView({block: 'center'});
                const r = a.getBoundingClientRect();
                return [r.left + r.width / 2, r.top + r.height / 2]; })(%s[%d])""" % (atoms, number))
            self.page.hover(x, y)
            self.page.wait_for("%s === %s" % (info, json.dumps(title)))

    def test_refusals_in_plain_words_and_answers_set_apart(self):
        prompt = {1: "Input Atomic Number(Z) (1 < Z < 94) of Central Atom A, Z = ?",
                  2: "Input Atomic Number(Z) (1 < Z < 94) of Terminal Atom B, Z = ?",
                  5: "Input Angle(degree)( 0 deg.< Angle < 180 deg.), B-A-B = ?"}
        cases = [
            # answers, the state after them, the question, the answer quoted, why
            (["99"], "waiting", prompt[1], "99", "gives no atomic number from 1 to 94"),
            (["6", ","], "waiting", prompt[2], ",", "gives no atomic number from 1 to 94"),
            (["6", "1", "1", "1", "180"], "waiting", prompt[5], "180",
             "gives no angle between 0 and 180 degrees"),
            # A right-to-left override in the answer turns the answer only.
            (["99 \u202e"], "waiting", prompt[1], "99 \u202e", "gives no atomic number"),
            (["6", "\u202e1x"], "report", prompt[2], "\u202e1x", "is not written as a number"),
        ]
        for answers, state, question, quoted, why in cases:
            with self.subTest(answers=answers):
                self.renew_work()
                self.run_page("file", None, [], answers)
                self.check_against_native(answers)
                self.assertEqual(self.state(), state)
                sentence = self.status()
                self.assertIn("Your answer “%s” to “%s” %s" % (quoted, question, why), sentence)
                self.assertNotIn("*", sentence.replace(quoted, ""))
                seen = self.page.evaluate(SET_APART % json.dumps(quoted))
                self.assertTrue(seen["found"])
                # The page's own words read left to right, whatever the
                # answer holds ...
                self.assertEqual(seen["backwards"], [], sentence)
                # ... the answer set apart from them.
                self.assertEqual(seen["isolated"], [quoted])

    def test_escape_clears_the_answer(self):
        self.page.open(self.url("file"))
        self.wait_until_shown(0)
        self.page.type_text("1.3x9")
        self.page.press("Escape")
        self.assertEqual(self.page.evaluate("document.getElementById('answer').value"), "")
        self.assertEqual(self.focused(), "answer")
        self.type_example_to_its_end()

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
