"""The end-to-end cases: command lines, fixture files and the exact bytes
expected on standard output and in the files written.

Paths in arguments are relative to the case's own temporary directory.
"""

import contextlib
import dataclasses
from typing import Callable, Dict, List, Optional


@dataclasses.dataclass
class Context:
    root: str
    platform: str


@contextlib.contextmanager
def no_setup(_context):
    yield {}


@dataclasses.dataclass
class Case:
    name: str
    args: List[str]
    files: Dict[str, bytes] = dataclasses.field(default_factory=dict)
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
    # files) that the sanitizer runtimes need for themselves.
    tags: frozenset = frozenset()


LINUX = frozenset({"linux"})
WINDOWS = frozenset({"windows"})

# The command that runs the Windows helper which holds a file open unshared
# (set by the harness).
HOLDER = []

USAGE = (b"Usage: quarnel <input hex file> <output file> [format specifier]\r\n"
         b"Format specifier:\t-b : Binary/Numerical output\r\n"
         b"\t\t\t-t : Text output\r\n"
         b"\t\t\t-8 : 8bit binary output\r\n"
         b"\t\t\t-c : CSV numerical output\r\n")


def error(message):
    return b"Error: " + message + b"\n\r\n"


def record(data, address=0, kind=0):
    """One Intel HEX record line (without line end) with a correct checksum."""
    fields = bytes([len(data), address >> 8, address & 0xFF, kind]) + data
    checksum = (-sum(fields)) & 0xFF
    return b":" + (fields + bytes([checksum])).hex().upper().encode()


def hex_file(data, line_end=b"\r\n", per_record=16):
    """A hex file carrying `data` in records of `per_record` bytes."""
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

for flag in ["-b", "-t", "-8", "-c"]:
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
)

# A larger image that crosses every read and write buffer.
BIG = bytes((i * 7 + (i >> 8)) & 0xFF for i in range(300_000))

add(
    Case("large_image_raw_bytes", ["big.hex", "big.bin"],
         files={"big.hex": hex_file(BIG)}, outputs={"big.bin": BIG}),
    Case("large_image_csv_screen", ["big.hex", "screen", "c"],
         files={"big.hex": hex_file(BIG, b"\n")},
         stdout=b",".join(str(b).encode() for b in BIG) + b"\n"),
    Case("large_image_hex_file", ["big.hex", "big.txt", "-t"],
         files={"big.hex": hex_file(BIG, b"\r")},
         outputs={"big.txt": b"".join(b"0x%02X " % b for b in BIG)}),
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
import re  # noqa: E402
import resource  # noqa: E402
import shutil  # noqa: E402
import stat  # noqa: E402
import subprocess  # noqa: E402


def held(name):
    """Another process holds `name` exclusively while the program runs: an
    exclusive flock on Linux, an unshared open on Windows."""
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
        fcntl.flock(fd, fcntl.LOCK_EX)
        try:
            yield {}
        finally:
            os.close(fd)
    return around


def limited(kind, value):
    """The program runs with the resource limit `kind` lowered to `value`."""
    @contextlib.contextmanager
    def around(_context):
        yield {"preexec": lambda: resource.setrlimit(kind, (value, value))}
    return around


@contextlib.contextmanager
def symlink_loop(context):
    os.symlink("loop", os.path.join(context.root, "loop"))
    yield {}


def fifo_input(name, content, limit_files_to):
    """`name` is a FIFO that receives `content` once the program has opened
    it; before it is written, the program's open-file limit is lowered."""
    @contextlib.contextmanager
    def around(context):
        os.mkfifo(os.path.join(context.root, name))
        yield {}

    def during(context, process):
        # Opening for writing waits until the program has opened for reading.
        with open(os.path.join(context.root, name), "wb") as fifo:
            if limit_files_to:
                resource.prlimit(process.pid, resource.RLIMIT_NOFILE,
                                 (limit_files_to, limit_files_to))
            fifo.write(content)
    return around, during


UNHANDLED_DISK_FULL = re.compile(
    rb"An unhandled exception occurred at \$([0-9A-F]{8}) :\r\n"
    rb"EInOutError : Disk Full\r\n  \$\1\r\n\r\n")

add(
    Case("output_held_by_another_process", ["nine.hex", "out.bin"],
         files={"nine.hex": NINE_HEX, "out.bin": b"somebody else's"},
         around=held("out.bin"), stdout=error(b"Access denied"),
         outputs={"out.bin": b"somebody else's"}),
    Case("input_held_by_another_process", ["nine.hex", "screen"],
         files={"nine.hex": NINE_HEX}, around=held("nine.hex"),
         stdout=error(b"Access denied")),
    Case("text_form_to_full_device", ["nine.hex", "/dev/full", "-t"],
         files={"nine.hex": NINE_HEX}, stdout=error(b"Disk Full"),
         platforms=LINUX),
    Case("raw_bytes_to_full_device", ["nine.hex", "/dev/full"],
         files={"nine.hex": NINE_HEX}, stdout=error(b"Disk Full"),
         platforms=LINUX),
    Case("screen_to_full_stdout", ["nine.hex", "screen"],
         files={"nine.hex": NINE_HEX}, stdout_to="/dev/full", stdout=None,
         stderr=UNHANDLED_DISK_FULL, exit=217, platforms=LINUX),
    Case("usage_to_full_stdout", [], stdout_to="/dev/full", stdout=None,
         stderr=UNHANDLED_DISK_FULL, exit=217, platforms=LINUX),
    Case("unmapped_error_code_fallback", ["nine.hex", "loop"],
         files={"nine.hex": NINE_HEX}, around=symlink_loop,
         stdout=error(b"Unknown Run-Time error : 040"), platforms=LINUX),
    Case("out_of_memory_while_loading", ["huge.hex", "out.bin"],
         files={"huge.hex": (record(bytes(range(16))) + b"\r\n") * 1_200_000},
         around=limited(resource.RLIMIT_AS, 24 << 20),
         stdout=error(b"Out of memory"), outputs={"out.bin": None},
         platforms=LINUX, tags=frozenset({"no-sanitizers"})),
)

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
    Case("target_file_read_only", ["nine.hex", "ro.bin", "-c"],
         files={"nine.hex": NINE_HEX, "ro.bin": b"keep me"},
         modes={"ro.bin": 0o444}, as_nobody=True,
         stdout=error(b"Access denied"), outputs={"ro.bin": b"keep me"},
         platforms=LINUX),
)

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

# Reading /proc/self/mem at offset 0 fails with EIO: a read fault.
add(Case("read_fault", ["/proc/self/mem", "screen"],
         stdout=error(b"Unknown Run-Time error : 161"), platforms=LINUX))
