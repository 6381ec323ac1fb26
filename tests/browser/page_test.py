"""The page (build/web/zarev.html) in headless Chromium, opened from disk
and from a static server on 127.0.0.1, answered through its address and by
typing at the keyboard. The console it shows and the files it offers are
compared byte for byte with the native program run at a pseudo-terminal
with the same answers.

    python3 tests/browser/page_test.py build/release/zarev build/web/zarev.html
"""

import base64
import functools
import http.server
import os
import shutil
import sys
import tempfile
import threading
import unittest
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
sys.path.insert(0, HERE)

import chromium  # noqa: E402
import harness  # noqa: E402

NATIVE = None  # the native program, from the command line
PAGE = None  # the page

XYZ_NAME = "molecule.xyz"
SVG_NAME = "molecule.svg"
# The files the page offers, by the id of the link.
DOWNLOADS = {"download-f01": "f01", "download-zarevn.out": "zarevn.out", "download-xyz": XYZ_NAME}
PAGE_LIMIT = 1536 * 1024

EXAMPLE = ["6", "1", "1.339", "1.086", "117.6"]


@functools.lru_cache(maxsize=None)
def native_draws():
    """Whether the native program has --svg (and so the page's program)."""
    import subprocess
    help_text = subprocess.run([NATIVE, "--help"], stdout=subprocess.PIPE, check=True).stdout
    return b"--svg" in help_text


def native_arguments():
    return ["--xyz", XYZ_NAME] + (["--svg", SVG_NAME] if native_draws() else [])


def native_session(directory, answers):
    """Runs the native program at a pseudo-terminal in directory, typing
    each answer when the program waits for it. Returns what the screen
    shows (the program's bytes and the terminal's echo) and the exit status."""
    term = harness.Terminal(directory, [NATIVE] + native_arguments())
    pending = [answer.encode() + b"\n" for answer in answers]
    answered_at = 0  # the screen's length once the last answer was echoed
    while term.read_some(10):  # until the program has ended
        # Each prompt ends with "? " and is followed by a read: the program
        # waits when the screen ends with one written after the last echo.
        if term.screen.endswith(b"? ") and len(term.screen) > answered_at:
            if not pending:
                term.type(b"\x04")  # end of input: the run ends with its report
                term.finish()
                raise AssertionError("the program asks for more answers than %r" % answers)
            line = pending.pop(0)
            term.type(line)
            answered_at = len(term.screen) + len(line)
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


