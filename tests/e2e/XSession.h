// What the smoke tests of the window need: a private X server (Xvfb), a child
// program on it, xdotool for keys and names, xgrab for the window's pixels,
// and pictures to compare (PPM grabs, PNG snapshots).
#pragma once
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Exec.h"
#include "Harness.h"
#include "Wait.h"
#include "platform/host/Png.h"

namespace xsession {

inline std::string xgrabProgram() { return std::string(BUILD_DIR) + "/tests/xgrab"; }

inline bool haveCommand(const char* name) { return harness::haveCommand(name); }

using harness::shell;
using harness::shellQuoted;

inline std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

// A program started in its own process group, its output in files; killed
// with its group when the object goes unless it has ended.
class Child {
  public:
    Child(const std::string& path, const std::vector<std::string>& args,
          const std::map<std::string, std::string>& env, const std::string& cwd,
          const std::string& outputBase) {
        outPath_ = outputBase + ".out";
        errPath_ = outputBase + ".err";
        pid_ = fork();
        if (pid_ == 0) {
            setpgid(0, 0);
            int in = open("/dev/null", O_RDONLY);
            int out = open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int err = open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (in < 0 || out < 0 || err < 0) _exit(126);
            dup2(in, 0);
            dup2(out, 1);
            dup2(err, 2);
            if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
            testexec::execWith(path, args, env);
        }
    }
    ~Child() {
        if (pid_ > 0 && !status_) {
            kill(-pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }
    // The exit status (128 + signal number after a signal) once it has ended
    // by the deadline, else nothing; waitExit(0ms) asks without waiting.
    std::optional<int> waitExit(std::chrono::milliseconds deadline = testwait::kDeadline) {
        testwait::until(
            [&] {
                int raw = 0;
                if (!status_ && waitpid(pid_, &raw, WNOHANG) == pid_)
                    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
                return status_.has_value();
            },
            deadline, std::chrono::milliseconds(10));
        return status_;
    }
    bool running() { return !waitExit(std::chrono::milliseconds(0)).has_value(); }
    std::string output() const { return harness::readFile(outPath_) + harness::readFile(errPath_); }

  private:
    pid_t pid_ = -1;
    std::optional<int> status_;
    std::string outPath_, errPath_;
};

// An X server of our own; Xvfb picks a free display number itself.
class Xvfb {
  public:
    explicit Xvfb(const std::string& screen = "1600x1000x24") {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            setpgid(0, 0);
            int null = open("/dev/null", O_RDWR);
            if (null >= 0) {
                dup2(null, 0);
                dup2(null, 1);
                dup2(null, 2);
            }
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
                   "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, 200) <= 0) continue;
            char c;
            if (read(fds[0], &c, 1) != 1) break;
            if (c == '\n') {
                display_ = ":" + number;
                break;
            }
            number += c;
        }
        close(fds[0]);
    }
    ~Xvfb() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    // ":N", or empty when the server did not come up.
    const std::string& display() const { return display_; }

    // Runs a command with DISPLAY set to this server.
    std::string run(const std::string& command, int* status = nullptr) const {
        return shell("DISPLAY=" + display_ + " " + command + " 2>/dev/null", status);
    }
    // The top-level window of a process, once it is mapped (empty at the deadline).
    std::string windowOf(pid_t pid) const {
        std::string found;
        testwait::until(
            [&] {
                found = trimmed(run("xdotool search --onlyvisible --pid " + std::to_string(pid)));
                return !found.empty() && found.find('\n') == std::string::npos;
            },
            testwait::kDeadline, std::chrono::milliseconds(50));
        return found.find('\n') == std::string::npos ? found : "";
    }
    // xdotool key names ("Return", "Down", "F12"), typed into the window.
    void keys(const std::string& window, const std::string& names) const {
        run("xdotool windowfocus " + window);
        run("xdotool key --delay 40 " + names);
    }
    std::string windowName(const std::string& window) const {
        return trimmed(run("xdotool getwindowname " + window));
    }
    // Asks the window to close, as a window manager's close button does;
    // false when the window is not mapped (nothing is sent then).
    bool askToClose(const std::string& window) const {
        int status = -1;
        run(shellQuoted(xgrabProgram()) + " close " + window, &status);
        return status == 0;
    }

  private:
    pid_t pid_ = -1;
    std::string display_;
};

// An RGB picture, 0x00RRGGBB a pixel, row by row.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

inline Picture readPpm(const std::string& path) {
    Picture p;
    const std::string bytes = harness::readFile(path);
    int maxval = 0, used = 0;
    if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &p.width, &p.height, &maxval, &used) != 3 ||
        maxval != 255)
        return {};
    const size_t start = static_cast<size_t>(used) + 1;
    const size_t count = static_cast<size_t>(p.width) * p.height;
    if (bytes.size() < start + count * 3) return {};
    p.pixels.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const auto* c = reinterpret_cast<const unsigned char*>(bytes.data() + start + i * 3);
        p.pixels[i] = static_cast<uint32_t>(c[0]) << 16 | static_cast<uint32_t>(c[1]) << 8 | c[2];
    }
    return p;
}

