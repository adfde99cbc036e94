// A program in a real terminal, the one way the tests drive tmux: each Pane
// is a tmux server of its own (its socket in a folder of the pane, no
// configuration) with one window of the given size running a shell line.
//   tmux::Pane pane(tmux::execLine({program, "a.dat"}, {{"PLOXEN_DISPLAY", "terminal"}}));
//   ASSERT_TRUE(pane.waitFor("メインメニュ")) << pane.text();
//   pane.keys("3 Enter");                       // tmux send-keys arguments
//   EXPECT_EQ(pane.waitExit(), 0);              // the line's exit status
//   EXPECT_EQ(pane.terminalModes(), "isig icanon echo");  // the terminal given back
// Every wait polls with a generous deadline (testwait::kDeadline). When the
// line ends, the pane shows "status N" and stays until the Pane goes.
#pragma once
#include <clocale>
#include <cstdlib>
#include <cwchar>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Harness.h"
#include "Wait.h"
#include "platform/host/Cp932.h"

namespace tmux {

inline bool available() { return harness::haveCommand("tmux"); }

// A shell line that runs the program in `cwd` with the environment changed
// (an empty value unsets) by exec, so that Pane::pid() is the program's.
inline std::string execLine(const std::vector<std::string>& argv,
                            const std::map<std::string, std::string>& env = {},
                            const std::string& cwd = "") {
    std::string line = cwd.empty() ? "" : "cd " + harness::shellQuoted(cwd) + " && ";
    line += "exec env";
    // env takes its options (-u) before the assignments.
    for (const auto& [k, v] : env)
        if (v.empty()) line += " -u " + harness::shellQuoted(k);
    for (const auto& [k, v] : env)
        if (!v.empty()) line += " " + harness::shellQuoted(k + "=" + v);
    for (const std::string& word : argv) line += " " + harness::shellQuoted(word);
    return line;
}

class Pane {
  public:
    explicit Pane(const std::string& line, int columns = 80, int rows = 25) {
        const std::string script = folder_.file("run.sh");
        const std::string q = harness::shellQuoted(folder_.path());
        // After the program: its status and the terminal's modes are written,
        // and the pane stays until the server is killed, so that its last
        // screen can still be read.
        harness::writeFile(
            script,
            "sh -c 'echo $$ > \"$0/pid\"; eval \"$1\"' " + q + " " + harness::shellQuoted(line) +
                "\nstatus=$?\n"
                "stty -a | tr ' ;' '\\n\\n' | grep -x -e isig -e -isig -e icanon -e -icanon "
                "-e echo -e -echo | tr '\\n' ' ' > " +
                q + "/modes\necho $status > " + q + "/status.tmp && mv " + q + "/status.tmp " + q +
                "/status\necho \"status $status\"\nexec tail -f /dev/null\n");
        tmux("new-session -d -s pane -x " + std::to_string(columns) + " -y " +
             std::to_string(rows) + " " +
             harness::shellQuoted("sh " + harness::shellQuoted(script)));
    }
    ~Pane() { tmux("kill-server"); }
    Pane(const Pane&) = delete;
    Pane& operator=(const Pane&) = delete;

    // Any tmux command on this pane's server; its output.
    std::string tmux(const std::string& arguments) const {
        return harness::shell("env -u TMUX tmux -S " + harness::shellQuoted(folder_.file("sock")) +
                              " -f /dev/null " + arguments + " 2>&1");
    }
    // tmux key names ("Enter", "Escape", "C-c", "-l あ"), as typed.
    void keys(const std::string& names) const { tmux("send-keys -t pane " + names); }
    void resize(int columns, int rows) const {
        tmux("resize-window -t pane -x " + std::to_string(columns) + " -y " + std::to_string(rows));
    }

    // What the pane shows: lines of UTF-8; styled() keeps tmux's SGR escapes.
    std::string text() const { return tmux("capture-pane -p -t pane"); }
    std::string styled() const { return tmux("capture-pane -p -e -t pane"); }
    // The lines, blanks at their ends removed.
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        const std::string all = text();
        for (size_t start = 0; start < all.size();) {
            size_t end = all.find('\n', start);
            if (end == std::string::npos) end = all.size();
            std::string line = all.substr(start, end - start);
            while (!line.empty() && line.back() == ' ') line.pop_back();
            out.push_back(line);
            start = end + 1;
        }
        return out;
    }
    // Line `row` (from 1), blanks at its end removed; empty past the last.
    std::string row(int row) const {
        const std::vector<std::string> all = lines();
        return row >= 1 && row <= static_cast<int>(all.size()) ? all[row - 1] : "";
    }

