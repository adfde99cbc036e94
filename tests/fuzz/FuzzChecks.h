// The checks behind the fuzz targets: each feeds one input to a reader of
// outside input, runs what follows the read in the programs (a save, a
// redraw), and returns what went wrong, or an empty text. The fuzz targets
// stop on a non-empty result; the regression test runs every kept input
// through the same checks.
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/DataFile.h"
#include "data/FileSet.h"
#include "data/FormatReal.h"
#include "data/SettingsFile.h"
#include "graph/Plot.h"
#include "graphics/GraphicsLayer.h"
#include "mentak/CommentPanel.h"
#include "mentak/LauncherConfig.h"
#include "mentak/LauncherScreen.h"
#include "platform/displays/private/KeyScript.h"
#include "platform/machine/Machine.h"
#include "platform/machine/private/Headless.h"
#include "screen/TextScreen.h"
#include "shell/FileScreens.h"
#include "shell/ProgramState.h"

using namespace ploxen;

namespace fuzzcheck {

// A folder of this process for the files the readers and savers work on; in
// memory (/dev/shm) when there is one, so a run does not wear the disk.
// Kept in a plain array: the files are removed at exit, after the strings of
// the program may be gone.
inline const char* WorkDir() {
    static char dir[64] = "";
    if (dir[0] == 0) {
        for (const char* base : {"/dev/shm", "/tmp"}) {
            std::snprintf(dir, sizeof dir, "%s/ploxen-fuzz-XXXXXX", base);
            if (mkdtemp(dir) != nullptr) return dir;
        }
        std::snprintf(dir, sizeof dir, "/tmp");
    }
    return dir;
}

inline std::string WorkFile(const char* name) { return std::string(WorkDir()) + "/" + name; }

inline void RemoveWorkFiles() {
    char path[128];
    for (const char* name : {"f.DAT", "f.bak", "f.cfg", "f.org", "in.txt"}) {
        std::snprintf(path, sizeof path, "%s/%s", WorkDir(), name);
        std::remove(path);
    }
    rmdir(WorkDir());
}

inline bool WriteBytes(const std::string& path, std::string_view bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

inline std::string ReadBytes(const std::string& path) {
    std::string bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
        std::fclose(f);
    }
    return bytes;
}

// The choices a check makes besides the file's bytes (which pairs to touch,
// which number format) come from a hash of the input, so every input is one
// reproducible case.
inline uint64_t Hash(std::string_view bytes) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
    return h;
}

// The lines the DOS way, as the files' own description says: a line feed
// ends a line, carriage returns are dropped, Ctrl-Z ends the file.
inline std::vector<std::string> DosLines(std::string_view bytes) {
    std::vector<std::string> lines;
    std::string line;
    bool open = false;
    for (char c : bytes) {
        if (c == 0x1A) break;
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
            open = false;
            continue;
        }
        open = true;
        if (c != '\r') line += c;
    }
    if (open) lines.push_back(line);
    return lines;
}

inline std::vector<std::string> CommentLinesOf(std::string_view bytes) {
    std::vector<std::string> comments;
    for (const std::string& line : DosLines(bytes)) {
        if (!line.empty() && line[0] == '*') comments.push_back(line);
    }
    return comments;
}

// What a screen must keep, whatever it was given to show: the output cursor
// and the machine's cursor on the grid; with graphics, every pixel a colour
// number. (A half of a two-byte character overwritten by a later text is the
// PC-98's own behaviour, and the displays show the other half as a blank.)
inline std::string CheckTextGrid(const TextScreen& screen, bool graphics = false) {
    const platform::CursorState& cursor = platform::machine().cursor;
    if (cursor.column < 0 || cursor.column >= platform::kColumns || cursor.row < 0 ||
        cursor.row >= platform::kRows) {
        return "the cursor left the grid: column " + std::to_string(cursor.column + 1) + ", row " +
               std::to_string(cursor.row + 1);
    }
    if (CursorColumn(screen) < 0 || CursorColumn(screen) >= platform::kColumns ||
        CursorRow(screen) < 0 || CursorRow(screen) >= platform::kRows) {
        return "the output cursor left the grid";
    }
    if (!graphics) return {};
    const platform::GraphicsMemory& g = platform::machine().graphics;
    for (int y = 0; y < platform::kGraphicsHeight; ++y) {
        for (int x = 0; x < platform::kGraphicsWidth; ++x) {
            if (g.pixel[y][x] > 15) return "a colour number above 15 in the graphics";
        }
    }
    return {};
}

