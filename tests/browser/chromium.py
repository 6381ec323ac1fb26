"""Headless Chromium driven through the DevTools protocol over a pipe
(--remote-debugging-pipe: commands in on descriptor 3, replies and events
out on descriptor 4, each message JSON ending with a zero byte). Only the
installed browser is used (Debian: chromium); nothing is downloaded."""

import base64
import json
import os
import select
import shutil
import subprocess
import tempfile
import time

from driven_page import COMMAND_TIMEOUT, DrivenPage


def find_chromium():
    """The installed Chromium, or None."""
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    return None


class ProtocolError(Exception):
    pass


class Browser:
    """One headless Chromium with a fresh profile, ended by close()."""

    name = "Chromium"

    def __init__(self, executable, flags=()):
        self.profile = tempfile.TemporaryDirectory()
        to_browser_read, self.to_browser = os.pipe()
        self.from_browser, from_browser_write = os.pipe()

        # In the child, before Chromium starts (and before the descriptors
        # not passed are closed, so 3 and 4 are passed too).
        def give_pipes():
            commands, replies = os.dup(to_browser_read), os.dup(from_browser_write)
            os.dup2(commands, 3)
            os.dup2(replies, 4)

        arguments = ["--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                 "--no-default-browser-check", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--disable-extensions",
                 "--remote-debugging-pipe", "--user-data-dir=" + self.profile.name]
        arguments += list(flags) + ["about:blank"]
        self.process = subprocess.Popen([executable] + arguments, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                        pass_fds=(to_browser_read, from_browser_write, 3, 4),
                                        preexec_fn=give_pipes)
        os.close(to_browser_read)
        os.close(from_browser_write)
        self.received = b""
        self.next_id = 0
        self.events = []

    def close(self):
        try:
            self.send("Browser.close")
        except (ProtocolError, OSError):
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self.to_browser)
        os.close(self.from_browser)
        self.profile.cleanup()

    def _message(self, deadline):
        while b"\0" not in self.received:
            remaining = deadline - time.monotonic()
            if remaining <= 0 or not select.select([self.from_browser], [], [], remaining)[0]:
                raise ProtocolError("no answer from Chromium in time")
            chunk = os.read(self.from_browser, 65536)
            if not chunk:
                raise ProtocolError("Chromium has closed its end of the pipe")
            self.received += chunk
        message, self.received = self.received.split(b"\0", 1)
        return json.loads(message)

    def send(self, method, session=None, timeout=COMMAND_TIMEOUT, **params):
        """Sends one command and returns its result; events that arrive in
        the meantime are kept."""
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        data = json.dumps(message).encode() + b"\0"
        while data:
            data = data[os.write(self.to_browser, data):]
        deadline = time.monotonic() + timeout
        while True:
            reply = self._message(deadline)
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise ProtocolError("%s: %s" % (method, reply["error"]))
                return reply.get("result", {})
            self.events.append(reply)

    def new_page(self, scheme="light"):
        """A new tab, its prefers-color-scheme light or dark."""
        target = self.send("Target.createTarget", url="about:blank")["targetId"]
        session = self.send("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]
        page = Page(self, target, session)
        page.send("Emulation.setEmulatedMedia",
                  features=[{"name": "prefers-color-scheme", "value": scheme}])
        return page


# Keys as the protocol sends them: the key code and the text a press types.
KEYS = {"Enter": (13, "\r"), "Tab": (9, "\t"), "Space": (32, " "), "Escape": (27, "")}


class Page(DrivenPage):
    """One tab."""

    def __init__(self, browser, target, session):
        self.browser = browser
        self.target = target
        self.session = session
        self.send("Page.enable")
        self.send("Runtime.enable")
        self.send("Inspector.enable")  # for the event of a crash

    def send(self, method, timeout=COMMAND_TIMEOUT, **params):
        return self.browser.send(method, self.session, timeout, **params)

    def close(self):
        self.browser.send("Target.closeTarget", targetId=self.target)

    def open(self, url):
        """Navigates and waits for the load event."""
        self.browser.events = [e for e in self.browser.events if e.get("sessionId") != self.session]
        self.send("Page.navigate", url=url)
        deadline = time.monotonic() + COMMAND_TIMEOUT
        while not self.seen("Page.loadEventFired"):
            self.browser.events.append(self.browser._message(deadline))

    def seen(self, method):
        """Whether the tab has sent the event method; fails when it has
        crashed (out of memory, for one)."""
        for event in self.browser.events:
            if event.get("sessionId") == self.session:
                if event.get("method") == "Inspector.targetCrashed":
                    raise ProtocolError("the tab has crashed")
                if event.get("method") == method:
                    return True
        return False

    def evaluate(self, expression, timeout=COMMAND_TIMEOUT):
        """The value of expression (awaited when it is a promise)."""
        self.seen("Inspector.targetCrashed")
        result = self.send("Runtime.evaluate", timeout=timeout, expression=expression,
                           awaitPromise=True, returnByValue=True)
        if "exceptionDetails" in result:
            raise ProtocolError("%s: %s" % (expression[:200], result["exceptionDetails"]))
        return result["result"].get("value")

    def type_text(self, text):
        """Types text into the element that has the focus."""
        if text:
            self.send("Input.insertText", text=text)

    def key_down(self, key, repeat=False):
        """Presses one key (Enter, Tab, Space or Escape) and holds it down; with
        repeat, the press is the keyboard's auto-repeat of a key held."""
        code, text = KEYS[key]
        self.send("Input.dispatchKeyEvent", type="keyDown", key=" " if key == "Space" else key,
                  code=key, windowsVirtualKeyCode=code, nativeVirtualKeyCode=code, text=text,
                  autoRepeat=repeat)

    def key_up(self, key):
        code, _ = KEYS[key]
        self.send("Input.dispatchKeyEvent", type="keyUp", key=" " if key == "Space" else key,
                  code=key, windowsVirtualKeyCode=code, nativeVirtualKeyCode=code)

    def hover(self, x, y):
        """Moves the mouse to (x, y), in CSS pixels of the viewport."""
        self.send("Input.dispatchMouseEvent", type="mouseMoved", x=x, y=y)

    def set_viewport(self, width, height):
        """The size of a phone's screen (or any other), in CSS pixels."""
        self.send("Emulation.setDeviceMetricsOverride", width=width, height=height,
                  deviceScaleFactor=1, mobile=True)

    def download(self, link_id, directory):
        """Clicks the link link_id and waits for the browser to have saved
        its file in directory; returns the file's path."""
        self.browser.send("Browser.setDownloadBehavior", behavior="allow",
                          downloadPath=directory, eventsEnabled=True)
        self.browser.events = [e for e in self.browser.events
                               if not e.get("method", "").startswith("Browser.download")]
        self.evaluate("document.getElementById(%s).click()" % json.dumps(link_id))
        deadline = time.monotonic() + COMMAND_TIMEOUT
        while True:
            events = self.browser.events
            begun = {e["params"]["guid"]: e["params"]["suggestedFilename"] for e in events
                     if e.get("method") == "Browser.downloadWillBegin"}
            for e in events:
                if (e.get("method") == "Browser.downloadProgress"
                        and e["params"]["state"] == "completed" and e["params"]["guid"] in begun):
                    return os.path.join(directory, begun[e["params"]["guid"]])
            self.browser.events.append(self.browser._message(deadline))

    def heap_used(self):
        """The bytes of the page's script heap in use after a full garbage
        collection."""
        self.send("HeapProfiler.collectGarbage")
        return self.send("Runtime.getHeapUsage")["usedSize"]

    def screenshot(self, path, width=420, height=900):
        self.set_viewport(width, height)
        data = self.send("Page.captureScreenshot", format="png", captureBeyondViewport=True)["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))
