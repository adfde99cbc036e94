// Which existing files the batch line may replace.
#include <gtest/gtest.h>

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
