// The command's host under node: the input and the target are files,
// standard output and standard error the process's own. Node has no
// advisory locks, so neither file is held (see README.md).
"use strict";

const fs = require("fs");
const tty = require("tty");
const { failureOf, STDOUT, STDERR, INPUT, TARGET } = require("./hosts.cjs");

// A short sleep, for a stream that cannot take or give bytes yet.
const pause = new Int32Array(new SharedArrayBuffer(4));
function wait() { Atomics.wait(pause, 0, 0, 1); }

class FileHost {
  constructor(names) {
    this.names = names;
    this.fds = new Map([[STDOUT, 1], [STDERR, 2]]);
  }
  isExistingFile(path) {
    try { return !fs.statSync(path).isDirectory(); } catch { return false; }
  }
  isDirectory(path) {
    try { return fs.statSync(path).isDirectory(); } catch { return false; }
  }
  isConsole(stream) {
    return this.fds.has(stream) && stream !== INPUT && stream !== TARGET && tty.isatty(this.fds.get(stream));
  }
  open(path) {
    try {
      this.fds.set(INPUT, fs.openSync(path, fs.constants.O_RDONLY | fs.constants.O_NOCTTY));
      return 0;
    } catch (error) {
      return failureOf(this.names, error);
    }
  }
  inputSize() {
    try {
      const info = fs.fstatSync(this.fds.get(INPUT));
      return info.isFile() ? info.size : 0;
    } catch {
      return 0;
    }
  }
  read(view) {
    for (;;) {
      try {
        return fs.readSync(this.fds.get(INPUT), view, 0, view.length, null);
      } catch (error) {
        if (error.code === "EAGAIN") wait();
        else if (error.code !== "EINTR") return failureOf(this.names, error);
      }
    }
  }
  // `withRead` asks for read access too (the raw bytes' file), which only a
  // regular file (or a new one) is given, as the native program does.
  create(path, withRead) {
    const { O_RDWR, O_WRONLY, O_CREAT, O_TRUNC, O_NOCTTY } = fs.constants;
    let regular = true;
    try { regular = fs.statSync(path).isFile(); } catch { /* a new file */ }
    try {
      const access = withRead && regular ? O_RDWR : O_WRONLY;
      this.fds.set(TARGET, fs.openSync(path, access | O_CREAT | O_TRUNC | O_NOCTTY, 0o666));
      return 0;
    } catch (error) {
      return failureOf(this.names, error);
    }
  }
  write(stream, view) {
    const fd = this.fds.get(stream);
    let at = 0;
    while (at < view.length) {
      try {
        const written = fs.writeSync(fd, view, at, view.length - at);
        if (written === 0) return failureOf(this.names, { code: "ENOSPC" });
        at += written;
      } catch (error) {
        if (error.code === "EAGAIN") wait();
        else if (error.code !== "EINTR") return failureOf(this.names, error);
      }
    }
    return 0;
  }
  close(stream) {
    const fd = this.fds.get(stream);
    this.fds.delete(stream);
    try {
      fs.closeSync(fd);
      return 0;
    } catch (error) {
      return failureOf(this.names, error);
    }
  }
}

module.exports = { FileHost };
