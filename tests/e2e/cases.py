"""The end-to-end cases: command lines, fixture files and the exact bytes
expected on standard output and in the files written.

Paths in arguments are relative to the case's own temporary directory.
"""

import collections
import contextlib
import dataclasses
import functools
from typing import Callable, Dict, List, Optional


@dataclasses.dataclass
class Context:
    root: str
    platform: str
    # The command that runs the program (emulator first, if any).
    command: List[str] = dataclasses.field(default_factory=list)


@contextlib.contextmanager
def no_setup(_context):
    yield {}


@dataclasses.dataclass
class Case:
    name: str
    args: List[str]
    # Fixture files: their bytes, or a function that makes them.
    files: Dict[str, object] = dataclasses.field(default_factory=dict)
    dirs: List[str] = dataclasses.field(default_factory=list)
    stdout: Optional[bytes] = b""
    # Exact bytes (checked on Linux, where nothing else writes there), a
    # compiled bytes pattern that must match in full, or None.
    stderr: object = b""
    exit: int = 0
    # Files expected after the run; None means the file must not exist.
    outputs: Dict[str, Optional[bytes]] = dataclasses.field(default_factory=dict)
    platforms: frozenset = frozenset({"linux", "windows"})
    # What the program finds on standard input (nothing when None).
    stdin: Optional[bytes] = None
    # Standard output goes to this path instead of a pipe.
    stdout_to: Optional[str] = None
    # Permission bits set on fixture files after they are written.
    modes: Dict[str, int] = dataclasses.field(default_factory=dict)
    # Run as the unprivileged user "nobody" (the tests run as root).
    as_nobody: bool = False
    # A context manager around the run; it may yield {"preexec": fn}.
    around: Callable = no_setup
    # Called with (context, process) while the program runs.
    during: Optional[Callable] = None
    # "no-sanitizers": the case limits a resource (address space, open
    # files) that the sanitizer runtimes need for themselves. "huge": the
    # case needs minutes or gigabytes and runs only when asked for. "sweep":
    # many runs of the program, each under another limit or failure.
    tags: frozenset = frozenset()
    # Runs the case itself (many runs of the program, say) in place of the
    # one run above, given the context once the fixtures are written;
    # returns the problems found.
    sweep: Optional[Callable] = None
    # Called with (context, stdout, stderr) after the run; returns the
    # problems found beyond the comparisons above.
    check: Optional[Callable] = None


LINUX = frozenset({"linux"})
WINDOWS = frozenset({"windows"})

# As `stdout_to`: standard output is a pipe whose reading end is closed.
CLOSED_PIPE = "<closed pipe>"

# The command that runs the Windows helper which holds a file open unshared
# (set by the harness).
HOLDER = []

USAGE = (b"Usage: quarnel <input hex file> <output file> [format specifier]\r\n"
         b"Format specifier:\t-b : Binary/Numerical output\r\n"
         b"\t\t\t-t : Text output\r\n"
         b"\t\t\t-8 : 8bit binary output\r\n"
         b"\t\t\t-c : CSV numerical output\r\n")


# The format specifiers, as the usage text names them: every loop over the
# forms goes over this list (see the case usage_names_the_forms_of_the_cases).
FORMS = ["-b", "-t", "-8", "-c"]


def show(data, limit=300):
    """`data` for a failure report, cut to `limit` characters."""
    text = repr(data)
    return text if len(text) <= limit else text[:limit] + "..."


def error(message):
    return b"Error: " + message + b"\n\r\n"


def record(data, address=0, kind=0):
    """One Intel HEX record line (without line end) with a correct checksum."""
    fields = bytes([len(data), address >> 8, address & 0xFF, kind]) + data
    checksum = (-sum(fields)) & 0xFF
    return b":" + (fields + bytes([checksum])).hex().upper().encode()


@functools.lru_cache(maxsize=None)
def hex_file(data, line_end=b"\r\n", per_record=16):
    """A hex file carrying `data` in records of `per_record` bytes (made
    once for each)."""
    lines = [record(data[i:i + per_record], i & 0xFFFF)
             for i in range(0, len(data), per_record)]
    lines.append(b":00000001FF")
    return b"".join(line + line_end for line in lines)


# The worked example: nine bytes in one record.
NINE = bytes([0x48, 0x69, 0x00, 0xFF, 0x0A, 0x7F, 0x80, 0x20, 0x41])
NINE_HEX = hex_file(NINE)

NINE_SCREEN = {
    "-b": b"0x48 0x69 0x00 0xFF \t0x0A 0x7F 0x80 0x20 \n0x41 \n",
    "-t": b"Hi..... A\n",
    "-8": (b"00010010 10010110 00000000 11111111 \t01010000 11111110 "
           b"00000001 00000100 \n10000010 \n"),
    "-c": b"72,105,0,255,10,127,128,32,65\n",
}

NINE_FILE = {
    "-b": NINE,
    "-t": b"0x48 0x69 0x00 0xFF 0x0A 0x7F 0x80 0x20 0x41 ",
    "-8": (b"0001001010010110000000001111111101010000111111100000000100"
           b"00010010000010"),
    "-c": b"72,105,0,255,10,127,128,32,65",
}

CASES = []


def add(*new_cases):
    CASES.extend(new_cases)


# --- Arguments and usage -------------------------------------------------

add(
    Case("no_arguments", [], stdout=USAGE),
    Case("one_argument", ["nine.hex"], files={"nine.hex": NINE_HEX},
         stdout=USAGE, outputs={"screen": None}),
    Case("two_arguments_screen_is_hex_layout", ["nine.hex", "screen"],
         files={"nine.hex": NINE_HEX}, stdout=NINE_SCREEN["-b"]),
    Case("two_arguments_file_is_raw_bytes", ["nine.hex", "out.bin"],
         files={"nine.hex": NINE_HEX}, outputs={"out.bin": NINE}),
    Case("fourth_argument_ignored", ["nine.hex", "screen", "-c", "-x", "more"],
         files={"nine.hex": NINE_HEX}, stdout=NINE_SCREEN["-c"]),
)

for flag in FORMS:
    for spelling in [flag, flag[1]]:
        add(Case("screen_%s" % spelling, ["nine.hex", "screen", spelling],
                 files={"nine.hex": NINE_HEX}, stdout=NINE_SCREEN[flag]),
            Case("file_%s" % spelling, ["nine.hex", "out.txt", spelling],
                 files={"nine.hex": NINE_HEX},
                 outputs={"out.txt": NINE_FILE[flag]}))

for bad in ["-B", "-T", "-C", "-x", "", "--b", "b ", "-8x", "B"]:
    add(Case("invalid_format_%r" % bad, ["nine.hex", "screen", bad],
             files={"nine.hex": NINE_HEX},
             stdout=error(b'Invalid format specifier "' + bad.encode() + b'"')
             + USAGE))

add(
    Case("invalid_format_reported_before_missing_source",
         ["missing.hex", "screen", "-x"],
         stdout=error(b'Invalid format specifier "-x"') + USAGE),
    Case("missing_source", ["missing.hex", "screen"],
         stdout=error(b'Unable to locate source file "missing.hex"') + USAGE),
    Case("source_is_directory", ["folder", "screen"], dirs=["folder"],
         stdout=error(b'Unable to locate source file "folder"') + USAGE),
    Case("empty_source_path", ["", "out.bin"],
         stdout=error(b'Unable to locate source file ""') + USAGE,
         outputs={"out.bin": None}),
    Case("target_differing_in_case_is_a_file", ["nine.hex", "Screen", "-c"],
         files={"nine.hex": NINE_HEX}, outputs={"Screen": NINE_FILE["-c"]},
         platforms=LINUX),
    Case("target_upper_case_is_a_file", ["nine.hex", "SCREEN", "-t"],
         files={"nine.hex": NINE_HEX}, outputs={"SCREEN": NINE_FILE["-t"]}),
)

# --- Reading -------------------------------------------------------------

A = record(bytes([0x02, 0x33, 0x7A]), 0x0030)   # :0300300002337A1E
B = b":020000040800F2"                            # extended linear address

add(
    Case("empty_image_writes_nothing", ["eof.hex", "out.bin"],
         files={"eof.hex": b":00000001FF\r\n"}, outputs={"out.bin": None}),
    Case("empty_image_leaves_existing_target", ["eof.hex", "out.bin", "-t"],
         files={"eof.hex": b":00000001FF\r\n", "out.bin": b"old contents"},
         outputs={"out.bin": b"old contents"}),
    Case("empty_file_to_screen", ["empty.hex", "screen"], files={"empty.hex": b""}),
    Case("records_of_every_type_concatenated",
         ["mixed.hex", "screen", "-c"],
         files={"mixed.hex": A + b"\n" + B + b"\r:00000001FF\r\n"
                + record(b"\x01", 0x0000) + b"\r\n"},
         stdout=b"2,51,122,8,0,1\n"),
    Case("checksum_error_no_usage", ["bad.hex", "screen"],
         files={"bad.hex": A + b"\r\n:0300300002337A1F\r\n"},
         stdout=error(b"Checksum error 0x1E")),
    Case("checksum_field_cut_short_fails", ["cut.hex", "screen"],
         files={"cut.hex": b":01000000FF\r\n"},
         stdout=error(b"Checksum error 0x0")),
    Case("not_a_record", ["bad.hex", "screen"],
         files={"bad.hex": A + b"\r\n\r\n"},
         stdout=error(b"Invalid hex file or file corrupted")),
    Case("bad_digit", ["bad.hex", "screen"],
         files={"bad.hex": b":03 0300002337A1E\n"},
         stdout=error(b"Invalid hex data, is file corrupted or invalid?")),
    Case("too_many_bytes", ["bad.hex", "out.bin"],
         files={"bad.hex": b":11ZZ\n"},
         stdout=error(b"Invalid hex file format"), outputs={"out.bin": None}),
    Case("ctrl_z_ends_input", ["z.hex", "screen", "-c"],
         files={"z.hex": A + b"\r\n\x1a:0300300002337A1F\r\n"},
         stdout=b"2,51,122\n"),
    Case("very_long_line_after_valid_record", ["long.hex", "screen", "-c"],
         files={"long.hex": A + b" " * 3_000_000 + b"\n" + B + b"\n"},
         stdout=b"2,51,122,8,0\n"),
    # The Ctrl-Z in a record's trailing text ends the input even with a line
    # end and another record behind it.
    Case("ctrl_z_in_trailing_text_with_line_end_after",
         ["z.hex", "screen", "-c"],
         files={"z.hex": A + b"x" * 50 + b"\x1a\n" + B + b"\n"},
         stdout=b"2,51,122\n"),
)


