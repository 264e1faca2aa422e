#!/usr/bin/python3
"""The web page in a real browser: headless Chromium loads it from file://,
is given each fixture on its file input and, for every form, shows and
offers for saving exactly the bytes the native program writes. Also: the
map of a file with records out of order, that no request leaves file:,
blob: or data:, and that a file of 64 MiB of image converts while the page
goes on answering.

  browser_test.py --page quarnel-1.0.0-web.html --binary build/debug/quarnel
                  [--generator build/.../gen_hex] [--screenshot PNG]

Run with Debian's python3 (python3-selenium, chromium, chromium-driver).
"""

import argparse
import base64
import contextlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import zlib

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.support.ui import Select, WebDriverWait

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import cases  # noqa: E402
import record_map_model  # noqa: E402

SOURCE_ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# Out of order, overlapping, with a gap, an extended linear address record
# and records after the end of file.
OUT_OF_ORDER = b"".join(line + b"\r\n" for line in [
    cases.record(bytes([0x04, 0x00]), 0, record_map_model.EXTENDED_LINEAR_ADDRESS),
    cases.record(bytes(range(16)), 0x0010),
    cases.record(bytes(range(16)), 0x0000),
    cases.record(bytes(range(8)), 0x0008),
    cases.record(bytes(range(4)), 0x0100),
    b":00000001FF",
    cases.record(bytes([1, 2]), 0x0200),
])
FIXTURES = {
    "firmware.hex": open(os.path.join(SOURCE_ROOT, "examples", "firmware.hex"), "rb").read(),
    "nine.hex": cases.NINE_HEX,
    "not_a_record.hex": cases.A + b"\r\n\r\n",
    "bad_digit.hex": b":03 0300002337A1E\n",
    "too_many.hex": b":11ZZ\n",
    "checksum.hex": cases.A + b"\r\n:0300300002337A1F\r\n",
    "out_of_order.hex": OUT_OF_ORDER,
    # Every byte value, and outputs long enough to be shown in blocks.
    "long.hex": cases.hex_file(bytes(i * 7 & 255 for i in range(20000))),
}

# Every job: the page's target and format, and the command's.
JOBS = [(target, spelling) for target in ("screen", "file") for spelling in cases.FORMS]
# The name nine.hex's output is offered under, for each job: a file form's
# as the command's target would be named, by what it holds.
SAVED_AS = {("screen", spelling): "nine-screen.txt" for spelling in cases.FORMS}
SAVED_AS.update({("file", "-b"): "nine.bin", ("file", "-t"): "nine.txt",
                 ("file", "-8"): "nine.txt", ("file", "-c"): "nine.csv"})


def native(binary, directory, name, target, spelling):
    """What the program writes for the job: (standard output, target file)."""
    out = os.path.join(directory, "native.out")
    if os.path.exists(out):
        os.remove(out)
    run = subprocess.run([binary, name, "screen" if target == "screen" else out, spelling],
                         cwd=directory, capture_output=True, check=True)
    if target == "screen":
        return run.stdout, None
    written = open(out, "rb").read() if os.path.exists(out) else None
    return run.stdout, written


# Run before the page's own script: the worker's messages to the page, and
# the page's reads of a result's bytes, can be held back by the test and
# released when it says, so that it drives the interleavings of a run's
# messages, the page's awaits and the user's choices.
HOLDS = """
window.progress = [];  // every progress message, as it came
window.heldMessages = [];
window.holdMessages = false;  // while set, hold every message of the next run
window.heldRun = null;  // that run, once a message of it has come
const RealWorker = window.Worker;
window.Worker = class extends RealWorker {
  set onmessage(handler) {
    super.onmessage = (event) => {
      const run = event.data && event.data.run;
      if (event.data && event.data.progress) window.progress.push(event.data.progress);
      if (window.holdMessages && run !== undefined && window.heldRun === null) window.heldRun = run;
      if (window.holdMessages && run !== undefined && run === window.heldRun) {
        window.heldMessages.push(() => handler(event));
      } else {
        handler(event);
      }
    };
  }
  get onmessage() { return super.onmessage; }
};
window.heldReads = [];
window.holdReads = false;  // hold every read of a Blob's bytes while set
const realArrayBuffer = Blob.prototype.arrayBuffer;
Blob.prototype.arrayBuffer = function () {
  if (!window.holdReads) return realArrayBuffer.call(this);
  return new Promise((resolve) => window.heldReads.push(() => resolve(realArrayBuffer.call(this))));
};
window.releaseHeld = () => {
  const held = window.heldMessages.concat(window.heldReads);
  window.heldMessages = [];
  window.heldReads = [];
  window.holdMessages = window.holdReads = false;
  window.heldRun = null;
  held.forEach((release) => release());
  return held.length;
};
"""


