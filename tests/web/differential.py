#!/usr/bin/env python3
"""The web page's WebAssembly module against the native program, under
node: for every fixture of the end-to-end cases (up to 2 MB each) and
every form, the same standard output and the same file, byte for byte.

  differential.py --module build/wasm/web/quarnel-web.js --binary build/debug/quarnel
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
import cases  # noqa: E402

FORMS = [(target, spelling) for target in ("screen", "file") for spelling in cases.FORMS]


def fixtures():
    """Each distinct input file of the cases, by content."""
    seen = {}
    for case in cases.CASES:
        for name, content in case.files.items():
            if callable(content) or not name.endswith(".hex") or len(content) > 2 << 20:
                continue
            seen.setdefault(content, "%d_%s" % (len(seen), os.path.basename(name)))
    return [(name, content) for content, name in seen.items()]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--module", required=True)
    parser.add_argument("--binary", required=True)
    options = parser.parse_args()
    problems = []
    with tempfile.TemporaryDirectory(prefix="quarnel-web-diff-") as root:
        jobs = []
        for name, content in fixtures():
            with open(os.path.join(root, name), "wb") as f:
                f.write(content)
            for target, spelling in FORMS:
                stem = os.path.join(root, "%s.%s%s" % (name, target, spelling))
                jobs.append({"input": os.path.join(root, name),
                             "args": ["INPUT", "screen" if target == "screen" else "out.bin",
                                      spelling],
                             "stdout": stem + ".web-stdout", "target": stem + ".web-file",
                             "native": (name, target, spelling, stem)})
        with open(os.path.join(root, "jobs.json"), "w") as f:
            json.dump([{k: v for k, v in job.items() if k != "native"} for job in jobs], f)
        subprocess.run(["node", "--no-experimental-fetch", os.path.join(HERE, "run_node.js"),
                        os.path.abspath(options.module), os.path.join(root, "jobs.json")],
                       check=True)
        for job in jobs:
            name, target, spelling, stem = job["native"]
            out = os.path.join(root, "out.bin")
            if os.path.exists(out):
                os.remove(out)
            run = subprocess.run([os.path.abspath(options.binary), name,
                                  "screen" if target == "screen" else "out.bin", spelling],
                                 cwd=root, capture_output=True)
            web_stdout = open(job["stdout"], "rb").read()
            web_file = open(job["target"], "rb").read() if os.path.exists(job["target"]) else None
            native_file = open(out, "rb").read() if os.path.exists(out) else None
            label = "%s %s %s" % (name, target, spelling)
            if web_stdout != run.stdout:
                problems.append("%s: stdout %s, native %s"
                                % (label, cases.show(web_stdout, 100), cases.show(run.stdout, 100)))
            if web_file != native_file:
                problems.append("%s: file %s, native %s"
                                % (label, cases.show(web_file, 100), cases.show(native_file, 100)))
    for problem in problems:
        print("FAIL " + problem)
    print("%d problems in %d runs" % (len(problems), len(jobs)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