def forced_decoder(value):
    """The program runs with QUARNEL_DECODER set to `value`, whatever the
    suite was started with."""
    @contextlib.contextmanager
    def around(_context):
        before = os.environ.get("QUARNEL_DECODER")
        os.environ["QUARNEL_DECODER"] = value
        try:
            yield {}
        finally:
            if before is None:
                del os.environ["QUARNEL_DECODER"]
            else:
                os.environ["QUARNEL_DECODER"] = before
    return around


def stdout_matches(pattern):
    def check(_context, stdout, _stderr):
        if re.fullmatch(pattern, stdout):
            return []
        return [f"standard output {show(stdout)} is not {pattern!r}"]
    return check


# The decoder diagnostic: a name the program has no decoder for is one
# error line naming those it has (which depend on the processor it was
# built for), before the file is read, so even an empty file says it; the
# empty value forces nothing; the plain loop gives the same bytes.
USUAL_BYTES = bytes((i * 7 + (i >> 8)) & 0xFF for i in range(4000))
add(
    Case("forced_decoder_unknown", ["empty.hex", "out.bin"],
         files={"empty.hex": b""}, around=forced_decoder("avx9"),
         stdout=None, outputs={"out.bin": None},
         check=stdout_matches(rb'Error: QUARNEL_DECODER names "avx9", which is '
                              rb'none of ([a-z0-9]+, )*plain\n\r\n')),
    Case("forced_decoder_empty_forces_none", ["nine.hex", "out.bin"],
         files={"nine.hex": NINE_HEX}, around=forced_decoder(""),
         outputs={"out.bin": NINE}),
    Case("forced_decoder_plain", ["usual.hex", "out.bin"],
         files={"usual.hex": hex_file(USUAL_BYTES)},
         around=forced_decoder("plain"), outputs={"out.bin": USUAL_BYTES}),
)


def full_length_line(count):
    """A line as long as a 16-byte record, whose count field says `count`,
    its checksum right for the 16 bytes it carries."""
    fields = bytes([count, 0x01, 0x00, 0x00]) + bytes(range(0x41, 0x51))
    return b":" + (fields + bytes([-sum(fields) & 0xFF])).hex().upper().encode()


# A line of a full record's length with any other count, amid full records:
# 00 yields nothing, above 16 is refused, however right the checksum.
SIXTEEN_A = bytes(range(16))
SIXTEEN_B = bytes(range(16, 32))
for count in [0x00] + list(range(0x20, 0x100, 0x10)):
    add(Case("full_length_line_of_count_%02X" % count, ["run.hex", "screen", "-c"],
             files={"run.hex": b"".join(line + b"\n" for line in [
                 record(SIXTEEN_A), full_length_line(count), record(SIXTEEN_B),
                 b":00000001FF"])},
             stdout=(b",".join(b"%d" % b for b in SIXTEEN_A + SIXTEEN_B) + b"\n")
             if count == 0 else error(b"Invalid hex file format")))

# A larger image that crosses every read and write buffer, and the output
# of each form in a file.
BIG = bytes((i * 7 + (i >> 8)) & 0xFF for i in range(300_000))
BIG_FILE = {
    "-b": BIG,
    "-t": b"".join(b"0x%02X " % b for b in BIG),
    "-8": b"".join(format(b, "08b")[::-1].encode() for b in BIG),
    "-c": b",".join(str(b).encode() for b in BIG),
}

add(
    Case("large_image_raw_bytes", ["big.hex", "big.bin"],
         files={"big.hex": hex_file(BIG)}, outputs={"big.bin": BIG}),
    Case("large_image_csv_screen", ["big.hex", "screen", "c"],
         files={"big.hex": hex_file(BIG, b"\n")},
         stdout=BIG_FILE["-c"] + b"\n"),
    Case("large_image_hex_file", ["big.hex", "big.txt", "-t"],
         files={"big.hex": hex_file(BIG, b"\r")},
         outputs={"big.txt": BIG_FILE["-t"]}),
)

# --- Writing -------------------------------------------------------------

add(
    Case("existing_target_replaced_by_shorter", ["nine.hex", "out.bin"],
         files={"nine.hex": NINE_HEX, "out.bin": b"x" * 1000},
         outputs={"out.bin": NINE}),
    Case("empty_target_path_writes_raw_bytes_to_stdout", ["nine.hex", ""],
         files={"nine.hex": NINE_HEX}, stdout=NINE),
    Case("empty_target_path_writes_file_form_to_stdout", ["nine.hex", "", "-8"],
         files={"nine.hex": NINE_HEX}, stdout=NINE_FILE["-8"]),
    Case("target_in_missing_directory", ["nine.hex", "nowhere/out.bin"],
         files={"nine.hex": NINE_HEX}, stdout=error(b"Invalid filename")),
    Case("target_is_directory", ["nine.hex", "folder", "-c"],
         files={"nine.hex": NINE_HEX}, dirs=["folder"],
         stdout=error(b"Access denied")),
)

# Paths longer than 255 characters are used in full, never cut.
LONG_DIR = "/".join(["d" * 100] * 3)
add(
    Case("long_input_and_output_paths",
         [LONG_DIR + "/nine.hex", LONG_DIR + "/" + "o" * 60 + ".txt", "-c"],
         files={LONG_DIR + "/nine.hex": NINE_HEX},
         outputs={LONG_DIR + "/" + "o" * 60 + ".txt": NINE_FILE["-c"],
                  LONG_DIR[:255]: None}),
)

# --- Failures of the system ----------------------------------------------

import fcntl  # noqa: E402
import os  # noqa: E402
import pty  # noqa: E402
import re  # noqa: E402
import resource  # noqa: E402
import shutil  # noqa: E402
import stat  # noqa: E402
import subprocess  # noqa: E402
import tempfile  # noqa: E402


def held(name, lock=None):
    """Another process holds `name` while the program runs: an exclusive
    flock on Linux (or the `lock` given), an unshared open on Windows."""
    @contextlib.contextmanager
    def around(context):
        path = os.path.join(context.root, name)
        if context.platform == "windows":
            holder = subprocess.Popen(HOLDER + [name], cwd=context.root,
                                      stdin=subprocess.PIPE, stdout=subprocess.PIPE)
            try:
                if holder.stdout.readline().strip() != b"held":
                    raise RuntimeError("the holder could not open " + name)
                yield {}
            finally:
                holder.stdin.close()
                holder.wait(timeout=60)
            return
        fd = os.open(path, os.O_RDONLY)
        fcntl.flock(fd, fcntl.LOCK_EX if lock is None else lock)
        try:
            yield {}
        finally:
            os.close(fd)
    return around


def closed(fd):
    """The program starts with its descriptor `fd` closed."""
    @contextlib.contextmanager
    def around(_context):
        yield {"preexec": lambda: os.close(fd)}
    return around


def stdout_read_only(name):
    """The program's standard output is the file `name`, open for reading
    only."""
    @contextlib.contextmanager
    def around(context):
        path = os.path.join(context.root, name)

        def preexec():
            fd = os.open(path, os.O_RDONLY)
            os.dup2(fd, 1)
            os.close(fd)
        yield {"preexec": preexec}
    return around


def limited(kind, value):
    """The program runs with the resource limit `kind` lowered to `value`."""
    @contextlib.contextmanager
    def around(_context):
        yield {"preexec": lambda: resource.setrlimit(kind, (value, value))}
    return around


def fifos(*names, preexec=None):
    """An `around` that makes the FIFOs `names` in the case's directory."""
    @contextlib.contextmanager
    def around(context):
        for name in names:
            os.mkfifo(os.path.join(context.root, name))
        yield {"preexec": preexec} if preexec else {}
    return around


@contextlib.contextmanager
def symlink_loop(context):
    os.symlink("loop", os.path.join(context.root, "loop"))
    yield {}


def fifo_input(name, content, limit_files_to):
    """`name` is a FIFO that receives `content` once the program has opened
    it; before it is written, the program's open-file limit is lowered."""
    around = fifos(name)

    def during(context, process):
        # Opening for writing waits until the program has opened for reading.
        with open(os.path.join(context.root, name), "wb") as fifo:
            if limit_files_to:
                resource.prlimit(process.pid, resource.RLIMIT_NOFILE,
                                 (limit_files_to, limit_files_to))
            fifo.write(content)
    return around, during


# One or more lines of the calling routines follow the raise address.
CALLER_LINES = rb"((?:  \$[0-9A-F]{8}\r\n)+)"
UNHANDLED_DISK_FULL = re.compile(
    rb"An unhandled exception occurred at \$([0-9A-F]{8}) :\r\n"
    rb"EInOutError : Disk Full\r\n  \$\1\r\n" + CALLER_LINES + rb"\r\n")

SOURCE_ROOT = os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__))))
OWN_SOURCES = tuple(os.path.join(SOURCE_ROOT, part, "")
                    for part in ("app", "runtime", "ucommon"))


