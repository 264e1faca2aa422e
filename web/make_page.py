#!/usr/bin/env python3
"""Makes the one HTML file of the web page: the page, with the worker's
script (the WebAssembly module, its code inlined, the module's host
npm/lib/host.js, and worker.js) inlined as text that the page starts its
worker from."""

import argparse
import json


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--page", required=True)
    parser.add_argument("--host", required=True)
    parser.add_argument("--worker", required=True)
    parser.add_argument("--module", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--out", required=True)
    options = parser.parse_args()
    parts = []
    for path in (options.module, options.host, options.worker):
        with open(path) as part:
            parts.append(part.read())
    script = "\n".join(parts)
    with open(options.page) as page:
        html = page.read()
    # As a JSON string in a script element: "</" could end the element.
    inlined = json.dumps(script).replace("</", "<\\/")
    html = html.replace("@QUARNEL_VERSION@", options.version)
    html = html.replace("@QUARNEL_WORKER_SCRIPT@", inlined)
    with open(options.out, "w", newline="\n") as out:
        out.write(html)


if __name__ == "__main__":
    main()
