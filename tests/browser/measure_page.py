"""Measures the page in headless Chromium: the time from the start of
loading to the first prompt on the page, and from each Enter to the
program's answer on the page (the page's own performance marks
zarev-enter and zarev-shown). With --heap, the script heap instead:
for each count of answers in the address, the most in use seen while the
page takes them (sampled between the page's tasks) and what stays after a
full garbage collection once the run is complete. Prints the figures;
asserts nothing.

    python3 tests/browser/measure_page.py build/web/zarev.html [rounds]
    python3 tests/browser/measure_page.py --heap build/web/zarev.html [count...]
"""

import os
import sys
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import chromium  # noqa: E402

SESSION = ["6", "1", "1.339", "1.086", "117.6"]
REFUSED = ["95"] * 30  # each brings the error box and the question again


def percentile(values, rank):
    values = sorted(values)
    return values[min(len(values) - 1, len(values) * rank // 100)]


def median(values):
    return percentile(values, 50)


def measure_heap(page_file, counts):
    """Answers the program refuses (each brings its error box), then the
    worked example; one fresh browser for each count."""
    for count in counts:
        answers = ["95"] * (count - len(SESSION)) + SESSION
        url = ("file://" + urllib.parse.quote(page_file) + "?answers="
               + urllib.parse.quote(",".join(answers)))
        browser = chromium.Browser(chromium.find_chromium())
        try:
            page = browser.new_page()
            start = time.monotonic()
            page.open(url)
            most = 0
            while True:
                most = max(most, page.send("Runtime.getHeapUsage", timeout=600)["usedSize"])
                if page.evaluate("document.body.dataset.state") == "complete":
                    break
            seconds = time.monotonic() - start
            print("%6d answers: complete in %.1f s; script heap at most %.1f MB while it ran, "
                  "%.2f MB after it" % (count, seconds, most / 1e6, page.heap_used() / 1e6))
        finally:
            browser.close()


def main():
    if sys.argv[1] == "--heap":
        measure_heap(os.path.abspath(sys.argv[2]),
                     [int(count) for count in sys.argv[3:]] or [50, 5000, 20000])
        return
    page_file = os.path.abspath(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    url = "file://" + urllib.parse.quote(page_file)
    browser = chromium.Browser(chromium.find_chromium())
    try:
        loads, enters, long_enters = [], [], []
        for _ in range(rounds):
            page = browser.new_page()
            page.open(url)
            page.wait_for("document.body.dataset.state === 'waiting'")
            loads.append(page.evaluate(
                "performance.getEntriesByName('zarev-shown')[0].startTime"))
            for count, answer in enumerate(REFUSED + SESSION, 1):
                page.type_text(answer)
                page.press("Enter")
                page.wait_for("document.body.dataset.lines === '%d'" % count)
            times = page.evaluate("""(() => {
                const enter = performance.getEntriesByName('zarev-enter');
                const shown = performance.getEntriesByName('zarev-shown').slice(1);
                return enter.map((e, i) => shown[i].startTime - e.startTime); })()""")
            enters.extend(times)
            long_enters.extend(times[-5:])
            page.close()
        print("page %d bytes" % os.path.getsize(page_file))
        print("load to the first prompt: median %.0f ms, worst %.0f ms (%d loads)"
              % (median(loads), max(loads), len(loads)))
        print("Enter to the answer on the page: median %.1f ms, 95th percentile %.1f ms, "
              "worst %.1f ms (%d Enters, %d over 50 ms)"
              % (median(enters), percentile(enters, 95), max(enters), len(enters),
                 sum(t > 50 for t in enters)))
        print("  after 30 refused answers: median %.1f ms, worst %.1f ms"
              % (median(long_enters), max(long_enters)))
    finally:
        browser.close()


if __name__ == "__main__":
    main()
