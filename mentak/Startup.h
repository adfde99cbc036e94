// Start-up: the command line, MENTAK.CFG, the two error screens, the first screen.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace mentak {

// Paths (configuration, listing directory, mask, batch file) hold at most this many bytes.
constexpr std::size_t kPathCapacity = 255;

struct PathParts {
    std::string directory;  // up to and including the last separator
    std::string name;       // up to the last "." after that
    std::string extension;  // what follows that "."
};

// "/" separates, and so does "\" unless it is the trail byte of a two-byte character.
PathParts SplitPath(const std::string& path);

struct StartupSettings {
    std::string configPath;
    std::string listingDirectory;  // empty: the current directory
    std::string listingMask = "*.*";
    std::string batchFileName = "MT_.BAT";
    // Whether parameter 1 named the listing directory, so names in it are not
    // relative to the current directory.
    bool listingElsewhere = false;
};

// Directory part of the program's own path followed by MENTAK.CFG.
std::string ConfigPathFor(const std::string& programPath);

// The user's own MENTAK.CFG: $XDG_CONFIG_HOME/mentak/MENTAK.CFG, or
// $HOME/.config/mentak/MENTAK.CFG when XDG_CONFIG_HOME is unset, empty or not an
// absolute path. Empty when neither variable gives a folder.
std::string UserConfigPath();

// Whether the directory can be entered; the current directory is kept. Empty counts.
bool DirectoryExists(const std::string& directory);

enum class ParameterResult { Ok, DirectoryMissing, BatchNameTooLong };
// Fills the listing directory, mask and batch file name from the parameters that
// follow the program name.
ParameterResult ResolveParameters(const std::vector<std::string>& parameters,
                                  StartupSettings& settings);

// The whole run: start-up, then the main loop. Returns the exit status.
int RunLauncher(int argc, char** argv);

}  // namespace mentak
