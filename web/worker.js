// The page's worker: runs the program, compiled to WebAssembly, on the file
// the user chose, off the page's own thread. It follows the module's code
// (QuarnelModule) in the same script.
//
// Messages from the page: {run: {id, file, jobs: [[argument, ...], ...]}}.
// Messages to the page: {ready: {formats, usage}}, and for the run `id`
// {progress: {read, size}}, {result: {index, stdout, target, targetName}}
// for each job (Blobs), {map: {...}} and {done: true}; {unreadable: true}
// when the file can no longer be read (changed or removed since it was
// chosen); {failed: text} when the browser itself could not go on (its
// memory, most often).
"use strict";

const streams = { stdout: 1, stderr: 2, target: 4 };

// What the program reads and writes, as the WebAssembly backend asks it.
const host = {
  input: null,  // the File being read
  position: 0,
  reader: new FileReaderSync(),
  pieces: new Map(),  // stream -> Uint8Array copies, in order
  targetName: null,
  lastReport: 0,
  run: 0,  // the id of the run in progress, on every message
  unreadable: false,

  errorNames: [],  // the module's, by which a failure is told (platform-wasm.cpp)

  isExistingFile(path) {
    return this.input !== null && path === this.input.name;
  },
  isDirectory() {
    return false;
  },
  isConsole() {
    return false;
  },
  open(path) {
    return this.isExistingFile(path) ? 0 : this.failure("ENOENT");
  },
  close() {
    return 0;
  },
  // The host's number for a failure named `name`.
  failure(name) {
    return -(1 + this.errorNames.indexOf(name));
  },
  inputSize() {
    return this.input.size;
  },
  read(view) {
    const left = this.input.size - this.position;
    const size = Math.min(view.length, left);
    if (size <= 0) return 0;
    const slice = this.input.slice(this.position, this.position + size);
    let bytes;
    try {
      bytes = new Uint8Array(this.reader.readAsArrayBuffer(slice));
    } catch (failure) {
      // The browser refuses a file changed or removed since it was chosen:
      // a read fault for the program, and the page is told once.
      this.unreadable = true;
      return this.failure("EIO");
    }
    view.set(bytes);
    this.position += bytes.length;
    if (this.position - this.lastReport >= (4 << 20) || this.position === this.input.size) {
      this.lastReport = this.position;
      postMessage({ run: this.run, progress: { read: this.position, size: this.input.size } });
    }
    return bytes.length;
  },
  create(path) {
    this.targetName = path;
    this.pieces.set(streams.target, []);
    return 0;
  },
  write(stream, view) {
    if (!this.pieces.has(stream)) this.pieces.set(stream, []);
    this.pieces.get(stream).push(view.slice());
    return 0;
  },
  // Starts a run: nothing read, nothing written yet.
  reset(file) {
    this.input = file;
    this.position = 0;
    this.lastReport = 0;
    this.pieces = new Map();
    this.targetName = null;
  },
  taken(stream) {
    return new Blob(this.pieces.get(stream) || [], { type: "application/octet-stream" });
  },
};

let quarnel = null;

// One run of the program with `args`, as `quarnel args...` would.
function run(args) {
  const padded = args.concat(["", "", ""]).slice(0, 3);
  quarnel.ccall("quarnel_run", "number", ["number", "string", "string", "string"],
                [args.length].concat(padded));
}

async function start() {
  quarnel = await QuarnelModule({ quarnelHost: host });
  host.errorNames = JSON.parse(quarnel.UTF8ToString(quarnel._quarnel_error_names()));
  const formats = JSON.parse(quarnel.UTF8ToString(quarnel._quarnel_formats()));
  host.reset(null);
  run([]);  // fewer than two arguments: the usage text
  const usage = await host.taken(streams.stdout).text();
  postMessage({ ready: { formats, usage } });
}

onmessage = async (event) => {
  const { id, file, jobs } = event.data.run;
  host.run = id;
  host.unreadable = false;
  try {
    for (let index = 0; index < jobs.length; ++index) {
      host.reset(file);
      run(jobs[index]);
      if (host.unreadable) {
        postMessage({ run: id, unreadable: true });
        return;
      }
      postMessage({
        run: id,
        result: {
          index,
          stdout: host.taken(streams.stdout),
          target: host.targetName === null ? null : host.taken(streams.target),
          targetName: host.targetName,
        },
      });
    }
    host.reset(file);
    const map = JSON.parse(quarnel.UTF8ToString(quarnel.ccall(
      "quarnel_map", "number", ["string"], [file.name])));
    if (host.unreadable) {
      postMessage({ run: id, unreadable: true });
      return;
    }
    postMessage({ run: id, map });
    postMessage({ run: id, done: true });
  } catch (failure) {
    postMessage({ run: id, failed: String(failure && failure.message || failure) });
  }
};

start().catch((failure) => postMessage({ failed: String(failure) }));
