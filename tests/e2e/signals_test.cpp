// Signals to the built programs in a real terminal (tmux): SIGTERM, SIGHUP,
// SIGINT and a crash signal end them with the signal's status and give the
// terminal back in canonical mode with echo. Headless, a run with no keys
// left ends by itself.
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "RobustnessSupport.h"

namespace {

struct Program {
    const char* name;
    std::string shownText;  // on its first screen, UTF-8
};

const Program kPrograms[] = {
    {"ploxen", "メインメニュ"},
    {"mentak", "signals"},
};

// A folder with a data file for ploxen, and a copy of mentak beside a
// MENTAK.CFG of its own.
struct Place {
    harness::TempDir dir;
    std::string program(const Program& p) const {
        harness::writeFile(dir.file("a.dat"), robust::DataText(robust::Line(3)));
        harness::writeFile(dir.file("a.cfg"), robust::SettingsText());
        if (std::string(p.name) == "ploxen") return harness::builtProgram("ploxen");
        const std::string copy = dir.file("mentak");
        std::filesystem::copy_file(harness::builtProgram("mentak"), copy,
                                   std::filesystem::copy_options::overwrite_existing);
        chmod(copy.c_str(), 0755);
        harness::writeFile(dir.file("MENTAK.CFG"), "GTITLE=signals\r\nEDITOR=true\r\n");
        return copy;
    }
};

TEST(Signals, TerminalIsGivenBackOnEverySignal) {
    if (!robust::HaveTool("tmux")) GTEST_SKIP() << "tmux is not installed";
    for (const Program& p : kPrograms) {
        for (const int sig : {SIGTERM, SIGHUP, SIGINT, SIGSEGV, SIGABRT}) {
            SCOPED_TRACE(std::string(p.name) + " " + strsignal(sig));
            Place place;
            std::vector<std::string> command = {place.program(p)};
            if (std::string(p.name) == "ploxen") command.push_back("a.dat");
            const std::string display = std::string(p.name) == "ploxen" ? "PLOXEN" : "MENTAK";
            robust::TmuxRun t(place.dir.path(), command, display + "_DISPLAY=terminal");
            ASSERT_TRUE(t.waitFor(p.shownText)) << t.pane();
            ASSERT_GT(t.pid(), 0);
            ASSERT_EQ(kill(t.pid(), sig), 0);
            const int status = t.status();
            EXPECT_EQ(status, 128 + sig) << t.pane();
            EXPECT_EQ(t.terminalModes(), "isig icanon echo") << "the terminal was not given back";
            // Nothing was written on the way out.
            EXPECT_EQ(harness::readFile(place.dir.file("a.dat")),
                      robust::DataText(robust::Line(3)));
            EXPECT_FALSE(harness::fileExists(place.dir.file("a.bak")));
            EXPECT_FALSE(harness::fileExists(place.dir.file("MT_.BAT")));
        }
    }
}

TEST(Signals, HeadlessRunsEndWhenTheKeysRunOut) {
    for (const Program& p : kPrograms) {
        SCOPED_TRACE(p.name);
        Place place;
        const std::string program = place.program(p);
        harness::RunOptions options;
        options.cwd = place.dir.path();
        options.timeoutSeconds = 30;
        std::vector<std::string> args;
        if (std::string(p.name) == "ploxen") args.push_back("a.dat");
        for (const char* keys : {"", "{DOWN}{RET}{RET}", "2{RET}{INS}"}) {
            options.keys = keys;
            const harness::RunResult r = harness::runAt(
                program, std::string(p.name) == "ploxen" ? "PLOXEN" : "MENTAK", args, options);
            EXPECT_FALSE(r.timedOut) << keys;
            EXPECT_EQ(r.status, 3) << keys << "\n" << r.err;
            EXPECT_NE(r.err.find("key script exhausted"), std::string::npos) << r.err;
        }
    }
}

}  // namespace