// A program state of the check's own: one slot in use, the graphics running,
// the screen set up and clear.
inline std::unique_ptr<ProgramState> FreshProgram() {
    auto state = std::make_unique<ProgramState>();
    state->files.fileCount = 1;
    state->graphics.init(0);
    InitScreen(state->screen);
    ClearDisplay(state->screen, ClearArea::Both);
    return state;
}

// ---------------------------------------------------------------- key scripts

inline bool SnapshotNameIsSafe(const std::string& name) {
    if (name.empty() || name[0] == '.') return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}

inline std::string CheckKeyScript(std::string_view bytes) {
    const platform::KeyScript script = platform::parseKeyScript(bytes);
    if (!script.ok) {
        if (!script.items.empty()) return "a faulty script still gave keys";
        if (script.error.rfind("line ", 0) != 0)
            return "a fault without its place: " + script.error;
        return {};
    }
    if (!script.error.empty()) return "a good script with a fault text";
    // Plain ASCII without braces or line ends is one key per byte.
    bool plain = true;
    std::size_t plainKeys = 0;
    for (unsigned char c : bytes) {
        if (c == '\n' || c == '\r') continue;
        if (c == '{' || c < 0x20 || c > 0x7E) plain = false;
        ++plainKeys;
    }
    if (plain && script.items.size() != plainKeys) return "plain text did not give one key a byte";
    for (const platform::ScriptItem& item : script.items) {
        if (item.kind == platform::ScriptItem::Kind::Snapshot && !SnapshotNameIsSafe(item.name)) {
            return "a snapshot name that could leave its folder: " + item.name;
        }
    }
    // The headless display takes the script and types every key of it.
    platform::setCloseHandler([] {});
    platform::setSnapshotFolder("");
    platform::setKeyScript(std::string(bytes));
    // Keys are typed up to the last one; a key wait after it would end the program.
    std::size_t lastKey = 0, expected = 0;
    for (std::size_t i = 0; i < script.items.size(); ++i) {
        if (script.items[i].kind != platform::ScriptItem::Kind::Key) continue;
        lastKey = i;
        ++expected;
    }
    std::size_t keys = 0;
    while (expected > 0 && script.items.size() - platform::keyScriptLeft() <= lastKey) {
        platform::readKey();
        ++keys;
    }
    if (keys != expected) return "the display typed a different number of keys";
    platform::setKeyScript("");
    return {};
}

// ---------------------------------------------------------- launcher files

inline std::string CheckLauncherConfig(std::string_view bytes) {
    const std::string path = WorkFile("in.txt");
    if (!WriteBytes(path, bytes)) return {};
    mentak::LauncherConfig config;
    mentak::SetConfigDefaults(config);
    if (!mentak::ReadConfigFile(config, path)) return "a readable file was reported unreadable";
    for (const std::string* value : {&config.GTITLE, &config.EDITOR, &config.PRO_NAM,
                                     &config.PARAM1, &config.PARAM2, &config.CMT_FILE}) {
        if (value->size() > mentak::kConfigTextCapacity) return "a setting longer than its field";
    }
    // The title is drawn on the top row, where the launcher shows it.
    const auto program = FreshProgram();
    mentak::LauncherScreen screen;
    screen.WriteAt(1, 1, 7, config.GTITLE);
    screen.WriteAt(70, 25, 7, config.PRO_NAM);
    return CheckTextGrid(program->screen);
}

inline std::string CheckCommentFile(std::string_view bytes) {
    const std::string path = WorkFile("in.txt");
    if (!WriteBytes(path, bytes)) return {};
    mentak::CommentLines lines;
    if (!mentak::ReadCommentLines(path, lines)) return "a readable file was reported unreadable";
    if (lines.count < 0 || lines.count > mentak::kCommentLines) return "too many note lines";
    for (const std::string& line : lines.line) {
        if (line.size() > mentak::kCommentWidth) return "a note line wider than the panel";
    }
    const auto program = FreshProgram();
    mentak::LauncherScreen screen;
    mentak::DrawCommentPanel(screen, lines);
    return CheckTextGrid(program->screen);
}

// --------------------------------------------------------------- data files

// Number formats a slot may have: the usual one, none at all (width 0), wide
// ones and nonsense ones typed into the settings form.
constexpr double kFormats[] = {8.4, 0.0, 10.2, 1.0, 30.9, -3.5, 6.0, 99.9};