inline Picture readPng(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
    Picture p;
    p.width = static_cast<int>(image.width);
    p.height = static_cast<int>(image.height);
    p.pixels.resize(static_cast<size_t>(p.width) * p.height);
    for (size_t i = 0; i < p.pixels.size(); ++i)
        p.pixels[i] = static_cast<uint32_t>(rgb[i * 3]) << 16 |
                      static_cast<uint32_t>(rgb[i * 3 + 1]) << 8 | rgb[i * 3 + 2];
    return p;
}

// The window's content, or an empty picture.
inline Picture grab(const Xvfb& x, const std::string& window, const std::string& path) {
    int status = -1;
    x.run(shellQuoted(xgrabProgram()) + " grab " + window + " " + shellQuoted(path), &status);
    return status == 0 ? readPpm(path) : Picture{};
}

// Which 8 x 16 cells of the 80 x 25 grid a comparison leaves out.
using CellMask = std::vector<bool>;  // [row * 80 + column], from 0

// The cells that change with the blink phase: blinking text and the shown cursor.
inline CellMask blinkingCells(const harness::Snapshot& snap) {
    CellMask mask(80 * 25, false);
    for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= 80; ++column)
            if (snap.attrAt(column, row) & 0x10) mask[(row - 1) * 80 + column - 1] = true;
    if (snap.cursorMode != 0 && snap.cursorColumn >= 1 && snap.cursorColumn <= 80 &&
        snap.cursorRow >= 1 && snap.cursorRow <= 25)
        mask[(snap.cursorRow - 1) * 80 + snap.cursorColumn - 1] = true;
    return mask;
}

// How a window grab at twice the size differs from the 640 x 400 frame: every
// pixel of each 2 x 2 block must be the frame's pixel, outside the masked cells.
struct Difference {
    long pixels = -1;  // -1: the sizes do not fit
    int firstX = -1, firstY = -1;
    uint32_t got = 0, want = 0;
};

inline Difference compareDoubled(const Picture& window, const Picture& frame,
                                 const CellMask& mask) {
    Difference d;
    if (frame.width != 640 || frame.height != 400 || window.width != 1280 || window.height != 800)
        return d;
    d.pixels = 0;
    for (int y = 0; y < 800; ++y) {
        for (int x = 0; x < 1280; ++x) {
            const int fx = x / 2, fy = y / 2;
            if (!mask.empty() && mask[(fy / 16) * 80 + fx / 8]) continue;
            if (window.at(x, y) == frame.at(fx, fy)) continue;
            if (d.pixels++ == 0) {
                d.firstX = fx;
                d.firstY = fy;
                d.got = window.at(x, y);
                d.want = frame.at(fx, fy);
            }
        }
    }
    return d;
}

inline std::string describe(const Difference& d) {
    if (d.pixels < 0) return "the grab is not 1280 x 800 or the frame not 640 x 400";
    char text[160];
    std::snprintf(text, sizeof text,
                  "%ld window pixels differ; first at frame (%d, %d): window %06X, frame %06X",
                  d.pixels, d.firstX, d.firstY, d.got, d.want);
    return text;
}

// Grabs until the window shows the frame (the program may still be working on
// the last key) or the deadline passes; the last difference.
inline Difference waitForFrame(const Xvfb& x, const std::string& window, const Picture& frame,
                               const CellMask& mask, const std::string& grabPath) {
    Difference d;
    testwait::until(
        [&] {
            d = compareDoubled(grab(x, window, grabPath), frame, mask);
            return d.pixels == 0;
        },
        testwait::kDeadline, std::chrono::milliseconds(50));
    return d;
}

// Where the smoke tests leave their pictures for a person to look at: the
// folder named by PLOXEN_SMOKE_KEEP, or nowhere.
inline std::string keepFolder() {
    const char* folder = std::getenv("PLOXEN_SMOKE_KEEP");
    return folder ? folder : "";
}

// A window grab halved (the top-left pixel of each block) as a PNG.
inline bool writeHalvedPng(const Picture& window, const std::string& path) {
    if (window.width < 2 || window.height < 2) return false;
    const int w = window.width / 2, h = window.height / 2;
    std::vector<uint32_t> half(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) half[static_cast<size_t>(y) * w + x] = window.at(2 * x, 2 * y);
    return platform::writePng(path, half.data(), w, h);
}

// What a test of a real window lacks on this machine ("Xvfb is not
// installed"), or nothing.
inline std::string missingForWindows() {
    for (const char* tool : {"Xvfb", "xdotool"})
        if (!haveCommand(tool)) return std::string(tool) + " is not installed";
    if (!harness::fileExists(xgrabProgram())) return "xgrab is not built";
    return {};
}

// A test of a real window on a private X server of its own, skipped where
// Xvfb, xdotool or xgrab is missing.
class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const std::string missing = missingForWindows(); !missing.empty())
            GTEST_SKIP() << missing;
        x_ = std::make_unique<Xvfb>();
        ASSERT_FALSE(x_->display().empty()) << "Xvfb did not come up";
    }

    // A headless run's snapshot and its picture, to wait for in the window.
    struct Screen {
        harness::Snapshot snap;
        Picture frame;
    };

    std::unique_ptr<Xvfb> x_;
};

}  // namespace xsession
