// A consumer as TypeScript compiles it (tsc --strict, then run), as
// CommonJS (this file) and as an ES module (the same text as consumer.mts):
// the declared default export and the named ones are there at run time.
import quarnel, { convert, QuarnelError } from "quarnel";

async function main(): Promise<void> {
  const usage: string = await quarnel.usage();
  const out: Uint8Array = await convert(new TextEncoder().encode(":0300300002337A1E\n"), { format: "-c", target: "screen" });
  let message = "";
  try {
    await quarnel.convert(new Uint8Array(0), { format: "-x" as "-b" });
  } catch (error) {
    if (error instanceof QuarnelError) message = error.message;
  }
  console.log(usage.split("\r\n")[0], new TextDecoder().decode(out).trim(), message);
}

main();
