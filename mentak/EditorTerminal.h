// The editor of a mentak that runs in a window: an editor needs a terminal,
// so it is started in a terminal emulator of its own.
#pragma once
#include <string>

namespace mentak {

// The terminal emulator to start: $TERMINAL when set (a program on PATH, or a
// path), else x-terminal-emulator (Debian's choice of the installed ones) when
// it is on PATH; empty when the one named is not there, or neither is.
std::string FindTerminalEmulator();

// The editor command run through `terminal -e /bin/sh -c command`, so that the
// command keeps its quoting whatever the emulator does with its arguments.
std::string InTerminalEmulator(const std::string& terminal, const std::string& command);

}  // namespace mentak