@unittest.skipIf(chromium.find_chromium() is None, "Chromium is not installed (Debian: chromium)")
class PageInChromium(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.served = tempfile.TemporaryDirectory()
        shutil.copy(PAGE, os.path.join(cls.served.name, "zarev.html"))
        cls.server = StaticServer(cls.served.name)
        cls.browser = chromium.Browser(chromium.find_chromium())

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

    def url(self, where, answers=None):
        query = "" if answers is None else "?answers=" + urllib.parse.quote(",".join(answers))
        if where == "file":
            return "file://" + urllib.parse.quote(os.path.abspath(PAGE)) + query
        return self.server.url("zarev.html") + query

    # What the page shows.

    def state(self):
        return self.page.evaluate("document.body.dataset.state")

    def wait_until_shown(self, lines, states=("waiting", "complete", "report")):
        """Waits for the run given lines lines to be on the page."""
        condition = "document.body.dataset.lines === '%d' && %s.includes(document.body.dataset.state)"
        self.page.wait_for(condition % (lines, list(states)))

    def console(self):
        return self.page.evaluate("document.getElementById('console').textContent").encode()

    def offered(self):
        """The download links on the page: id to (file name, bytes)."""
        links = self.page.evaluate(
            "[...document.querySelectorAll('a[download]')]"
            ".map(a => [a.id, a.getAttribute('download'), a.href])")
        return {link_id: (name, data_url_bytes(href)) for link_id, name, href in links}

    def picture(self):
        """The bytes of the drawing on the page, or None."""
        src = self.page.evaluate(
            "(p => p && !p.hidden && p.getAttribute('src'))(document.getElementById('picture'))")
        return data_url_bytes(src) if src else None

    def focused(self):
        return self.page.evaluate("document.activeElement && document.activeElement.id")

    # Running it.

    def run_page(self, where, in_address, typed):
        """Opens the page with answers in its address, then types the
        others one at a time, each when the program waits for it."""
        self.page.open(self.url(where, in_address))
        given = len(in_address or [])
        self.wait_until_shown(given)
        for answer in typed:
            self.assertEqual(self.state(), "waiting")
            self.assertEqual(self.focused(), "answer")
            self.page.type_text(answer)
            self.page.press("Enter")
            given += 1
            self.wait_until_shown(given)

    def check_against_native(self, answers):
        """Compares the page as it now stands with the native program given
        the same answers."""
        screen, status = native_session(self.work.name, answers)
        self.assertEqual(self.console(), screen)
        expected_state = {0: "complete", 1: "report"}[status]
        self.assertEqual(self.state(), expected_state)
        offered = self.offered()
        if status == 0:
            self.assertEqual(offered, {link_id: (name, self.native_file(name))
                                       for link_id, name in DOWNLOADS.items()})
            self.assertEqual(self.picture(),
                             self.native_file(SVG_NAME) if native_draws() else None)
        else:
            self.assertEqual(offered, {})
            self.assertIsNone(self.picture())
            self.assertIn("Start again", self.page.evaluate(
                "document.getElementById('status').textContent"))
        # The run is over: the keyboard is at the button that starts again.
        self.assertEqual(self.focused(), "again")

    def native_file(self, name):
        with open(os.path.join(self.work.name, name), "rb") as f:
            return f.read()

    # The cases.

    def test_sessions_match_the_native_program(self):
        cases = [
            # name, where, answers in the address, answers typed
            ("the worked example, in the address", "file", EXAMPLE, []),
            ("the worked example, in the address", "http", EXAMPLE, []),
            ("the worked example, typed", "http", None, EXAMPLE),
            ("Z = 95 is refused, then 6 taken", "file", None, ["95"] + EXAMPLE),
            ("Z = 95 in the address, the rest typed", "http", ["95", "6"], EXAMPLE[1:]),
            ("a bad character ends the run with IO-07", "file", None, ["6", "1", "1.3x9"]),
            ("a bad character in the address", "http", ["6", "x"], []),
            ("answers in free form", "file", None, [" 6 ,", "1", "1.339D0", "1.086", "117.6"]),
        ]
        for name, where, in_address, typed in cases:
            with self.subTest(name, where=where):
                self.work.cleanup()
                self.work = tempfile.TemporaryDirectory()
                self.run_page(where, in_address, typed)
                self.check_against_native((in_address or []) + typed)

    def test_start_again_from_the_keyboard(self):
        self.run_page("file", None, ["6", "0.5e"])  # IO-07 at the second prompt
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

    def test_the_picture_is_the_programs_own(self):
        if not native_draws():
            self.skipTest("the program has no --svg option yet: the page shows a picture "
                          "only when the program draws one")
        self.run_page("file", EXAMPLE, [])
        native_session(self.work.name, EXAMPLE)
        drawing = self.native_file(SVG_NAME)
        self.assertIn(b"<svg", drawing)
        self.assertEqual(self.picture(), drawing)
        self.assertTrue(self.page.evaluate(
            "(p => p.complete && p.naturalWidth > 0)(document.getElementById('picture'))"))

    def test_one_file_asking_the_server_for_nothing_else(self):
        self.assertLess(os.path.getsize(PAGE), PAGE_LIMIT)
        del self.server.requests[:]
        self.run_page("http", EXAMPLE, [])
        self.assertEqual(self.state(), "complete")
        self.assertEqual(self.server.requests, ["/zarev.html?answers=" +
                                                urllib.parse.quote(",".join(EXAMPLE))])


def main():
    global NATIVE, PAGE
    NATIVE = os.path.abspath(sys.argv[1])
    PAGE = os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2)


if __name__ == "__main__":
    main()
