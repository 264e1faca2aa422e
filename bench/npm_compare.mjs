// The npm package against the native program and the JavaScript peers on
// one hex file: each job's wall time, the median of `--runs` runs.
//
//   node bench/npm_compare.mjs --dir DIR --hex FILE --native QUARNEL [--runs N]
//
// DIR holds node_modules with quarnel and, for comparison only, the peers
// nrf-intel-hex and intel-hex (npm install nrf-intel-hex intel-hex
// quarnel-VERSION.tgz); a peer that is missing or fails is reported so.
import { execFileSync } from "node:child_process";
import { readFileSync, writeFileSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";

const option = (name, fallback) => {
  const at = process.argv.indexOf(name);
  return at < 0 ? fallback : process.argv[at + 1];
};
const dir = path.resolve(option("--dir"));
const hex = path.resolve(option("--hex"));
const native = path.resolve(option("--native"));
const runs = Number(option("--runs", "3"));
const require = createRequire(path.join(dir, "package.json"));
const out = path.join(path.dirname(hex), "npm-compare.out");

function median(times) {
  const sorted = [...times].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

async function time(job) {
  const times = [];
  for (let i = 0; i < runs; ++i) {
    const start = process.hrtime.bigint();
    await job();
    times.push(Number(process.hrtime.bigint() - start) / 1e9);
  }
  return median(times);
}

// The input read once, before the job that times convert() alone.
const inMemory = readFileSync(hex);

const jobs = {
  "native program": () => execFileSync(native, [hex, out]),
  "npm command (node)": () => execFileSync(process.execPath, [path.join(dir, "node_modules/quarnel/bin/quarnel.cjs"), hex, out]),
  "convert() (file read and written)": async () => {
    const { convert } = require("quarnel");
    writeFileSync(out, await convert(readFileSync(hex)));
  },
  "convert() (bytes in memory, output kept)": async () => {
    const { convert } = require("quarnel");
    await convert(inMemory);
  },
  "intel-hex parse (file read and written)": () => {
    const intelHex = require("intel-hex");
    writeFileSync(out, intelHex.parse(readFileSync(hex)).data);
  },
  "nrf-intel-hex fromHex (file read)": () => {
    const MemoryMap = require("nrf-intel-hex");
    MemoryMap.fromHex(readFileSync(hex, "latin1"));
  },
};

for (const [name, job] of Object.entries(jobs)) {
  try {
    console.log(`${name}: ${(await time(job)).toFixed(2)} s`);
  } catch (failure) {
    console.log(`${name}: fails (${String(failure && failure.message || failure).split("\n")[0].slice(0, 80)})`);
  }
}
rmSync(out, { force: true });
