// The one JavaScript that speaks quarnel's WebAssembly module's protocol
// (runtime/platform-wasm.cpp, which says its numbers): the host the
// program runs on when its input is bytes in memory, and the one run of
// the program. A plain script, so that it is one text everywhere: the npm
// package wraps it as lib/host.cjs and lib/host.mjs (npm/make_lib.py), and
// the web page's worker takes it as it is, after the module.

// The module, made once by `factory` (its ES or CommonJS build's default
// export), with what it says of itself: the protocol's numbers and the
// formats.
function moduleLoader(factory) {
  let loading = null;
  return () => {
    // The program's exit ends the run, not the process: under node the
    // module would otherwise set the process's exit code as its own.
    const quit = (status, exit) => { throw exit; };
    loading ??= factory({ quit }).then((instance) => ({
      instance,
      protocol: JSON.parse(instance.UTF8ToString(instance._quarnel_protocol())),
      formats: JSON.parse(instance.UTF8ToString(instance._quarnel_formats())),
    }));
    return loading;
  };
}

// The host's number for the failure of `error`: a node error, or any
// object whose `code` names an error (EAGAIN is EWOULDBLOCK). A name the
// module does not know is passed on as the system's code, when there is
// one.
function failureOf(protocol, error) {
  const code = error && error.code;
  const index = protocol.errorNames.indexOf(code === "EAGAIN" ? "EWOULDBLOCK" : code);
  if (index >= 0) return -(1 + index);
  // libuv gives the system's code negated.
  const errno = error && typeof error.errno === "number" ? Math.abs(error.errno) : 0;
  return -(protocol.systemCode + errno);
}

// What every host has: the message of the run's error line, which the
// module tells it (null when there was none).
class Host {
  constructor(protocol) {
    this.protocol = protocol;
  }
  errorLine(message) {
    this.message = message;
  }
}

// A stream's bytes as a memory host keeps them by default: a copy of each
// piece the module writes, as its buffer is used again for the next.
class CopiedPieces {
  constructor() {
    this.pieces = [];
  }
  add(view) {
    this.pieces.push(view.slice());
  }
  all() {
    return this.pieces;
  }
}

// The program's run on bytes in memory: the input is `bytes`, whatever the
// name it is given; standard output and the target are kept by a new
// `Pieces` each (CopiedPieces, or any class with its `add` and `all`).
class MemoryHost extends Host {
  constructor(protocol, name, bytes, Pieces = CopiedPieces) {
    super(protocol);
    this.name = name;
    this.bytes = bytes;
    this.Pieces = Pieces;
    this.streams = new Map();
    this.targetName = null;  // the name the target was created by
  }
  isExistingFile(path) { return path === this.name; }
  isDirectory() { return false; }
  isConsole() { return false; }
  open(path) {
    if (path !== this.name) return failureOf(this.protocol, { code: "ENOENT" });
    this.position = 0;  // the module reads only what it opened
    return 0;
  }
  inputSize() { return this.bytes.length; }
  read(view) {
    const size = Math.min(view.length, this.bytes.length - this.position);
    view.set(this.bytes.subarray(this.position, this.position + size));
    this.position += size;
    return size;
  }
  create(path) {
    this.targetName = path;
    this.streams.set(this.protocol.streams.target, new this.Pieces());
    return 0;
  }
  write(stream, view) {
    if (!this.streams.has(stream)) this.streams.set(stream, new this.Pieces());
    this.streams.get(stream).add(view);
    return 0;
  }
  close() { return 0; }
  // What was written to `stream`, in the pieces its Pieces made of it.
  piecesOf(stream) {
    const pieces = this.streams.get(stream);
    return pieces ? pieces.all() : [];
  }
  // The same as one array (a single piece as it is).
  taken(stream) {
    const pieces = this.piecesOf(stream);
    if (pieces.length === 1) return pieces[0];
    const whole = new Uint8Array(pieces.reduce((size, piece) => size + piece.length, 0));
    let at = 0;
    for (const piece of pieces) {
      whole.set(piece, at);
      at += piece.length;
    }
    return whole;
  }
}

// Runs the program with `args`, as `quarnel args...` would, on `host`.
// Returns how the run ended: `status`, 0 or the last-resort report's, and
// `message`, that of the error line the run wrote, or null (a standard
// output that then refused the line ends with a last-resort status).
function runProgram(instance, host, args) {
  instance.quarnelHost = host;
  host.message = null;
  const padded = args.concat(["", "", ""]).slice(0, 3);
  let status = 0;
  try {
    instance.ccall("quarnel_run", "number", ["number", "string", "string", "string"],
                   [Math.min(args.length, 3)].concat(padded));
  } catch (failure) {
    if (!failure || failure.name !== "ExitStatus") throw failure;
    status = failure.status;
  }
  return { status, message: host.message };
}

// Runs quarnel-map with `args`, as `quarnel-map args...` would, on `host`.
// Returns its exit status.
function runMapCommand(instance, host, args) {
  instance.quarnelHost = host;
  for (const argument of args) {
    instance.ccall("quarnel_map_argument", null, ["string"], [argument]);
  }
  return instance.ccall("quarnel_map_main", "number", [], []);
}

// The program's usage text, as a run with no arguments writes it.
function usageText(instance, protocol) {
  const host = new MemoryHost(protocol, "", new Uint8Array(0));
  runProgram(instance, host, []);
  return new TextDecoder().decode(host.taken(protocol.streams.stdout));
}

// The map of the records of the host's input named `name`.
function mapRecords(instance, host, name) {
  instance.quarnelHost = host;
  return JSON.parse(instance.UTF8ToString(instance.ccall("quarnel_map", "number", ["string"], [name])));
}
