/*
 * These tests run the machine with a key script for a keyboard and snapshots for a screen. Cases
 * that end the process run in a child through EXPECT_EXIT, and the parent then reads the snapshot
 * files the child left in dir. Exit code 3 means a used-up script, 2 a script that can't be read
 * or parsed, 1 a display that can't be had, and 0 a close request with no handler set. A child
 * calls std::exit(9) when it gets somewhere it shouldn't or a preparation fails, so that this
 * can't pass for the expected ending.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Harness.h"
#include "platform/machine/Machine.h"
#include "platform/machine/private/Headless.h"

using namespace platform;

namespace {

// The child of a death test shows what it was given on row 1, so that the
// snapshots tell which keys arrived and when they were taken.
void showKey(int column, KeyEvent k) {
    // The key's byte goes straight into text memory as a single-width cell, without any wait, so
    // it first shows in a snapshot taken at a later wait for a key.
    machine().text.cell[0][column] = Cell{k.ch, CellHalf::Single, 7};
}

// Changes the environment of the whole process, so it is called only inside death-test children;
// the parent's variables stay as they are.
void headlessEnvironment(const std::string& keys, const std::string& snap) {
    setenv("PLOXEN_DISPLAY", "headless", 1);
    setenv("PLOXEN_KEYS", keys.c_str(), 1);
    setenv("PLOXEN_SNAP", snap.c_str(), 1);
}

class Headless : public ::testing::Test {
  protected:
    void SetUp() override {
        // The fast style forks and carries on with the parent's memory, so the child writes into
        // the same dir the parent reads afterwards. The threadsafe style would run the test anew
        // in the child, with a TempDir of its own.
        GTEST_FLAG_SET(death_test_style, "fast");
        // The machine, snapshot folder and close handler belong to the process, not to the
        // fixture, so what an earlier test left must be reset here.
        machine().text.clear();
        setSnapshotFolder("");
        setCloseHandler({});
    }
    harness::TempDir dir;
};

}  // namespace

// Two keys and three reads: the second read meets {SNAP:mid} before it returns 'b', so only "a" is
// on the screen then. The third read finds the script empty, writes "end" and exits with 3.
TEST_F(Headless, AUsedUpScriptWritesTheEndAndExits) {
    EXPECT_EXIT(
        {
            setSnapshotFolder(dir.path());
            setKeyScript("a{SNAP:mid}b");
            showKey(0, readKey());
            showKey(1, readKey());
            showKey(2, readKey());
        },
        ::testing::ExitedWithCode(3), "key script exhausted");
    // "mid" shows the screen at the wait after "a", "end" the one after "b".
    const auto mid = harness::readSnapshot(dir.path(), "mid");
    const auto end = harness::readSnapshot(dir.path(), "end");
    ASSERT_TRUE(mid.ok);
    ASSERT_TRUE(end.ok);
    EXPECT_EQ(mid.text[0].substr(0, 3), "a  ");
    EXPECT_EQ(end.text[0].substr(0, 3), "ab ");
}

// SetUp has set an empty snapshot folder, so neither the script's own snapshot nor the closing
// "end" one may leave a file.
TEST_F(Headless, WithoutASnapshotFolderNothingIsWritten) {
    EXPECT_EXIT(
        {
            setKeyScript("{SNAP:x}");
            readKey();
        },
        ::testing::ExitedWithCode(3), "key script exhausted");
    EXPECT_FALSE(harness::fileExists(dir.file("x.txt")));
    EXPECT_FALSE(harness::fileExists(dir.file("end.txt")));
}

TEST_F(Headless, KeysAreTypedOnlyWhenAskedFor) {
    setKeyScript("x{RET}あ");
    // Four keys: 'x', Return and the two CP932 bytes of あ.
    EXPECT_EQ(keyScriptLeft(), 4u);
    // Flushing must not eat scripted keys, or a program that flushes before it asks would lose its
    // input; 'x' is still the next key.
    flushKeys();
    EXPECT_EQ(readKey(), (KeyEvent{scan::None, 'x'}));
    flushKeys();
    KeyEvent k;
    ASSERT_TRUE(pollKey(k));
    EXPECT_EQ(k, (KeyEvent{scan::Return, 0x0D}));
    EXPECT_EQ(readKey(), (KeyEvent{scan::None, 0x82}));
    EXPECT_EQ(readKey(), (KeyEvent{scan::None, 0xA0}));
    EXPECT_EQ(keyScriptLeft(), 0u);
    // A new script replaces what was left of the old one.
    setKeyScript("abc");
    // Takes 'a' and leaves "bc" waiting, which the new script must throw away.
    readKey();
    setKeyScript("z");
    EXPECT_EQ(readKey().ch, 'z');
}

TEST_F(Headless, CloseRequests) {
    int closes = 0;
    char answer = 0;
    // The handler may ask a question of its own before the wait goes on.
    setCloseHandler([&] {
        // One readKey meets both requests: the first handler call reads 'n', the wait goes on to
        // the second {CLOSE}, whose handler reads 'y', and only then does 'z' return. The answer
        // kept is the later one.
        ++closes;
        answer = static_cast<char>(readKey().ch);
    });
    setKeyScript("{CLOSE}n{CLOSE}yz");
    EXPECT_EQ(readKey().ch, 'z');
    EXPECT_EQ(closes, 2);
    EXPECT_EQ(answer, 'y');
    // The handler holds references to locals of this test and so must go before they do. Its
    // absence also makes the next {CLOSE} end the process with 0 instead of returning 'a'.
    setCloseHandler({});
    EXPECT_EXIT(
        {
            setKeyScript("{CLOSE}a");
            readKey();
            std::exit(9);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(Headless, BeepsAreCountedNotHeard) {
    // The counter runs on for the whole process, so only the difference is checked.
    const int before = beepCount();
    beep();
    beep();
    EXPECT_EQ(beepCount(), before + 2);
}

// The expected message is a regular expression, hence the escaped braces. A fault given directly
// starts with "key script", while one from the environment names the variable, which is built from
// the program name given to openDisplay.
TEST_F(Headless, FaultyScriptsStopBeforeAnything) {
    EXPECT_EXIT(setKeyScript("ab\n{NOPE}"), ::testing::ExitedWithCode(2),
                "key script: line 2, column 1: unknown key \\{NOPE\\}");
    EXPECT_EXIT(
        {
            headlessEnvironment("xy{RET", dir.path());
            openDisplay("PLOXEN", true);
        },
        ::testing::ExitedWithCode(2), "PLOXEN_KEYS: line 1, column 3: \"\\{\" without \"\\}\"");
    EXPECT_EXIT(
        {
            headlessEnvironment("@" + dir.file("missing.keys"), dir.path());
            openDisplay("PLOXEN", true);
        },
        ::testing::ExitedWithCode(2), "PLOXEN_KEYS: cannot read .*missing.keys");
}

TEST_F(Headless, ScriptFromAFile) {
    // The line ends after 'q' and after the snapshot are not keys: the second read passes them,
    // takes "one" and then finds the script used up.
    harness::writeFile(dir.file("run.keys"), "q\n{SNAP:one}\r\n");
    EXPECT_EXIT(
        {
            headlessEnvironment("@" + dir.file("run.keys"), dir.path());
            openDisplay("PLOXEN", true);
            if (displayKind() != DisplayKind::Headless) std::exit(9);
            showKey(0, readKey());
            readKey();
        },
        ::testing::ExitedWithCode(3), "key script exhausted");
    const auto one = harness::readSnapshot(dir.path(), "one");
    ASSERT_TRUE(one.ok);
    EXPECT_EQ(one.text[0][0], 'q');
    EXPECT_TRUE(harness::readSnapshot(dir.path(), "end").ok);
}

// The variable's name follows the program name, as in MENTAK_DISPLAY. An unknown value is refused,
// and so is "window" when the second argument is false. In the last case stdin and stdout go to
// /dev/null, so that a terminal the tests were started from is not found.
TEST_F(Headless, DisplayChoiceFaults) {
    EXPECT_EXIT(
        {
            setenv("PLOXEN_DISPLAY", "vga", 1);
            openDisplay("PLOXEN", true);
        },
        ::testing::ExitedWithCode(1), "PLOXEN_DISPLAY=vga");
    EXPECT_EXIT(
        {
            setenv("MENTAK_DISPLAY", "window", 1);
            openDisplay("MENTAK", false);
        },
        ::testing::ExitedWithCode(1), "MENTAK_DISPLAY=window");
    // No display server, no terminal: nothing to run on.
    EXPECT_EXIT(
        {
            unsetenv("PLOXEN_DISPLAY");
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            if (!std::freopen("/dev/null", "r", stdin)) std::exit(9);
            if (!std::freopen("/dev/null", "w", stdout)) std::exit(9);
            openDisplay("PLOXEN", true);
        },
        ::testing::ExitedWithCode(1), "set PLOXEN_DISPLAY");
}

// SIGTERM and SIGHUP end in an ordinary exit with 128 plus the signal number, 143 and 129 on
// Linux.
TEST_F(Headless, SignalsEndTheProgram) {
    EXPECT_EXIT(
        {
            headlessEnvironment("", "");
            openDisplay("PLOXEN", true);
            std::raise(SIGTERM);
        },
        ::testing::ExitedWithCode(128 + SIGTERM), "");
    EXPECT_EXIT(
        {
            headlessEnvironment("", "");
            openDisplay("PLOXEN", true);
            std::raise(SIGHUP);
        },
        ::testing::ExitedWithCode(128 + SIGHUP), "");
    // After SIGSEGV the process must still die of the signal itself, so that the parent sees a
    // crash and not an exit code.
    EXPECT_EXIT(
        {
            headlessEnvironment("", "");
            openDisplay("PLOXEN", true);
            std::raise(SIGSEGV);
        },
        ::testing::KilledBySignal(SIGSEGV), "");
}
