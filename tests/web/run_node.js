// Runs the web page's WebAssembly module under node, as the page's worker
// does, for the differential test: each job of the JSON file given is one
// run of the program on an input file; its standard output and target go
// to the files the job names.
//
//   node run_node.js quarnel-web.js jobs.json
//   jobs.json: [{"input": PATH, "args": [...], "stdout": PATH, "target": PATH}]
"use strict";
const fs = require("fs");
const path = require("path");

const [modulePath, jobsPath] = process.argv.slice(2);
const QuarnelModule = require(path.resolve(modulePath));
const jobs = JSON.parse(fs.readFileSync(jobsPath, "utf8"));

const host = {
  fd: -1, size: 0, name: null, pieces: new Map(), created: false,
  hasFile(name) { return name === this.name; },
  inputSize() { return this.size; },
  read(view) {
    return fs.readSync(this.fd, view, 0, view.length, null);
  },
  create() { this.created = true; this.pieces.set(4, []); },
  write(stream, view) {
    if (!this.pieces.has(stream)) this.pieces.set(stream, []);
    this.pieces.get(stream).push(Buffer.from(view));
  },
};

QuarnelModule({ quarnelHost: host }).then((quarnel) => {
  for (const job of jobs) {
    host.name = path.basename(job.input);
    host.fd = fs.openSync(job.input, "r");
    host.size = fs.fstatSync(host.fd).size;
    host.pieces = new Map();
    host.created = false;
    const args = job.args.map((a) => a === "INPUT" ? host.name : a);
    const padded = args.concat(["", "", ""]).slice(0, 3);
    quarnel.ccall("quarnel_run", "number", ["number", "string", "string", "string"],
                  [args.length].concat(padded));
    fs.closeSync(host.fd);
    fs.writeFileSync(job.stdout, Buffer.concat(host.pieces.get(1) || []));
    if (host.created) fs.writeFileSync(job.target, Buffer.concat(host.pieces.get(4)));
  }
});
