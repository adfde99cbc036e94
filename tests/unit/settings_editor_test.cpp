// The settings form: its ruled frame, the seventeen lines, the way the cursor
// walks, what leaving a field stores and marks, and the hard-copy hint.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "MachineView.h"
#include "data/FileSet.h"
#include "data/FormatReal.h"
#include "editors/SettingsEditor.h"
#include "graphics/GraphicsLayer.h"
#include "platform/host/Cp932.h"
#include "platform/machine/Machine.h"
#include "platform/machine/private/Headless.h"
#include "screen/TextScreen.h"
#include "shell/ProgramState.h"

using namespace ploxen;

namespace {

using platform::Cell;
using platform::CellHalf;

// One extra key placed behind every script. Run expects exactly this one to remain, so a count of
// 0 means the editor read beyond its ESC, and a count above 1 means it returned before using up
// the script.
const char kSentinel[] = "~";

using view::cell;
const Cell& CellAt(int column, int row) { return view::cell(column, row); }
std::string Cells(int column, int row, int count) { return view::shown(column, row, count); }
using view::columns;
using view::repeat;

// Stores the text as CP932 bytes, the form the fields hold. The limit is in bytes, not characters:
// a full-width character takes two. The zero fill and the cut at kTextSize - 1 keep a terminating
// zero behind even the longest text.
void SetText(char* field, const std::string& utf8) {
    std::memset(field, 0, kTextSize);
    const std::string text = platform::utf8ToCp932(utf8);
    std::memcpy(field, text.data(), text.size() < kTextSize ? text.size() : kTextSize - 1);
}

// A slot as a load of a created sample file leaves it: key k read from line k + 25.
void FillSlot(FileSet& files, int s, const char* name) {
    FileSlot& slot = files.slots[s];
    std::strcpy(slot.settingsFileName, name);
    GraphSettings& g = slot.settings;
    // Differs per slot (100, 200, 300), so the value shown for SX tells which file is on screen.
    g.sx = static_cast<int16_t>(100 + 100 * s);
    g.sy = 340;
    g.xdot = 320;
    g.ydot = 300;
    g.gxmax = 25;
    g.gymax = 12.5;
    g.gmark = 3;
    g.gdotsize = 2;
    g.gdotcolor = 6;
    g.grfcolor = 2;
    g.ghcopy = 0;
    g.d_format = 8.4;
    g.gmark2 = 1;
    g.gdotcolor2 = 5;
    SetText(g.gxrem, "Ｘ");
    SetText(g.gyrem, "Ｙ");
    SetText(g.gtitle, "ＰＬＯＸＥN ver2.30  正比例ｻﾝﾌﾟﾙﾃﾞｰﾀ");
    // A negative mark means the field has not been left yet. Leaving field k turns -(k + 25) into
    // k + 25, and the offset keeps key 0 from having a mark of 0, which has no sign to flip.
    for (int k = 0; k < kSettingsKeyCount; ++k) g.keyLine[k] = static_cast<LineMark>(-(k + 25));
    // Must come after d_format is set, because the format is built from it: 8.4 gives "%8.4f". A
    // test that changes d_format afterwards still has this older format.
    DeriveValueFormat(g);
}

// Holds the program state that a run works on. The table tests call SetUp again for each case,
// since gtest calls it only once per test and marks, flags and typed values would otherwise carry
// over into the next case.
class SettingsEditorTest : public ::testing::Test {
  protected:
    // Each run starts from a program state of its own.
    void SetUp() override {
        // Destroys the previous state, so a reference into files() taken before this call is dead.
        // Tests fetch their slots again after each SetUp.
        state_ = std::make_unique<ProgramState>();
        platform::machine().text.clear();
        ASSERT_EQ(state().graphics.init(graphics::kFarMemory | graphics::kPaintWorkSize, 3000), 1);
        InitScreen(state().screen);
        SetCursorMode(state().screen, CursorMode::Hidden);
    }
    void TearDown() override { platform::setKeyScript(""); }

    // Plays the keys through the editor and leaves the screen and the slots as they stood at the
    // end. The first slotsInUse slots must be filled beforehand, and the keys must finish with
    // {ESC}, as that is what makes the editor return 0x1B.
    void Run(int slotsInUse, const std::string& keys) {
        files().fileCount = static_cast<int16_t>(slotsInUse);
        platform::setKeyScript(keys + kSentinel);
        EXPECT_EQ(SettingsEditor(state().screen, state().files), 0x1B);
        EXPECT_EQ(platform::keyScriptLeft(), 1u) << "read past the ESC that ended it";
    }

