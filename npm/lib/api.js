// quarnel's JavaScript API: the command's conversions and the web page's
// record map, on bytes in memory, in node and in a browser alike. A plain
// script after host.js: npm/make_lib.py makes lib/index.cjs and
// lib/index.mjs of it, each with the module's build of its own kind.

// The names the program is told; the bytes are the host's whatever they are.
const INPUT_NAME = "input.hex";
const TARGET_NAME = "output";

class QuarnelError extends Error {
  constructor(message) {
    super(message);
    this.name = "QuarnelError";
  }
}

function asBytes(bytes) {
  if (bytes instanceof Uint8Array) return bytes;
  if (bytes instanceof ArrayBuffer) return new Uint8Array(bytes);
  if (ArrayBuffer.isView(bytes)) return new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  throw new TypeError("quarnel: the input must be a Uint8Array, another view of bytes or an ArrayBuffer");
}

// An argument as the command line carries it: text without a NUL.
function asArgument(name, value) {
  const text = String(value);
  if (text.includes("\0")) throw new TypeError(`quarnel: ${name} cannot hold a NUL character`);
  return text;
}

// The API over the module that `factory` makes (once, at first use).
function createApi(factory) {
  const load = moduleLoader(factory);

  async function convert(bytes, options = {}) {
    if (options === null || typeof options !== "object") {
      throw new TypeError("quarnel: the options must be an object, such as { format: \"-t\", target: \"screen\" }");
    }
    const { format = "-b", target = "file" } = options;
    if (target !== "screen" && target !== "file") {
      throw new TypeError('quarnel: target must be "screen" or "file"');
    }
    const input = asBytes(bytes);
    const specifier = asArgument("format", format);
    const { instance, protocol } = await load();
    const host = new MemoryHost(protocol, INPUT_NAME, input);
    const { message } = runProgram(instance, host, [INPUT_NAME, target === "screen" ? "screen" : TARGET_NAME, specifier]);
    if (message !== null) throw new QuarnelError(message);
    return host.taken(target === "screen" ? protocol.streams.stdout : protocol.streams.target);
  }

  async function map(bytes) {
    const input = asBytes(bytes);
    const { instance, protocol } = await load();
    return mapRecords(instance, new MemoryHost(protocol, INPUT_NAME, input), INPUT_NAME);
  }

  async function formats() {
    return (await load()).formats.map((row) => ({ spellings: row.spellings, description: row.description }));
  }

  async function usage() {
    const { instance, protocol } = await load();
    return usageText(instance, protocol);
  }

  return { convert, map, formats, usage, QuarnelError };
}
