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
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cases  # noqa: E402
from cases import show  # noqa: E402

TIMEOUT_SECONDS = 120


def write_fixtures(root, case):
    for directory in case.dirs:
        os.makedirs(os.path.join(root, directory), exist_ok=True)
    for name, content in case.files.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(content() if callable(content) else content)


# Changes to the unprivileged user "nobody", since the tests run as root.
AS_NOBODY = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]


def run_case(case, command, platform):
    problems = []
    with tempfile.TemporaryDirectory(prefix="quarnel-e2e-") as root:
        write_fixtures(root, case)
        if case.as_nobody:
            # The program must be reachable for that user wherever the
            # build tree lies.
            os.chmod(root, 0o755)
            copy = os.path.join(root, "quarnel-under-test")
            shutil.copy(command[-1], copy)
            os.chmod(copy, 0o755)
            command = AS_NOBODY + command[:-1] + [copy]
        for name, mode in case.modes.items():
            os.chmod(os.path.join(root, name), mode)
        context = cases.Context(root=root, platform=platform, command=command)
        if case.sweep:
            return case.sweep(context)
        with case.around(context) as extra:
            stdout_file = None
            if case.stdout_to == cases.CLOSED_PIPE:
                reader, writer = os.pipe()
                os.close(reader)
                stdout_file = os.fdopen(writer, "wb")
            elif case.stdout_to:
                stdout_file = open(os.path.join(root, case.stdout_to), "wb")
            try:
                process = subprocess.Popen(
                    command + case.args,
                    cwd=root,
                    stdin=subprocess.PIPE if case.stdin is not None
                    else subprocess.DEVNULL,
                    stdout=stdout_file or subprocess.PIPE,
                    stderr=subprocess.PIPE,
                    preexec_fn=extra.get("preexec"),
                )
                if case.during:
                    case.during(context, process)
                stdout, stderr = process.communicate(input=case.stdin,
                                                     timeout=TIMEOUT_SECONDS)
            finally:
                if stdout_file:
                    stdout_file.close()
        stdout = stdout or b""
        if case.stdout is not None and stdout != case.stdout:
            problems.append("stdout\n  expected %s\n  actual   %s"
                            % (show(case.stdout), show(stdout)))
        if isinstance(case.stderr, bytes) and platform == "linux":
            if stderr != case.stderr:
                problems.append("stderr\n  expected %s\n  actual   %s"
                                % (show(case.stderr), show(stderr)))
        elif case.stderr is not None and not isinstance(case.stderr, bytes):
            if not case.stderr.fullmatch(stderr):
                problems.append("stderr\n  expected /%s/\n  actual   %s"
                                % (case.stderr.pattern.decode(), show(stderr)))
        if case.check:
            problems += case.check(context, stdout, stderr)
        if process.returncode != case.exit:
            problems.append("exit status %d, expected %d"
                            % (process.returncode, case.exit))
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
    return problems


def keep_wineserver_running(runner):
    """Under wine, one server for all cases spares starting it per case."""
    server = os.path.join(os.path.dirname(runner), "wineserver")
    if not os.access(server, os.X_OK):
        server = shutil.which("wineserver")
    if server:
        subprocess.run([server, "-p30"], check=False)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", required=True, help="the quarnel program")
    parser.add_argument("--runner", default="",
                        help="command that runs the binary, e.g. an emulator")
    parser.add_argument("--platform", default="linux",
                        choices=["linux", "windows"])
    parser.add_argument("--sanitized", action="store_true",
                        help="the binary is built with sanitizers: skip the "
                             "cases that limit what their runtimes need")
    parser.add_argument("--node", action="store_true",
                        help="the binary is the npm package's command under node: "
                        "skip the cases that cannot mean the same there (cases.UNDER_NODE)")
    parser.add_argument("--emulated", action="store_true",
                        help="the binary is another architecture's, run by "
                             "qemu-user: skip the cases that cannot mean the "
                             "same there (cases.UNDER_EMULATION)")
    parser.add_argument("--holder", default="",
                        help="Windows program that holds a file open unshared")
    parser.add_argument("--huge", action="store_true",
                        help="also run the cases tagged huge (images of 2 GiB, "
                             "about a minute and 2 GiB of memory)")
    parser.add_argument("-k", default="", help="run only cases whose name contains this")
    parser.add_argument("--tagged", default="",
                        help="run only the cases with this tag")
    parser.add_argument("--untagged", default="",
                        help="run only the cases without this tag")
    parser.add_argument("--quiet", action="store_true",
                        help="name only the cases that failed or were skipped")
    options = parser.parse_args()

    command = shlex.split(options.runner) + [os.path.abspath(options.binary)]
    cases.HOLDER[:] = shlex.split(options.runner) + [os.path.abspath(options.holder)] \
        if options.holder else []
    selected = [c for c in cases.CASES
                if options.k in c.name and options.platform in c.platforms
                and not (options.sanitized and "no-sanitizers" in c.tags)
                and (options.huge or "huge" not in c.tags)
                and (not options.tagged or options.tagged in c.tags)
                and (not options.untagged or options.untagged not in c.tags)]
    names = [c.name for c in cases.CASES]
    duplicates = {n for n in names if names.count(n) > 1}
    if duplicates:
        print("duplicate case names: %s" % sorted(duplicates))
        return 2

    if options.platform == "windows" and options.runner:
        keep_wineserver_running(shlex.split(options.runner)[0])

    failed = 0
    # Skips are said by name, so that a run without a case is never taken
    # for one with it.
    for case in list(selected):
        reason = None
        if options.emulated:
            reason = cases.emulation_skip(case.name)
        if not reason and options.node:
            reason = cases.node_skip(case.name)
        if not reason and "strace" in case.tags and not cases.STRACE:
            reason = "strace is not installed"
        if not reason and case.as_nobody and os.geteuid() != 0:
            reason = "only root can run the program as another user"
        if reason:
            print("skip %s: %s" % (case.name, reason))
            selected.remove(case)
    for case in selected:
        problems = run_case(case, command, options.platform)
        if problems:
            failed += 1
            print("FAIL %s" % case.name)
            for problem in problems:
                print("  " + problem.replace("\n", "\n  "))
        elif not options.quiet:
            print("ok   %s" % case.name)
    skipped = len(cases.CASES) - len(selected)
    print("%d passed, %d failed, %d skipped"
          % (len(selected) - failed, failed, skipped))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
