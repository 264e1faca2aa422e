// Runs the web page's WebAssembly module under node, on the package's
// in-memory host (npm/lib/host.js, taken as the page takes it), for the
// differential test: each job of the JSON file given is one run of the
// program on an input file; its standard output and target go to the
// files the job names.
//
//   node run_node.js quarnel-web.js jobs.json
//   jobs.json: [{"input": PATH, "args": [...], "stdout": PATH, "target": PATH}]
"use strict";
const fs = require("fs");
const path = require("path");
const vm = require("vm");

const hostScript = fs.readFileSync(path.join(__dirname, "..", "..", "npm", "lib", "host.js"), "utf8");
const { moduleLoader, MemoryHost, runProgram } =
  vm.runInThisContext(`(() => {\n${hostScript}\nreturn { moduleLoader, MemoryHost, runProgram };\n})()`);

const [modulePath, jobsPath] = process.argv.slice(2);
const jobs = JSON.parse(fs.readFileSync(jobsPath, "utf8"));

moduleLoader(require(path.resolve(modulePath)))().then(({ instance, protocol }) => {
  for (const job of jobs) {
    const name = path.basename(job.input);
    const host = new MemoryHost(protocol, name, fs.readFileSync(job.input));
    runProgram(instance, host, job.args.map((a) => a === "INPUT" ? name : a));
    fs.writeFileSync(job.stdout, host.taken(protocol.streams.stdout));
    if (host.targetName !== null) fs.writeFileSync(job.target, host.taken(protocol.streams.target));
  }
});
