/*
 * Opens the master, then grants and unlocks its terminal, which must come before opening that; a
 * failed step leaves terminal negative.
 */
#include "tests/support/pseudo_terminal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

TPseudoTerminal::TPseudoTerminal() : master(::posix_openpt(O_RDWR | O_NOCTTY)) {
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
  terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
}

TPseudoTerminal::~TPseudoTerminal() {
  if (terminal >= 0) ::close(terminal);
  if (master >= 0) ::close(master);
}