    void ExpectText(int column, int row, const std::string& utf8, int attrCode) {
        // Counted in screen columns rather than bytes, because the loop below uses it as a column
        // range. A full-width character takes two.
        const int n = columns(utf8);
        EXPECT_EQ(Cells(column, row, n), utf8) << "at (" << column << ", " << row << ")";
        // A blank shows no colour, so only the characters' attributes count.
        for (int c = column; c < column + n; ++c) {
            if (CellAt(c, row).code == ' ') continue;
            EXPECT_EQ(CellAt(c, row).attr, attrCode) << "attribute at (" << c << ", " << row << ")";
        }
    }

    // Goes through state_ on each call, so it follows the state that the latest SetUp created.
    ProgramState& state() { return *state_; }
    FileSet& files() { return state_->files; }

    std::unique_ptr<ProgramState> state_;
};

// The frame's line cells: rounded corners, ├ ┤ where the rules meet the
// frame, ┬ ┼ ┴ on the middle line, which stops at row 20.
const char* FrameGlyph(int column, int row) {
    const bool edge = column == 2 || column == 79;
    // The top and bottom borders are even rows too, so they have to be settled before the rule for
    // even rows below.
    if (row == 4 || row == 22) {
        if (column == 2) return row == 4 ? "╭" : "╰";
        if (column == 79) return row == 4 ? "╮" : "╯";
        if (column == 40 && row == 4) return "┬";
        return "─";
    }
    if (row % 2 == 0) {
        if (column == 2) return "├";
        if (column == 79) return "┤";
        // The middle line ends here at row 20 because row 21 holds the title, which runs across
        // both halves of the form.
        if (column == 40) return row == 20 ? "┴" : "┼";
        return "─";
    }
    if (edge || (column == 40 && row < 21)) return "│";
    // No line character belongs here. The caller then checks that the cell holds none, instead of
    // comparing a glyph.
    return nullptr;
}

TEST_F(SettingsEditorTest, FormFrameLabelsAndHelp) {
    FillSlot(files(), 0, "A.cfg");
    Run(1, "{ESC}");

    for (int row = 4; row <= 22; ++row) {
        for (int column = 2; column <= 79; ++column) {
            const char* glyph = FrameGlyph(column, row);
            if (glyph == nullptr) {
                const Cell& cell = CellAt(column, row);
                // The code ranges count only for a Single cell, so the halves of a two-byte
                // character are not taken for line characters.
                const bool line =
                    cell.half == CellHalf::Single && ((cell.code >= 0x8F && cell.code <= 0x9F) ||
                                                      (cell.code >= 0xE0 && cell.code <= 0xE3));
                EXPECT_FALSE(line) << "(" << column << ", " << row << ")";
                continue;
            }
            EXPECT_EQ(Cells(column, row, 1), glyph) << "(" << column << ", " << row << ")";
            EXPECT_EQ(CellAt(column, row).attr, 2) << "(" << column << ", " << row << ")";
        }
    }

    ExpectText(10, 2, "ＰＬＯＸＥN　設定データ編集メニュー", 7);
    ExpectText(56, 2, "【ﾌｧｲﾙ:A.cfg】", 5);
    // The column follows from SX: 100 / 8 + 22 = 34.
    ExpectText(34, 24, " ＜メニューに戻る:[ESC]＞ ", 6);
    struct Label {
        int column, row;
        const char* text;
    };
    // The entries stand in key order. Key k is on row 5 + 2 * (k / 2), with even keys at column 4
    // and odd keys at column 44; D_FORMAT, key 11, is thus on row 15 at the right.
    const std::vector<Label> labels = {
        {4, 5, "       SX   100"},
        {44, 5, "       SY   340"},
        {4, 7, "     XDOT   320"},
        {44, 7, "     YDOT   300"},
        {4, 9, "    GXMAX     25.000"},
        {44, 9, "    GYMAX     12.500"},
        {4, 11, "    GMARK     3"},
        {44, 11, " GDOTSIZE     2"},
        {4, 13, "GDOTCOLOR     6"},
        {44, 13, " GRFCOLOR     2"},
        {4, 15, "   GHCOPY     0"},
        {44, 15, " D_FORMAT     8.4"},
        {4, 17, "   GMARK2     1"},
        {44, 17, " GDOTCOL2     5"},
        {4, 19, "    GXREM   Ｘ"},
        {44, 19, "    GYREM   Ｙ"},
        {4, 21, "   GTITLE   ＰＬＯＸＥN ver2.30  正比例ｻﾝﾌﾟﾙﾃﾞｰﾀ"},
    };
    for (const Label& l : labels) ExpectText(l.column, l.row, l.text, 5);
}

// Right and return go one key forward and left one back, wrapping between 16 and 0. Down moves by
// two as far as ghcopy (10), also from 9 to 10, then by one. Up reverses this, except that both 0
// and 1 lead to 16.
TEST_F(SettingsEditorTest, CursorWalk) {
    // Every field the cursor stands on is marked when it is left, so the marks
    // trace the walk.
    struct Case {
        const char* name;
        std::string keys;
        // Includes the field the cursor stands on at the end, since ESC leaves it as well. As a
        // set it records which fields were left, not their order or how often.
        std::set<int> visited;
    };
    const std::vector<Case> cases = {
        {"at once", "", {0}},
        {"right and return", "{RIGHT}{RET}", {0, 1, 2}},
        {"left from 0 to 16, return from 16 to 0", "{LEFT}{RET}{RIGHT}", {0, 16, 1}},
        {"left", "{RIGHT}{RIGHT}{RIGHT}{LEFT}{LEFT}", {0, 1, 2, 3}},
        {"down by two to ghcopy", repeat("{DOWN}", 5), {0, 2, 4, 6, 8, 10}},
        {"down from grfcolor to ghcopy", "{RIGHT}" + repeat("{DOWN}", 5), {0, 1, 3, 5, 7, 9, 10}},
        {"down by one below ghcopy", repeat("{DOWN}", 7), {0, 2, 4, 6, 8, 10, 11, 12}},
        {"down from gtitle to sx", "{LEFT}{DOWN}{RIGHT}", {0, 16, 1}},
        {"up from sx", "{UP}", {0, 16}},
        {"up from sy", "{RIGHT}{UP}", {0, 1, 16}},
        {"up by one down to ghcopy", repeat("{UP}", 7), {0, 16, 15, 14, 13, 12, 11, 10}},
        {"up by two above ghcopy", repeat("{UP}", 9), {0, 16, 15, 14, 13, 12, 11, 10, 8, 6}},
        {"control keys", "{^D}{^X}{^E}{^S}", {0, 1, 3}},
        {"other keys keep the field", "{INS}{DEL}{BS}{TAB}", {0}},
        {"a full number field keeps the field", "12345", {0}},
        {"editing keys of a text field", repeat("{UP}", 3) + "{DEL}{BS}{INS}", {0, 16, 15, 14}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        FillSlot(files(), 0, "A.cfg");
        Run(1, c.keys + "{ESC}");
        const GraphSettings& g = files().slots[0].settings;
        for (int k = 0; k < kSettingsKeyCount; ++k) {
            const LineMark want = static_cast<LineMark>(c.visited.count(k) ? k + 25 : -(k + 25));
            EXPECT_EQ(g.keyLine[k], want) << kSettingsKeys[k].name;
        }
        // Expected even when nothing was typed, because leaving a field is enough to flag the
        // file.
        EXPECT_EQ(files().slots[0].settingsModified, 1);
    }
}

// The first typed character replaces the old value, so 120 over 100 gives 120. Several cases have
// no {RET} and rely on ESC to store the entry.
TEST_F(SettingsEditorTest, TypedValuesAndTheirLines) {
    struct Case {
        std::string keys;
        int column, row;
        const char* line;
    };
    // In d_format the point is not typed: 95 becomes 9.5. The other real fields take it as a key,
    // as in 0.25.
    const std::vector<Case> cases = {
        {"120{RET}", 4, 5, "       SX   120"},
        {"-5{RET}", 4, 5, "       SX    -5"},
        {"{RIGHT}7", 44, 5, "       SY     7"},
        {repeat("{RIGHT}", 4) + "30", 4, 9, "    GXMAX     30.000"},
        {repeat("{RIGHT}", 5) + "0.25", 44, 9, "    GYMAX      0.250"},
        {repeat("{DOWN}", 5) + "1", 4, 15, "   GHCOPY     1"},
        {repeat("{UP}", 6) + "95", 44, 15, " D_FORMAT     9.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        SetUp();
        FillSlot(files(), 0, "A.cfg");
        Run(1, c.keys + "{ESC}");
        ExpectText(c.column, c.row, c.line, 5);
    }
}

TEST_F(SettingsEditorTest, FormatFollowsDFormatWhenItsFieldIsLeft) {
    FillSlot(files(), 0, "A.cfg");
    // Six steps up from sx pass 16, 15, 14, 13 and 12 and stop on d_format (11). The whole part of
    // 9.5 becomes the width and the tenth the decimals.
    Run(1, repeat("{UP}", 6) + "95{LEFT}{ESC}");
    const GraphSettings& g = files().slots[0].settings;
    EXPECT_EQ(g.valueWidth, 9);
    EXPECT_EQ(g.valueDecimals, 5);
    EXPECT_STREQ(g.valueFormat, "%9.5f");

    // Only the d_format field derives the format.
    SetUp();
    FillSlot(files(), 0, "A.cfg");
    files().slots[0].settings.d_format = 6.2;
    // Five steps up stop at gmark2 (12), one short of d_format, so the format derived from 8.4 in
    // FillSlot stays although d_format now holds 6.2.
    Run(1, repeat("{UP}", 5) + "{ESC}");
    EXPECT_EQ(files().slots[0].settings.valueWidth, 8);
    EXPECT_STREQ(files().slots[0].settings.valueFormat, "%8.4f");
}

// The shown text is cut, to 20 columns for the x title and 50 for the main title in these cases,
// while the stored text keeps its full length. In the y title, 19 letters leave one column, too
// little for the two-byte Ｙ, so it is dropped whole.
TEST_F(SettingsEditorTest, TextFieldsNeverRunPastTheirFields) {
    struct Case {
        const char* name;
        int key;
        std::string text;
        std::string keys;
        std::string stored;
        // The width reaches up to the next frame line: 16 + 24 = 40 for the x title, 56 + 23 = 79
        // and 16 + 63 = 79 for the others. The trailing blanks in shown therefore prove that
        // older, longer text was wiped.
        int column, row, width;
        std::string shown;
    };
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const std::string long79 = repeat("0123456789", 7) + "012345678";
    const std::vector<Case> cases = {
        {"long x title left alone", KeyGxrem, alphabet, repeat("{UP}", 3), alphabet, 16, 19, 24,
         "ABCDEFGHIJKLMNOPQRST    "},
        {"x title cleared and typed", KeyGxrem, alphabet, repeat("{UP}", 3) + "{^Y}ab{RET}", "ab",
         16, 19, 24, "ab" + std::string(22, ' ')},
        {"y title cut before a two-byte character", KeyGyrem, "ABCDEFGHIJKLMNOPQRSＹ", "",
         "ABCDEFGHIJKLMNOPQRSＹ", 56, 19, 23, "ABCDEFGHIJKLMNOPQRS    "},
        {"y title shortened", KeyGyrem, "Ｙ-axis title", repeat("{UP}", 2) + "{DEL}{DEL}",
         "axis title", 56, 19, 23, "axis title" + std::string(13, ' ')},
        {"79-byte title", KeyGtitle, long79, "{UP}", long79, 16, 21, 63,
         long79.substr(0, 50) + std::string(13, ' ')},
        {"TABs stop at the field's end", KeyGtitle, repeat("\t", 10) + "x", "{UP}",
         repeat("\t", 10) + "x", 16, 21, 63, std::string(63, ' ')},
        {"title replaced", KeyGtitle, long79, "{UP}{^Y}Hi{RET}", "Hi", 16, 21, 63,
         "Hi" + std::string(61, ' ')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        FillSlot(files(), 0, "A.cfg");
        GraphSettings& g = files().slots[0].settings;
        char* field = c.key == KeyGxrem ? g.gxrem : c.key == KeyGyrem ? g.gyrem : g.gtitle;
        SetText(field, c.text);
        Run(1, c.keys + "{ESC}");
        EXPECT_EQ(platform::cp932ToUtf8(field), c.stored);
        ExpectText(c.column, c.row, c.shown, 5);
        EXPECT_EQ(Cells(c.column + c.width, c.row, 1), "│") << "the frame stays";
    }
}

// Roll up goes to the next file and roll down to the previous one, wrapping at both ends; with a
// single file the main slot stays 0. Rolling leaves the current field first, which marks and flags
// the file being left.
TEST_F(SettingsEditorTest, RollKeysChangeTheMainFile) {
    struct Case {
        int files;
        std::string keys;
        int main;
        std::set<int> flagged;
    };
    const std::vector<Case> cases = {
        {3, "{ROLLUP}", 1, {0, 1}},
        {3, "{ROLLDOWN}", 2, {0, 2}},
        {3, "{ROLLUP}{ROLLUP}{ROLLUP}", 0, {0, 1, 2}},
        {1, "{ROLLUP}", 0, {0}},
        {1, "{ROLLDOWN}", 0, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys + " of " + std::to_string(c.files));
        SetUp();
        const char* names[] = {"A.cfg", "B.cfg", "C.cfg"};
        for (int s = 0; s < c.files; ++s) FillSlot(files(), s, names[s]);
        // The cursor keeps its field: sy is left in the first file and in the last.
        Run(c.files, "{RIGHT}" + c.keys + "{ESC}");
        EXPECT_EQ(files().MainSlot, c.main);
        for (int s = 0; s < c.files; ++s) {
            const FileSlot& slot = files().slots[s];
            EXPECT_EQ(slot.settingsModified, c.flagged.count(s) ? 1 : 0) << "slot " << s;
            // Only the first file has its sx marked, because {RIGHT} was pressed there and the
            // cursor was already on sy when the other files came up.
            EXPECT_EQ(slot.settings.keyLine[KeySx], s == 0 ? KeySx + 25 : -(KeySx + 25));
            const bool syLeft = c.flagged.count(s) != 0;
            EXPECT_EQ(slot.settings.keyLine[KeySy], syLeft ? KeySy + 25 : -(KeySy + 25))
                << "slot " << s;
        }
        ExpectText(56, 2, std::string("【ﾌｧｲﾙ:") + names[c.main] + "】", 5);
        char sx[32];
        std::snprintf(sx, sizeof sx, "       SX %5d", 100 + 100 * c.main);
        ExpectText(4, 5, sx, 5);
        // Gives columns 34, 47 and 59 for the three slots.
        const int help = (100 + 100 * c.main) / 8 + 22;
        ExpectText(help, 24, " ＜メニューに戻る:[ESC]＞ ", 6);
    }
}

TEST_F(SettingsEditorTest, HelpLineFollowsSx) {
    struct Case {
        // For -9 the quotient is -1 and the column 21; rounding down would give 20.
        int sx;
        int column;
    };
    // The division truncates toward zero.
    for (const Case& c : std::vector<Case>{{100, 34}, {7, 22}, {0, 22}, {-9, 21}, {-20, 20}}) {
        SCOPED_TRACE(c.sx);
        SetUp();
        FillSlot(files(), 0, "A.cfg");
        files().slots[0].settings.sx = static_cast<int16_t>(c.sx);
        Run(1, "{ESC}");
        ExpectText(c.column, 24, " ＜メニューに戻る:[ESC]＞ ", 6);
        // Everything left of the hint must be blank, which pins down its starting column.
        EXPECT_EQ(Cells(1, 24, c.column - 1), std::string(c.column - 1, ' '));
    }
}

// The flag is set from the file that is main when the editor ends, and only a ghcopy of 1 turns it
// on.
TEST_F(SettingsEditorTest, HardCopyHintFollowsTheMainFileOnLeaving) {
    struct Case {
        const char* name;
        // One value per slot; the number of values is also the number of files in use.
        std::vector<int16_t> ghcopy;
        bool hintBefore;
        std::string keys;
        bool hint;
    };
    const std::vector<Case> cases = {
        {"off stays off", {0}, false, "", false},
        {"turned off though set by a load", {0}, true, "", false},
        {"any other value is off", {2}, true, "", false},
        {"typed on", {0}, false, repeat("{DOWN}", 5) + "1{RET}", true},
        {"another file with ghcopy 0", {1, 0}, true, "{ROLLUP}", false},
        {"another file with ghcopy 1", {0, 1}, false, "{ROLLUP}", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        for (std::size_t s = 0; s < c.ghcopy.size(); ++s) {
            FillSlot(files(), static_cast<int>(s), "A.cfg");
            files().slots[s].settings.ghcopy = c.ghcopy[s];
        }
        // Where the hint should change, this starts at the opposite value, so an editor that never
        // wrote the flag would fail.
        files().HardCopyHint = c.hintBefore;
        Run(static_cast<int>(c.ghcopy.size()), c.keys + "{ESC}");
        EXPECT_EQ(files().HardCopyHint, c.hint);
    }
}

}  // namespace
