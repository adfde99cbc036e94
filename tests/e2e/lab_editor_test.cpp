// ploxen-edit, the editor the examples' MENTAK.CFG names: the lab's Shift-JIS,
// CR LF files reach the user's editor as UTF-8 and come back byte for byte,
// changed only where the user changed them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Harness.h"
#include "Tmux.h"

namespace {

namespace fs = std::filesystem;

std::string q(const std::string& s) { return harness::shellQuoted(s); }

std::string wrapper() { return std::string(BUILD_DIR) + "/ploxen-edit"; }

struct Edit {
    int status = -1;
    std::string err;
};

// ploxen-edit on `file` in `dir` with EDITOR set to the shell script `script`
// ($1 the file it is given); PATH keeps only the system's folders.
Edit runWith(const harness::TempDir& dir, const std::string& file, const std::string& script,
             const std::string& visual = "", const std::string& pathFirst = "") {
    const std::string editor = dir.file("editor.sh");
    harness::writeFile(editor, "#!/bin/sh\n" + script);
    fs::permissions(editor, fs::perms::owner_all);
    Edit e;
    harness::shell("cd " + q(dir.path()) + " && env -u VISUAL EDITOR=" + q(editor) +
                       (visual.empty() ? "" : " VISUAL=" + q(visual)) +
                       (pathFirst.empty() ? "" : " PATH=" + q(pathFirst) + ":\"$PATH\"") +
                       " TMPDIR=" + q(dir.file("tmp")) + " " + q(wrapper()) + " " + q(file) +
                       " </dev/null 2>" + q(dir.file("err")),
                   &e.status);
    e.err = harness::readFile(dir.file("err"));
    return e;
}

class LabEditor : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!harness::fileExists(wrapper())) GTEST_SKIP() << "ploxen-edit is not configured";
        for (const char* tool : {"iconv", "perl"})
            if (!harness::haveCommand(tool)) GTEST_SKIP() << tool << " is not installed";
        fs::create_directory(dir_.file("tmp"));
        for (const char* name : {"KIKAN.DAT", "KIKAN.cfg", "MT_CMT.TXT", "MENTAK.CFG"})
            fs::copy_file(harness::sourcePath(std::string("examples/") + name), dir_.file(name));
    }
    std::string example(const std::string& name) const {
        return harness::readFile(harness::sourcePath("examples/" + name));
    }
    // What is left of the private copies: nothing, unless a change was kept.
    std::vector<std::string> leftOver() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(dir_.file("tmp")))
            if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
        return names;
    }
    harness::TempDir dir_;
};

TEST_F(LabEditor, OpeningAndQuittingLeavesEveryByte) {
    // Editors that only read, and one that writes the same text back (as :wq does).
    for (const char* script : {"exit 0\n", "cat \"$1\" > /dev/null\n",
                               "t=$(mktemp); cp \"$1\" \"$t\"; cat \"$t\" > \"$1\"; rm \"$t\"\n"}) {
        SCOPED_TRACE(script);
        for (const char* name : {"KIKAN.DAT", "KIKAN.cfg", "MT_CMT.TXT", "MENTAK.CFG"}) {
            SCOPED_TRACE(name);
            const Edit e = runWith(dir_, name, script);
            EXPECT_EQ(0, e.status) << e.err;
            EXPECT_EQ(example(name), harness::readFile(dir_.file(name)));
        }
    }
    EXPECT_TRUE(leftOver().empty());
}

TEST_F(LabEditor, TheEditorSeesUtf8WithLineFeedsAndAChangeGoesBackAsShiftJisCrLf) {
    // The editor keeps what it was given and adds a line of Japanese text.
    const Edit e = runWith(dir_, "KIKAN.DAT",
                           "cp \"$1\" \"$(dirname \"$0\")/seen\"\n"
                           "printf '* 追記した行 ﾃｽﾄ\\n' >> \"$1\"\n");
    EXPECT_EQ(0, e.status) << e.err;
    const std::string seen = harness::readFile(dir_.file("seen"));
    EXPECT_NE(std::string::npos, seen.find("ＰＬＯＸＥN ver2.30  ﾃﾞｰﾀﾌｧｲﾙ")) << seen;
    EXPECT_EQ(std::string::npos, seen.find('\r'));
    // Every line as it was, then the new one in CP932 with CR LF.
    EXPECT_EQ(example("KIKAN.DAT") + "* \x92\xc7\x8b\x4c\x82\xb5\x82\xbd\x8d\x73 \xc3\xbd\xc4\r\n",
              harness::readFile(dir_.file("KIKAN.DAT")));
    EXPECT_TRUE(leftOver().empty());
}

// An editor script that changes its copy, then sends `signal` to the
// ploxen-edit that started it (found up its parents, at most three).
std::string signalAfterChange(const char* signal) {
    return std::string(
               "echo x >> \"$1\"; p=$PPID\n"
               "for i in 1 2 3; do\n"
               "  [ \"$(cat /proc/$p/comm)\" = ploxen-edit ] && break\n"
               "  p=$(cut -d' ' -f4 /proc/$p/stat)\n"
               "done\n"
               "[ \"$(cat /proc/$p/comm)\" = ploxen-edit ] && kill -") +
           signal + " $p\n";
}