def browser(downloads):
    options = Options()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for flag in ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--allow-file-access-from-files"]:
        options.add_argument(flag)
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium will not start as root without
    options.add_argument("--user-data-dir=" + downloads)
    options.set_capability("goog:loggingPrefs", {"performance": "ALL"})
    service = Service(shutil.which("chromedriver") or "/usr/bin/chromedriver")
    return webdriver.Chrome(service=service, options=options)


# Reads a blob: URL's bytes as base64 (the page's saved file).
READ_LINK = """
const [id, done] = arguments;
const link = document.getElementById(id);
if (link.hidden) { done(null); return; }
fetch(link.href).then((r) => r.arrayBuffer()).then((buffer) => {
  const bytes = new Uint8Array(buffer);
  let text = "";
  for (let at = 0; at < bytes.length; at += 0x8000)
    text += String.fromCharCode.apply(null, bytes.subarray(at, at + 0x8000));
  done(btoa(text));
});
"""

# The CRC-32 and the size of a blob: URL's bytes, for outputs too large to
# bring back whole.
CRC_LINK = """
const [id, done] = arguments;
const table = new Uint32Array(256);
for (let n = 0; n < 256; ++n) {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
  table[n] = c >>> 0;
}
fetch(document.getElementById(id).href).then((r) => r.arrayBuffer()).then((buffer) => {
  const bytes = new Uint8Array(buffer);
  let crc = 0xFFFFFFFF;
  for (let i = 0; i < bytes.length; ++i) crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >>> 8);
  done([(crc ^ 0xFFFFFFFF) >>> 0, bytes.length]);
});
"""


def shown_bytes(driver):
    text = driver.execute_script("return document.getElementById('screen').textContent;")
    return text.encode("latin-1")


def saved(driver, link):
    data = driver.execute_async_script(READ_LINK, link)
    return None if data is None else base64.b64decode(data)


@contextlib.contextmanager
def page_and_generated_file(page, generator, size, prefix):
    """The page open in a browser of its own, and a hex file of `size` of
    image made by gen_hex, in a scratch folder: (driver, the file's path,
    the folder), for the page's benchmarks."""
    with tempfile.TemporaryDirectory(prefix=prefix) as directory:
        path = os.path.join(directory, "image.hex")
        subprocess.run([generator, size, path], check=True, capture_output=True)
        driver = browser(os.path.join(directory, "profile"))
        try:
            open_page(driver, page)
            yield driver, path, directory
        finally:
            driver.quit()


def open_page(driver, page):
    """Loads the page from file: and waits until its worker is ready."""
    driver.get("file://" + os.path.abspath(page))
    WebDriverWait(driver, 60).until(lambda d: state(d) == "idle")


def wait_done(driver, timeout=60):
    WebDriverWait(driver, timeout, poll_frequency=0.05).until(
        lambda d: d.execute_script("return document.body.dataset.state;") in ("done", "failed"))
    return driver.execute_script("return document.body.dataset.state;")


def convert(driver, path, target, spelling):
    """Chooses the form, then the file (which starts the conversion)."""
    driver.execute_script("document.body.dataset.state = 'choosing';")
    Select(driver.find_element("id", "target")).select_by_value(target)
    Select(driver.find_element("id", "format")).select_by_value(spelling)
    driver.execute_script("document.body.dataset.state = 'choosing';")
    chooser = driver.find_element("id", "file")
    driver.execute_script("arguments[0].value = '';", chooser)
    chooser.send_keys(path)
    return wait_done(driver)


LOCAL = ("file:", "blob:", "data:")


