// The commands under node: `quarnel <input hex file> <output file>
// [format specifier]` and `quarnel-map [--json] <input hex file>`, as the
// native programs run them.
"use strict";

const { moduleLoader, runProgram, runMapCommand } = require("./host.cjs");
const { FileHost } = require("./file-host.cjs");

// Runs the program with `args`; resolves to the exit status.
async function main(args) {
  const { instance, protocol } = await moduleLoader(require("./quarnel-module.cjs"))();
  return runProgram(instance, new FileHost(protocol), args).status;
}

// Runs quarnel-map with `args`; resolves to the exit status.
async function mapMain(args) {
  const { instance, protocol } = await moduleLoader(require("./quarnel-module.cjs"))();
  return runMapCommand(instance, new FileHost(protocol), args);
}

module.exports = { main, mapMain };
