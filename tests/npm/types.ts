// The declarations as a TypeScript user meets them (tsc --noEmit --strict).
import quarnel, { convert, map, formats, usage, QuarnelError, type RecordMap } from "quarnel";

async function check(bytes: Uint8Array, buffer: ArrayBuffer): Promise<void> {
  const file: Uint8Array = await convert(bytes, { format: "-t", target: "file" });
  const screen: Uint8Array = await quarnel.convert(buffer, { format: "c", target: "screen" });
  const records: RecordMap = await map(bytes);
  const first: number = records.ranges[0][0];
  const spelling: string = (await formats())[0].spellings[0];
  const text: string = await usage();
  try {
    await convert(bytes, { format: "-8" });
  } catch (error) {
    if (error instanceof QuarnelError) console.log(error.message);
  }
  console.log(file.length, screen.length, first, spelling, text, records.recordsByType["data"]);
}

export { check };