def requests_out(driver):
    """Every URL that the page or its worker (documents of file: or blob:)
    asked for whose scheme is not file:, blob: or data:."""
    out = []
    for entry in driver.get_log("performance"):
        message = json.loads(entry["message"])["message"]
        if message.get("method") == "Network.requestWillBeSent":
            params = message["params"]
            url = params["request"]["url"]
            if params.get("documentURL", "").startswith(LOCAL) and not url.startswith(LOCAL):
                out.append(url)
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page", required=True)
    parser.add_argument("--binary", required=True, help="the native program")
    parser.add_argument("--generator", help="gen_hex, for the large file")
    parser.add_argument("--screenshot", help="where to save a PNG of the page")
    parser.add_argument("--package", help="the npm package's folder (package.json, lib/): "
                        "its ES module imported by a page, with no bundler")
    options = parser.parse_args()
    binary = os.path.abspath(options.binary)
    problems = []
    with tempfile.TemporaryDirectory(prefix="quarnel-web-") as directory:
        for name, content in FIXTURES.items():
            with open(os.path.join(directory, name), "wb") as f:
                f.write(content)
        driver = browser(os.path.join(directory, "profile"))
        try:
            driver.set_script_timeout(120)
            driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": HOLDS})
            open_page(driver, options.page)
            usage = driver.execute_script("return document.getElementById('usage').textContent;")
            if usage.encode("latin-1") != cases.USAGE:
                problems.append("the page's usage text is %r" % usage[:80])
            for name in FIXTURES:
                path = os.path.join(directory, name)
                for target, spelling in JOBS:
                    job = "%s %s %s" % (name, target, spelling)
                    stdout, written = native(binary, directory, name, target, spelling)
                    if convert(driver, path, target, spelling) != "done":
                        problems.append("%s: the page failed" % job)
                        continue
                    blocks = driver.execute_script(
                        "return Array.from(document.getElementById('screen').children, (b) => b.textContent);")
                    # A text of many lines is shown in blocks of whole lines.
                    if name == "long.hex" and target == "screen" and stdout.count(b"\n") > 1 and (
                            len(blocks) < 2 or not all(b.endswith("\n") for b in blocks[:-1])):
                        problems.append("%s: shown in blocks of %s characters"
                                        % (job, [len(b) for b in blocks][:10]))
                    if shown_bytes(driver) != stdout:
                        problems.append("%s: shows %r, the command %r"
                                        % (job, shown_bytes(driver)[:80], stdout[:80]))
                    wanted = stdout if target == "screen" else written
                    got = saved(driver, "save")
                    if (got or None) != (wanted or None):
                        problems.append("%s: saves %r, the command %r"
                                        % (job, (got or b"")[:80], (wanted or b"")[:80]))
                    link = driver.execute_script("return document.getElementById('save').download;")
                    if name == "nine.hex" and link != SAVED_AS[target, spelling]:
                        problems.append("%s: offered as %r, not %r" % (job, link, SAVED_AS[target, spelling]))
                if name == "nine.hex":
                    raw = saved(driver, "save-raw")
                    if raw != cases.NINE:
                        problems.append("nine.hex: the raw bytes offered are %r" % raw)
                if name == "out_of_order.hex":
                    if options.screenshot:
                        convert(driver, path, "screen", "-b")
                        driver.set_window_size(1100, 1300)
                        driver.save_screenshot(options.screenshot)
                    figures = driver.execute_script(
                        "return document.getElementById('map').textContent;")
                    for figure in ["the one before them: 2 (the first on line 3).",
                                   "an earlier one filled: 1 (the first on line 4, at 0x04000008, which line 3 filled).",
                                   "address ranges: 2 (the image has no bytes for them; "
                                   "the first from 0x04000020 to 0x040000FF).", "0x04000000 to 0x0400001F",
                                   "0x04000100 to 0x04000103", "0x04000200 to 0x04000201",
                                   "end-of-file record, read all the same: 1 (the first on line 7).",
                                   "joined to the image: 2 (the first on line 1).", "records7",
                                   "The image: 48 bytes",
                                   "they part at offset 0, where line 1 is not a data record"]:
                        if figure not in figures:
                            problems.append("out_of_order.hex: the map lacks %r in %r"
                                            % (figure, figures[:400]))
                    # The drawing: three bars, the two long gaps shortened,
                    # the first overlap and the first record out of order.
                    drawn = driver.execute_script("""
                        const svg = document.getElementById('map-drawing');
                        return [svg.querySelectorAll('rect.range').length,
                                svg.querySelectorAll('text.gap').length,
                                Array.from(svg.querySelectorAll('text.overlap, text.disorder'),
                                           (t) => t.textContent)];""")
                    if drawn != [3, 2, ["overlap, line 4", "out of order, line 3"]]:
                        problems.append("out_of_order.hex: drawn as %s" % drawn)
            problems += outputs_kept_in_blobs(driver)
            problems += earlier_choice_held_back(driver, binary, directory)
            problems += changed_after_chosen(driver, directory)
            problems += format_list_after_a_new_worker(driver, directory)
            if options.generator:
                problems += large_file(driver, binary, options.generator, directory)
                problems += new_choice_while_converting(driver, binary, directory)
            if options.package:
                problems += es_module_in_a_page(driver, options.package, directory)
            out = requests_out(driver)
            if out:
                problems.append("requests left the page: %s" % out[:5])
        finally:
            driver.quit()
    for problem in problems:
        print("FAIL " + problem)
    print("%d problems; %d fixtures, %d jobs each"
          % (len(problems), len(FIXTURES), len(JOBS)))
    return 1 if problems else 0


