"""What the page tests ask of a tab, whichever browser drives it
(chromium.py over the DevTools protocol, firefox.py over WebDriver BiDi):
each browser's Page supplies evaluate, open, type_text, key_down, key_up,
set_viewport, hover, download, heap_used and close; this base builds the rest on
them."""

COMMAND_TIMEOUT = 30


class DrivenPage:
    def wait_for(self, condition, timeout=COMMAND_TIMEOUT):
        """Waits until the JavaScript expression condition is true, checked
        at each change of the document."""
        script = """new Promise((resolve, reject) => {
            const holds = () => { try { return Boolean(%s); } catch (e) { return false; } };
            if (holds()) return resolve(true);
            const watch = new MutationObserver(() => {
                if (holds()) { watch.disconnect(); resolve(true); } });
            watch.observe(document, {subtree: true, childList: true, characterData: true,
                                     attributes: true});
            setTimeout(() => { watch.disconnect(); resolve(holds()); }, %d);
        })""" % (condition, timeout * 1000)
        if not self.evaluate(script, timeout=timeout + COMMAND_TIMEOUT):
            raise AssertionError("the page never showed " + condition)

    def press(self, key):
        """Presses and releases one key (Enter, Tab, Space, Escape)."""
        self.key_down(key)
        self.key_up(key)
