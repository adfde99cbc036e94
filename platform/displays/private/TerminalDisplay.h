// The terminal display on a terminal of one's choosing; makeTerminalDisplay()
// is this on standard input and output with $TERM.
#pragma once
#include <memory>

#include "platform/machine/Display.h"

namespace platform {

// inFd / outFd: the terminal's input and output (the display works on copies
// of them); termName: the terminfo entry, nullptr for $TERM.
std::unique_ptr<Display> makeTerminalDisplayOn(int inFd, int outFd, const char* termName);

}  // namespace platform
