// The API as an ESM user meets it, from the installed package.
import test from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { convert, map, formats, usage, QuarnelError } from "quarnel";

// The worked example: nine bytes in one record.
const NINE_HEX = new TextEncoder().encode(":09000000486900FF0A7F802041DD\r\n:00000001FF\r\n");
const latin1 = (bytes) => new TextDecoder("latin1").decode(bytes);

test("every form, on the screen and in the file, as the command writes it", async () => {
  const cases = [
    ["-b", "screen", "0x48 0x69 0x00 0xFF \t0x0A 0x7F 0x80 0x20 \n0x41 \n"],
    ["-t", "screen", "Hi..... A\n"],
    ["-8", "screen", "00010010 10010110 00000000 11111111 \t01010000 11111110 00000001 00000100 \n10000010 \n"],
    ["-c", "screen", "72,105,0,255,10,127,128,32,65\n"],
    ["-b", "file", "Hi\u0000\u00ff\n\u007f\u0080 A"],
    ["-t", "file", "0x48 0x69 0x00 0xFF 0x0A 0x7F 0x80 0x20 0x41 "],
    ["-8", "file", "000100101001011000000000111111110101000011111110000000010000010010000010"],
    ["c", "file", "72,105,0,255,10,127,128,32,65"],
  ];
  for (const [format, target, expected] of cases) {
    const out = await convert(NINE_HEX, { format, target });
    assert.ok(out instanceof Uint8Array);
    assert.equal(latin1(out), expected, `${target} ${format}`);
  }
  // The default is the raw bytes; an ArrayBuffer is taken as well.
  const copy = NINE_HEX.slice().buffer;
  assert.deepEqual(await convert(copy), new Uint8Array([0x48, 0x69, 0, 0xff, 0x0a, 0x7f, 0x80, 0x20, 0x41]));
});

test("a message is the command's whatever the format holds, a NUL or options not an object are refused", async () => {
  for (const format of ["x\ny", "-b\r\n", "\u00fc", "-b\n\r\nUsage: "]) {
    await assert.rejects(convert(NINE_HEX, { format }),
                         (error) => error instanceof QuarnelError && error.message === `Invalid format specifier "${format}"`,
                         JSON.stringify(format));
  }
  await assert.rejects(convert(NINE_HEX, { format: "-B" }), { name: "QuarnelError" });
  await assert.rejects(convert(NINE_HEX, { format: "-b\u0000x" }), TypeError);
  await assert.rejects(convert(NINE_HEX, { target: "screen\u0000" }), TypeError);
  for (const options of ["screen", 7, null]) {
    await assert.rejects(convert(NINE_HEX, options), TypeError, String(options));
  }
});

test("the command's failures reject with its message", async () => {
  await assert.rejects(convert(new TextEncoder().encode(":0300300002337A1F\n")),
                       (error) => error instanceof QuarnelError && error.message === "Checksum error 0x1E");
  await assert.rejects(convert(NINE_HEX, { format: "-B" }),
                       (error) => error instanceof QuarnelError && error.message === 'Invalid format specifier "-B"');
  await assert.rejects(convert("text"), TypeError);
  // No data bytes: nothing written, and no failure.
  assert.equal((await convert(new TextEncoder().encode(":00000001FF\n"))).length, 0);
});

test("any view means the bytes it covers, not its whole buffer", async () => {
  // nine.hex with four bytes before it and a faulty line after it.
  const buffer = new ArrayBuffer(4 + NINE_HEX.length + 8);
  new Uint8Array(buffer).set(new TextEncoder().encode(":00\n"), 0);
  new Uint8Array(buffer).set(NINE_HEX, 4);
  new Uint8Array(buffer).set(new TextEncoder().encode(":0Z\n"), 4 + NINE_HEX.length);
  const views = [
    new DataView(buffer, 4, NINE_HEX.length),
    new Int8Array(buffer, 4, NINE_HEX.length),
    new Uint8Array(buffer, 4, NINE_HEX.length),
  ];
  const bytes = await convert(NINE_HEX, { format: "-c", target: "screen" });
  const records = await map(NINE_HEX);
  for (const view of views) {
    assert.deepEqual(await convert(view, { format: "-c", target: "screen" }), bytes, view.constructor.name);
    assert.deepEqual(await map(view), records, view.constructor.name);
  }
  assert.equal(records.records, 2);
});

test("an output of many pieces is all of them, in order", async () => {
  // 100,000 bytes: a CSV line far longer than one buffer of standard output.
  const bytes = Array.from({ length: 100000 }, (_, i) => (i * 7 + (i >> 8)) & 0xff);
  const lines = [];
  for (let at = 0; at < bytes.length; at += 16) {
    const fields = [16, (at >> 8) & 0xff, at & 0xff, 0, ...bytes.slice(at, at + 16)];
    const checksum = -fields.reduce((sum, v) => sum + v, 0) & 0xff;
    lines.push(":" + [...fields, checksum].map((v) => v.toString(16).toUpperCase().padStart(2, "0")).join(""));
  }
  const hex = new TextEncoder().encode(lines.join("\n") + "\n");
  assert.equal(latin1(await convert(hex, { format: "-c", target: "screen" })), bytes.join(",") + "\n");
  assert.deepEqual(await convert(hex), new Uint8Array(bytes));
});

test("the map of a file whose records are out of order", async () => {
  const records = await map(new TextEncoder().encode(
    ":020000040800F2\n:0400100000010203E6\n:0400000004050607E6\n:00000001FF\n"));
  assert.deepEqual(records, {
    recordsByType: {
      "data": 2, "end of file": 1, "extended segment address": 0, "start segment address": 0,
      "extended linear address": 1, "start linear address": 0, "other types": 0,
    },
    records: 4,
    imageBytes: 10,
    bytesOfOtherTypes: 2,
    outOfOrder: 1,
    overlapping: 0,
    afterEndOfFile: 0,
    gaps: 1,
    firstOutOfOrderLine: 3,
    firstOutOfOrderAddress: 0x08000000,
    firstOverlapLine: 0,
    firstOverlapAddress: 0,
    firstOverlapEarlierLine: 0,
    firstAfterEndOfFileLine: 0,
    firstOtherBytesLine: 1,
    firstGap: [0x08000004, 0x08000010],
    verdict: {
      equal: false, offset: 0, line: 1, why: "not data",
      sentence: "The image is not the one placed by address (what objcopy -O binary writes): " +
        "they part at offset 0, where line 1 is not a data record, and its bytes join the image.",
    },
    ranges: [[0x08000000, 0x08000004], [0x08000010, 0x08000014]],
    failure: "",
  });
});

test("formats and usage are the command's", async () => {
  const rows = await formats();
  assert.deepEqual(rows, [
    { spellings: ["-b", "b"], description: "Binary/Numerical output" },
    { spellings: ["-t", "t"], description: "Text output" },
    { spellings: ["-8", "8"], description: "8bit binary output" },
    { spellings: ["-c", "c"], description: "CSV numerical output" },
  ]);
  const text = await usage();
  assert.ok(text.startsWith("Usage: quarnel <input hex file> <output file> [format specifier]\r\n"));
  assert.equal(text.split("\r\n").length, 6);
});

test("the example converts to the bytes the native program wrote", async () => {
  const example = process.env.QUARNEL_EXAMPLE;
  const expected = process.env.QUARNEL_EXAMPLE_BIN;
  if (!example || !expected) return;
  assert.deepEqual(await convert(readFileSync(example)), new Uint8Array(readFileSync(expected)));
});