// A save that lost nothing: the previous file is the backup byte for byte,
// every comment line is still there, and every pair in use reads back, the
// untouched ones with exactly their values, in the order the pairs had.
inline std::string CheckSavedData(ProgramState& state, const std::string& before,
                                  const DataTable& saved, int used, const bool* touched) {
    const std::string path = WorkFile("f.DAT");
    if (ReadBytes(WorkFile("f.bak")) != before) return "the backup is not the previous file";
    const std::string after = ReadBytes(path);
    if (CommentLinesOf(after) != CommentLinesOf(before)) return "comment lines were lost";
    if (DosLines(after).size() > static_cast<std::size_t>(kLastMarkedLine)) return {};

    FileSlot& check = state.files.slots[1];
    check = FileSlot{};
    LoadDataFile(state, path.c_str(), 1);
    const DataTable& back = check.table;
    // The saved table in file order: pairs that had a line stay in place,
    // pairs without one come after them.
    const auto hasLine = [&](int i) {
        const LineMark mark = saved.pointLine[i];
        const LineMark line = mark < 0 ? -mark : mark;
        return line > 0 && line <= kLastMarkedLine;
    };
    std::vector<int> order;
    for (int i = 0; i < used; ++i)
        if (hasLine(i)) order.push_back(i);
    for (int i = 0; i < used; ++i)
        if (!hasLine(i)) order.push_back(i);
    const int readBack = used < kPairCapacity ? used : kPairCapacity;
    int marked = 0;
    for (int i = 0; i < kPairCapacity; ++i) marked += back.pointLine[i] != 0;
    if (marked != readBack) {
        return "the saved file holds " + std::to_string(marked) + " pairs instead of " +
               std::to_string(readBack);
    }
    for (int j = 0; j < readBack; ++j) {
        const int i = order[static_cast<std::size_t>(j)];
        if (touched[i]) continue;
        if (back.x[j] != saved.x[i] || back.y[j] != saved.y[i]) {
            return "untouched pair " + std::to_string(i) + " changed its values";
        }
    }
    return {};
}

inline std::string CheckDataFile(std::string_view bytes) {
    const std::string path = WorkFile("f.DAT");
    std::remove(WorkFile("f.bak").c_str());
    if (!WriteBytes(path, bytes)) return {};
    const uint64_t h = Hash(bytes);

    const auto program = FreshProgram();
    ProgramState& state = *program;
    FileSlot& slot = state.files.slots[0];
    std::snprintf(slot.dataFileName, kNameSize, "%s", path.c_str());
    slot.settings.d_format = kFormats[h % std::size(kFormats)];
    DeriveValueFormat(slot.settings);
    LoadDataFile(state, path.c_str(), 0);
    DataTable& t = slot.table;
    if (t.count < 0 || t.count > kLoadedCountLimit) return "a load kept more than 24 pairs";
    for (int i = 1; i < t.count; ++i) {
        if (t.pointLine[i] != 0 && t.pointLine[i] >= t.pointLine[i - 1]) {
            return "line marks out of order";
        }
    }

    // Two saves in a row, as the data save screen does them: some pairs
    // touched, the count sometimes lowered or raised as the editor allows.
    std::string before(bytes);
    for (int round = 0; round < 2; ++round) {
        const uint64_t r = h >> (round * 29);
        bool touched[kPairCapacity] = {};
        for (int i = 0; i < PairsInUse(t); ++i) {
            if ((r >> (i % 24)) & 1) {
                MarkLineChanged(t.pointLine[i]);
                touched[i] = true;
            }
        }
        if (((r >> 24) & 3) == 0) t.count = static_cast<int16_t>((r >> 26) % (kPairCapacity + 1));
        // Touched pairs and pairs without a line are written in the slot's format.
        for (int i = 0; i < PairsInUse(t); ++i) touched[i] = touched[i] || t.pointLine[i] >= 0;
        const DataTable saved = t;
        platform::setKeyScript("x");
        SaveDataFile(state, path.c_str(), 0);
        if (platform::keyScriptLeft() != 0) return "the save confirmation took no key";
        if (std::string e = CheckSavedData(state, before, saved, PairsInUse(saved), touched);
            !e.empty()) {
            return "save " + std::to_string(round + 1) + ": " + e;
        }
        if (std::string e = CheckTextGrid(state.screen); !e.empty()) return e;
        before = ReadBytes(path);
    }
    return {};
}