def large_file(driver, binary, generator, directory):
    """64 MiB of image (about 190 MB of hex) converts to raw bytes, the
    page's heartbeat going on meanwhile."""
    path = os.path.join(directory, "large.hex")
    subprocess.run([generator, "64M", path], check=True, capture_output=True)
    subprocess.run([binary, path, os.path.join(directory, "large.bin")], check=True)
    expected = open(os.path.join(directory, "large.bin"), "rb").read()
    crc, size = zlib.crc32(expected), len(expected)
    del expected
    problems = []
    driver.execute_script("document.body.dataset.state = 'choosing';")
    Select(driver.find_element("id", "target")).select_by_value("file")
    Select(driver.find_element("id", "format")).select_by_value("-b")
    driver.execute_script("document.body.dataset.state = 'choosing';")
    chooser = driver.find_element("id", "file")
    driver.execute_script("arguments[0].value = '';", chooser)
    driver.execute_script("window.progress = [];")
    start = time.monotonic()
    chooser.send_keys(path)
    beats = []
    while driver.execute_script("return document.body.dataset.state;") not in ("done", "failed"):
        beats.append(int(driver.execute_script("return document.body.dataset.beat;")))
        if time.monotonic() - start > 300:
            return ["large.hex: not converted in 300 s"]
        time.sleep(0.2)
    seconds = time.monotonic() - start
    if driver.execute_script("return document.body.dataset.state;") != "done":
        return ["large.hex: " + driver.execute_script(
            "return document.getElementById('status').textContent;")]
    if len(beats) < 3 or len(set(beats)) < len(beats) // 2:
        problems.append("large.hex: the page stopped answering (%s)" % beats[:10])
    # The file is read once, to its end, and the page is told.
    progress = driver.execute_script("return window.progress;")
    sizes = os.path.getsize(path)
    if progress != [{"read": sizes, "size": sizes}]:
        problems.append("large.hex: read as %s" % progress[:12])
    got_crc, got_size = driver.execute_async_script(CRC_LINK, "save")
    if (got_crc, got_size) != (crc, size):
        problems.append("large.hex: saved %d bytes (CRC %08X), the command %d (%08X)"
                        % (got_size, got_crc, size, crc))
    print("large.hex: 64 MiB of image converted in the page in %.1f s" % seconds)
    return problems


# Counts the page's runs: each time its state turns to "working".
COUNT_RUNS = """
window.runsStarted = 0;
new MutationObserver(() => {
  if (document.body.dataset.state === "working" && window.lastState !== "working") ++window.runsStarted;
  window.lastState = document.body.dataset.state;
}).observe(document.body, { attributes: true, attributeFilter: ["data-state"] });
"""


def state(driver):
    return driver.execute_script("return document.body.dataset.state;")


# A page that imports the package's ES module as a browser takes it, and
# says what the API gave.
IMPORTING_PAGE = b"""<!DOCTYPE html>
<meta charset="utf-8">
<script type="module">
import quarnel, { convert, map, QuarnelError } from "./quarnel/lib/index.mjs";
const hex = new TextEncoder().encode(":0300300002337A1E\\n");
const out = await convert(hex, { format: "-c", target: "screen" });
let message = "";
try { await quarnel.convert(hex, { format: "-x" }); } catch (error) { message = error instanceof QuarnelError ? error.message : String(error); }
document.body.dataset.result = [new TextDecoder().decode(out), (await map(hex)).imageBytes, message].join("|");
</script>
"""


