#include "EditorTerminal.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/host/Dos.h"

namespace mentak {

namespace {

// Whether PATH holds an executable file of that name.
bool onPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return false;
    const std::string folders = path;
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        // An empty entry is the current folder.
        const std::string folder = end > start ? folders.substr(start, end - start) : ".";
        if (access((folder + "/" + name).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

std::string FindTerminalEmulator() {
    const char* terminal = std::getenv("TERMINAL");
    if (terminal != nullptr && *terminal != '\0') {
        // One that cannot start would be taken for an editor that cannot.
        const std::string name = terminal;
        const bool found =
            name.find('/') != std::string::npos ? access(name.c_str(), X_OK) == 0 : onPath(name);
        return found ? name : std::string();
    }
    if (onPath("x-terminal-emulator")) return "x-terminal-emulator";
    return std::string();
}

std::string InTerminalEmulator(const std::string& terminal, const std::string& command) {
    return platform::shellQuote(terminal) + " -e /bin/sh -c " + platform::shellQuote(command);
}

}  // namespace mentak