def own_routine(name, place):
    """Whether addr2line's answer is a routine of quarnel's own sources. A
    build without debug information gives only the symbol's name, and a
    release build carries the C++ runtime in its image: there any named
    routine of the image counts."""
    if place.startswith("/"):
        return place.startswith(OWN_SOURCES)
    if "/" in place:
        # A build that maps its paths (as Debian's does) names a source by
        # its place in the tree, or from the build directory.
        return re.search(r"(^|/)(app|runtime|ucommon)/[^/]+:", place) is not None
    return name != "??"


def routine_name(name):
    """The routine's name without the compiler's suffix for a split-off
    part (main.cold, f() [clone .cold])."""
    return name.split(" [clone")[0].split(".")[0]


def callers_named(context, caller_lines):
    """On Linux, addr2line names each caller line's routine: one of the
    program's own, innermost first, so that the walk ends in main. Elsewhere
    the lines' shape is all there is to check."""
    addresses = re.findall(rb"  \$([0-9A-F]{8})\r\n", caller_lines)
    if context.platform != "linux" or not addresses:
        return [] if addresses else ["no caller lines"]
    # A stripped program (a package's) names nothing, and this machine's
    # binutils may not read another architecture's: the shape is all then.
    symbols = subprocess.run(["nm", "--defined-only", context.command[-1]],
                             capture_output=True)
    if symbols.returncode != 0 or not symbols.stdout.strip():
        return []
    output = subprocess.run(
        ["addr2line", "-a", "-f", "-C", "-i", "-e", context.command[-1]]
        + ["0x" + a.decode() for a in addresses],
        capture_output=True, text=True, check=True).stdout.splitlines()
    # Per address: the address, then a routine and its place for each level
    # of inlining, innermost first; the last pair is the routine that the
    # address lies in.
    answers = []
    for line in output:
        if line.startswith("0x"):
            answers.append([])
        else:
            answers[-1].append(line)
    routines = [(answer[-2], answer[-1]) if len(answer) >= 2 else ("??", "??")
                for answer in answers]
    names = [routine_name(name) for name, _ in routines]
    if statically_linked(context.command[-1]) and "main" in names:
        # A static image holds the C library's start-up code too: the walk
        # goes on through it to the first routine of the process.
        last = len(names) - 1 - names[::-1].index("main")
        addresses, routines = addresses[:last + 1], routines[:last + 1]
    problems = ["caller %s is %s at %s" % (address.decode(), name, place)
                for address, (name, place) in zip(addresses, routines)
                if not own_routine(name, place)]
    if routine_name(routines[-1][0]) != "main":
        problems.append("outermost caller is %s, not main" % routines[-1][0])
    return problems


def check_callers(pattern, group):
    """A check that the caller lines matched by `pattern` name routines of
    the program's own."""
    def check(context, stdout, stderr):
        match = pattern.fullmatch(stderr)
        return callers_named(context, match.group(group)) if match else []
    return check

add(
    Case("output_held_by_another_process", ["nine.hex", "out.bin"],
         files={"nine.hex": NINE_HEX, "out.bin": b"somebody else's"},
         around=held("out.bin"), stdout=error(b"Access denied"),
         outputs={"out.bin": b"somebody else's"}),
    Case("input_held_by_another_process", ["nine.hex", "screen"],
         files={"nine.hex": NINE_HEX}, around=held("nine.hex"),
         stdout=error(b"Access denied")),
    # A reader's shared lock bars the program as much as a writer's.
    Case("output_held_shared_by_another_process", ["nine.hex", "out.bin"],
         files={"nine.hex": NINE_HEX, "out.bin": b"somebody else's"},
         around=held("out.bin", fcntl.LOCK_SH), stdout=error(b"Access denied"),
         outputs={"out.bin": b"somebody else's"}, platforms=LINUX),
    # Readers share an input: another reader's hold does not bar the
    # program, which reads with a shared hold itself (see the flock cases).
    Case("input_read_by_another_process", ["nine.hex", "screen"],
         files={"nine.hex": NINE_HEX}, around=held("nine.hex", fcntl.LOCK_SH),
         stdout=NINE_SCREEN["-b"], platforms=LINUX),
    Case("text_form_to_full_device", ["nine.hex", "/dev/full", "-t"],
         files={"nine.hex": NINE_HEX}, stdout=error(b"Disk Full"),
         platforms=LINUX),
    Case("raw_bytes_to_full_device", ["nine.hex", "/dev/full"],
         files={"nine.hex": NINE_HEX}, stdout=error(b"Disk Full"),
         platforms=LINUX),
    Case("screen_to_full_stdout", ["nine.hex", "screen"],
         files={"nine.hex": NINE_HEX}, stdout_to="/dev/full", stdout=None,
         stderr=UNHANDLED_DISK_FULL, exit=217, platforms=LINUX,
         check=check_callers(UNHANDLED_DISK_FULL, 2)),
    # Not only a full disk: any write that standard output refuses (here it
    # is open for reading only, EBADF) reads "Disk Full".
    Case("screen_to_read_only_stdout", ["nine.hex", "screen"],
         files={"nine.hex": NINE_HEX, "out.txt": b""},
         around=stdout_read_only("out.txt"), stdout=None,
         stderr=UNHANDLED_DISK_FULL, exit=217, outputs={"out.txt": b""},
         platforms=LINUX),
    Case("text_form_to_read_only_stdout", ["nine.hex", "", "-t"],
         files={"nine.hex": NINE_HEX, "out.txt": b""},
         around=stdout_read_only("out.txt"), stdout=None,
         stderr=UNHANDLED_DISK_FULL, exit=217, outputs={"out.txt": b""},
         platforms=LINUX),
    Case("screen_to_closed_stdout", ["nine.hex", "screen", "-t"],
         files={"nine.hex": NINE_HEX}, around=closed(1), stdout=None,
         stderr=UNHANDLED_DISK_FULL, exit=217, platforms=LINUX),
    # /dev/stdin names what standard input is: nothing when it is closed.
    Case("dev_stdin_with_stdin_closed", ["/dev/stdin", "screen", "-c"],
         around=closed(0),
         stdout=error(b'Unable to locate source file "/dev/stdin"') + USAGE,
         platforms=LINUX),
    Case("usage_to_full_stdout", [], stdout_to="/dev/full", stdout=None,
         stderr=UNHANDLED_DISK_FULL, exit=217, platforms=LINUX,
         check=check_callers(UNHANDLED_DISK_FULL, 2)),
    # Windows has no /dev/full; a pipe that nobody reads refuses the writes
    # the same way. (On Linux the program ends by SIGPIPE there.)
    Case("screen_to_closed_pipe", ["nine.hex", "screen"],
         files={"nine.hex": NINE_HEX}, stdout_to=CLOSED_PIPE, stdout=None,
         stderr=UNHANDLED_DISK_FULL, exit=217, platforms=WINDOWS,
         check=check_callers(UNHANDLED_DISK_FULL, 2)),
    Case("unmapped_error_code_fallback", ["nine.hex", "loop"],
         files={"nine.hex": NINE_HEX}, around=symlink_loop,
         stdout=error(b"Unknown Run-Time error : 040"), platforms=LINUX),
    Case("out_of_memory_while_loading", ["huge.hex", "out.bin"],
         files={"huge.hex": (record(bytes(range(16))) + b"\r\n") * 1_200_000},
         # Well below the 19.2 MB image, above what start-up needs.
         around=limited(resource.RLIMIT_AS, 16 << 20),
         stdout=error(b"Out of memory"), outputs={"out.bin": None},
         platforms=LINUX, tags=frozenset({"no-sanitizers"})),
)

# The image is sized from the file once: growing it step by step would need
# the old and the new block at once, more than the address space allows.
RESERVED = bytes(range(256)) * (66 * 1024)  # 16.5 MiB
add(Case("image_reserved_from_file_size", ["reserved.hex", "out.bin"],
         files={"reserved.hex": lambda: hex_file(RESERVED)},
         around=limited(resource.RLIMIT_AS, 32 << 20),
         outputs={"out.bin": RESERVED}, platforms=LINUX,
         tags=frozenset({"no-sanitizers"})))

around, during = fifo_input("slow.hex", NINE_HEX, limit_files_to=3)
add(Case("too_many_open_files", ["slow.hex", "out.bin"], around=around,
         during=during, stdout=error(b"Too many open files"),
         outputs={"out.bin": None}, platforms=LINUX,
         tags=frozenset({"no-sanitizers"})))
around, during = fifo_input("pipe.hex", NINE_HEX, limit_files_to=None)
add(Case("input_from_fifo", ["pipe.hex", "screen", "-c"], around=around,
         during=during, stdout=NINE_SCREEN["-c"], platforms=LINUX))

add(
    Case("target_directory_not_writable", ["nine.hex", "sealed/out.bin"],
         files={"nine.hex": NINE_HEX}, dirs=["sealed"], as_nobody=True,
         stdout=error(b"Access denied"), outputs={"sealed/out.bin": None},
         platforms=LINUX),
    Case("input_without_read_permission", ["secret.hex", "screen"],
         files={"secret.hex": NINE_HEX}, modes={"secret.hex": 0o200},
         as_nobody=True, stdout=error(b"Access denied"), platforms=LINUX),
    Case("target_file_read_only", ["nine.hex", "ro.bin", "-c"],
         files={"nine.hex": NINE_HEX, "ro.bin": b"keep me"},
         modes={"ro.bin": 0o444}, as_nobody=True,
         stdout=error(b"Access denied"), outputs={"ro.bin": b"keep me"},
         platforms=LINUX),
)

def under_umask(mask):
    """The program runs with the file-mode creation mask `mask`."""
    @contextlib.contextmanager
    def around(_context):
        yield {"preexec": lambda: os.umask(mask)}
    return around


