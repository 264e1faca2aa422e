// The hosts the WebAssembly module runs the program on (see
// runtime/platform-wasm.cpp): where its input comes from and where its
// standard output and target go. A failure is a negative number: -(1 + i)
// for the i-th of the module's error names, -(0x10000 + n) for any other
// system code n.
"use strict";

const kSystemCode = 0x10000;
const STDOUT = 1;
const STDERR = 2;
const INPUT = 3;
const TARGET = 4;

// The failure of `error` (a node error, or anything else thrown), by the
// module's error names.
function failureOf(names, error) {
  const code = error && error.code;
  const index = names.indexOf(code === "EAGAIN" ? "EWOULDBLOCK" : code);
  if (index >= 0) return -(1 + index);
  // libuv gives the system's code negated.
  const errno = error && typeof error.errno === "number" ? Math.abs(error.errno) : 0;
  return -(kSystemCode + errno);
}

// The program's run on bytes in memory: the input is `bytes`, whatever the
// name it is given; standard output and the target are kept in pieces.
class MemoryHost {
  constructor(names, name, bytes) {
    this.names = names;
    this.name = name;
    this.bytes = bytes;
    this.position = 0;
    this.pieces = new Map();
    this.created = false;
  }
  isExistingFile(path) { return path === this.name; }
  isDirectory() { return false; }
  isConsole() { return false; }
  open(path) {
    if (path !== this.name) return failureOf(this.names, { code: "ENOENT" });
    this.position = 0;
    return 0;
  }
  inputSize() { return this.bytes.length; }
  read(view) {
    const size = Math.min(view.length, this.bytes.length - this.position);
    view.set(this.bytes.subarray(this.position, this.position + size));
    this.position += size;
    return size;
  }
  create() {
    this.created = true;
    this.pieces.set(TARGET, []);
    return 0;
  }
  write(stream, view) {
    if (!this.pieces.has(stream)) this.pieces.set(stream, []);
    this.pieces.get(stream).push(view.slice());
    return 0;
  }
  close() { return 0; }
  // What was written to `stream`, as one array (a single piece as it is).
  taken(stream) {
    const pieces = this.pieces.get(stream) || [];
    if (pieces.length === 1) return pieces[0];
    const whole = new Uint8Array(pieces.reduce((size, piece) => size + piece.length, 0));
    let at = 0;
    for (const piece of pieces) {
      whole.set(piece, at);
      at += piece.length;
    }
    return whole;
  }
}

module.exports = { MemoryHost, failureOf, STDOUT, STDERR, INPUT, TARGET };
