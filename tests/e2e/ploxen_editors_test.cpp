// The two editors in the built ploxen: what an editing run leaves in the data
// and settings files once both are saved, and how a d_format typed in the
// settings form reaches the data list and the data save.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Harness.h"

namespace {

std::string Fixture(const std::string& name) {
    return harness::readFile(harness::fixturePath("editors/" + name));
}

std::string Lines(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& line : lines) s += line + "\r\n";
    return s;
}

std::string Repeat(const std::string& keys, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) s += keys;
    return s;
}

// Saving from the main menu: the save screen, its first item (the main file),
// the key for the confirmation, back to the menu.
const char kSaveData[] = "3{RET}{RET}{RET}{ESC}";
const char kSaveSettings[] = "5{RET}{RET}{RET}{ESC}";

struct Session : harness::PloxenRun {
    Session() {
        for (const char* name : {"kikan.dat", "kikan.cfg"})
            harness::writeFile(files.file(name), Fixture(name));
    }
    void run(const std::string& keys) { PloxenRun::run({"kikan.dat"}, keys); }
};

const std::vector<std::string> kSettingsLines = {
    "* kikan settings", "SX= 100",  "sy=340",       "xdot=320",     "ydot=320",    "gxmax=25",
    "gymax=25",         "gmark=3",  "gdotsize=2",   "gdotcolor=6",  "grfcolor=2",  "ghcopy=0",
    "d_format=8.4",     "gmark2=1", "gdotcolor2=5", "gxrem=I (mA)", "gyrem=V (V)", "gtitle=  Ohm  ",
};

std::string SettingsWith(const std::vector<std::pair<int, std::string>>& changes) {
    std::vector<std::string> lines = kSettingsLines;
    for (const auto& [index, line] : changes) lines[index] = line;
    return Lines(lines);
}

TEST(PloxenEditors, EditedPairsCountAndSettingsAreSavedInPlace) {
    Session s;
    // Data: pair 1 passed through, 6 typed into pair 2's x, the count lowered
    // from 5 to 4. Settings: sx passed through, gymax reached by way of sy and
    // ydot and set to 50.
    s.run("2{RET}{SNAP:list}{RIGHT}6{TAB}4{RET}{ESC}" + std::string(kSaveData) +
          "4{RET}{SNAP:form}{RIGHT}{DOWN}{DOWN}50{ESC}" + kSaveSettings + "{ESC}");
    EXPECT_EQ(s.result.status, 0) << s.result.err;
    EXPECT_FALSE(s.snap("end").ok) << "ended by the exit, not by a used-up script\n"
                                   << s.snap("end").screen();

    EXPECT_EQ(s.file("kikan.bak"), Fixture("kikan.dat"));
    EXPECT_EQ(s.file("kikan.dat"),
              Lines({"* kikan: current and voltage", "  1.0000 ,   2.0000", "  6.0000 ,   7.0000",
                     "1 , 2 , 9", "* middle comment", "4,8", "* last comment"}));
    EXPECT_EQ(s.file("kikan.org"), Fixture("kikan.cfg"));
    EXPECT_EQ(s.file("kikan.cfg"), SettingsWith({{1, "sx=100"}, {6, "gymax=  50.000"}}));

    const harness::Snapshot list = s.snap("list");
    ASSERT_TRUE(list.ok);
    EXPECT_EQ(list.columnOf(2, "ＰＬＯＸＥN　データ編集メニュー"), 10) << list.screen();
    EXPECT_EQ(list.columnOf(2, "【ﾃﾞｰﾀ:  5】"), 42);
    EXPECT_EQ(list.columnOf(2, "【ﾌｧｲﾙ:kikan.dat】"), 56);
    EXPECT_EQ(list.columnOf(6, "I (mA)       1.0000  3.5000  1.0000  4.0000  5.0000"), 3);
    EXPECT_EQ(list.columnOf(8, "V (V)        2.0000  7.0000  2.0000  8.0000 10.0000"), 3);
    EXPECT_EQ(list.columnOf(24, " ＜データ数の変更:[TAB]  メニューに戻る:[ESC]＞ "), 14);
    EXPECT_EQ(list.attrAt(16, 6), 6) << "the field is not drawn when it is entered";
    EXPECT_EQ(list.attrAt(3, 6), 5);
    // The corner of the first block's frame and a dotted cell rule.
    EXPECT_EQ(list.pixel(8, 40), 5);
    EXPECT_EQ(list.pixel(104, 41), 5);
    EXPECT_EQ(list.pixel(168, 42), 1);
    EXPECT_EQ(list.pixel(168, 43), 0);

    const harness::Snapshot form = s.snap("form");
    ASSERT_TRUE(form.ok);
    EXPECT_EQ(form.columnOf(2, "ＰＬＯＸＥN　設定データ編集メニュー"), 10) << form.screen();
    EXPECT_EQ(form.columnOf(4, "╭"), 2);
    EXPECT_EQ(form.columnOf(5, "SX   100"), 11);
    EXPECT_EQ(form.columnOf(21, "GTITLE     Ohm"), 7);
    EXPECT_EQ(form.columnOf(24, " ＜メニューに戻る:[ESC]＞ "), 34);
}

TEST(PloxenEditors, DFormatTypedInTheFormReachesTheListAndTheSave) {
    Session s;
    // d_format is reached upwards from sx through the titles; 9 and 5 fill it.
    s.run("4{RET}" + Repeat("{UP}", 6) + "95{ESC}" + "2{RET}{SNAP:list}{ESC}" + kSaveData +
          kSaveSettings + "{ESC}");
    EXPECT_EQ(s.result.status, 0) << s.result.err;

    // Nine columns with five decimals: each cell's last column lies under the next.
    const harness::Snapshot list = s.snap("list");
    ASSERT_TRUE(list.ok);
    EXPECT_EQ(list.columnOf(6, "  1.0000  3.5000  1.0000  4.0000  5.00000"), 14) << list.screen();

    EXPECT_EQ(s.file("kikan.dat"),
              Lines({"* kikan: current and voltage", "  1.00000 ,   2.00000", "3.5,7", "1 , 2 , 9",
                     "* middle comment", "4,8", "5,10", "* last comment"}));
    // Every field the cursor stood on is rewritten; only SX and d_format
    // read differently.
    EXPECT_EQ(s.file("kikan.cfg"), SettingsWith({{1, "sx=100"}, {12, "d_format=9.5"}}));
}

}  // namespace
