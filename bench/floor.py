#!/usr/bin/env python3
"""Times each of quarnel's eight jobs against two floors. The copy floor is
`cat IN > /dev/null; cat OUT > TARGET`, where OUT holds exactly the bytes
that quarnel writes for the job. The design floor adds what the design
itself needs beyond copying: an image-sized new buffer touched once
(`dd if=/dev/zero of=/dev/null bs=IMAGE count=1`). Runs are interleaved
(quarnel, copy floor, design floor, quarnel, ...) so that all see the same
state of the machine; the table shows medians of wall and CPU time and
quarnel's wall time divided by each floor's, and against each earlier
quarnel the median of the rounds' ratios, pair by pair. A last row times a
whole run on the bundled example against `cat` of it."""

import argparse
import os
import platform
import resource
import shutil
import statistics
import subprocess
import tempfile
import time

JOBS = [  # (name, quarnel's arguments after IN, whether OUT goes to stdout)
    ("screen -b", ["screen"], True),
    ("file -b", ["OUT"], False),
    ("screen -t", ["screen", "-t"], True),
    ("file -t", ["OUT", "-t"], False),
    ("screen -8", ["screen", "-8"], True),
    ("file -8", ["OUT", "-8"], False),
    ("screen -c", ["screen", "-c"], True),
    ("file -c", ["OUT", "-c"], False),
]


def job_command(quarnel, hexfile, job_args, to_stdout, out):
    """The shell command of one job, its output (file or stdout) at `out`."""
    argv = [out if a == "OUT" else a for a in job_args]
    return "%s %s %s" % (quarnel, hexfile, " ".join(argv)) + (" > " + out if to_stdout else "")


def touch_command(quarnel, hexfile, work):
    """What the design needs beyond copying: a new buffer the size of the
    file's image, touched once."""
    image = os.path.join(work, "image")
    subprocess.run([quarnel, hexfile, image], check=True)
    size = os.path.getsize(image)
    os.remove(image)
    return "dd if=/dev/zero of=/dev/null bs=%d count=1 status=none" % size


def timed(command):
    """Wall and CPU seconds of a shell command and all its children."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    subprocess.run(["sh", "-c", command], check=True)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu


def interleaved_samples(commands, runs, prepare, measure=timed):
    """What `measure` gives for each command ((wall, cpu) by default), run
    in turns after one warm-up: a list of the rounds' results for each."""
    samples = [[] for _ in commands]
    for round_number in range(runs + 1):
        for index, command in enumerate(commands):
            prepare()
            result = measure(command)
            if round_number > 0:
                samples[index].append(result)
    return samples


def medians(samples):
    return [tuple(statistics.median(s[i] for s in runs_of)
                  for i in range(len(runs_of[0]))) for runs_of in samples]


def interleaved(commands, runs, prepare, measure=timed):
    """The medians of what `measure` gives for each command, run in turns."""
    return medians(interleaved_samples(commands, runs, prepare, measure))


def pair_ratio(mine, theirs):
    """The median of the wall-time ratios of the rounds, pair by pair: the
    two ran in the same round, so a drift of the machine's speed between
    rounds does not move it."""
    return statistics.median(a[0] / b[0] for a, b in zip(mine, theirs))


def machine():
    cpu = platform.processor() or platform.machine()
    try:
        with open("/proc/cpuinfo") as info:
            for line in info:
                if line.startswith("model name"):
                    cpu = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    return "%s, %d cores, Linux %s" % (cpu, os.cpu_count(), platform.release())


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quarnel", required=True)
    parser.add_argument("--generator", required=True)
    parser.add_argument("--example", default="examples/firmware.hex")
    parser.add_argument("--sizes", nargs="+", default=["32M", "256M"])
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("--jobs", nargs="+", choices=[name for name, _, _ in JOBS],
                        help="only these jobs (all eight by default)")
    parser.add_argument("--small-runs", type=int, default=200)
    parser.add_argument("--before", action="append", default=[],
                        help="an earlier quarnel to time beside (repeatable)")
    args = parser.parse_args()
    q = os.path.abspath(args.quarnel)
    befores = [os.path.abspath(b) for b in args.before]

    print("Machine: %s; %s; medians of %d interleaved runs.\n"
          % (machine(), time.strftime("%Y-%m-%d"), args.runs))
    for number, before in enumerate(befores, 1):
        print("Before %d: %s" % (number, before))
    extra_head = "".join(" before %d wall | now / before %d | before %d CPU |"
                         % (n, n, n) for n in range(1, len(befores) + 1))
    print("| image | job | quarnel wall | copy floor | design floor "
          "| / copy floor | / design floor | quarnel CPU | design floor CPU |"
          + extra_head)
    print("|---|---|---|---|---|---|---|---|---|" + "---|---|---|" * len(befores))
    with tempfile.TemporaryDirectory(prefix="quarnel-floor-") as work:
        for size in args.sizes:
            hexfile = os.path.join(work, "in.hex")
            subprocess.run([args.generator, size, hexfile], check=True)
            touch = touch_command(q, hexfile, work)
            for name, job_args, to_stdout in JOBS:
                if args.jobs and name not in args.jobs:
                    continue
                out = os.path.join(work, "out")
                expected = os.path.join(work, "expected")
                target = os.path.join(work, "target")
                mine = job_command(q, hexfile, job_args, to_stdout, out)
                # OUT: exactly what quarnel writes for this job.
                subprocess.run(["sh", "-c", mine], check=True)
                os.replace(out, expected)
                copy = "cat %s > /dev/null; cat %s > %s" % (hexfile, expected, target)
                design = copy + "; " + touch

                def prepare():
                    for path in (out, target):
                        if os.path.exists(path):
                            os.remove(path)
                    # No write-back of an earlier run's bytes in the next.
                    os.sync()
                commands = [mine, copy, design]
                commands += [mine.replace(q, before, 1) for before in befores]
                samples = interleaved_samples(commands, args.runs, prepare)
                timings = medians(samples)
                (q_wall, q_cpu), (c_wall, _), (d_wall, d_cpu) = timings[:3]
                extra = "".join(" %.3f s | %.2f | %.3f s |"
                                % (b_wall, pair_ratio(samples[0], b_samples), b_cpu)
                                for (b_wall, b_cpu), b_samples in zip(timings[3:], samples[3:]))
                print("| %s | `%s` | %.3f s | %.3f s | %.3f s | **%.2f** | **%.2f** | %.3f s | %.3f s |"
                      % (size, name, q_wall, c_wall, d_wall, q_wall / c_wall,
                         q_wall / d_wall, q_cpu, d_cpu) + extra)
            os.remove(hexfile)
        example = os.path.abspath(args.example)
        small = "%s %s screen > /dev/null" % (q, example)
        cat = "cat %s > /dev/null" % example
        (q_wall, q_cpu), (f_wall, f_cpu) = interleaved(
            [small, cat], args.small_runs, lambda: None)
        print("| %d B | `screen` on the example vs `cat` | %.2f ms | %.2f ms | | **%.2f** | | %.2f ms | %.2f ms (`cat`) |"
              % (os.path.getsize(example), q_wall * 1e3, f_wall * 1e3,
                 q_wall / f_wall, q_cpu * 1e3, f_cpu * 1e3)
              + " | | |" * len(befores))


if __name__ == "__main__":
    shutil.which("cat") or exit("cat is needed")
    main()
