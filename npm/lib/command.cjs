// The quarnel command under node: `quarnel <input hex file> <output file>
// [format specifier]`, as the native program runs it.
"use strict";

const { load, run } = require("./run.cjs");
const { FileHost } = require("./file-host.cjs");

async function main(args) {
  const { instance, names } = await load();
  return run(instance, new FileHost(names), args);
}

module.exports = { main };