def created_with_mode(name, mode):
    def check(context, _stdout, _stderr):
        actual = stat.S_IMODE(os.stat(os.path.join(context.root, name)).st_mode)
        return [] if actual == mode else ["%s has mode %o, not %o" % (name, actual, mode)]
    return check


# A new target gets the usual mode: 0666 less the umask.
for flag in FORMS:
    for mask, mode in [(0o022, 0o644), (0o002, 0o664)]:
        add(Case("created_target_mode_%03o_%s" % (mode, flag), ["nine.hex", "new.out", flag],
                 files={"nine.hex": NINE_HEX}, around=under_umask(mask),
                 check=created_with_mode("new.out", mode),
                 outputs={"new.out": NINE_FILE[flag]}, platforms=LINUX))

# Text files are opened for writing only; the raw-byte file for reading
# and writing, as the Windows open asks.
for flag in FORMS:
    add(Case("target_write_only_%s" % flag, ["nine.hex", "wo.out", flag],
             files={"nine.hex": NINE_HEX, "wo.out": b"old"},
             modes={"wo.out": 0o222}, as_nobody=True,
             stdout=error(b"Access denied") if flag == "-b" else b"",
             outputs={"wo.out": b"old" if flag == "-b" else NINE_FILE[flag]},
             platforms=LINUX))

add(
    Case("target_with_forward_slashes", ["nine.hex", "sub/deeper/out.txt", "-c"],
         files={"nine.hex": NINE_HEX}, dirs=["sub/deeper"],
         outputs={"sub/deeper/out.txt": NINE_FILE["-c"]}),
    Case("target_name_the_system_rejects", ["nine.hex", "what?.bin"],
         files={"nine.hex": NINE_HEX},
         stdout=error(b"Unknown Run-Time error : 123"), platforms=WINDOWS),
    # Not a console either way: the same bytes through a pipe and a file.
    Case("screen_layout_into_a_file", ["nine.hex", "screen", "-8"],
         files={"nine.hex": NINE_HEX}, stdout_to="stdout.txt", stdout=None,
         outputs={"stdout.txt": NINE_SCREEN["-8"]}),
    Case("error_line_into_a_file", ["missing.hex", "screen"],
         stdout_to="stdout.txt", stdout=None,
         outputs={"stdout.txt": error(b'Unable to locate source file "missing.hex"') + USAGE}),
)

add(
    Case("input_from_dev_stdin", ["/dev/stdin", "screen", "-c"], stdin=NINE_HEX,
         stdout=NINE_SCREEN["-c"], platforms=LINUX),
    # The room reserved from the file's size is only a hint: a long line
    # under a tight address space still converts.
    Case("long_line_in_little_memory", ["long.hex", "out.bin"],
         files={"long.hex": A + b"x" * (64 << 20) + b"\r\n" + B + b"\r\n"},
         around=limited(resource.RLIMIT_AS, 24 << 20),
         outputs={"out.bin": bytes([0x02, 0x33, 0x7A, 0x08, 0x00])},
         platforms=LINUX, tags=frozenset({"no-sanitizers"})),
)

def grown_to(name, size):
    """The fixture file `name` is made `size` bytes long, the rest a hole
    that costs no disk."""
    @contextlib.contextmanager
    def around(context):
        os.truncate(os.path.join(context.root, name), size)
        yield {}
    return around


# A file of 4 GiB and more opens, reports its size and reads on a 32-bit
# system too; here a Ctrl-Z ends it after its first record.
add(Case("input_of_more_than_4_gib", ["big.hex", "screen"],
         files={"big.hex": A + b"\r\n\x1A"}, around=grown_to("big.hex", (4 << 30) + 4096),
         stdout=b"0x02 0x33 0x7A \n", platforms=LINUX))

# Reading /proc/self/mem at offset 0 fails with EIO: a read fault.
add(Case("read_fault", ["/proc/self/mem", "screen"],
         stdout=error(b"Unknown Run-Time error : 161"), platforms=LINUX))

# --- The edges of the system: FIFOs, devices, limits, signals -------------

import errno  # noqa: E402
import signal  # noqa: E402
import threading  # noqa: E402
import time  # noqa: E402

# A reader that has gone ends the program as it ends any filter: by SIGPIPE,
# with nothing said. (Windows has no SIGPIPE: screen_to_closed_pipe.)
add(Case("screen_to_a_pipe_whose_reader_went", ["nine.hex", "screen", "-8"],
         files={"nine.hex": NINE_HEX}, stdout_to=CLOSED_PIPE, stdout=None,
         exit=-signal.SIGPIPE, platforms=LINUX))


def late_fifo_reader(name, keep_as):
    """`name` is a FIFO target whose reader comes only after the program has
    started; what it reads is kept in the file `keep_as`."""
    around = fifos(name)

    def during(context, process):
        # The reader comes once the program waits in its open for one (the
        # kernel names that wait wait_for_partner), or has gone: a fixed
        # sleep is too short on a loaded machine.
        deadline = time.monotonic() + 60
        while process.poll() is None and time.monotonic() < deadline:
            with open("/proc/%d/wchan" % process.pid) as wchan:
                if wchan.read() == "wait_for_partner":
                    break
            time.sleep(0.01)
        # Not waiting for a writer: a program that has gone leaves none, and
        # one that waits in its open already counts as one.
        fd = os.open(os.path.join(context.root, name), os.O_RDONLY | os.O_NONBLOCK)
        os.set_blocking(fd, True)
        with os.fdopen(fd, "rb") as fifo:
            data = fifo.read()
        with open(os.path.join(context.root, keep_as), "wb") as kept:
            kept.write(data)
    return around, during


for flag in FORMS:
    # Less than a pipe holds: nothing waits for the reader unless the open
    # does.
    around, during = late_fifo_reader("out.fifo", "read.bin")
    add(Case("fifo_target_late_reader_%s" % flag, ["nine.hex", "out.fifo", flag],
             files={"nine.hex": NINE_HEX}, around=around, during=during,
             outputs={"read.bin": NINE_FILE[flag]}, platforms=LINUX))


@contextlib.contextmanager
def dev_null_locked(_context):
    fd = os.open("/dev/null", os.O_RDONLY)
    fcntl.flock(fd, fcntl.LOCK_EX)
    try:
        yield {}
    finally:
        os.close(fd)


def parallel_runs(args, count, keep_as):
    """While the case's own run goes on, `count` more runs of the program
    with `args`, where "%d" in an argument is the run's number (inputs are
    held exclusively, so each run needs its own); their exit statuses and
    outputs are kept in `keep_as`."""
    def during(context, _process):
        others = [subprocess.Popen(context.command
                                   + [a.replace("%d", str(i)) for a in args],
                                   cwd=context.root, stdout=subprocess.PIPE)
                  for i in range(count)]
        results = [b"%d %r" % (p.wait(), p.stdout.read()) for p in others]
        with open(os.path.join(context.root, keep_as), "wb") as kept:
            kept.write(b"\n".join(results))
    return during


add(Case("device_target_shared_with_other_writers",
         ["big.hex", "/dev/null", "-8"],
         files={name: hex_file(BIG) for name in
                ["big.hex", "big0.hex", "big1.hex", "big2.hex"]},
         around=dev_null_locked,
         during=parallel_runs(["big%d.hex", "/dev/null", "-8"], 3, "others.txt"),
         outputs={"others.txt": b"\n".join([b"0 b''"] * 3)}, platforms=LINUX),
    Case("device_input_shared_with_other_readers", ["/dev/null", "screen"],
         around=dev_null_locked, platforms=LINUX))

for flag in FORMS:
    # Past the limit the write fails; what reached the file is the start of
    # the output, to the byte.
    add(Case("file_size_limit_%s" % flag, ["big.hex", "out.bin", flag],
             files={"big.hex": hex_file(BIG)},
             around=limited(resource.RLIMIT_FSIZE, 1000),
             stdout=error(b"Disk Full"), outputs={"out.bin": BIG_FILE[flag][:1000]},
             platforms=LINUX))


def nonblocking_stdout_pipe(args, expected):
    """Standard output is a pipe that somebody else made non-blocking, read
    slowly: a full pipe is waited for, not reported."""
    def sweep(context):
        read_end, write_end = os.pipe()
        os.set_blocking(write_end, False)
        process = subprocess.Popen(context.command + args, cwd=context.root,
                                   stdout=write_end, stderr=subprocess.PIPE)
        os.close(write_end)
        time.sleep(0.3)
        chunks = []
        while True:
            chunk = os.read(read_end, 1 << 16)
            if not chunk:
                break
            chunks.append(chunk)
        os.close(read_end)
        process.wait(timeout=60)
        data = b"".join(chunks)
        problems = []
        if data != expected:
            problems.append("stdout: %d bytes, expected %d" % (len(data), len(expected)))
        if process.returncode != 0:
            problems.append("exit status %d" % process.returncode)
        return problems
    return sweep


add(Case("nonblocking_stdout_screen", [], files={"big.hex": hex_file(BIG)},
         sweep=nonblocking_stdout_pipe(
             ["big.hex", "screen", "-c"], BIG_FILE["-c"] + b"\n"),
         platforms=LINUX),
    Case("nonblocking_stdout_raw_bytes", [], files={"big.hex": hex_file(BIG)},
         sweep=nonblocking_stdout_pipe(["big.hex", ""], BIG), platforms=LINUX))


def sent_signal(name, number):
    def during(context, process):
        path = os.path.join(context.root, name)
        # Opening the writing end succeeds once the program has opened the
        # reading end, after its start-up.
        deadline = time.monotonic() + 30
        while True:
            try:
                fd = os.open(path, os.O_WRONLY | os.O_NONBLOCK)
                break
            except OSError as failure:
                if failure.errno != errno.ENXIO or time.monotonic() > deadline:
                    raise
                time.sleep(0.01)
        try:
            time.sleep(0.1)
            process.send_signal(number)
            process.wait(timeout=30)
        finally:
            os.close(fd)
    return during


