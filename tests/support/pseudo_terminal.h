// A pseudo-terminal for tests that need a console on a POSIX system: what
// is written to `terminal` can be read from `master`. Both are closed when
// it goes.
#pragma once

class TPseudoTerminal {
 public:
  TPseudoTerminal();
  ~TPseudoTerminal();
  TPseudoTerminal(const TPseudoTerminal&) = delete;
  TPseudoTerminal& operator=(const TPseudoTerminal&) = delete;

  // Whether both ends could be opened.
  bool IsOpen() const { return master >= 0 && terminal >= 0; }

  int master = -1;
  int terminal = -1;
};