    // Waits until the pane shows the text; false at the deadline.
    bool waitFor(const std::string& what,
                 std::chrono::milliseconds deadline = testwait::kDeadline) const {
        return waitUntil([&] { return text().find(what) != std::string::npos; }, deadline);
    }
    // Waits until the pane no longer shows the text.
    bool waitGone(const std::string& what,
                  std::chrono::milliseconds deadline = testwait::kDeadline) const {
        return waitUntil([&] { return text().find(what) == std::string::npos; }, deadline);
    }
    template <typename Condition>
    bool waitUntil(Condition condition,
                   std::chrono::milliseconds deadline = testwait::kDeadline) const {
        return testwait::until(condition, deadline, std::chrono::milliseconds(40));
    }

    // The line's exit status (128 + signal after a signal) once it has ended;
    // nothing when it still runs at the deadline.
    std::optional<int> waitExit(std::chrono::milliseconds deadline = testwait::kDeadline) const {
        const std::string file = folder_.file("status");
        if (!waitUntil([&] { return harness::fileExists(file); }, deadline)) return std::nullopt;
        const int status = std::atoi(harness::readFile(file).c_str());
        // Once the pane shows the line written after the program ended, it
        // shows all the program wrote.
        waitFor("status " + std::to_string(status), deadline);
        return status;
    }
    // The terminal's modes after the line ended ("isig icanon echo" when given
    // back; "-isig -icanon -echo" when left raw); empty before.
    std::string terminalModes() const {
        std::string modes = harness::fileExists(folder_.file("status"))
                                ? harness::readFile(folder_.file("modes"))
                                : "";
        while (!modes.empty() && modes.back() == ' ') modes.pop_back();
        return modes;
    }
    // The process id of the shell that runs the line (the program's when the
    // line execs it, as execLine does), once it has started; 0 when it never did.
    int pid() const {
        waitUntil([&] { return !harness::readFile(folder_.file("pid")).empty(); });
        return std::atoi(harness::readFile(folder_.file("pid")).c_str());
    }

  private:
    harness::TempDir folder_;
};

// One terminal column as tmux shows it. A two-column character stands in its
// left column; the column it covers holds width 0.
struct Cell {
    char32_t ch = U' ';
    int width = 1;
    int colour = -1;  // ANSI colour 0-7 of the foreground, -1 the default
    bool reverse = false, underline = false, blink = false;
};

using Row = std::vector<Cell>;

// The SGR codes of `capture-pane -e`: tmux carries the style across lines,
// so the state runs on through the whole capture.
struct Style {
    int colour = -1;
    bool reverse = false, underline = false, blink = false;
    void apply(const std::string& params) {
        std::vector<int> codes;
        int value = 0;
        bool any = false;
        for (char c : params + ";") {
            if (c >= '0' && c <= '9') {
                value = value * 10 + (c - '0');
                any = true;
            } else {
                codes.push_back(any ? value : 0);
                value = 0;
                any = false;
            }
        }
        for (size_t i = 0; i < codes.size(); ++i) {
            const int c = codes[i];
            if (c == 0)
                *this = Style{};
            else if (c == 4)
                underline = true;
            else if (c == 5)
                blink = true;
            else if (c == 7)
                reverse = true;
            else if (c == 24)
                underline = false;
            else if (c == 25)
                blink = false;
            else if (c == 27)
                reverse = false;
            else if (c >= 30 && c <= 37)
                colour = c - 30;
            else if (c >= 90 && c <= 97)
                colour = c - 90;
            else if (c == 39)
                colour = -1;
            else if ((c == 38 || c == 48) && i + 1 < codes.size())
                i += codes[i + 1] == 5 ? 2 : 4;  // 256-colour or direct colour: skipped
        }
    }
};

// Each line of a styled() capture as `columns` cells (tmux leaves trailing
// blanks out).
inline std::vector<Row> parseCapture(const std::string& capture, int columns) {
    std::setlocale(LC_CTYPE, "C.UTF-8");
    std::vector<Row> rows;
    Row row;
    Style style;
    for (size_t pos = 0; pos < capture.size();) {
        const char c = capture[pos];
        if (c == '\n') {
            rows.push_back(row);
            row.clear();
            ++pos;
            continue;
        }
        if (c == '\x1b' && pos + 1 < capture.size() && capture[pos + 1] == '[') {
            size_t end = pos + 2;
            while (end < capture.size() && !(capture[end] >= 0x40 && capture[end] <= 0x7E)) ++end;
            if (end < capture.size() && capture[end] == 'm')
                style.apply(capture.substr(pos + 2, end - pos - 2));
            pos = end + 1;
            continue;
        }
        const char32_t ch = platform::decodeUtf8(capture, pos);
        Cell cell{ch, 1, style.colour, style.reverse, style.underline, style.blink};
        cell.width = wcwidth(static_cast<wchar_t>(ch)) == 2 ? 2 : 1;
        row.push_back(cell);
        if (cell.width == 2) {
            Cell covered = cell;
            covered.width = 0;
            row.push_back(covered);
        }
    }
    if (!row.empty()) rows.push_back(row);
    for (Row& r : rows) r.resize(static_cast<size_t>(columns));
    return rows;
}

}  // namespace tmux
