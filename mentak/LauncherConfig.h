// MENTAK.CFG: the launcher's settings and the rules that read them.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace mentak {

// Every setting is a text of at most this many bytes; a longer value keeps its first bytes.
constexpr std::size_t kConfigTextCapacity = 80;

struct LauncherConfig {
    std::string GTITLE;
    std::string EDITOR;
    std::string PRO_NAM;
    std::string PARAM1;
    std::string PARAM2;
    std::string CMT_FILE;
};

void SetConfigDefaults(LauncherConfig& config);

// One line of the file, its line end removed and already cut to 255 bytes.
void ApplyConfigLine(LauncherConfig& config, std::string_view line);

// Applies every line of the file in order. False on a read error (errno tells why).
bool ReadConfigFile(LauncherConfig& config, const std::string& path);

}  // namespace mentak
