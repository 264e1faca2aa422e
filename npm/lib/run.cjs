// The WebAssembly module (the web page's, built with it) and one run of
// the program on it, as `quarnel args...` would run.
"use strict";

let loading = null;

// The module, made once; its error names and formats read once.
function load() {
  // Required here, not above: the tests run `run` on a module of their own.
  loading ??= require("./quarnel-module.cjs")({}).then((instance) => ({
    instance,
    names: JSON.parse(instance.UTF8ToString(instance._quarnel_error_names())),
    formats: JSON.parse(instance.UTF8ToString(instance._quarnel_formats())),
  }));
  return loading;
}

// Runs the program with `args` (the first three count) on `host`. Returns
// the exit status: 0, or the last-resort report's.
function run(instance, host, args) {
  instance.quarnelHost = host;
  const padded = args.concat(["", "", ""]).slice(0, 3);
  try {
    instance.ccall("quarnel_run", "number", ["number", "string", "string", "string"],
                   [Math.min(args.length, 3)].concat(padded));
    return 0;
  } catch (failure) {
    if (failure && failure.name === "ExitStatus") return failure.status;
    throw failure;
  }
}

// The map of the records of the host's input named `name`, as JSON.
function mapRecords(instance, host, name) {
  instance.quarnelHost = host;
  return JSON.parse(instance.UTF8ToString(instance.ccall("quarnel_map", "number", ["string"], [name])));
}

module.exports = { load, run, mapRecords };
