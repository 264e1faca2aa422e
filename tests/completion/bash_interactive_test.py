#!/usr/bin/env python3
"""The bash completion as a user meets it: an interactive bash on a
pseudo-terminal, a line typed, TAB pressed, and the line read back. There
bash itself splits the line into words, at ":" and "=" and at redirections
too, which a completion called by hand never shows.

  bash_interactive_test.py COMPLETION_SCRIPT
"""

import os
import pty
import re
import select
import sys
import tempfile
import termios

FILES = ["fw:v1.hex", "a=b.hex", "fw.hex", "my firmware.hex", "notes.txt",
         "screenshot.png", "a:b:c.hex"]

# What is typed before TAB, and the line after it.
CASES = [
    ("quarnel fw:v1.hex scr", "quarnel fw:v1.hex screen"),
    ("quarnel a=b.hex screen c", "quarnel a=b.hex screen c "),
    ("quarnel fw.hex screen -t > no", "quarnel fw.hex screen -t > notes.txt "),
    ("quarnel fw.hex screen 2>no", "quarnel fw.hex screen 2>notes.txt "),
    ("quarnel fw.hex screen >> no", "quarnel fw.hex screen >> notes.txt "),
    # Only a number glued to the operator is its descriptor: a "2" apart
    # from it is the target, so the next word is the format, and the one
    # after that is completed to nothing.
    ("quarnel fw.hex 2 > notes.txt -8", "quarnel fw.hex 2 > notes.txt -8 "),
    ("quarnel fw.hex 2 > notes.txt sc", "quarnel fw.hex 2 > notes.txt sc"),
    ("quarnel fw.hex 2>notes.txt sc", "quarnel fw.hex 2>notes.txt screen"),
    ("quarnel fw:v", "quarnel fw:v1.hex "),
    ("quarnel a=", "quarnel a=b.hex "),
    ("quarnel my\\ fi", "quarnel my\\ firmware.hex "),
    ("quarnel fw.hex sc", "quarnel fw.hex screen"),
    ("quarnel fw.hex screen -", "quarnel fw.hex screen -"),
    # A redirection's target with ":" or "=" in it, and a name with two.
    ("quarnel fw.hex screen > fw:v", "quarnel fw.hex screen > fw:v1.hex "),
    ("quarnel fw.hex screen >a=", "quarnel fw.hex screen >a=b.hex "),
    ("quarnel a:b:", "quarnel a:b:c.hex "),
    ("quarnel fw.hex a:b:", "quarnel fw.hex a:b:c.hex "),
    # After the bash-completion package's command wrappers.
    ("nice quarnel fw.hex sc", "nice quarnel fw.hex screen"),
    ("sudo quarnel fw.hex sc", "sudo quarnel fw.hex screen"),
    ("time quarnel fw.hex sc", "time quarnel fw.hex screen"),
    ("nice -n5 quarnel fw:v", "nice -n5 quarnel fw:v1.hex "),
    ("sudo quarnel fw.hex screen c", "sudo quarnel fw.hex screen c "),
]

# Where the bash-completion package keeps its loader, as users have it.
BASH_COMPLETION = "/usr/share/bash-completion/bash_completion"

TIMEOUT_SECONDS = 30


class Terminal:
    def __init__(self, directory):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            # The terminal's own line editing off, as readline sets it:
            # keys that arrive while bash runs a command (between two
            # readline calls) reach readline as they were typed, instead of
            # the terminal taking Ctrl-U as its own erase of the line.
            attributes = termios.tcgetattr(0)
            attributes[3] &= ~(termios.ICANON | termios.ECHO | termios.ISIG | termios.IEXTEN)
            termios.tcsetattr(0, termios.TCSANOW, attributes)
            os.chdir(directory)
            env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"),
                   "HOME": directory, "TERM": "dumb", "PS1": "$ ",
                   "INPUTRC": "/dev/null", "LC_ALL": "C"}
            os.execvpe("bash", ["bash", "--norc", "--noprofile", "-i"], env)
        self.seen = b""

    def send(self, text):
        os.write(self.fd, text.encode())

    def expect(self, pattern):
        """Reads until `pattern` appears; returns its match and drops what
        came before it and the match itself."""
        regex = re.compile(pattern)
        while True:
            match = regex.search(self.seen)
            if match:
                self.seen = self.seen[match.end():]
                return match
            ready, _, _ = select.select([self.fd], [], [], TIMEOUT_SECONDS)
            if not ready:
                raise TimeoutError("no %r in %r" % (pattern, self.seen[-200:]))
            self.seen += os.read(self.fd, 4096)

    def close(self):
        self.send("exit\n")
        os.close(self.fd)
        os.waitpid(self.pid, 0)


def main():
    completion = os.path.abspath(sys.argv[1])
    if not os.path.exists(BASH_COMPLETION):
        print("FAIL: the bash-completion package is not installed (%s)" % BASH_COMPLETION)
        return 1
    failed = 0
    with tempfile.TemporaryDirectory() as directory:
        for name in FILES:
            open(os.path.join(directory, name), "w").close()
        terminal = Terminal(directory)
        # Ctrl-T shows the line between markers; the typed command differs
        # from what it prints, so its echo is never taken for the answer.
        terminal.send("source '%s'\n" % BASH_COMPLETION)
        terminal.send("source '%s'\n" % completion)
        terminal.send("bind -x '\"\\C-t\": printf \"\\nLINE[%s]END\\n\" "
                      "\"$READLINE_LINE\"'\n")
        terminal.send("echo RE''ADY\n")
        terminal.expect(rb"READY\r?\n")
        for typed, expected in CASES:
            # TAB completes; Ctrl-T shows the line; Ctrl-U clears it.
            terminal.send(typed + "\t\x14\x15")
            line = terminal.expect(rb"LINE\[(.*?)\]END").group(1).decode()
            if line != expected:
                print("FAIL: %r then TAB\n  expected %r\n  got      %r"
                      % (typed, expected, line))
                failed = 1
        terminal.close()
    if not failed:
        print("interactive bash completion: every line as expected")
    return failed


if __name__ == "__main__":
    sys.exit(main())