def es_module_in_a_page(driver, package, directory):
    """The package's lib/index.mjs, imported by a page served over HTTP (a
    module script is not loaded from file:), runs without a bundler."""
    import functools
    import http.server
    import threading
    served = os.path.join(directory, "served")
    os.makedirs(served)
    shutil.copytree(package, os.path.join(served, "quarnel"))
    with open(os.path.join(served, "index.html"), "wb") as f:
        f.write(IMPORTING_PAGE)
    class Quiet(http.server.SimpleHTTPRequestHandler):
        extensions_map = {".mjs": "text/javascript", ".html": "text/html", "": "application/octet-stream"}

        def log_message(self, *_):
            pass
    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", 0), functools.partial(Quiet, directory=served))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        driver.get("http://127.0.0.1:%d/index.html" % server.server_address[1])
        WebDriverWait(driver, 30).until(lambda d: d.execute_script("return document.body.dataset.result;"))
        result = driver.execute_script("return document.body.dataset.result;")
    except Exception as failure:  # noqa: BLE001 (the page's own failure is the finding)
        result = "nothing: %s" % failure.__class__.__name__
    finally:
        server.shutdown()
    expected = '2,51,122\n|3|Invalid format specifier "-x"'
    return [] if result == expected else ["the ES module in a page gives %r, not %r" % (result, expected)]


# The worker's script run in a worker of its own, with Blobs of 8 bytes:
# each case's pieces, written through one buffer that is then overwritten
# as the module's is, must come back byte for byte, in Blobs of these sizes.
KEEPING = """
const [script, done] = arguments;
const test = `
BlobPieces.size = 8;
const cases = ${JSON.stringify(CASES)};
(async () => {
  const sizes = [];
  for (const lengths of cases) {
    const pieces = new BlobPieces();
    const buffer = new Uint8Array(32);
    const expected = [];
    for (const length of lengths) {
      for (let i = 0; i < length; ++i) buffer[i] = expected.length + i;
      pieces.add(buffer.subarray(0, length));
      for (let i = 0; i < length; ++i) expected.push(buffer[i]);
      buffer.fill(255);
    }
    const blobs = pieces.all();
    const got = Array.from(new Uint8Array(await new Blob(blobs).arrayBuffer()));
    sizes.push(got.join() === expected.join() ? blobs.map((blob) => blob.size) : "other bytes");
  }
  postMessage({ kept: sizes });
})();`;
const worker = new Worker(URL.createObjectURL(new Blob([script + test], { type: "text/javascript" })));
worker.onmessage = (event) => { if (event.data.kept) { worker.terminate(); done(event.data.kept); } };
"""

KEPT_IN_BLOBS = [
    ([], []),
    ([0], []),
    ([3, 5], [8]),
    ([3, 5, 1], [8, 1]),
    ([1, 8], [1, 8]),
    ([20], [20]),
    ([7, 20, 2, 0, 7], [7, 20, 2, 7]),
]


def outputs_kept_in_blobs(driver):
    """The page keeps each output in few Blobs, staged through one buffer."""
    cases = [lengths for lengths, _ in KEPT_IN_BLOBS]
    kept = driver.execute_async_script(KEEPING.replace("CASES", json.dumps(cases)),
                                       driver.execute_script("return workerScript;"))
    return ["pieces %s kept as %s, not %s" % (lengths, got, sizes)
            for (lengths, sizes), got in zip(KEPT_IN_BLOBS, kept) if got != sizes]


def page_offers(driver):
    """What the page shows and offers: the screen's text, the saved file's
    name and bytes, the raw bytes and the map's image length."""
    link = driver.execute_script("return document.getElementById('save').download;")
    shown_map = driver.execute_script("return document.getElementById('map').textContent;")
    image = re.search(r"The image: (\d+) bytes", shown_map)
    return (shown_bytes(driver), link, saved(driver, "save"), saved(driver, "save-raw"),
            image.group(1) if image else None)


