#!/usr/bin/python3
"""The ways a page's worker can read a chosen file, timed side by side in
headless Chromium: FileReaderSync on the whole file, or in slices of
several sizes into one buffer, and File.stream() into one buffer; medians
of interleaved rounds, each on the same File.

  bench/page_reads.py --page build/wasm/quarnel-1.0.0-web.html
      --generator build/release/gen_hex [--size 64M] [--rounds 5]

Run with Debian's python3 (python3-selenium, chromium, chromium-driver).
"""

import argparse
import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import browser_test  # noqa: E402
from selenium.webdriver.support.ui import WebDriverWait  # noqa: E402

# Runs in a worker of its own: each way reads the file into one buffer of
# its size and touches every byte's sum, so that nothing is left lazy.
WORKER = r"""
const ways = {
  "whole file, FileReaderSync": (file) => new Uint8Array(new FileReaderSync().readAsArrayBuffer(file)),
  "256 KiB slices": (file) => slices(file, 256 << 10),
  "4 MiB slices": (file) => slices(file, 4 << 20),
  "16 MiB slices": (file) => slices(file, 16 << 20),
  "64 MiB slices": (file) => slices(file, 64 << 20),
};
function slices(file, size) {
  const reader = new FileReaderSync();
  const bytes = new Uint8Array(file.size);
  for (let at = 0; at < file.size; at += size) {
    bytes.set(new Uint8Array(reader.readAsArrayBuffer(file.slice(at, at + size))), at);
  }
  return bytes;
}
async function stream(file) {
  const bytes = new Uint8Array(file.size);
  let at = 0;
  const reader = file.stream().getReader();
  for (;;) {
    const { done, value } = await reader.read();
    if (done) return bytes;
    bytes.set(value, at);
    at += value.length;
  }
}
onmessage = async ({ data: { file, rounds } }) => {
  const times = {};
  const all = Object.assign({}, ways, { "File.stream()": stream });
  for (let round = 0; round < rounds; ++round) {
    for (const [name, way] of Object.entries(all)) {
      const start = performance.now();
      const bytes = await way(file);
      let sum = 0;
      for (let i = 0; i < bytes.length; i += 4096) sum += bytes[i];
      (times[name] ??= []).push((performance.now() - start) / 1000);
      if (sum < 0) postMessage("never");
    }
  }
  postMessage(times);
};
"""

MEASURE = """
const [script, rounds, done] = arguments;
const worker = new Worker(URL.createObjectURL(new Blob([script], { type: "text/javascript" })));
worker.onmessage = (event) => done(event.data);
worker.postMessage({ file: document.getElementById("file").files[0], rounds });
"""


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page", required=True)
    parser.add_argument("--generator", required=True)
    parser.add_argument("--size", default="64M")
    parser.add_argument("--rounds", type=int, default=5)
    options = parser.parse_args()
    with browser_test.page_and_generated_file(options.page, options.generator, options.size,
                                              "quarnel-page-reads-") as (driver, path, _):
        driver.set_script_timeout(600)
        browser_test.choose_file(driver, path)
        WebDriverWait(driver, 300).until(lambda d: browser_test.state(d) in ("done", "failed"))
        times = driver.execute_async_script(MEASURE, WORKER, options.rounds)
        size = os.path.getsize(path)
    print("%s of image, %d MB of hex, medians of %d rounds:"
          % (options.size, size // 10**6, options.rounds))
    for name, seconds in times.items():
        print("  %-28s %.3f s" % (name, statistics.median(seconds)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
