#!/usr/bin/env python3
"""Makes the npm package's modules from its two plain scripts, so that each
is one text: host.js (the module's one host and run) becomes lib/host.cjs
and lib/host.mjs, api.js (the API) lib/index.cjs and lib/index.mjs, each
kind with the module's build of its own kind (quarnel-module.cjs, the
CommonJS build; quarnel-module.mjs, the ES module)."""

import argparse
import os
import re

HEADER = "// Made by npm/make_lib.py from %s.\n"


def declared(source):
    """The names that a plain script declares at its top level."""
    return re.findall(r"^(?:function|class) (\w+)", source, re.M)


def returned(source):
    """The names of the object that the script's createApi returns."""
    match = re.search(r"^  return \{ ([\w, ]+) \};\n\}\s*$", source, re.M)
    if not match:
        raise SystemExit("api.js: createApi must end by returning its names")
    return [name.strip() for name in match.group(1).split(",")]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--lib", required=True, help="the package's lib folder, staged")
    options = parser.parse_args()
    read = lambda name: open(os.path.join(options.lib, name)).read()
    host, api = read("host.js"), read("api.js")
    host_names = ", ".join(declared(host))
    # The API's names: those the script declares are exported as they
    # stand, the functions createApi makes taken from what it returns.
    own = [name for name in returned(api) if name in declared(api)]
    made = [name for name in returned(api) if name not in own]
    files = {
        "host.cjs": HEADER % "host.js" + '"use strict";\n\n' + host
        + "\nmodule.exports = { %s };\n" % host_names,
        "host.mjs": HEADER % "host.js" + host + "\nexport { %s };\n" % host_names,
        "index.cjs": HEADER % "api.js" + '"use strict";\n\n'
        + 'const { %s } = require("./host.cjs");\n\n' % host_names + api
        + '\nconst api = createApi(require("./quarnel-module.cjs"));\n'
        # A default export too, as the declarations say and the ES module has.
        + "module.exports = { ...api, default: api };\n",
        "index.mjs": HEADER % "api.js"
        + 'import QuarnelModule from "./quarnel-module.mjs";\n'
        + 'import { %s } from "./host.mjs";\n\n' % host_names + api
        + "\nconst api = createApi(QuarnelModule);\n"
        + "export const { %s } = api;\n" % ", ".join(made)
        + "export { %s };\nexport default api;\n" % ", ".join(own),
    }
    for name, text in files.items():
        with open(os.path.join(options.lib, name), "w", newline="\n") as out:
            out.write(text)
    for source in ("host.js", "api.js"):
        os.remove(os.path.join(options.lib, source))


if __name__ == "__main__":
    main()
