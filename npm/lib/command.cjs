// The quarnel command under node: `quarnel <input hex file> <output file>
// [format specifier]`, as the native program runs it.
"use strict";

const { moduleLoader, runProgram } = require("./host.cjs");
const { FileHost } = require("./file-host.cjs");

// Runs the program with `args`; resolves to the exit status.
async function main(args) {
  const { instance, protocol } = await moduleLoader(require("./quarnel-module.cjs"))();
  return runProgram(instance, new FileHost(protocol), args).status;
}

module.exports = { main };
