#include "LauncherConfig.h"

#include "TextLines.h"

namespace mentak {

void SetConfigDefaults(LauncherConfig& config) {
    config.GTITLE = "実験ﾃﾞｰﾀｸﾞﾗﾌ化ﾂｰﾙ File Selector ";
    config.EDITOR = "vz.com";
    config.PRO_NAM = "ploxen.exe";
    config.PARAM1.clear();
    config.PARAM2.clear();
    config.CMT_FILE = "MT_CMT.TXT";
}

void ApplyConfigLine(LauncherConfig& config, std::string_view line) {
    if (line.empty() || line[0] == '*') return;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return;
    std::string key(line.substr(0, equals));
    for (char& c : key) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    std::string_view value = line.substr(equals + 1);
    struct Key {
        const char* name;
        std::string LauncherConfig::*field;
    };
    static const Key keys[] = {
        {"GTITLE", &LauncherConfig::GTITLE},   {"EDITOR", &LauncherConfig::EDITOR},
        {"PRO_NAM", &LauncherConfig::PRO_NAM}, {"PARAM1", &LauncherConfig::PARAM1},
        {"PARAM2", &LauncherConfig::PARAM2},   {"CMT_FILE", &LauncherConfig::CMT_FILE},
    };
    // A key applies wherever its name stands in the key part, so one key part may
    // set several keys. Each further key of such a line takes what follows the next
    // "=" of the value, when there is one.
    bool first = true;
    for (const Key& k : keys) {
        if (key.find(k.name) == std::string::npos) continue;
        if (!first) {
            const std::size_t next = value.find('=');
            if (next != std::string_view::npos) value = value.substr(next + 1);
        }
        first = false;
        config.*k.field = CutText(value, kConfigTextCapacity);
    }
}

bool ReadConfigFile(LauncherConfig& config, const std::string& path) {
    return ReadTextLines(path, [&](std::string_view line) {
        ApplyConfigLine(config, line);
        return true;
    });
}

}  // namespace mentak
