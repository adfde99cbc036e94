// Running the built programs headless and reading what they leave behind.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace harness {

// Path of a built program ("ploxen", "mentak") or of a source-tree file.
std::string builtProgram(const std::string& name);
std::string sourcePath(const std::string& relative);
std::string fixturePath(const std::string& relative);

// A fresh folder under /tmp, removed with everything in it at the end.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

struct RunResult {
    int status = -1;  // exit status, or 128 + signal number
    bool timedOut = false;
    std::string out;  // standard output
    std::string err;  // standard error
};

struct RunOptions {
    std::string cwd;                         // empty: the current folder
    std::string keys;                        // <PROG>_KEYS
    std::string snapDir;                     // <PROG>_SNAP (empty: none)
    std::map<std::string, std::string> env;  // further variables (an empty value unsets)
    int timeoutSeconds = 30;
};

// Runs the built program headless (<PROG>_DISPLAY=headless) with the arguments.
RunResult run(const std::string& program, const std::vector<std::string>& args,
              const RunOptions& options);
// Runs the program file at `path` headless; `prefix` names its variables ("MENTAK").
RunResult runAt(const std::string& path, const std::string& prefix,
                const std::vector<std::string>& args, const RunOptions& options);

struct Snapshot {
    bool ok = false;
    std::vector<std::string> text;                        // 25 lines of UTF-8, line feeds removed
    std::vector<std::string> attr;                        // 25 lines of 160 hex digits
    std::vector<uint8_t> pgm;                             // 640 * 400 colour numbers
    int cursorColumn = 0, cursorRow = 0, cursorMode = 0;  // from 1; mode 0 hidden, 1 shown

    // Attribute code of the cell at column, row (both from 1).
    int attrAt(int column, int row) const;
    // Colour number of the graphics pixel.
    int pixel(int x, int y) const;
    // Whether the line holds the text, and the column (from 1) where it starts,
    // counting a character outside ASCII, half-width katakana and the box-drawing
    // block as two columns. 0 when not found.
    int columnOf(int row, const std::string& utf8) const;
    // The whole screen as one text, lines joined by "\n" (for failure messages).
    std::string screen() const;
};

Snapshot readSnapshot(const std::string& folder, const std::string& name);

// ploxen run headless in a folder of its own, its snapshots in another.
struct PloxenRun {
    TempDir files;
    TempDir snaps;
    RunResult result;

    void run(const std::vector<std::string>& args, const std::string& keys);
    Snapshot snap(const std::string& name) const;
    void place(const std::string& name, const std::string& bytes) const;
    std::string file(const std::string& name) const;
};

// Shell helpers for the tests that drive tmux, Xvfb and scripts.
std::string shellQuoted(const std::string& s);
// Runs a shell command; its standard output, and its exit status in *status.
std::string shell(const std::string& command, int* status = nullptr);
bool haveCommand(const std::string& name);

std::string readFile(const std::string& path);
bool fileExists(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);

}  // namespace harness