def choose_form(driver, target, spelling):
    """The user's choice of form; with a file chosen, the page converts it
    in that form, and this waits for it."""
    driver.execute_script("document.body.dataset.state = 'choosing';")
    for element, value in (("target", target), ("format", spelling)):
        select = Select(driver.find_element("id", element))
        if select.first_selected_option.get_attribute("value") != value:
            select.select_by_value(value)
            wait_done(driver)


def choose_file(driver, path):
    """The user's choice of a file, without waiting for the page."""
    chooser = driver.find_element("id", "file")
    driver.execute_script("arguments[0].value = '';", chooser)
    chooser.send_keys(path)


def earlier_choice_held_back(driver, binary, directory):
    """A run's messages, or the page's read of a result it was given, held
    back until a new choice has been made and converted, then let go: the
    page shows and offers the new choice's outputs alone, the same as when
    it is made on its own."""
    nine = os.path.join(directory, "nine.hex")
    firmware = os.path.join(directory, "firmware.hex")
    problems = []
    for held in ("messages", "reads"):
        for first, second in [((nine, "screen", "-t"), (firmware, "screen", "-c")),
                              ((nine, "file", "-b"), (nine, "file", "-8")),
                              ((firmware, "file", "-c"), (nine, "screen", "-b"))]:
            job = "%s held: %s %s %s, then %s %s %s" % (
                (held,) + tuple(os.path.basename(p) if i == 0 else p for i, p in enumerate(first))
                + tuple(os.path.basename(p) if i == 0 else p for i, p in enumerate(second)))
            if convert(driver, *second) != "done":
                problems.append("%s: the page failed on the second choice alone" % job)
                continue
            alone = page_offers(driver)
            choose_form(driver, first[1], first[2])
            driver.execute_script("window.hold%s = true;" % held.capitalize())
            choose_file(driver, first[0])
            # Something of the first run is held: its messages, all of them
            # from now on, or a read of the result it was given.
            WebDriverWait(driver, 30, poll_frequency=0.02).until(
                lambda d: d.execute_script("return window.held%s.length;" % held.capitalize()) > 0)
            if held == "reads":
                driver.execute_script("window.holdReads = false;")
            if convert(driver, *second) != "done":
                problems.append("%s: the page failed" % job)
            released = driver.execute_script("return window.releaseHeld();")
            # What was let go has been handled once the page's tasks and
            # awaits after it have run.
            driver.execute_async_script("setTimeout(arguments[0], 300);")
            got = page_offers(driver)
            if got != alone or state(driver) != "done":
                problems.append("%s (%d let go): shows %r, offers %r, the map %s; alone %r, %r, %s"
                                % (job, released, got[0][:60], got[1], got[4],
                                   alone[0][:60], alone[1], alone[4]))
    return problems


def changed_after_chosen(driver, directory):
    """A file changed, or removed, on disk after it was chosen and then
    converted again (a new form chosen): one message that it can no longer
    be read, nothing of it shown or offered, and no run tried again."""
    problems = []
    for change in ("changed", "removed"):
        path = os.path.join(directory, "%s.hex" % change)
        with open(path, "wb") as f:
            f.write(cases.NINE_HEX)
        if convert(driver, path, "screen", "-b") != "done":
            return ["%s.hex: the page failed before the file changed" % change]
        time.sleep(1.1)  # a modification time the browser can tell apart
        if change == "changed":
            with open(path, "wb") as f:
                f.write(cases.NINE_HEX + cases.NINE_HEX)
        else:
            os.remove(path)
        driver.execute_script(COUNT_RUNS)
        Select(driver.find_element("id", "format")).select_by_value("-c")
        WebDriverWait(driver, 30, poll_frequency=0.05).until(
            lambda d: state(d) in ("done", "failed"))
        time.sleep(1.0)  # long enough for dozens of retries
        status = driver.execute_script("return document.getElementById('status').textContent;")
        runs = driver.execute_script("return window.runsStarted;")
        if state(driver) != "failed" or "can no longer be read" not in status:
            problems.append("%s.hex: the page says %r (%s)" % (change, status, state(driver)))
        if runs != 1:
            problems.append("%s.hex: %d runs after one change of form" % (change, runs))
        if shown_bytes(driver) or saved(driver, "save") is not None or saved(driver, "save-raw") is not None:
            problems.append("%s.hex: something of the file is still shown or offered" % change)
    return problems


