#!/usr/bin/env python3
"""The input and output options of bench/io_options.cpp side by side, in
turns, medians of wall, user and system time (the kernel workers' time
counted as the process's). Input: the program's reader fed by reads of
256 KiB (what the program did), larger reads, mappings of the file (the
program maps 64 MiB at a time), and io_uring reads queued ahead. Output: each job's bytes, formed at the cost
per byte that the job measured (its user time beyond the load's, over its
output), written plainly or with one io_uring write in flight; a new target
each run (with --existing, the one the run before wrote, emptied by the
open), the file system synced first.

  io_options.py --io-options B --quarnel Q --generator G [--sizes 32M 256M]
                [--existing]
"""

import argparse
import os
import resource
import statistics
import subprocess
import tempfile

from floor import JOBS, interleaved, job_command

INPUTS = [("read 256 KiB (the program before)", ["read", str(256 << 10)]),
          ("read 1 MiB", ["read", str(1 << 20)]),
          ("read 4 MiB", ["read", str(4 << 20)]),
          ("map 4 MiB windows, sequential", ["map", str(4 << 20)]),
          ("map 16 MiB windows, sequential", ["map", str(16 << 20)]),
          ("map 64 MiB windows, sequential (the program)", ["map", str(64 << 20)]),
          ("map the whole file, sequential", ["map", str(1 << 40)]),
          ("io_uring, 256 KiB queued ahead", ["ring", str(256 << 10)]),
          ("io_uring, 1 MiB queued ahead", ["ring", str(1 << 20)])]


def run(argv):
    out = subprocess.run(argv, check=True, capture_output=True, text=True).stdout.split()
    values = dict(zip(out[::2], out[1::2]))
    return float(values["wall"]), float(values["user"]), float(values["sys"])


def medians(commands, runs, prepare):
    return interleaved(commands, runs, prepare, measure=run)


def user_time(command, runs=3):
    times = []
    for _ in range(runs):
        before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_utime
        subprocess.run(["sh", "-c", command], check=True)
        times.append(resource.getrusage(resource.RUSAGE_CHILDREN).ru_utime - before)
    return statistics.median(times)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--io-options", required=True)
    parser.add_argument("--quarnel", required=True)
    parser.add_argument("--generator", required=True)
    parser.add_argument("--sizes", nargs="+", default=["32M", "256M"])
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--existing", action="store_true",
                        help="write over the target the run before wrote")
    args = parser.parse_args()
    tool = os.path.abspath(args.io_options)
    q = os.path.abspath(args.quarnel)
    with tempfile.TemporaryDirectory(prefix="quarnel-io-") as work:
        hexfile = os.path.join(work, "in.hex")
        target = os.path.join(work, "target")

        def fresh_target():
            if os.path.exists(target) and not args.existing:
                os.remove(target)
            os.sync()

        print("| image | input | wall | user | system | wall / reads of 256 KiB |")
        print("|---|---|---|---|---|---|")
        for size in args.sizes:
            subprocess.run([args.generator, size, hexfile], check=True)
            timings = medians([[tool, "input"] + argv + [hexfile] for _, argv in INPUTS],
                              args.runs, lambda: None)
            for (name, _), (wall, user, system) in zip(INPUTS, timings):
                print("| %s | %s | %.3f s | %.3f s | %.3f s | %.2f |"
                      % (size, name, wall, user, system, wall / timings[0][0]))
        print()
        print("| image | job | output | forming, ns a byte | write: wall | CPU "
              "| one io_uring write in flight: wall | CPU | wall / write's |")
        print("|---|---|---|---|---|---|---|---|---|")
        for size in args.sizes:
            subprocess.run([args.generator, size, hexfile], check=True)
            load = user_time("%s %s %s" % (q, hexfile, target))
            for name, job_args, to_stdout in JOBS[2:]:
                command = job_command(q, hexfile, job_args, to_stdout, target)
                subprocess.run(["sh", "-c", command], check=True)
                output = os.path.getsize(target)
                ns = max(0.0, user_time(command) - load) / output * 1e9
                (w_wall, w_user, w_sys), (r_wall, r_user, r_sys) = medians(
                    [[tool, "output", mode, "%.4f" % ns, str(output), target]
                     for mode in ("write", "ring")], args.runs, fresh_target)
                print("| %s | `%s` | %d MB | %.3f | %.3f s | %.3f s | %.3f s | %.3f s | %.2f |"
                      % (size, name, output // 1000000, ns, w_wall, w_user + w_sys,
                         r_wall, r_user + r_sys, r_wall / w_wall))
        fresh_target()


if __name__ == "__main__":
    main()