TEST_F(LabEditor, WhatShiftJisCannotHoldIsRefusedAndTheFileKept) {
    struct Case {
        const char* what;
        std::string script;
        int status;
        const char* message;
    };
    for (const Case& c : {
             Case{"a character CP932 lacks", "printf '\\360\\237\\230\\200\\n' >> \"$1\"\n", 1,
                  "Shift-JIS (CP932) lacks"},
             Case{"an editor that fails after a change", "echo x >> \"$1\"; exit 5\n", 5,
                  "ended with status 5"},
             // The terminal hangs up, or a logout kills the session, after the
             // editor wrote its copy: the signal reaches ploxen-edit too.
             Case{"a hang-up after a change", signalAfterChange("HUP"), 129, "ended by a signal"},
             Case{"a kill after a change", signalAfterChange("TERM"), 143, "ended by a signal"},
         }) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_.file("tmp"));
        fs::create_directory(dir_.file("tmp"));
        const Edit e = runWith(dir_, "KIKAN.DAT", c.script);
        EXPECT_EQ(c.status, e.status) << e.err;
        EXPECT_NE(std::string::npos, e.err.find(c.message)) << e.err;
        EXPECT_EQ(example("KIKAN.DAT"), harness::readFile(dir_.file("KIKAN.DAT")));
        // The changed copy is kept for the user, and the message names it.
        ASSERT_EQ(std::vector<std::string>{"KIKAN.DAT"}, leftOver());
        EXPECT_NE(std::string::npos, e.err.find(dir_.file("tmp"))) << e.err;
    }
}

TEST_F(LabEditor, AWriteBackThatFailsHalfWayPutsTheFileBack) {
    // A disk that fills during the write: the first bytes go in, then it fails.
    fs::create_directory(dir_.file("bin"));
    harness::writeFile(dir_.file("bin/cat"), "#!/bin/sh\nhead -c 10 \"$@\"\nexit 1\n");
    fs::permissions(dir_.file("bin/cat"), fs::perms::owner_all);
    const Edit e = runWith(dir_, "KIKAN.DAT", "echo x >> \"$1\"\n", "", dir_.file("bin"));
    EXPECT_EQ(1, e.status) << e.err;
    EXPECT_NE(std::string::npos, e.err.find("cannot write")) << e.err;
    EXPECT_EQ(example("KIKAN.DAT"), harness::readFile(dir_.file("KIKAN.DAT")));
    EXPECT_EQ(std::vector<std::string>{"KIKAN.DAT"}, leftOver()) << "the changed copy alone";
}

TEST_F(LabEditor, LineFeedFilesStayLineFeedAndOtherFilesGoToTheEditorAsTheyAre) {
    harness::writeFile(dir_.file("unix.txt"), "one\ntwo");
    const Edit unix = runWith(dir_, "unix.txt", "printf 'zwei' > \"$1\"\n");
    EXPECT_EQ(0, unix.status) << unix.err;
    EXPECT_EQ("zwei", harness::readFile(dir_.file("unix.txt")));

    // Not CP932 (a lone lead byte): the editor gets the file itself.
    harness::writeFile(dir_.file("raw.bin"), std::string("\x81\r\n", 3));
    const Edit raw = runWith(dir_, "raw.bin", "echo \"$1\" > \"$(dirname \"$0\")/given\"\n");
    EXPECT_EQ(0, raw.status) << raw.err;
    EXPECT_EQ("raw.bin\n", harness::readFile(dir_.file("given")));

    // A name beginning with "-" reaches the editor as a path, not an option;
    // a CP932 file of that name as its private copy.
    fs::copy_file(dir_.file("raw.bin"), dir_.file("-n.bin"));
    const Edit dash = runWith(dir_, "-n.bin", "echo \"$1\" > \"$(dirname \"$0\")/given\"\n");
    EXPECT_EQ(0, dash.status) << dash.err;
    EXPECT_EQ("./-n.bin\n", harness::readFile(dir_.file("given")));
    fs::copy_file(dir_.file("KIKAN.DAT"), dir_.file("-n.DAT"));
    const Edit copy = runWith(dir_, "-n.DAT", "echo \"$1\" > \"$(dirname \"$0\")/given\"\n");
    EXPECT_EQ(0, copy.status) << copy.err;
    const std::string given = harness::readFile(dir_.file("given"));
    EXPECT_EQ(0u, given.rfind(dir_.file("tmp") + "/", 0)) << given;
    EXPECT_NE(std::string::npos, given.find("/-n.DAT\n")) << given;
}

TEST_F(LabEditor, VimShowsTheFileLegiblyAndWritesTheSameBytes) {
    if (!tmux::available() || !harness::haveCommand("vim")) GTEST_SKIP() << "tmux or vim missing";
    // Without VISUAL and EDITOR, vim reads and writes CP932 itself.
    tmux::Pane pane(tmux::execLine({wrapper(), "KIKAN.DAT"},
                                   {{"VISUAL", ""},
                                    {"EDITOR", ""},
                                    {"HOME", dir_.path()},
                                    {"VIMINIT", "set nocompatible"},
                                    {"LANG", "C.UTF-8"},
                                    {"TERM", "xterm-256color"}},
                                   dir_.path()));
    ASSERT_TRUE(pane.waitFor("ﾃﾞｰﾀﾌｧｲﾙ")) << pane.text();
    EXPECT_EQ(std::string::npos, pane.text().find("CONVERSION ERROR")) << pane.text();
    EXPECT_EQ(std::string::npos, pane.text().find("^M")) << pane.text();
    pane.keys(":wq Enter");
    EXPECT_EQ(pane.waitExit(), 0) << pane.text();
    EXPECT_EQ(example("KIKAN.DAT"), harness::readFile(dir_.file("KIKAN.DAT")));
}

}  // namespace
