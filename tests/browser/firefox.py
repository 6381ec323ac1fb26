"""Headless Firefox (Debian: firefox-esr) driven over WebDriver BiDi by
npm's puppeteer-core, through bidi_bridge.js under Node: one JSON command
a line in on the bridge's standard input, one reply a line out on its
standard output. Only the installed browser is used; puppeteer-core
downloads nothing. Its npm packages are in node_modules beside this file
(`make browser-modules` installs them)."""

import json
import os
import select
import shutil
import subprocess
import time

from driven_page import COMMAND_TIMEOUT, DrivenPage

HERE = os.path.dirname(os.path.abspath(__file__))
BRIDGE = os.path.join(HERE, "bidi_bridge.js")
MODULES = os.path.join(HERE, "node_modules")
# Starting Firefox takes longer than a command.
START_TIMEOUT = 120


def find_firefox():
    """The installed Firefox, or None."""
    for name in ("firefox-esr", "firefox"):
        path = shutil.which(name)
        if path:
            return path
    return None


def missing():
    """Why Firefox cannot be driven here, or None when it can."""
    if find_firefox() is None:
        return "Firefox is not installed (Debian: firefox-esr)"
    if shutil.which("node") is None:
        return "Node is not installed (Debian: nodejs)"
    if not os.path.isdir(os.path.join(MODULES, "puppeteer-core")):
        return "puppeteer-core is not installed in tests/browser (make browser-modules)"
    return None


class ProtocolError(Exception):
    pass


class Browser:
    """Headless Firefox (one process for each colour scheme asked for),
    ended by close()."""

    name = "Firefox"

    def __init__(self, executable):
        environment = dict(os.environ, PUPPETEER_SKIP_DOWNLOAD="1")
        self.process = subprocess.Popen(["node", BRIDGE, executable], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                        env=environment, cwd=HERE)
        self.received = b""
        self.next_id = 0
        self.send("version", timeout=START_TIMEOUT)

    def close(self):
        self.process.stdin.close()
        try:
            self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.process.stdout.close()

    def send(self, method, timeout=COMMAND_TIMEOUT, **params):
        """Sends one command and returns its result."""
        self.next_id += 1
        self.process.stdin.write(json.dumps({"id": self.next_id, "method": method,
                                             "params": params}).encode() + b"\n")
        self.process.stdin.flush()
        deadline = time.monotonic() + timeout
        output = self.process.stdout.fileno()
        while True:
            while b"\n" not in self.received:
                remaining = deadline - time.monotonic()
                if remaining <= 0 or not select.select([output], [], [], remaining)[0]:
                    raise ProtocolError("%s: no answer from Firefox in time" % method)
                chunk = os.read(output, 65536)
                if not chunk:
                    raise ProtocolError("%s: the bridge to Firefox has ended" % method)
                self.received += chunk
            line, self.received = self.received.split(b"\n", 1)
            reply = json.loads(line)
            if reply["id"] == self.next_id:
                if "error" in reply:
                    raise ProtocolError("%s: %s" % (method, reply["error"]))
                return reply["result"]

    def new_page(self, scheme="light"):
        """A new tab, its prefers-color-scheme light or dark."""
        return Page(self, self.send("newPage", timeout=START_TIMEOUT, scheme=scheme))


class Page(DrivenPage):
    """One tab."""

    def __init__(self, browser, number):
        self.browser = browser
        self.number = number

    def send(self, method, timeout=COMMAND_TIMEOUT, **params):
        return self.browser.send(method, timeout, page=self.number, **params)

    def close(self):
        self.send("closePage")

    def open(self, url):
        """Navigates and waits for the load event."""
        self.send("open", url=url)

    def evaluate(self, expression, timeout=COMMAND_TIMEOUT):
        """The value of expression (awaited when it is a promise)."""
        return self.send("evaluate", timeout=timeout, expression=expression)

    def type_text(self, text):
        """Types text into the element that has the focus, key by key."""
        if text:
            self.send("type", text=text)

    def key_down(self, key, repeat=False):
        """Presses one key (Enter, Tab, Space or Escape) and holds it down. The
        driver marks a press of a key already down as its auto-repeat, so
        repeat is what the keys held say, not a choice here."""
        self.send("keyDown", key=key)

    def key_up(self, key):
        self.send("keyUp", key=key)

    def hover(self, x, y):
        """Moves the mouse to (x, y), in CSS pixels of the viewport."""
        self.send("mouseMove", x=x, y=y)

    def set_viewport(self, width, height):
        self.send("setViewport", width=width, height=height)

    def download(self, link_id, directory):
        """Clicks the link link_id and waits for the browser to have saved
        its file (in the bridge's download directory, then moved to
        directory); returns the file's path."""
        saved_in = self.browser.send("downloadDirectory")
        name, size = self.evaluate(
            "(a => [a.getAttribute('download'), atob(a.href.split(',')[1]).length])"
            "(document.getElementById(%s))" % json.dumps(link_id))
        saved = os.path.join(saved_in, name)
        if os.path.exists(saved):
            os.remove(saved)
        self.evaluate("document.getElementById(%s).click()" % json.dumps(link_id))
        deadline = time.monotonic() + COMMAND_TIMEOUT
        # Firefox makes the file empty at once, writes beside it and gives
        # what it wrote the file's name when complete: the size the link
        # holds tells when that has happened.
        while not (os.path.exists(saved) and not os.path.exists(saved + ".part")
                   and os.path.getsize(saved) == size):
            if time.monotonic() > deadline:
                raise ProtocolError("Firefox did not save %s in time" % name)
            time.sleep(0.01)
        path = os.path.join(directory, name)
        shutil.move(saved, path)
        return path

    def heap_used(self):
        """None: WebDriver BiDi has no measure of a page's script heap."""
        return None

    def screenshot(self, path, width=420, height=900):
        self.set_viewport(width, height)
        self.send("screenshot", path=os.path.abspath(path))
