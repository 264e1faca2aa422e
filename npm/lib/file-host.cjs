// The command's host under node: the input and the target are files,
// standard output and standard error the process's own. Node has no
// advisory locks, so neither file is held (see README.md).
"use strict";

const fs = require("fs");
const tty = require("tty");
const { failureOf, Host } = require("./host.cjs");

// A short sleep, for a stream that cannot take or give bytes yet.
const pause = new Int32Array(new SharedArrayBuffer(4));
function wait() { Atomics.wait(pause, 0, 0, 1); }

// A write to a pipe that nobody reads any longer ends the process as it
// ends the native program: by SIGPIPE, which node ignores until its last
// listener goes, when the default comes back.
function endByBrokenPipe() {
  const listener = () => {};
  process.on("SIGPIPE", listener);
  process.off("SIGPIPE", listener);
  process.kill(process.pid, "SIGPIPE");
}

class FileHost extends Host {
  constructor(protocol) {
    super(protocol);
    this.streams = protocol.streams;
    this.fds = new Map([[this.streams.stdout, 1], [this.streams.stderr, 2]]);
  }
  isExistingFile(path) {
    try { return !fs.statSync(path).isDirectory(); } catch { return false; }
  }
  isDirectory(path) {
    try { return fs.statSync(path).isDirectory(); } catch { return false; }
  }
  isConsole(stream) {
    return this.fds.has(stream) && stream !== this.streams.input && stream !== this.streams.target &&
      tty.isatty(this.fds.get(stream));
  }
  open(path) {
    try {
      this.fds.set(this.streams.input, fs.openSync(path, fs.constants.O_RDONLY | fs.constants.O_NOCTTY));
      return 0;
    } catch (error) {
      return failureOf(this.protocol, error);
    }
  }
  inputSize() {
    try {
      const info = fs.fstatSync(this.fds.get(this.streams.input));
      return info.isFile() ? info.size : 0;
    } catch {
      return 0;
    }
  }
  read(view) {
    for (;;) {
      try {
        return fs.readSync(this.fds.get(this.streams.input), view, 0, view.length, null);
      } catch (error) {
        if (error.code === "EAGAIN") wait();
        else if (error.code !== "EINTR") return failureOf(this.protocol, error);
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
      this.fds.set(this.streams.target, fs.openSync(path, access | O_CREAT | O_TRUNC | O_NOCTTY, 0o666));
      return 0;
    } catch (error) {
      return failureOf(this.protocol, error);
    }
  }
  write(stream, view) {
    const fd = this.fds.get(stream);
    let at = 0;
    while (at < view.length) {
      try {
        const written = fs.writeSync(fd, view, at, view.length - at);
        if (written === 0) return failureOf(this.protocol, { code: "ENOSPC" });
        at += written;
      } catch (error) {
        if (error.code === "EPIPE") endByBrokenPipe();
        if (error.code === "EAGAIN") wait();
        else if (error.code !== "EINTR") return failureOf(this.protocol, error);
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
      return failureOf(this.protocol, error);
    }
  }
}

module.exports = { FileHost };
