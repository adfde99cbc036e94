// Which existing files the batch line may replace, and how it replaces them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "ChoiceList.h"
#include "Harness.h"
#include "MainLoop.h"

using namespace mentak;

TEST(MentakBatchFile, OnlyAOneLineFileOfABatchLinesSizeIsReplaced) {
    harness::TempDir dir;
    // The longest line the batch file gets, with a DOS or a Linux line end.
    const std::string longest(kCommandCapacity, 'x');
    struct Case {
        std::string bytes;
        std::string refusal;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"\n", ""},
        {"prog A.DAT\n", ""},
        {"prog A.DAT\r\n", ""},
        {"prog A.DAT", ""},
        {longest + "\r\n", ""},
        {longest + "\r\n" + "x",
         std::to_string(kCommandCapacity + 3) + " bytes, more than a batch line"},
        {longest + "\n\n", "more than one line"},
        // A file name holding a line feed is quoted: still one line for the shell.
        {"prog 'new\nline.dat'\n", ""},
        {"prog 'it'\\''s\nhere.dat'\n", ""},
        {"prog A.DAT\nprog B.DAT\n", "more than one line"},
        {"title\r\n1 , 2\r\n", "more than one line"},
    };
    for (const Case& c : cases) {
        harness::writeFile(dir.file("MT_.BAT"), c.bytes);
        EXPECT_EQ(c.refusal, BatchFileRefusal(dir.file("MT_.BAT"))) << c.bytes.size() << " bytes";
    }
    EXPECT_EQ("", BatchFileRefusal(dir.file("missing")));
    EXPECT_EQ("a folder", BatchFileRefusal(dir.path()));
}

// The line goes to a new file that takes the name: a name that cannot be
// taken reports why and leaves no new file beside it.
TEST(MentakBatchFile, AWriteThatFailsLeavesNothingBehind) {
    harness::TempDir dir;
    ASSERT_TRUE(WriteBatchFile(dir.file("MT_.BAT"), "prog A.DAT"));
    EXPECT_EQ("prog A.DAT\n", harness::readFile(dir.file("MT_.BAT")));
    std::filesystem::create_directory(dir.file("folder"));
    harness::writeFile(dir.file("folder/inside"), "");
    errno = 0;
    EXPECT_FALSE(WriteBatchFile(dir.file("folder"), "prog A.DAT"));
    EXPECT_NE(0, errno);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"MT_.BAT", "folder"}), names);
}
