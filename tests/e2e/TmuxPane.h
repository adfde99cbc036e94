// A program in a real terminal for the smoke tests: a tmux server of its own
// (own socket, no configuration) with one 100 x 30 session, and what its pane
// shows read back cell by cell, with the styles tmux reports for each.
#pragma once
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cwchar>
#include <string>
#include <vector>

#include "Harness.h"
#include "XSession.h"
#include "platform/Cp932.h"

namespace tmuxpane {

// One terminal column as tmux shows it. A two-column character stands in its
// left column; the column it covers holds width 0.
struct PaneCell {
    char32_t ch = U' ';
    int width = 1;
    int colour = -1;  // ANSI colour 0-7 of the foreground, -1 the default
    bool reverse = false, underline = false, blink = false;
};

using PaneRow = std::vector<PaneCell>;

// Reads the SGR codes of `capture-pane -e`: tmux carries the style across
// lines, so the state runs on through the whole capture.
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

// The 80 columns of each pane line, from `capture-pane -p -e` output.
inline std::vector<PaneRow> parseCapture(const std::string& capture) {
    std::setlocale(LC_CTYPE, "C.UTF-8");
    std::vector<PaneRow> rows;
    PaneRow row;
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
        PaneCell cell{ch, 1, style.colour, style.reverse, style.underline, style.blink};
        const int w = wcwidth(static_cast<wchar_t>(ch));
        cell.width = w == 2 ? 2 : 1;
        row.push_back(cell);
        if (cell.width == 2) {
            PaneCell covered = cell;
            covered.width = 0;
            row.push_back(covered);
        }
    }
    if (!row.empty()) rows.push_back(row);
    for (PaneRow& r : rows) r.resize(100);  // tmux leaves trailing blanks out
    return rows;
}

inline std::string utf8Of(char32_t ch) {
    std::string s;
    platform::appendUtf8(s, ch);
    return s;
}

class Session {
  public:
    // Runs `command` (a shell command line) in the pane; the line "status N"
    // follows when it ends.
    explicit Session(const std::string& command) {
        socket_ = "ploxen-smoke-" + std::to_string(getpid()) + "-" + std::to_string(++count());
        tmux("new-session -d -s smoke -x 100 -y 30 " +
             xsession::shellQuoted(command + "; echo \"status $?\"; sleep 120"));
    }
    ~Session() { tmux("kill-server"); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    std::string tmux(const std::string& arguments) const {
        return xsession::shell("tmux -L " + socket_ + " -f /dev/null " + arguments + " 2>&1");
    }
    std::string text() const { return tmux("capture-pane -p -t smoke"); }
    std::string styled() const { return tmux("capture-pane -p -e -t smoke"); }
    bool waitFor(const std::string& what, int ms = 8000) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            if (text().find(what) != std::string::npos) return true;
            xsession::sleepMs(50);
        }
        return false;
    }
    void sendKeys(const std::string& keys) const { tmux("send-keys -t smoke " + keys); }

  private:
    static int& count() {
        static int n = 0;
        return n;
    }
    std::string socket_;
};

inline bool haveTmux() { return xsession::haveCommand("tmux"); }

}  // namespace tmuxpane
