#!/usr/bin/env python3
"""Runs the quarnel binary on the cases of cases.py, as a user would.

Each case gets a fresh temporary directory holding its fixture files and is
run there; standard output, the exit status and the files the case names are
compared byte for byte.

  run_e2e.py --binary build/debug/quarnel
  run_e2e.py --binary quarnel.exe --runner /usr/lib/wine/wine64 --platform windows
"""

import argparse
import os
import shlex
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cases  # noqa: E402

TIMEOUT_SECONDS = 120


def write_fixtures(root, case):
    for directory in case.dirs:
        os.makedirs(os.path.join(root, directory), exist_ok=True)
    for name, content in case.files.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(content)


def show(data, limit=300):
    text = repr(data)
    return text if len(text) <= limit else text[:limit] + "..."


def run_case(case, command, platform):
    problems = []
    with tempfile.TemporaryDirectory(prefix="quarnel-e2e-") as root:
        write_fixtures(root, case)
        context = cases.Context(root=root, platform=platform)
        with case.around(context) as extra:
            stdout_target = case.stdout_to or subprocess.PIPE
            stdout_file = None
            if case.stdout_to:
                stdout_file = open(case.stdout_to, "wb")
            try:
                result = subprocess.run(
                    command + case.args,
                    cwd=root,
                    stdin=subprocess.DEVNULL,
                    stdout=stdout_file or stdout_target,
                    stderr=subprocess.PIPE,
                    timeout=TIMEOUT_SECONDS,
                    preexec_fn=extra.get("preexec"),
                )
            finally:
                if stdout_file:
                    stdout_file.close()
        stdout = result.stdout if result.stdout is not None else b""
        if case.stdout is not None and stdout != case.stdout:
            problems.append("stdout\n  expected %s\n  actual   %s"
                            % (show(case.stdout), show(stdout)))
        if case.stderr is not None and result.stderr != case.stderr:
            problems.append("stderr\n  expected %s\n  actual   %s"
                            % (show(case.stderr), show(result.stderr)))
        if result.returncode != case.exit:
            problems.append("exit status %d, expected %d"
                            % (result.returncode, case.exit))
        for name, expected in case.outputs.items():
            path = os.path.join(root, name)
            if expected is None:
                if os.path.lexists(path):
                    problems.append("%s exists, expected none" % name)
                continue
            if not os.path.isfile(path):
                problems.append("%s missing" % name)
                continue
            with open(path, "rb") as f:
                actual = f.read()
            if actual != expected:
                problems.append("%s\n  expected %s\n  actual   %s"
                                % (name, show(expected), show(actual)))
        if case.check:
            problems.extend(case.check(context, stdout))
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", required=True, help="the quarnel program")
    parser.add_argument("--runner", default="",
                        help="command that runs the binary, e.g. an emulator")
    parser.add_argument("--platform", default="linux",
                        choices=["linux", "windows"])
    parser.add_argument("-k", default="", help="run only cases whose name contains this")
    options = parser.parse_args()

    command = shlex.split(options.runner) + [os.path.abspath(options.binary)]
    selected = [c for c in cases.CASES
                if options.k in c.name and options.platform in c.platforms]
    names = [c.name for c in cases.CASES]
    duplicates = {n for n in names if names.count(n) > 1}
    if duplicates:
        print("duplicate case names: %s" % sorted(duplicates))
        return 2

    failed = 0
    for case in selected:
        problems = run_case(case, command, options.platform)
        if problems:
            failed += 1
            print("FAIL %s" % case.name)
            for problem in problems:
                print("  " + problem.replace("\n", "\n  "))
        else:
            print("ok   %s" % case.name)
    skipped = len(cases.CASES) - len(selected)
    print("%d passed, %d failed, %d skipped"
          % (len(selected) - failed, failed, skipped))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