for number in [signal.SIGSEGV, signal.SIGBUS, signal.SIGFPE, signal.SIGILL,
               signal.SIGTRAP]:
    # Sent by somebody else, not a fault of the program: the default action.
    add(Case("signal_from_outside_%s" % number.name, ["wait.fifo", "screen"],
             # The program blocks reading a FIFO whose writer never writes;
             # no core file is written when the signal ends it.
             around=fifos("wait.fifo", preexec=lambda: resource.setrlimit(
                 resource.RLIMIT_CORE, (0, 0))),
             during=sent_signal("wait.fifo", number), exit=-number,
             stderr=None, platforms=LINUX))


# The system loader's own words when it cannot map the program's libraries
# or their thread-local storage; some glibc versions say only "out of
# memory".
LOADER_REFUSAL = re.compile(rb".*(error while loading shared libraries|"
                            rb"cannot allocate TLS).*|out of memory\n", re.S)


def statically_linked(path):
    """Whether the ELF program at `path` has no interpreter (no PT_INTERP
    program header): the kernel itself loads it, and a failed load past the
    point of no return ends the process by SIGSEGV before any of its code
    runs."""
    with open(path, "rb") as program:
        header = program.read(64)
        if header[:4] != b"\x7fELF":
            return False
        wide, order = header[4] == 2, "little" if header[5] == 1 else "big"
        field = (lambda at, size: int.from_bytes(header[at:at + size], order))
        offset = field(32, 8) if wide else field(28, 4)
        entry_size = field(54, 2) if wide else field(42, 2)
        entries = field(56, 2) if wide else field(44, 2)
        program.seek(offset)
        table = program.read(entry_size * entries)
    return all(int.from_bytes(table[i:i + 4], order) != 3
               for i in range(0, len(table), entry_size))
RUN_ERROR = re.compile(rb"Runtime error (\d+) at \$([0-9A-F]{8})\r\n"
                       rb"  \$\2\r\n" + CALLER_LINES + rb"\r\n")


def address_space_sweep(args, expected, must_end_in, full_stdout=False):
    """Runs the program under address-space limits from 1 MiB to 24 MiB:
    every run ends in the loader's refusal (for a static program, the
    kernel's, below every limit it ran at), the run-time error report of
    exhausted memory (203), the out-of-memory error line or success, never
    in the C++ runtime's abort nor in any other number. The limits are tried
    256 KiB apart, then 16 KiB apart wherever the ending changes between
    two of them. With `full_stdout`, standard output is /dev/full: the
    reports go to standard error, each with its own exit status, and the
    error line and success become the unhandled-exception report."""
    def sweep(context):
        problems = []
        endings = {}
        callers_seen = set()
        static = statically_linked(context.command[-1])

        def run_at(limit):
            with open("/dev/full" if full_stdout else os.devnull, "wb") as full:
                run = subprocess.run(
                    context.command + args, cwd=context.root,
                    stdout=full if full_stdout else subprocess.PIPE,
                    stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, timeout=30,
                    preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_AS, (limit, limit)))
            # Where the reports and the error line go, and what else must
            # stay empty.
            said, quiet = (run.stderr, b"") if full_stdout else (run.stdout, run.stderr)
            report = RUN_ERROR.fullmatch(said)
            if run.returncode == 127 and LOADER_REFUSAL.fullmatch(run.stderr) \
                    and not run.stdout:
                endings[limit] = "loader"
            elif static and run.returncode == -signal.SIGSEGV \
                    and not run.stdout and not run.stderr:
                # The kernel could not load the program (execve fails with
                # ENOMEM after the old image is gone).
                endings[limit] = "loader"
            elif full_stdout and run.returncode == 217 \
                    and UNHANDLED_DISK_FULL.fullmatch(run.stderr):
                endings[limit] = "unhandled-exception report"
            elif report and report.group(1) == b"203" \
                    and run.returncode == 203 and not quiet:
                endings[limit] = "run-time error report"
                if report.group(3) not in callers_seen:
                    callers_seen.add(report.group(3))
                    problems.extend("limit %d KiB: %s" % (limit >> 10, problem)
                                    for problem in callers_named(context, report.group(3)))
            elif not full_stdout and run.stdout in (expected, error(b"Out of memory")) \
                    and run.returncode == 0 and not run.stderr:
                endings[limit] = "error line" if run.stdout != expected else "success"
            else:
                endings[limit] = "problem"
                problems.append("limit %d KiB: exit %d, stdout %s, stderr %s"
                                % (limit >> 10, run.returncode,
                                   show(run.stdout, 120), show(run.stderr, 120)))

        fine, coarse = 16 << 10, 256 << 10
        coarse_limits = list(range(1 << 20, 24 << 20, coarse))
        for limit in coarse_limits:
            run_at(limit)
        for low, high in zip(coarse_limits, coarse_limits[1:]):
            if endings[low] != endings[high] or endings[low] == "problem":
                for limit in range(low + fine, high, fine):
                    run_at(limit)
        for ending in must_end_in:
            if ending not in endings.values():
                problems.append("no run ended in the %s" % ending)
        # Refused only below every limit at which the program ran at all.
        ran = [limit for limit, ending in endings.items() if ending != "loader"]
        refused = [limit for limit, ending in endings.items() if ending == "loader"]
        if ran and refused and max(refused) > min(ran):
            problems.append("refused to start at %d KiB, above a run at %d KiB"
                            % (max(refused) >> 10, min(ran) >> 10))
        return problems[:5]
    return sweep


add(Case("address_space_sweep_start_up", [], sweep=address_space_sweep([], USAGE, ["success", "run-time error report"]),
         platforms=LINUX, tags=frozenset({"sweep", "no-sanitizers"})),
    Case("address_space_sweep_conversion", [], files={"nine.hex": NINE_HEX},
         # Just above start-up's needs the run step's first buffer cannot
         # be had: the error line.
         sweep=address_space_sweep(["nine.hex", "screen", "-c"], NINE_SCREEN["-c"],
                                   ["success", "run-time error report",
                                    "error line"]),
         platforms=LINUX, tags=frozenset({"sweep", "no-sanitizers"})),
    # A report that standard output refuses goes to standard error and
    # keeps its own exit status: 203 for exhausted memory, not 217.
    Case("address_space_sweep_conversion_to_full_stdout", [], files={"nine.hex": NINE_HEX},
         sweep=address_space_sweep(["nine.hex", "screen"], None,
                                   ["run-time error report", "unhandled-exception report"],
                                   full_stdout=True),
         platforms=LINUX, tags=frozenset({"sweep", "no-sanitizers"})))


# Failures injected into the system calls of a long conversion, one call at
# a time, by strace. The calls the system's loader makes before the
# program's own code runs (it maps and reads the libraries) are not failed:
# below them the loader refuses to start the program, which is not the
# program's to handle. The unit tests fail every allocation.
STRACE = shutil.which("strace")
# Long enough for many reads of the input and many writes of every form's
# output (1 MiB and more). Made when a case that needs one runs (see
# `files`).
@functools.lru_cache(maxsize=None)
def long_hex(size):
    return hex_file(bytes((i * 13 + (i >> 9)) & 0xFF for i in range(size)))


LONG_HEX = {spelling: functools.partial(long_hex, size)
            for spelling, size in [("-b", 400_000), ("-t", 1_100_000),
                                   ("-8", 400_000), ("-c", 400_000)]}


def traced_environment():
    """The environment of a program run under strace: LeakSanitizer cannot
    work under a tracer."""
    return dict(os.environ, ASAN_OPTIONS=":".join(
        filter(None, [os.environ.get("ASAN_OPTIONS"), "detect_leaks=0"])))


def traced(context, syscall, args, inject=None, also=()):
    """Runs the program under strace, counting `syscall` or failing it as
    `inject` says, and doing what the strace options `also` say besides.
    Returns the run, the most calls any thread made and how many the process
    made before its own code installed its fault handlers (its first
    sigaltstack)."""
    # strace injects only into calls it traces.
    injected = [option.split("=", 1)[1].split(":", 1)[0] for option in also
                if option.startswith("inject=")]
    with tempfile.NamedTemporaryFile(dir=context.root) as log:
        options = ["-e", "inject=%s:%s" % (syscall, inject)] if inject else []
        run = subprocess.run(
            [STRACE, "-f", "-qq", "-o", log.name,
             "-e", "trace=%s" % ",".join([syscall, "sigaltstack"] + injected)]
            + options + list(also) + context.command + args, cwd=context.root,
            capture_output=True, stdin=subprocess.DEVNULL, timeout=60,
            env=traced_environment())
        calls = collections.Counter()
        before_own_code = None
        for line in open(log.name, "rb"):
            thread, call = line.split(None, 1)
            if call.startswith(b"sigaltstack("):
                if before_own_code is None:
                    before_own_code = calls[thread]
            elif call.startswith(syscall.encode() + b"("):
                calls[thread] += 1
    return run, max(calls.values(), default=0), before_own_code or 0


def ends_as_promised(whole, run, failure_text):
    """None when the run gave its whole output, or a true prefix of it and
    then the error line of `failure_text`; or, where the error line itself
    was refused, a true prefix and the report of the escaped failure (or,
    that refused too, the unhandled-exception report and 217); or, where
    memory ran out before set-up, the run-time error report 203. Otherwise
    what went wrong."""
    line = error(failure_text)
    out = run.stdout
    if run.returncode == 0 and not run.stderr:
        if out == whole:
            return None
        if out.endswith(line) and whole.startswith(out[:-len(line)]):
            return None
    # The error line refused too: the report of the escaped failure.
    escaped = re.compile(rb"exception at [0-9A-F]{8}:\nDisk Full\.\r\n")
    report = escaped.search(out)
    if run.returncode == 0 and report and report.end() == len(out) \
            and whole.startswith(out[:report.start()]):
        return None
    # And that report refused: the unhandled-exception report, on standard
    # output after the prefix, or on standard error.
    if run.returncode == 217 and failure_text == b"Disk Full":
        report = UNHANDLED_DISK_FULL.search(out)
        if report and report.end() == len(out) and not run.stderr \
                and whole.startswith(out[:report.start()]):
            return None
        if UNHANDLED_DISK_FULL.fullmatch(run.stderr) and whole.startswith(out):
            return None
    report = RUN_ERROR.fullmatch(out)
    if report and report.group(1) == b"203" and run.returncode == 203:
        return None
    return "exit %d, %d bytes out (%d whole), ending %s, stderr %s" % (
        run.returncode, len(out), len(whole), show(out[-60:], 80),
        show(run.stderr, 120))


