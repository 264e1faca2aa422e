// The page's worker: runs the program, compiled to WebAssembly, on the file
// the user chose, off the page's own thread. It follows the module's code
// (QuarnelModule) and its host (npm/lib/host.js) in the same script, and
// keeps only the page's messages.
//
// Messages from the page: {run: {id, file, jobs: [[argument, ...], ...]}}.
// Messages to the page: {ready: {formats, usage}}, and for the run `id`
// {progress: {read, size}} once the file is read, {result: {index,
// stdout, target, targetName}} for each job (Blobs), {map: {...}} and
// {done: true}; {unreadable: true} when the file can no longer be read
// (changed or removed since it was chosen); {failed: text} when the
// browser itself could not go on (its memory, most often).
"use strict";

let loaded = null;  // the module, its protocol and formats

// An output as the page keeps it: in Blobs of up to 32 MiB, each staged
// through a buffer of that size. A Blob costs the browser far more than its
// bytes' copy: one for each of the module's 256 KiB pieces made the 352 MB
// of a 64 MiB image's `screen -b` take 0.30 to 0.52 s to keep, against
// 0.25 to 0.27 s for these (bench/page_compare.py).
class BlobPieces {
  static size = 32 << 20;
  constructor() {
    this.blobs = [];
    this.staged = null;
    this.length = 0;
  }
  add(view) {
    if (this.length + view.length > BlobPieces.size) this.flush();
    if (view.length >= BlobPieces.size) {
      this.blobs.push(new Blob([view]));
      return;
    }
    this.staged ??= new Uint8Array(BlobPieces.size);
    this.staged.set(view, this.length);
    this.length += view.length;
  }
  flush() {
    if (this.length > 0) this.blobs.push(new Blob([this.staged.subarray(0, this.length)]));
    this.length = 0;
  }
  all() {
    this.flush();
    return this.blobs;
  }
}

// The chosen file's bytes, read once a run, every job then running on them
// (whole, the fastest of the ways measured: bench/page_reads.py), or null
// when the browser refuses to read it (a file changed or removed since it
// was chosen).
function readWhole(file, id) {
  let bytes;
  try {
    bytes = new Uint8Array(new FileReaderSync().readAsArrayBuffer(file));
  } catch (failure) {
    // Changed or removed: the browser's own errors for a file it can no
    // longer read. Anything else (its memory) is no fault of the file.
    if (failure && ["NotReadableError", "NotFoundError"].includes(failure.name)) return null;
    throw failure;
  }
  postMessage({ run: id, progress: { read: bytes.length, size: file.size } });
  return bytes;
}

async function start() {
  loaded = await moduleLoader(QuarnelModule)();
  const { instance, protocol, formats } = loaded;
  postMessage({ ready: { formats, usage: usageText(instance, protocol) } });
}

onmessage = (event) => {
  const { id, file, jobs } = event.data.run;
  const { instance, protocol } = loaded;
  const blob = (pieces) => new Blob(pieces, { type: "application/octet-stream" });
  try {
    const bytes = readWhole(file, id);
    if (bytes === null) {
      postMessage({ run: id, unreadable: true });
      return;
    }
    jobs.forEach((args, index) => {
      const host = new MemoryHost(protocol, file.name, bytes, BlobPieces);
      runProgram(instance, host, args);
      postMessage({
        run: id,
        result: {
          index,
          stdout: blob(host.piecesOf(protocol.streams.stdout)),
          target: host.targetName === null ? null : blob(host.piecesOf(protocol.streams.target)),
          targetName: host.targetName,
        },
      });
    });
    const map = mapRecords(instance, new MemoryHost(protocol, file.name, bytes), file.name);
    postMessage({ run: id, map });
    postMessage({ run: id, done: true });
  } catch (failure) {
    postMessage({ run: id, failed: String(failure && failure.message || failure) });
  }
};

start().catch((failure) => postMessage({ failed: String(failure) }));
