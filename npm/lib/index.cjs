// quarnel's JavaScript API: the command's conversions and the web page's
// record map, on bytes in memory, in node and in a browser alike.
"use strict";

const { load, run, mapRecords } = require("./run.cjs");
const { MemoryHost, STDOUT, TARGET } = require("./hosts.cjs");

// The names the program is told; the bytes are the host's whatever they are.
const INPUT_NAME = "input.hex";
const TARGET_NAME = "output";

class QuarnelError extends Error {
  constructor(message) {
    super(message);
    this.name = "QuarnelError";
  }
}

function asBytes(bytes) {
  if (bytes instanceof Uint8Array) return bytes;
  if (bytes instanceof ArrayBuffer) return new Uint8Array(bytes);
  if (ArrayBuffer.isView(bytes)) return new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  throw new TypeError("quarnel: the input must be a Uint8Array or an ArrayBuffer");
}

const text = new TextDecoder("latin1");

// The message of the error line that ends `stdout` (the usage text may
// follow it), if one does. No screen form ends in LF CR LF.
function errorOf(stdout) {
  const line = /Error: ([^\n]*)\n\r\n(?:Usage: [\s\S]*)?$/.exec(text.decode(stdout));
  return line ? line[1] : null;
}

async function convert(bytes, options = {}) {
  const { format = "-b", target = "file" } = options;
  if (target !== "screen" && target !== "file") {
    throw new TypeError('quarnel: target must be "screen" or "file"');
  }
  const { instance, names } = await load();
  const host = new MemoryHost(names, INPUT_NAME, asBytes(bytes));
  run(instance, host, [INPUT_NAME, target === "screen" ? "screen" : TARGET_NAME, String(format)]);
  const stdout = host.taken(STDOUT);
  const message = errorOf(stdout);
  if (message !== null) throw new QuarnelError(message);
  return target === "screen" ? stdout : host.taken(TARGET);
}

async function map(bytes) {
  const { instance, names } = await load();
  const records = mapRecords(instance, new MemoryHost(names, INPUT_NAME, asBytes(bytes)), INPUT_NAME);
  return {
    ...records,
    recordsByType: Object.fromEntries(records.record_types.map((name, i) => [name, records.records_by_type[i]])),
  };
}

async function formats() {
  return (await load()).formats.map((row) => ({ spellings: row.spellings, description: row.description }));
}

async function usage() {
  const { instance, names } = await load();
  const host = new MemoryHost(names, INPUT_NAME, new Uint8Array(0));
  run(instance, host, []);
  return text.decode(host.taken(STDOUT));
}

module.exports = { convert, map, formats, usage, QuarnelError };
