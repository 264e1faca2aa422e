#!/usr/bin/env python3
"""Where the time of one quarnel job goes, where no hardware counters can be
read (perf on a VM without them): the medians of user and system time and
of minor page faults of quarnel and of each part of its design floor, run
in turns. quarnel's user time is its own work (decoding and forming text);
its system time is reading, writing and touching new memory, which the
floors' parts price one by one.

  breakdown.py --quarnel Q --generator G --size 256M --job "file -b" [--runs 9]
"""

import argparse
import os
import statistics
import subprocess
import tempfile

from floor import JOBS, job_command, touch_command

JOB_NAMES = [name for name, _, _ in JOBS]


def usage(command):
    """User seconds, system seconds and minor faults of one shell command."""
    child = subprocess.Popen(["sh", "-c", command])
    _, _, rusage = os.wait4(child.pid, 0)
    return rusage.ru_utime, rusage.ru_stime, rusage.ru_minflt


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quarnel", required=True)
    parser.add_argument("--generator", required=True)
    parser.add_argument("--size", default="256M")
    parser.add_argument("--job", default="file -b", choices=JOB_NAMES)
    parser.add_argument("--runs", type=int, default=9)
    args = parser.parse_args()
    _, job_args, to_stdout = JOBS[JOB_NAMES.index(args.job)]
    with tempfile.TemporaryDirectory(prefix="quarnel-breakdown-") as work:
        hexfile, out, copy = (os.path.join(work, n) for n in ("in.hex", "out", "copy"))
        subprocess.run([args.generator, args.size, hexfile], check=True)
        touch = touch_command(args.quarnel, hexfile, work)
        mine = job_command(args.quarnel, hexfile, job_args, to_stdout, out)
        subprocess.run(["sh", "-c", mine], check=True)
        expected = os.path.join(work, "expected")
        os.replace(out, expected)
        parts = [
            ("quarnel " + args.job, mine),
            ("read the hex: cat IN > /dev/null", "cat %s > /dev/null" % hexfile),
            ("write the output: cat OUT > TARGET", "cat %s > %s" % (expected, copy)),
            ("touch the image: dd bs=IMAGE count=1", touch),
        ]
        samples = {name: [] for name, _ in parts}
        for _ in range(args.runs + 1):
            for name, command in parts:
                for path in (out, copy):
                    if os.path.exists(path):
                        os.remove(path)
                os.sync()
                samples[name].append(usage(command))
        print("| %s, %s of image | user | system | minor faults |" % (args.job, args.size))
        print("|---|---|---|---|")
        for name, _ in parts:
            runs = samples[name][1:]  # the first was a warm-up
            print("| %s | %.3f s | %.3f s | %d |" % (
                name, statistics.median(r[0] for r in runs),
                statistics.median(r[1] for r in runs),
                statistics.median(r[2] for r in runs)))


if __name__ == "__main__":
    main()