def injected_failures(args, syscall, error_name, failure_text, also=None):
    """Fails the n-th `syscall` of each thread with `error_name`, for every
    n the program reaches; `also`, given the context and the arguments,
    gives strace options for every run besides."""
    def sweep(context):
        options = also(context, args) if also else []
        whole, most, loader = traced(context, syscall, args, also=options)
        if whole.returncode != 0 or whole.stderr:
            return ["the run without failures: exit %d" % whole.returncode]
        problems = []
        for n in range(loader + 1, most + 1):
            run, _, _ = traced(context, syscall, args,
                               "error=%s:when=%d" % (error_name, n), options)
            problem = ends_as_promised(whole.stdout, run, failure_text)
            if problem:
                problems.append("%s %d: %s" % (syscall, n, problem))
        return problems[:5]
    return sweep


# The sanitizer runtimes make write and mmap calls of their own, which the
# injection would fail: those sweeps are for plain builds.
for spelling in FORMS:
    add(Case("every_write_failing_screen_%s" % spelling, [],
             files={"long.hex": LONG_HEX[spelling]},
             sweep=injected_failures(["long.hex", "screen", spelling], "write",
                                     "ENOSPC", b"Disk Full"),
             platforms=LINUX, tags=frozenset({"strace", "sweep", "no-sanitizers"})),
        Case("every_mmap_failing_screen_%s" % spelling, [],
             files={"long.hex": LONG_HEX[spelling]},
             sweep=injected_failures(["long.hex", "screen", spelling], "mmap",
                                     "ENOMEM", b"Out of memory"),
             platforms=LINUX, tags=frozenset({"strace", "sweep", "no-sanitizers"})))
add(Case("every_read_failing_on_a_large_input", [],
         files={"long.hex": LONG_HEX["-b"]},
         sweep=injected_failures(["long.hex", "out.bin"], "read", "EIO",
                                 b"Unknown Run-Time error : 161"),
         platforms=LINUX, tags=frozenset({"strace", "sweep"})))


def calls_made(context, syscall, args):
    """The lines of strace's log for each `syscall` call of one run."""
    with tempfile.NamedTemporaryFile(dir=context.root) as log:
        subprocess.run([STRACE, "-qq", "-o", log.name, "-e", "trace=%s" % syscall]
                       + context.command + args, cwd=context.root,
                       capture_output=True, stdin=subprocess.DEVNULL, timeout=60,
                       env=traced_environment())
        return [line for line in open(log.name, "rb")
                if line.startswith(syscall.encode() + b"(")]


# The bytes of each read of the input.
READ_CHUNK = 256 * 1024


def input_reads(context, args):
    """The numbers of the read calls that read the input `args[0]`, as a
    traced run shows them: the reads of a whole piece."""
    return [number for number, call in enumerate(calls_made(context, "read", args), 1)
            if call.rstrip().endswith(b", %d) = %d" % (READ_CHUNK, READ_CHUNK))]


SCRATCH_FILE_SYSTEMS = ["the root file system", "tmpfs", "ext4"]


@contextlib.contextmanager
def scratch_directory(context, kind):
    """A directory on the file system `kind`: the case's own (on the root
    file system), one made in /dev/shm, or an ext4 image mounted by loop.
    Yields None where the machine cannot give it."""
    if kind == "the root file system":
        yield context.root
        return
    if kind == "tmpfs":
        with tempfile.TemporaryDirectory(dir="/dev/shm") as directory:
            yield directory
        return
    image = os.path.join(context.root, "ext4.img")
    mount = os.path.join(context.root, "ext4")
    os.mkdir(mount)
    with open(image, "wb") as f:
        f.truncate(16 << 20)
    made = subprocess.run(["mkfs.ext4", "-q", "-F", image], capture_output=True)
    if made.returncode != 0 or subprocess.run(
            ["mount", "-o", "loop", image, mount], capture_output=True).returncode != 0:
        yield None
        return
    try:
        yield mount
    finally:
        subprocess.run(["umount", mount], check=True)


def shrinking_while_read(args, cuts):
    """The input `args[0]` is cut to each length that `cuts` gives (a
    function of the file's bytes) while the program stands stopped at its
    second read of it: a file that ends before the length it had when
    opened is a failed read, its error line and no target, never a shorter
    image; on each file system of SCRATCH_FILE_SYSTEMS."""
    def sweep(context):
        reads = input_reads(context, args)
        if len(reads) < 3:
            return ["the input was read in %d pieces" % len(reads)]
        original = open(os.path.join(context.root, args[0]), "rb").read()
        problems = []
        for kind in SCRATCH_FILE_SYSTEMS:
            with scratch_directory(context, kind) as directory:
                if directory is None:
                    print("  (no %s on this machine: its cuts are not tried)" % kind)
                    continue
                paths = [os.path.join(directory, "in-" + args[0]),
                         os.path.join(directory, "out-" + args[1])]
                for where, keep in cuts(original):
                    with open(paths[0], "wb") as f:
                        f.write(original)
                    problems.extend("%s, cut %s (%d bytes): %s" % (kind, where, keep, problem)
                                    for problem in shrunk_once(context, paths, reads[1], keep))
        return problems
    return sweep


def shrunk_once(context, args, number, keep):
    """The problems of one run whose input is cut to `keep` bytes while it
    stands stopped at its `number`-th read call."""
    target = args[1]
    if os.path.exists(target):
        os.remove(target)
    with tempfile.NamedTemporaryFile(dir=context.root) as log:
        process = subprocess.Popen(
            [STRACE, "-qq", "-o", log.name, "-e", "trace=read",
             "-e", "inject=read:signal=SIGSTOP:when=%d" % number]
            + context.command + args, cwd=context.root,
            stdout=subprocess.PIPE, stderr=subprocess.PIPE,
            stdin=subprocess.DEVNULL, env=traced_environment())
        # strace says when the stop has taken hold.
        deadline = time.monotonic() + 60
        while b"stopped by SIGSTOP" not in open(log.name, "rb").read():
            if process.poll() is not None or time.monotonic() > deadline:
                process.kill()
                return ["the program never stopped at its input's read"]
            time.sleep(0.01)
        os.truncate(args[0], keep)
        program = children_of(process.pid)[0]
        os.kill(program, signal.SIGCONT)
        out, err = process.communicate(timeout=60)
    problems = []
    if process.returncode != 0 or err:
        problems.append("exit %d, stderr %s" % (process.returncode, show(err)))
    if out != error(b"Unknown Run-Time error : 161"):
        problems.append("stdout %s" % show(out, 120))
    if os.path.exists(target):
        problems.append("the target was written")
    return problems


