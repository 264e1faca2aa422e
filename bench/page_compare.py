#!/usr/bin/python3
"""The web page in headless Chromium against the native program, side by
side in one run: the time from choosing a file (target screen, format -b)
to the page's done state, against the native program's time for the same
two jobs (the screen form and the raw bytes, each to a file); medians of
interleaved rounds. Then one try at a larger image: converted, or what the
page says.

  bench/page_compare.py --page build/wasm/quarnel-1.0.0-web.html
      --binary build/release/quarnel --generator build/release/gen_hex
      [--size 64M] [--rounds 3] [--large 512M]

Run with Debian's python3 (python3-selenium, chromium, chromium-driver).
"""

import argparse
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import browser_test  # noqa: E402
from selenium.webdriver.support.ui import WebDriverWait  # noqa: E402


def page_seconds(driver, path, timeout):
    """From the file's choice to the page's done (or failed) state."""
    browser_test.choose_form(driver, "screen", "-b")
    driver.execute_script("document.body.dataset.state = 'choosing';")
    start = time.monotonic()
    browser_test.choose_file(driver, path)
    WebDriverWait(driver, timeout, poll_frequency=0.01).until(
        lambda d: browser_test.state(d) in ("done", "failed"))
    return time.monotonic() - start, browser_test.state(driver)


def native_seconds(binary, path, directory):
    """The two jobs the page runs, each to a file of its own."""
    start = time.monotonic()
    with open(os.path.join(directory, "screen.txt"), "wb") as out:
        subprocess.run([binary, path, "screen", "-b"], stdout=out, check=True)
    subprocess.run([binary, path, os.path.join(directory, "raw.bin")], check=True)
    return time.monotonic() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page", required=True)
    parser.add_argument("--binary", required=True)
    parser.add_argument("--generator", required=True)
    parser.add_argument("--size", default="64M")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--large", default="512M")
    options = parser.parse_args()
    with browser_test.page_and_generated_file(options.page, options.generator, options.size,
                                              "quarnel-page-bench-") as (driver, path, directory):
        page, native = [], []
        for _ in range(options.rounds):
            seconds, ending = page_seconds(driver, path, 600)
            if ending != "done":
                print("the page ended %s" % ending)
                return 1
            page.append(seconds)
            native.append(native_seconds(os.path.abspath(options.binary), path, directory))
        print("%s of image, %d MB of hex: page %.2f s, native %.2f s (medians of %d), "
              "page / native %.2f" % (options.size, os.path.getsize(path) // 10**6,
                                      statistics.median(page), statistics.median(native),
                                      options.rounds,
                                      statistics.median(p / n for p, n in zip(page, native))))
        os.remove(path)
        if options.large:
            large = os.path.join(directory, "large.hex")
            subprocess.run([options.generator, options.large, large], check=True,
                           capture_output=True)
            seconds, ending = page_seconds(driver, large, 1200)
            status = driver.execute_script("return document.getElementById('status').textContent;")
            print("%s of image, %d MB of hex: the page ends %s in %.1f s: %s"
                  % (options.large, os.path.getsize(large) // 10**6, ending, seconds, status))
    return 0


if __name__ == "__main__":
    sys.exit(main())
