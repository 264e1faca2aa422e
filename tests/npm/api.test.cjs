// The API as a CommonJS user meets it, from the installed package: the same
// functions as the ESM entry's.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const { spawnSync } = require("node:child_process");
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

test("a target whose close fails reads as the write fault, as in the native program", async () => {
  // The package's own host and run, from where it is installed.
  const lib = path.dirname(require.resolve("quarnel"));
  const { moduleLoader, MemoryHost, failureOf, runProgram } = require(path.join(lib, "host.cjs"));
  const { instance, protocol } = await moduleLoader(require(path.join(lib, "quarnel-module.cjs")))();
  class FailingClose extends MemoryHost {
    close(stream) {
      return stream === protocol.streams.target ? failureOf(protocol, { code: "EIO" }) : super.close(stream);
    }
  }
  const nine = new TextEncoder().encode(":09000000486900FF0A7F802041DD\r\n:00000001FF\r\n");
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
