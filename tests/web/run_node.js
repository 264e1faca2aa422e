// Runs the web page's WebAssembly module under node, on the npm package's
// in-memory host, for the differential test: each job of the JSON file
// given is one run of the program on an input file; its standard output
// and target go to the files the job names.
//
//   node run_node.js quarnel-web.js jobs.json
//   jobs.json: [{"input": PATH, "args": [...], "stdout": PATH, "target": PATH}]
"use strict";
const fs = require("fs");
const path = require("path");
const { MemoryHost, STDOUT, TARGET } = require("../../npm/lib/hosts.cjs");
const { run } = require("../../npm/lib/run.cjs");

const [modulePath, jobsPath] = process.argv.slice(2);
const QuarnelModule = require(path.resolve(modulePath));
const jobs = JSON.parse(fs.readFileSync(jobsPath, "utf8"));

QuarnelModule({}).then((quarnel) => {
  const names = JSON.parse(quarnel.UTF8ToString(quarnel._quarnel_error_names()));
  for (const job of jobs) {
    const name = path.basename(job.input);
    const host = new MemoryHost(names, name, fs.readFileSync(job.input));
    run(quarnel, host, job.args.map((a) => a === "INPUT" ? name : a));
    fs.writeFileSync(job.stdout, host.taken(STDOUT));
    if (host.created) fs.writeFileSync(job.target, host.taken(TARGET));
  }
});