// ----------------------------------------------------------- settings files

inline bool SameValue(const GraphSettings& a, const GraphSettings& b, int key) {
    switch (key) {
        case KeySx:
            return a.sx == b.sx;
        case KeySy:
            return a.sy == b.sy;
        case KeyXdot:
            return a.xdot == b.xdot;
        case KeyYdot:
            return a.ydot == b.ydot;
        case KeyGxmax:
            return a.gxmax == b.gxmax;
        case KeyGymax:
            return a.gymax == b.gymax;
        case KeyGmark:
            return a.gmark == b.gmark;
        case KeyGdotsize:
            return a.gdotsize == b.gdotsize;
        case KeyGdotcolor:
            return a.gdotcolor == b.gdotcolor;
        case KeyGrfcolor:
            return a.grfcolor == b.grfcolor;
        case KeyGhcopy:
            return a.ghcopy == b.ghcopy;
        case KeyDFormat:
            return a.d_format == b.d_format;
        case KeyGmark2:
            return a.gmark2 == b.gmark2;
        case KeyGdotcolor2:
            return a.gdotcolor2 == b.gdotcolor2;
        case KeyGxrem:
            return std::strncmp(a.gxrem, b.gxrem, kTextSize) == 0;
        case KeyGyrem:
            return std::strncmp(a.gyrem, b.gyrem, kTextSize) == 0;
        default:
            return std::strncmp(a.gtitle, b.gtitle, kTextSize) == 0;
    }
}

inline std::string CheckSettingsFile(std::string_view bytes) {
    const std::string path = WorkFile("f.cfg");
    std::remove(WorkFile("f.org").c_str());
    if (!WriteBytes(path, bytes)) return {};
    const uint64_t h = Hash(bytes);

    const auto program = FreshProgram();
    ProgramState& state = *program;
    FileSlot& slot = state.files.slots[0];
    std::snprintf(slot.dataFileName, kNameSize, "%s", "f.DAT");
    std::snprintf(slot.settingsFileName, kNameSize, "%s", path.c_str());
    LoadSettingsFile(state, path.c_str(), 0);
    GraphSettings& s = slot.settings;
    for (const char* text : {s.gxrem, s.gyrem, s.gtitle}) {
        if (strnlen(text, kTextSize) > kTextSize - 1) return "a title without its terminator";
    }
    if (strnlen(s.valueFormat, kValueFormatSize) > kValueFormatSize - 1) {
        return "the value format without its terminator";
    }

    // The plot of three pairs with these settings stays on the screen.
    DataTable& t = slot.table;
    t.count = 3;
    const double pairs[3][2] = {{1, 1}, {12.5, 3}, {25, 25}};
    for (int i = 0; i < 3; ++i) {
        t.x[i] = pairs[i][0];
        t.y[i] = pairs[i][1];
    }
    drawGraph(state.graphics.painter(), state.screen, state.files);
    if (std::string e = CheckTextGrid(state.screen, true); !e.empty()) return "the plot: " + e;

    bool touched[kSettingsKeyCount] = {};
    for (int k = 0; k < kSettingsKeyCount; ++k) {
        if ((h >> k) & 1) {
            MarkLineChanged(s.keyLine[k]);
            touched[k] = true;
        }
    }
    const GraphSettings saved = s;
    platform::setKeyScript("x");
    SaveSettingsFile(state, path.c_str(), 0);
    if (platform::keyScriptLeft() != 0) return "the save confirmation took no key";
    if (ReadBytes(WorkFile("f.org")) != bytes) return "the backup is not the previous file";
    const std::string after = ReadBytes(path);
    if (CommentLinesOf(after) != CommentLinesOf(bytes)) return "comment lines were lost";

    FileSlot& check = state.files.slots[1];
    check = FileSlot{};
    LoadSettingsFile(state, path.c_str(), 1);
    for (int k = 0; k < kSettingsKeyCount; ++k) {
        // A touched real is written in its file form (8.3, 3.1) and may round.
        const bool rounds = touched[k] && KindOfSettingsKey(k) == SettingsKeyKind::Real;
        if (!rounds && !SameValue(saved, check.settings, k)) {
            return std::string("key ") + kSettingsKeys[k].name + " did not read back as saved";
        }
    }
    return {};
}

}  // namespace fuzzcheck
