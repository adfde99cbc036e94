// The terminal emulator a mentak in a window starts its editor in.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "EditorTerminal.h"
#include "Harness.h"

using namespace mentak;

namespace {

// Sets or unsets a variable for the test's lifetime.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

void writeProgram(const std::string& path, const std::string& script, mode_t mode = 0755) {
    harness::writeFile(path, "#!/bin/sh\n" + script);
    chmod(path.c_str(), mode);
}

TEST(EditorTerminal, TheEmulatorIsTheOneNamedOrDebiansChoiceWhenThereIsOne) {
    harness::TempDir with, without;
    writeProgram(with.file("x-terminal-emulator"), "exit 0\n");
    writeProgram(with.file("myterm"), "exit 0\n");
    writeProgram(with.file("plain"), "exit 0\n", 0644);
    struct Case {
        const char* what;
        std::optional<std::string> terminal;
        std::string path;
        std::string expected;
    };
    const Case cases[] = {
        {"TERMINAL on PATH", "myterm", with.path(), "myterm"},
        {"TERMINAL as a path", with.file("myterm"), without.path(), with.file("myterm")},
        {"TERMINAL unset", std::nullopt, with.path(), "x-terminal-emulator"},
        {"TERMINAL empty", "", with.path(), "x-terminal-emulator"},
        {"TERMINAL not there", "gone", with.path(), ""},
        {"TERMINAL not executable", with.file("plain"), with.path(), ""},
        {"neither", std::nullopt, without.path(), ""},
        {"no PATH entry holds it", std::nullopt, without.path() + ":/nonexistent", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedEnv terminal("TERMINAL", c.terminal);
        ScopedEnv path("PATH", c.path);
        EXPECT_EQ(c.expected, FindTerminalEmulator());
    }
}

TEST(EditorTerminal, TheEditorCommandReachesTheEmulatorWordForWord) {
    harness::TempDir dir;
    // An emulator in a folder with a blank and a quote in its name, that runs
    // what follows -e as it is given.
    const std::string folder = dir.file("my 'terms'");
    std::filesystem::create_directory(folder);
    const std::string emulator = folder + "/term";
    writeProgram(emulator, "[ \"$1\" = -e ] || exit 64\nshift\nexec \"$@\"\n");
    // An editor command as mentak builds it: a program and a quoted name.
    const std::string out = dir.file("out");
    const std::string command =
        "printf '[%s]' 'it'\\''s a \"name\"' > " + harness::shellQuoted(out);
    int status = -1;
    harness::shell("/bin/sh -c " + harness::shellQuoted(InTerminalEmulator(emulator, command)),
                   &status);
    EXPECT_EQ(0, status);
    EXPECT_EQ("[it's a \"name\"]", harness::readFile(out));
}

}  // namespace