# Two choices in one task: the second finds the first's run going and
# replaces the worker, whose module announces itself again.
TWO_CHOICES = """
const format = document.getElementById("format");
for (const value of ["-c", "-t"]) {
  format.value = value;
  format.dispatchEvent(new Event("change"));
}
"""


def format_list_after_a_new_worker(driver, directory):
    """Once a new choice has replaced the worker, the format list still
    holds each form once, in the usage text's order."""
    if convert(driver, os.path.join(directory, "nine.hex"), "screen", "-b") != "done":
        return ["nine.hex: the page failed before its worker was replaced"]
    driver.execute_script("document.body.dataset.state = 'choosing';")
    driver.execute_script(TWO_CHOICES)
    if wait_done(driver) != "done":
        return ["nine.hex: the page failed after its worker was replaced"]
    values = driver.execute_script(
        "return Array.from(document.getElementById('format').options, (o) => o.value);")
    if values != cases.FORMS:
        return ["after a new worker the format list holds %s" % values]
    return []


def new_choice_while_converting(driver, binary, directory):
    """While the large file converts (its text on the screen), another form
    (its raw bytes, to a file), and another file, are chosen: what the page
    ends with, shown and offered, is the last choice's alone, and nothing
    of an earlier run shows once it arrives after it."""
    problems = []
    large = os.path.join(directory, "large.hex")
    nine = os.path.join(directory, "nine.hex")
    with open(os.path.join(directory, "large.bin"), "rb") as f:
        large_bytes = f.read()
    large_crc = (zlib.crc32(large_bytes), len(large_bytes))
    del large_bytes
    chooser = driver.find_element("id", "file")
    for second in ("form", "file"):
        Select(driver.find_element("id", "target")).select_by_value("screen")
        Select(driver.find_element("id", "format")).select_by_value("-t")
        driver.execute_script("arguments[0].value = '';", chooser)
        # The run's messages are held, so that the page is still converting
        # when the new choice comes, however fast the worker is; they are
        # let go once the new choice is done.
        driver.execute_script("window.holdMessages = true;")
        chooser.send_keys(large)
        WebDriverWait(driver, 60, poll_frequency=0.01).until(
            lambda d: d.execute_script("return window.heldRun !== null;"))
        if state(driver) != "working":
            problems.append("%s: the large file was not converting when the new choice came (%s)"
                            % (second, state(driver)))
        if second == "form":
            Select(driver.find_element("id", "target")).select_by_value("file")
            Select(driver.find_element("id", "format")).select_by_value("-b")
        else:
            driver.execute_script("arguments[0].value = '';", chooser)
            chooser.send_keys(nine)
        WebDriverWait(driver, 300, poll_frequency=0.05).until(
            lambda d: state(d) in ("done", "failed"))
        driver.execute_script("return window.releaseHeld();")
        # Long enough for the first run to have ended, had it gone on.
        time.sleep(3)
        if state(driver) != "done":
            problems.append("%s: the page ends %s" % (second, state(driver)))
            continue
        shown_map = driver.execute_script("return document.getElementById('map').textContent;")
        link = driver.execute_script("return document.getElementById('save').download;")
        if second == "form":
            got = tuple(driver.execute_async_script(CRC_LINK, "save"))
            if shown_bytes(driver) or got != large_crc or link != "large.bin":
                problems.append("form: shows %r, offers %s of %d bytes as %r; the raw bytes are %d"
                                % (shown_bytes(driver)[:80], got[0], got[1], link, large_crc[1]))
            if "The image: %d bytes" % large_crc[1] not in shown_map:
                problems.append("form: the map shows %r" % shown_map[:200])
            continue
        stdout, _ = native(binary, directory, "nine.hex", "screen", "-t")
        if shown_bytes(driver) != stdout or saved(driver, "save") != stdout \
                or link != "nine-screen.txt":
            problems.append("file: shows %r, offers %r as %r; the last choice's %r"
                            % (shown_bytes(driver)[:80], (saved(driver, "save") or b"")[:80],
                               link, stdout))
        if saved(driver, "save-raw") != cases.NINE:
            problems.append("file: offers the raw bytes %r" % (saved(driver, "save-raw") or b"")[:80])
        if "The image: 9 bytes" not in shown_map:
            problems.append("file: the map shows %r" % shown_map[:200])
    return problems


if __name__ == "__main__":
    sys.exit(main())
