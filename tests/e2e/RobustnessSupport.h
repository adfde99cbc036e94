// What the soak, fault and hostile-input runs of the built programs share:
// data and settings files made from a few values, the listing of a folder,
// and the checks every such run must pass (no sanitizer report, an expected
// exit status, comment lines kept, files changed only through a save).
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Harness.h"
#include "Tmux.h"
#include "platform/host/Cp932.h"

namespace robust {

inline std::string Cp932(const std::string& utf8) { return platform::utf8ToCp932(utf8); }

inline constexpr const char* kSettingsKeys[] = {
    "sx",     "sy",         "xdot",      "ydot",     "gxmax",  "gymax",
    "gmark",  "gdotsize",   "gdotcolor", "grfcolor", "ghcopy", "d_format",
    "gmark2", "gdotcolor2", "gxrem",     "gyrem",    "gtitle",
};

// Settings lines for every key, the given values in place of the defaults;
// a value of "-" leaves the key out.
inline std::string SettingsText(const std::map<std::string, std::string>& values = {}) {
    const std::vector<std::pair<std::string, std::string>> defaults = {
        {"sx", "100"},        {"sy", "340"},       {"xdot", "320"},   {"ydot", "320"},
        {"gxmax", "25.000"},  {"gymax", "25.000"}, {"gmark", "1"},    {"gdotsize", "3"},
        {"gdotcolor", "6"},   {"grfcolor", "2"},   {"ghcopy", "1"},   {"d_format", "8.4"},
        {"gmark2", "2"},      {"gdotcolor2", "5"}, {"gxrem", "横軸"}, {"gyrem", "縦軸"},
        {"gtitle", "テスト"},
    };
    std::string text = Cp932("* settings of a test\r\n");
    for (const auto& [key, value] : defaults) {
        const auto it = values.find(key);
        const std::string v = it == values.end() ? value : it->second;
        if (v != "-") text += key + "=" + Cp932(v) + "\r\n";
    }
    return text;
}

// A data file: a comment line, then the pairs as "x , y" lines.
inline std::string DataText(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::string text = "* pairs of a test\r\n";
    for (const auto& [x, y] : pairs) text += x + " , " + y + "\r\n";
    return text;
}

inline std::vector<std::pair<std::string, std::string>> Line(int count) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (int i = 1; i <= count; ++i) pairs.push_back({std::to_string(i), std::to_string(2 * i)});
    return pairs;
}

inline std::set<std::string> Listing(const std::string& folder) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        names.insert(e.path().filename().string());
    return names;
}

// The name with what follows the last "." of its own name replaced.
inline std::string Sibling(const std::string& name, const std::string& extension) {
    const std::size_t slash = name.rfind('/');
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return name + extension;
    }
    return name.substr(0, dot) + extension;
}

inline std::vector<std::string> CommentLines(const std::string& bytes) {
    std::vector<std::string> comments;
    std::string line;
    for (char c : bytes) {
        if (c == 0x1A) break;
        if (c == '\n') {
            if (!line.empty() && line[0] == '*') comments.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += c;
        }
    }
    if (!line.empty() && line[0] == '*') comments.push_back(line);
    return comments;
}

// A sanitizer report in what the program wrote on standard error.
inline std::string SanitizerReport(const std::string& err) {
    for (const char* mark : {"runtime error", "AddressSanitizer", "LeakSanitizer",
                             "UndefinedBehaviorSanitizer", "stack-overflow"}) {
        const std::size_t at = err.find(mark);
        if (at != std::string::npos) return err.substr(at > 200 ? at - 200 : 0, 2000);
    }
    return {};
}

// The file as it was before the run, kept to compare with afterwards.
struct KeptFile {
    std::string name;
    std::string bytes;
    const char* backupExtension;  // ".bak" for data, ".org" for settings
};

// A kept file that changed must have been saved: every save leaves the
// previous version under the backup name, and keeps every comment line.
inline std::string ChangedOnlyBySave(const std::string& folder, const KeptFile& f) {
    const std::string path = folder + "/" + f.name;
    if (!harness::fileExists(path)) return f.name + " is gone";
    const std::string now = harness::readFile(path);
    if (now == f.bytes) return {};
    if (!harness::fileExists(folder + "/" + Sibling(f.name, f.backupExtension))) {
        return f.name + " changed without a backup, so not by a save";
    }
    if (CommentLines(now) != CommentLines(f.bytes)) return f.name + " lost comment lines";
    return {};
}

}  // namespace robust

namespace robust {

inline std::string ShellQuoted(const std::string& s) { return harness::shellQuoted(s); }
inline std::string Shell(const std::string& command) { return harness::shell(command); }
inline bool HaveTool(const std::string& tool) { return harness::haveCommand(tool); }

// A program in a real terminal (tmux::Pane, 80 x 25), run in `cwd` with the
// shell assignments of `environment` ("PLOXEN_DISPLAY=terminal") in front.
class TmuxRun : public tmux::Pane {
  public:
    TmuxRun(const std::string& cwd, const std::vector<std::string>& command,
            const std::string& environment)
        : tmux::Pane("cd " + ShellQuoted(cwd) + " && exec env " + environment + words(command)) {}

    std::string pane() const { return text(); }
    // The exit status (128 + signal for a signal), or -1 when the program has
    // not ended by the deadline.
    int status() const { return waitExit().value_or(-1); }

  private:
    static std::string words(const std::vector<std::string>& command) {
        std::string line;
        for (const std::string& word : command) line += " " + ShellQuoted(word);
        return line;
    }
};

}  // namespace robust
