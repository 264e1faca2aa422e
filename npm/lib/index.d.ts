// quarnel's JavaScript API.

/** The input: the bytes of an Intel HEX file (any view covers its own bytes only). */
export type HexInput = ArrayBuffer | ArrayBufferView;

/** A format specifier, as the command takes it. */
export type Format = "-b" | "b" | "-t" | "t" | "-8" | "8" | "-c" | "c";

export interface ConvertOptions {
  /** The format specifier; "-b" when absent. */
  format?: Format;
  /** What the command would write on the console ("screen"), or into a file ("file", the default). */
  target?: "screen" | "file";
}

/** A failure of the conversion: the message of the command's error line. */
export class QuarnelError extends Error {
  name: "QuarnelError";
}

/**
 * What `quarnel input.hex <target> <format>` writes: the console's bytes
 * for "screen", the file's for "file" (empty when the file carries no data
 * bytes). The image is the data of every record in file order, not placed
 * by address; `map` tells where the two differ. Rejects with a
 * QuarnelError where the command writes an error line.
 */
export function convert(bytes: HexInput, options?: ConvertOptions): Promise<Uint8Array>;

/**
 * Whether the image (every record's bytes in file order) is the image
 * placed by address, as `objcopy -I ihex -O binary` writes it; where not,
 * the first offset at which the two take their bytes from different places
 * (as a rule the first at which the bytes differ), the line of the record
 * that makes them part there, and why.
 */
export interface Verdict {
  equal: boolean;
  offset: number;
  line: number;
  why: "none" | "not data" | "after end of file" | "gap" | "out of order" | "below the first" | "overlap";
  /** The verdict in one sentence, as the page and quarnel-map say it. */
  sentence: string;
}

/** The records of a file, as the web page's map shows them. */
export interface RecordMap {
  /** Records of each type by its name, in the types' order (00 to 05, then "other types" for every other type). */
  recordsByType: Record<string, number>;
  records: number;
  /** The image's length: the data bytes of every record. */
  imageBytes: number;
  /** Of those, the bytes of records that are not data records. */
  bytesOfOtherTypes: number;
  /** Data records that start below the end of the one before them. */
  outOfOrder: number;
  /** Data records with a byte at an address an earlier one filled. */
  overlapping: number;
  /** Records after the first end-of-file record. */
  afterEndOfFile: number;
  /** Gaps between the address ranges. */
  gaps: number;
  /** The lines (from 1; 0 where there is none) of the first record out of order, overlapping, after the end-of-file record, and not a data record but with bytes. */
  firstOutOfOrderLine: number;
  /** The first address of the first record out of order. */
  firstOutOfOrderAddress: number;
  firstOverlapLine: number;
  /** The first address that the first overlapping record fills again, and the line of the record that filled it before. */
  firstOverlapAddress: number;
  firstOverlapEarlierLine: number;
  firstAfterEndOfFileLine: number;
  firstOtherBytesLine: number;
  /** The first gap's addresses, [first, end), or null. */
  firstGap: [number, number] | null;
  /** Whether the image is the one placed by address that `objcopy -I ihex -O binary` writes. */
  verdict: Verdict;
  /** The addresses the data records fill, [first, end) each, ascending. */
  ranges: Array<[number, number]>;
  /** The reader's message where the file has a fault (the map then holds the records before it), else "". */
  failure: string;
}

export function map(bytes: HexInput): Promise<RecordMap>;

export interface FormatRow {
  /** The two spellings that choose it, the usage text's first. */
  spellings: [string, string];
  description: string;
}

/** The formats, in the usage text's order. */
export function formats(): Promise<FormatRow[]>;

/** The command's usage text. */
export function usage(): Promise<string>;

declare const quarnel: {
  convert: typeof convert;
  map: typeof map;
  formats: typeof formats;
  usage: typeof usage;
  QuarnelError: typeof QuarnelError;
};
export default quarnel;
