#!/usr/bin/env python3
"""Times quarnel and its peers on the same generated inputs and prints the
median wall time, the throughput of hex input, the peak RSS and each peer's
time divided by quarnel's, as a Markdown table."""

import argparse
import json
import os
import platform
import subprocess
import tempfile

# Debian's own interpreter, which the python3-intelhex package installs into.
HEX2BIN = "/usr/bin/python3 /usr/share/python3-intelhex/hex2bin.py"
# hex2bin.py holds about 80 bytes of memory per byte of image: above 64 MiB
# of image it needs more than a bench machine has.
HEX2BIN_LARGEST = 200_000_000
SLOW_SECONDS = 5  # commands slower than this are timed once, not `runs` times


def hyperfine(command, warmup, runs, output):
    # The output is removed before every run, so that no contender pays for
    # truncating what the one before it wrote.
    with tempfile.NamedTemporaryFile(suffix=".json") as report:
        subprocess.run(["hyperfine", "--style", "none", "--warmup", str(warmup),
                        "--runs", str(runs), "--prepare", "rm -f " + output,
                        "--export-json", report.name, command],
                       check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        return json.load(open(report.name))["results"][0]["median"]


def median_seconds(command, runs, output):
    pilot = hyperfine(command, 0, 1, output)
    if pilot > SLOW_SECONDS:
        return pilot
    return hyperfine(command, 1, runs, output)


def peak_rss_kib(command):
    result = subprocess.run(["/usr/bin/time", "-f", "%M", "sh", "-c", command],
                            check=True, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True)
    return int(result.stderr.strip().splitlines()[-1])


def jobs(q, hexfile, binfile, out):
    """(group, name, command): each group's first row is quarnel's."""
    rows = [("raw bytes to a file", "quarnel IN OUT", f"{q} {hexfile} {out}"),
            ("raw bytes to a file", "objcopy -I ihex -O binary",
             f"objcopy -I ihex -O binary {hexfile} {out}"),
            ("raw bytes to a file", "srec_cat -Intel -o -Binary",
             f"srec_cat {hexfile} -Intel -o {out} -Binary"),
            *([("raw bytes to a file", "hex2bin.py (intelhex)",
                f"{HEX2BIN} {hexfile} {out}")]
              if os.path.getsize(hexfile) <= HEX2BIN_LARGEST else []),
            ("raw bytes to a file", "cat IN > /dev/null (floor)",
             f"cat {hexfile} > /dev/null")]
    rows += [("hex items on stdout", "quarnel IN screen", f"{q} {hexfile} screen > {out}"),
             ("hex items on stdout", "xxd -g1 BIN", f"xxd -g1 {binfile} > {out}"),
             ("hex items on stdout", "od -An -tx1 -v BIN", f"od -An -tx1 -v {binfile} > {out}")]
    for flag, what in (("-t", "text"), ("-8", "bit strings"), ("-c", "CSV")):
        group = f"{what} on stdout"
        rows += [(group, f"quarnel IN screen {flag}", f"{q} {hexfile} screen {flag} > {out}"),
                 (group, "xxd -g1 BIN", f"xxd -g1 {binfile} > {out}")]
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quarnel", required=True)
    parser.add_argument("--generator", required=True)
    parser.add_argument("--sizes", nargs="+", default=["16M", "64M"])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--growth", nargs=2, metavar=("SMALL", "LARGE"),
                        help="also time quarnel alone at these two sizes")
    options = parser.parse_args()
    q = os.path.abspath(options.quarnel)

    print(f"Machine: {platform.machine()}, {os.cpu_count()} cores, "
          f"Linux {platform.release()}; medians of {options.runs} runs after a warm-up.\n")
    print("| size | group | command | median s | MB/s of hex | peak RSS MiB | time / quarnel's |")
    print("|---|---|---|---|---|---|---|")
    medians = {}
    with tempfile.TemporaryDirectory(prefix="quarnel-bench-") as work:
        for size in options.sizes:
            hexfile = os.path.join(work, f"image-{size}.hex")
            binfile = os.path.join(work, f"image-{size}.bin")
            out = os.path.join(work, "out")
            subprocess.run([options.generator, size, hexfile, binfile], check=True)
            megabytes = os.path.getsize(hexfile) / 1e6
            base = {}
            for group, name, command in jobs(q, hexfile, binfile, out):
                seconds = median_seconds(command, options.runs, out)
                rss = peak_rss_kib(command) / 1024
                base.setdefault(group, seconds)
                medians[(size, name, group)] = seconds
                ratio = seconds / base[group]
                print(f"| {size} | {group} | `{name}` | {seconds:.3f} | "
                      f"{megabytes / seconds:.0f} | {rss:.1f} | {ratio:.2f} |")
            os.remove(hexfile)
            os.remove(binfile)

        if len(options.sizes) >= 2:
            small, large = options.sizes[0], options.sizes[-1]
            print(f"\nGrowth from {small} to {large} (quarnel rows):\n")
            for (size, name, group), seconds in medians.items():
                if size == large and name.startswith("quarnel"):
                    print(f"- `{name}`: {seconds / medians[(small, name, group)]:.2f} times as long")

        if options.growth:
            times = {}
            for size in options.growth:
                hexfile = os.path.join(work, f"image-{size}.hex")
                binfile = os.path.join(work, f"image-{size}.bin")
                out = os.path.join(work, "out")
                subprocess.run([options.generator, size, hexfile], check=True)
                for _, name, command in jobs(q, hexfile, binfile, out):
                    if name.startswith("quarnel"):
                        times[(size, name)] = median_seconds(command, options.runs, out)
                os.remove(hexfile)
            small, large = options.growth
            print(f"\nGrowth from {small} to {large}, quarnel alone:\n")
            for (size, name), seconds in times.items():
                if size == large:
                    print(f"- `{name}`: {times[(small, name)]:.3f} s, {seconds:.3f} s: "
                          f"{seconds / times[(small, name)]:.2f} times as long")

        # One line of 1 GiB after a valid record.
        long_line = os.path.join(work, "long-line.hex")
        with open(long_line, "wb") as f:
            f.write(b":0300300002337A1E")
            block = b"x" * (1 << 20)
            for _ in range(1024):
                f.write(block)
            f.write(b"\r\n:020000040800F2\r\n")
        out = os.path.join(work, "out")
        command = f"{q} {long_line} {out}"
        print(f"\nOne 1 GiB line after a valid record: {median_seconds(command, 3, out):.3f} s, "
              f"peak RSS {peak_rss_kib(command) / 1024:.1f} MiB")


if __name__ == "__main__":
    main()