def cuts_around_the_second_read(text):
    """Inside the piece read before the stop, where the next piece starts,
    and at a line end further on."""
    return [("inside the piece read", READ_CHUNK // 2),
            ("at the next piece's start", READ_CHUNK),
            ("at a later line end", text.index(b"\n", 3 * READ_CHUNK) + 1)]


def children_of(pid):
    """The process numbers of the children of `pid`."""
    with open("/proc/%d/task/%d/children" % (pid, pid)) as children:
        return [int(child) for child in children.read().split()]


add(Case("input_shrinking_while_read", [],
         files={"long.hex": LONG_HEX["-b"]},
         sweep=shrinking_while_read(["long.hex", "out.bin"], cuts_around_the_second_read),
         platforms=LINUX, tags=frozenset({"strace", "sweep"})))


def status_query_failures(args, old, whole, failures):
    """Fails the n-th status query (newfstatat, behind stat and fstat) with
    EIO, for every n the program reaches, with an old file at the target
    `args[1]`: each run either writes the whole output and nothing else, or
    gives one of the outputs `failures` and leaves the old file as it was;
    never the new output over the old file's tail. Each of `failures` must
    arise for some n."""
    def sweep(context):
        target = os.path.join(context.root, args[1])

        def run_failing(inject):
            with open(target, "wb") as f:
                f.write(old)
            run, most, loader = traced(context, "newfstatat", args, inject)
            with open(target, "rb") as f:
                return run, most, loader, f.read()

        run, most, loader, written = run_failing(None)
        if run.stdout or written != whole:
            return ["the run without failures: stdout %s" % show(run.stdout)]
        problems = []
        seen = set()
        for n in range(loader + 1, most + 1):
            run, _, _, written = run_failing("error=EIO:when=%d" % n)
            if run.returncode != 0 or run.stderr:
                problems.append("newfstatat %d: exit %d" % (n, run.returncode))
            elif run.stdout in failures:
                seen.add(run.stdout)
                if written != old:
                    problems.append("newfstatat %d: %s, the target changed to %s"
                                    % (n, show(run.stdout), show(written, 80)))
            elif run.stdout or written != whole:
                problems.append("newfstatat %d: stdout %s, the target %s"
                                % (n, show(run.stdout), show(written, 80)))
        for failure in failures:
            if failure not in seen:
                problems.append("no status query gave %s" % show(failure))
        return problems[:5]
    return sweep


def injected_once(args, syscall, inject, stdout, outputs, which=None):
    """One run with `syscall` failed as `inject` says: at every call, or,
    given `which`, at the call it picks, given the context and the
    arguments. Standard output and the files named must be as given, the
    exit status 0."""
    def sweep(context):
        fail = inject
        if which:
            fail += ":when=%d" % which(context, args)
        run, _, _ = traced(context, syscall, args, fail)
        problems = []
        if run.returncode != 0 or run.stderr:
            problems.append("exit %d, stderr %s" % (run.returncode, show(run.stderr)))
        if run.stdout != stdout:
            problems.append("stdout %s, expected %s" % (show(run.stdout), show(stdout)))
        for name, expected in outputs.items():
            path = os.path.join(context.root, name)
            actual = open(path, "rb").read() if os.path.isfile(path) else None
            if actual != expected:
                problems.append("%s: %s, expected %s" % (name, show(actual), show(expected)))
        return problems
    return sweep


OLD_TARGET = b"old contents that must never show behind the new\n" * 2000
for flag in FORMS:
    add(Case("every_status_query_failing_with_an_old_target_%s" % flag, [],
             files={"nine.hex": NINE_HEX},
             # The input's existence test, and the opened target's query: a
             # fault of the write, not of the read.
             sweep=status_query_failures(
                 ["nine.hex", "out.txt", flag], OLD_TARGET, NINE_FILE[flag],
                 [error(b'Unable to locate source file "nine.hex"') + USAGE,
                  error(b"Unknown Run-Time error : 160")]),
             platforms=LINUX, tags=frozenset({"strace", "sweep", "no-sanitizers"})))

def first_own_read(context, args):
    """The number of the program's first read of its own (after the
    loader's): the input's."""
    _, _, loader = traced(context, "read", args)
    return loader + 1


def target_close(context, args):
    """The number of the close that releases the target `args[1]`, as a
    run's opens and closes show it (the sanitizers' runtimes close files of
    their own)."""
    return close_of(context, args, args[1])


def input_close(context, args):
    """The number of the close that releases the input `args[0]`."""
    return close_of(context, args, args[0])


def close_of(context, args, name):
    with tempfile.NamedTemporaryFile(dir=context.root) as log:
        subprocess.run([STRACE, "-qq", "-o", log.name, "-e", "trace=openat,close"]
                       + context.command + args, cwd=context.root,
                       capture_output=True, stdin=subprocess.DEVNULL, timeout=60,
                       env=traced_environment())
        closes, target = 0, None
        for line in open(log.name, "rb"):
            opened = re.match(rb'openat\(AT_FDCWD, "%s", .*\) = (\d+)$'
                              % re.escape(name.encode()), line)
            if opened:
                target = opened.group(1)
            elif line.startswith(b"close("):
                closes += 1
                if target is not None and line.startswith(b"close(%s)" % target):
                    return closes
    raise RuntimeError("%s was never closed" % name)


# close is where network file systems and quotas report that written
# bytes never reached the medium.
for flag, code, text in [(flag, "EIO", b"Unknown Run-Time error : 160")
                         for flag in FORMS] + [("-b", "EDQUOT", b"Disk Full")]:
    add(Case("failed_close_of_the_target_%s_%s" % (code, flag), [],
             files={"nine.hex": NINE_HEX},
             sweep=injected_once(["nine.hex", "out.txt", flag], "close",
                                 "error=" + code, error(text),
                                 {"out.txt": NINE_FILE[flag]}, which=target_close),
             platforms=LINUX, tags=frozenset({"strace", "sweep"})))

# The input's close comes after it was read whole: its failure loses
# nothing, and nothing is reported.
for args, stdout, outputs in [(["nine.hex", "screen", "-c"], NINE_SCREEN["-c"], {}),
                              (["nine.hex", "out.txt", "-8"], b"", {"out.txt": NINE_FILE["-8"]})]:
    add(Case("failed_close_of_the_input_%s" % args[1], [], files={"nine.hex": NINE_HEX},
             sweep=injected_once(args, "close", "error=EIO", stdout, outputs,
                                 which=input_close),
             platforms=LINUX, tags=frozenset({"strace", "sweep"})))


def first_own_write(context, args):
    """The number of the program's first write of its own."""
    _, _, loader = traced(context, "write", args)
    return loader + 1


ESCAPED_DISK_FULL = re.compile(rb"exception at [0-9A-F]{8}:\nDisk Full\.\r\n")


def report_after_refused_writes(args, refused, report, status):
    """The program's first `refused` writes of its own are refused; the
    next one delivers the `report` (a pattern) on standard output, the
    whole output, and the process ends with `status`."""
    def sweep(context):
        first = first_own_write(context, args)
        inject = "error=ENOSPC:when=%d..%d" % (first, first + refused - 1)
        run, _, _ = traced(context, "write", args, inject)
        if run.returncode == status and not run.stderr and report.fullmatch(run.stdout):
            return []
        return ["exit %d, stdout %s, stderr %s"
                % (run.returncode, show(run.stdout), show(run.stderr))]
    return sweep


def escaped_report(args):
    """Standard output's final push, the run step's last act, is refused:
    the failure escapes the run step, and its report (the next write) is
    the whole output, ended by CR LF; the exit status stays 0."""
    return report_after_refused_writes(args, 1, ESCAPED_DISK_FULL, 0)


# The usage text's push is refused, then the escaped failure's report: the
# unhandled-exception report that follows reaches standard output, and the
# exit status is 217 all the same.
add(Case("unhandled_report_delivered_on_stdout", [],
         sweep=report_after_refused_writes([], 2, UNHANDLED_DISK_FULL, 217),
         platforms=LINUX, tags=frozenset({"strace", "sweep", "no-sanitizers"})))


# The usage text, and an error line with it: each fits one buffer, pushed
# out once at the end.
for name, args in [("usage", []), ("error_line", ["missing.hex", "screen"])]:
    add(Case("final_push_refused_after_the_%s" % name, [],
             sweep=escaped_report(args), platforms=LINUX,
             tags=frozenset({"strace", "sweep", "no-sanitizers"})))

# A file system without locks (NFS without its lock service) converts
# without the hold.
add(Case("every_hold_refused_for_want_of_locks_screen", [],
         files={"nine.hex": NINE_HEX},
         sweep=injected_once(["nine.hex", "screen", "-c"], "flock",
                             "error=ENOLCK", NINE_SCREEN["-c"], {}),
         platforms=LINUX, tags=frozenset({"strace", "sweep"})),
    Case("every_hold_refused_for_want_of_locks_file", [],
         files={"nine.hex": NINE_HEX},
         sweep=injected_once(["nine.hex", "out.txt", "-8"], "flock",
                             "error=ENOLCK", b"", {"out.txt": NINE_FILE["-8"]}),
         platforms=LINUX, tags=frozenset({"strace", "sweep"})),
    # The program's first read is the input's: told to wait, it waits.
    Case("input_read_told_to_wait", [], files={"nine.hex": NINE_HEX},
         sweep=injected_once(["nine.hex", "screen", "-t"], "read",
                             "error=EAGAIN", NINE_SCREEN["-t"], {},
                             which=first_own_read),
         platforms=LINUX, tags=frozenset({"strace", "sweep", "no-sanitizers"})))


def holds_taken(args, expected):
    """The kinds of hold the program takes, in order, as strace shows its
    flock calls: shared for an input, so that readers share it, exclusive
    for a target."""
    def sweep(context):
        with tempfile.NamedTemporaryFile(dir=context.root) as log:
            run = subprocess.run(
                [STRACE, "-qq", "-o", log.name, "-e", "trace=flock"]
                + context.command + args, cwd=context.root,
                capture_output=True, stdin=subprocess.DEVNULL, timeout=60,
                env=traced_environment())
            kinds = re.findall(rb"flock\(\d+, (LOCK_[A-Z]+)\|LOCK_NB\) += 0",
                               open(log.name, "rb").read())
        problems = []
        if run.returncode != 0 or run.stderr:
            problems.append("exit %d, stderr %s" % (run.returncode, show(run.stderr, 120)))
        if kinds != expected:
            problems.append("holds %s, not %s" % (kinds, expected))
        return problems
    return sweep


def writes_to_stdout(console_stream, args, check):
    """Runs the program under strace with one of its output streams on a
    terminal (`console_stream`: 1 or 2) and the other on a pipe, and hands
    the sizes of its writes to standard output to `check`, which returns
    what is wrong with them. Whether standard output is a console decides
    how it writes; standard error must not."""
    def sweep(context):
        master, terminal = pty.openpty()
        try:
            with tempfile.NamedTemporaryFile(dir=context.root) as log:
                streams = {"stdout": subprocess.PIPE, "stderr": subprocess.PIPE}
                streams["stdout" if console_stream == 1 else "stderr"] = terminal
                run = subprocess.run(
                    [STRACE, "-qq", "-o", log.name, "-e", "trace=write",
                     "-e", "signal=none"] + context.command + args,
                    cwd=context.root, stdin=subprocess.DEVNULL, timeout=60,
                    env=traced_environment(), **streams)
                sizes = [int(size) for size in re.findall(
                    rb"^write\(1, .*\) += (\d+)$", open(log.name, "rb").read(), re.M)]
        finally:
            os.close(terminal)
            os.close(master)
        if run.returncode != 0:
            return ["exit %d" % run.returncode]
        return check(sizes)
    return sweep


def item_by_item(sizes):
    """On a terminal each piece leaves as it is written: one write per item
    of the nine bytes and per TAB and LF."""
    if len(sizes) < 9 or max(sizes) > 5:
        return ["%d writes of at most %d bytes, not one per item" % (len(sizes), max(sizes, default=0))]
    return []


def in_buffers(sizes):
    """Off a terminal the output leaves in buffers of 256 KiB, each as full
    as whole lines fill it, the last one shorter."""
    if len(sizes) < 2 or any(not 255 * 1024 < size <= 256 * 1024
                             for size in sizes[:-1]):
        return ["writes of %s bytes, not of whole buffers" % sizes[:8]]
    return []


add(Case("every_item_written_on_a_terminal_stdout", [],
         files={"nine.hex": NINE_HEX},
         sweep=writes_to_stdout(1, ["nine.hex", "screen"], item_by_item),
         platforms=LINUX, tags=frozenset({"strace", "sweep"})),
    Case("every_buffer_written_on_a_pipe_stdout_with_a_terminal_stderr", [],
         files={"long.hex": LONG_HEX["-b"]},
         sweep=writes_to_stdout(2, ["long.hex", "screen"], in_buffers),
         platforms=LINUX, tags=frozenset({"strace", "sweep"})))


add(Case("every_hold_input_shared_target_exclusive", [],
         files={"nine.hex": NINE_HEX},
         sweep=holds_taken(["nine.hex", "out.bin"], [b"LOCK_SH", b"LOCK_EX"]),
         platforms=LINUX, tags=frozenset({"strace", "sweep"})))


# Cases that cannot mean the same when another architecture's program runs
# under qemu-user, by name (a name ending in "*" stands for all that begin
# so), with the reason. The harness skips them under --emulated and says so.
ADDRESS_SPACE_OF_THE_EMULATOR = (
    "an address-space limit applies to the emulator, which reserves the "
    "guest's address space at start, not to the program")
STRACE_UNDER_EMULATION = ("strace would fail the emulator's system calls, "
                          "not the program's")
UNDER_EMULATION = {
    "address_space_sweep_*": ADDRESS_SPACE_OF_THE_EMULATOR,
    "out_of_memory_while_loading": ADDRESS_SPACE_OF_THE_EMULATOR,
    "image_reserved_from_file_size": ADDRESS_SPACE_OF_THE_EMULATOR,
    "long_line_in_little_memory": ADDRESS_SPACE_OF_THE_EMULATOR,
    "image_grown_where_twice_its_room_cannot_be_had": ADDRESS_SPACE_OF_THE_EMULATOR,
    "every_*": STRACE_UNDER_EMULATION,
    "failed_close_of_the_target_*": STRACE_UNDER_EMULATION,
    "input_read_told_to_wait": STRACE_UNDER_EMULATION,
    "input_shrinking_while_read": STRACE_UNDER_EMULATION,
}


# The npm package's command runs under node, which cannot do all that the
# native program does (its README says so): what those cases test is not
# there to test.
NO_LOCKS_UNDER_NODE = "node takes no advisory locks: the file is not held"
NO_ADDRESSES_UNDER_NODE = ("the last-resort report names no code addresses "
                           "under node, so it has no caller lines")
CLOSED_STREAMS_UNDER_NODE = ("node opens /dev/null in place of a standard stream "
                             "that it finds closed: the program cannot tell it "
                             "from a /dev/null it was given")
ADDRESS_SPACE_OF_NODE = ("an address-space limit the native program runs "
                         "within is too little for node itself")
NO_ENVIRONMENT_UNDER_NODE = ("the WebAssembly module reads no environment "
                             "variable: the page has none to give it")
UNDER_NODE = {
    "forced_decoder_unknown": NO_ENVIRONMENT_UNDER_NODE,
    "input_held_by_another_process": NO_LOCKS_UNDER_NODE,
    "output_held_by_another_process": NO_LOCKS_UNDER_NODE,
    "output_held_shared_by_another_process": NO_LOCKS_UNDER_NODE,
    "screen_to_full_stdout": NO_ADDRESSES_UNDER_NODE,
    "screen_to_read_only_stdout": NO_ADDRESSES_UNDER_NODE,
    "text_form_to_read_only_stdout": NO_ADDRESSES_UNDER_NODE,
    "usage_to_full_stdout": NO_ADDRESSES_UNDER_NODE,
    "out_of_memory_while_loading": ADDRESS_SPACE_OF_NODE,
    "image_reserved_from_file_size": ADDRESS_SPACE_OF_NODE,
    "long_line_in_little_memory": ADDRESS_SPACE_OF_NODE,
    "image_grown_where_twice_its_room_cannot_be_had": ADDRESS_SPACE_OF_NODE,
    "screen_to_closed_stdout": CLOSED_STREAMS_UNDER_NODE,
    "dev_stdin_with_stdin_closed": CLOSED_STREAMS_UNDER_NODE,
}


def pattern_skip(patterns, name):
    """The reason that `patterns` (names, or prefixes ending in "*") give
    for skipping `name`, or None."""
    for pattern, reason in patterns.items():
        if name == pattern or (pattern.endswith("*")
                               and name.startswith(pattern[:-1])):
            return reason
    return None


def emulation_skip(name):
    """The reason `name` is skipped under emulation, or None."""
    return pattern_skip(UNDER_EMULATION, name)


def node_skip(name):
    """The reason `name` is skipped for the npm package's command, or None."""
    return pattern_skip(UNDER_NODE, name)


# The image's length is 32-bit signed: 2^31-1 bytes convert, one more is
# refused. About 6 GB of hex text each, streamed through a FIFO.
SIXTEEN = bytes(range(16))
LARGEST_IMAGE = (1 << 31) - 1


def streamed_image(name, size):
    """The FIFO `name` carries a hex file of `size` data bytes."""
    around = fifos(name)

    def write(context, process):
        block = (record(SIXTEEN) + b"\r\n") * 4096
        full, rest = divmod(size, 16)
        # Opened once the program has opened it: a program that has gone
        # before (it could not start) leaves nothing to write to.
        path = os.path.join(context.root, name)
        while True:
            try:
                fd = os.open(path, os.O_WRONLY | os.O_NONBLOCK)
                break
            except OSError as failure:
                if failure.errno != errno.ENXIO or process.poll() is not None:
                    return
                time.sleep(0.01)
        os.set_blocking(fd, True)
        with os.fdopen(fd, "wb") as fifo, contextlib.suppress(BrokenPipeError):
            for _ in range(full // 4096):
                fifo.write(block)
            fifo.write((record(SIXTEEN) + b"\r\n") * (full % 4096))
            if rest:
                fifo.write(record(SIXTEEN[:rest]) + b"\r\n")
    return around, write


def count_fifo(context, name, keep_as):
    """Reads the FIFO target `name` to its end; keeps its length and its
    last 16 bytes in `keep_as`."""
    total, tail = 0, b""
    with open(os.path.join(context.root, name), "rb") as fifo:
        while True:
            chunk = fifo.read(1 << 20)
            if not chunk:
                break
            total += len(chunk)
            tail = (tail + chunk)[-16:]
    with open(os.path.join(context.root, keep_as), "wb") as kept:
        kept.write(b"%d %s" % (total, tail.hex().encode()))


def image_through_fifos(size, preexec=None):
    """The image of `size` bytes comes in through in.fifo and goes out
    through out.fifo, whose length and last bytes are kept in length.txt."""
    _, write = streamed_image("in.fifo", size)
    around = fifos("in.fifo", "out.fifo", preexec=preexec)

    def during(context, process):
        reader = threading.Thread(target=count_fifo,
                                  args=(context, "out.fifo", "length.txt"))
        reader.start()
        write(context, process)
        # A program that failed never opened its target: the reader is let
        # go, and the case fails on what it kept rather than waiting.
        # (One that has just finished reading has no end left to open.)
        process.wait()
        if reader.is_alive():
            with contextlib.suppress(OSError):
                os.close(os.open(os.path.join(context.root, "out.fifo"),
                                 os.O_WRONLY | os.O_NONBLOCK))
        reader.join()
    return around, during


around, during = image_through_fifos(LARGEST_IMAGE)
add(Case("image_of_the_largest_length", ["in.fifo", "out.fifo"],
         around=around, during=during,
         # The last full record ends in 0F; the short one holds 00 to 0E.
         outputs={"length.txt": b"%d %s" % (LARGEST_IMAGE,
                                            (SIXTEEN[15:] + SIXTEEN[:15]).hex().encode())},
         platforms=LINUX, tags=frozenset({"huge", "no-sanitizers"})))
around, write = streamed_image("in.fifo", LARGEST_IMAGE + 1)
add(Case("image_one_byte_too_long", ["in.fifo", "out.bin"],
         around=around, during=write,
         stdout=error(b"Out of memory"), outputs={"out.bin": None},
         platforms=LINUX, tags=frozenset({"huge", "no-sanitizers"})))


# A FIFO gives no size to reserve by, so the image grows step by step. Once
# twice its room (256 MiB) cannot be had, less still does: 192 MiB holds it.
GROWN_IMAGE = 160 << 20
around, during = image_through_fifos(
    GROWN_IMAGE,
    preexec=lambda: resource.setrlimit(resource.RLIMIT_AS, (220 << 20, 220 << 20)))
add(Case("image_grown_where_twice_its_room_cannot_be_had", ["in.fifo", "out.fifo"],
         around=around, during=during,
         outputs={"length.txt": b"%d %s" % (GROWN_IMAGE, SIXTEEN.hex().encode())},
         platforms=LINUX, tags=frozenset({"no-sanitizers"})))


def forms_agree(_context):
    """The forms of the usage text (which the case no_arguments holds to the
    program's) are those that the cases go over, each with its outputs."""
    named = [flag.decode() for flag in re.findall(rb"\t(-\S) : ", USAGE)]
    problems = [] if named == FORMS else ["the usage names %s, FORMS is %s" % (named, FORMS)]
    for table in ["NINE_SCREEN", "NINE_FILE", "BIG_FILE", "LONG_HEX"]:
        if sorted(globals()[table]) != sorted(FORMS):
            problems.append("%s has %s, not FORMS" % (table, sorted(globals()[table])))
    return problems


add(Case("usage_names_the_forms_of_the_cases", [], sweep=forms_agree))
