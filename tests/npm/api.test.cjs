// The API as a CommonJS user meets it, from the installed package: the same
// functions as the ESM entry's.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const { spawnSync } = require("node:child_process");
const fs = require("node:fs");
const path = require("node:path");
const quarnel = require("quarnel");

test("require gives the API", async () => {
  for (const name of ["convert", "map", "formats", "usage"]) {
    assert.equal(typeof quarnel[name], "function", name);
  }
  const out = await quarnel.convert(new TextEncoder().encode(":0300300002337A1E\n"), { format: "-c", target: "screen" });
  assert.equal(new TextDecoder().decode(out), "2,51,122\n");
});

test("an application's own error stays its own", () => {
  // In a process of its own, away from the test runner's handlers: the
  // module installs none, and an error the application throws after using
  // it ends the process as node ends it, with that error.
  const script = `
    const quarnel = require("quarnel");
    quarnel.usage().then(() => {
      const counts = ["uncaughtException", "unhandledRejection"].map((e) => process.listenerCount(e));
      console.log(JSON.stringify(counts));
      throw new Error("the application's own");
    });`;
  const run = spawnSync(process.execPath, ["-e", script], { encoding: "utf8" });
  assert.equal(run.stdout, "[0,0]\n");
  assert.equal(run.status, 1);
  assert.match(run.stderr, /Error: the application's own/);
});

// The package's own host and run, from where it is installed.
const lib = path.dirname(require.resolve("quarnel"));
const { moduleLoader, MemoryHost, failureOf, runProgram } = require(path.join(lib, "host.cjs"));
const load = moduleLoader(require(path.join(lib, "quarnel-module.cjs")));
const nine = new TextEncoder().encode(":09000000486900FF0A7F802041DD\r\n:00000001FF\r\n");

test("a failure is told by the module's error names, or as the system's code", async () => {
  const { protocol } = await load();
  const index = (name) => protocol.errorNames.indexOf(name);
  assert.ok(index("ENOENT") >= 0 && index("EIO") === protocol.errorNames.length - 1);
  const cases = [
    [{ code: "ENOENT" }, -(1 + index("ENOENT"))],
    [{ code: "EIO", errno: -5 }, -(1 + index("EIO"))],
    [{ code: "EAGAIN" }, -(1 + index("EWOULDBLOCK"))],
    [{ code: "ELOOP", errno: -40 }, -(protocol.systemCode + 40)],
    [{ code: "ERR_SOMETHING" }, -protocol.systemCode],
    [null, -protocol.systemCode],
  ];
  for (const [error, failure] of cases) assert.equal(failureOf(protocol, error), failure, JSON.stringify(error));
});

test("a run says how it ended: the error line's message, and the last-resort status", async () => {
  const { instance, protocol } = await load();
  const host = new MemoryHost(protocol, "nine.hex", nine);
  assert.deepEqual(runProgram(instance, host, ["nine.hex", "screen", "-B"]),
                   { status: 0, message: 'Invalid format specifier "-B"' });
  // The same host again: nothing of the run before.
  assert.deepEqual(runProgram(instance, host, ["nine.hex", "out", "-c"]), { status: 0, message: null });
  assert.equal(host.targetName, "out");
  // A target created again holds the new run's bytes alone, read anew.
  runProgram(instance, host, ["nine.hex", "again", "-t"]);
  assert.equal(new TextDecoder().decode(host.taken(protocol.streams.target)),
               "0x48 0x69 0x00 0xFF 0x0A 0x7F 0x80 0x20 0x41 ");
  const usage = new MemoryHost(protocol, "nine.hex", nine);
  runProgram(instance, usage, []);
  assert.equal(usage.targetName, null);
  // Standard output refuses every write: the error line the run wrote is
  // told, then refused with the rest, and the reports end on standard
  // error, with the unhandled exception's status.
  class FullStdout extends MemoryHost {
    write(stream, view) {
      return stream === protocol.streams.stdout ? failureOf(protocol, { code: "ENOSPC" }) : super.write(stream, view);
    }
  }
  const full = new FullStdout(protocol, "nine.hex", nine);
  assert.deepEqual(runProgram(instance, full, ["nine.hex", "screen"]), { status: 217, message: "Disk Full" });
  assert.equal(process.exitCode, undefined, "the run's status is not the process's");
  assert.match(new TextDecoder().decode(full.taken(protocol.streams.stderr)), /^An unhandled exception occurred at \$00000000 :\r\nEInOutError : Disk Full\r\n/);
});

test("a host's own error is no end of the program: it reaches the caller", async () => {
  const { instance, protocol } = await load();
  class Broken extends MemoryHost {
    read() { throw new RangeError("the host's own"); }
  }
  assert.throws(() => runProgram(instance, new Broken(protocol, "nine.hex", nine), ["nine.hex", "screen"]),
                { name: "RangeError", message: "the host's own" });
});

test("the command's last-resort report goes to standard error, with its status", () => {
  // Standard output a full device: the report, of no code addresses under
  // node, on standard error alone.
  const full = fs.openSync("/dev/full", "w");
  fs.writeFileSync("nine.hex", nine);
  const run = spawnSync(process.execPath, [path.join(lib, "..", "bin", "quarnel.cjs"), "nine.hex", "screen"],
                        { stdio: ["ignore", full, "pipe"], encoding: "latin1" });
  assert.equal(run.status, 217);
  assert.equal(run.stderr, "An unhandled exception occurred at $00000000 :\r\nEInOutError : Disk Full\r\n" +
                           "  $00000000\r\n\r\n");
});

test("a target whose close fails reads as the write fault, as in the native program", async () => {
  const { instance, protocol } = await load();
  class FailingClose extends MemoryHost {
    close(stream) {
      return stream === protocol.streams.target ? failureOf(protocol, { code: "EIO" }) : super.close(stream);
    }
  }
  for (const format of ["-b", "-t"]) {
    const host = new FailingClose(protocol, "nine.hex", nine);
    assert.deepEqual(runProgram(instance, host, ["nine.hex", "out", format]),
                     { status: 0, message: "Unknown Run-Time error : 160" }, format);
    assert.equal(new TextDecoder().decode(host.taken(protocol.streams.stdout)),
                 "Error: Unknown Run-Time error : 160\n\r\n", format);
  }
});

test("require and import give the same API, a default export included", async () => {
  const required = require("quarnel");
  const imported = await import("quarnel");
  const names = ["convert", "map", "formats", "usage", "QuarnelError"];
  assert.deepEqual(Object.keys(required).sort(), [...names, "default"].sort());
  assert.deepEqual(Object.keys(imported).sort(), [...names, "default"].sort());
  for (const name of names) {
    assert.equal(typeof required.default[name], "function", name);
    assert.equal(typeof imported.default[name], "function", name);
  }
  assert.equal((await required.default.usage()), await imported.usage());
});
