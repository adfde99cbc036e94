/*
 * These tests fill the process-wide machine() with chosen cells, pixels and a cursor, write a
 * snapshot and compare the files read back with expected contents. A snapshot is five files under
 * one name: .txt holds UTF-8 text, .attr hex digits, .pgm colour numbers, .png the picture and
 * .cursor the position and visibility. The fixture clears the machine before each test, because it
 * outlives them, and gives each test a folder of its own.
 */
#include <gtest/gtest.h>

#include <string>

#include "Harness.h"
#include "platform/host/Cp932.h"
#include "platform/machine/Machine.h"

using namespace platform;

namespace {

void put(int column, int row, uint8_t code, uint8_t attr, CellHalf half = CellHalf::Single) {
    // Callers give the column first, while the memory is indexed by row first.
    machine().text.cell[row][column] = Cell{code, half, attr};
}

void putPair(int column, int row, uint16_t pair, uint8_t attr) {
    // A pair such as 0x8ABF is split into lead byte 0x8A on the left and trail byte 0xBF on the
    // right, both with the same attribute.
    put(column, row, static_cast<uint8_t>(pair >> 8), attr, CellHalf::Left);
    put(column + 1, row, static_cast<uint8_t>(pair & 0xFF), attr, CellHalf::Right);
}

// Columns as the readers of the text file count them.
int columns(const std::string& line) {
    // ASCII, half-width katakana and frame pieces count as one column and everything else as two.
    // U+FFFD thus counts as two, which fits the empty pair it replaces in the first test.
    int n = 0;
    size_t pos = 0;
    while (pos < line.size()) {
        const char32_t cp = decodeUtf8(line, pos);
        const bool one =
            cp < 0x80 || (cp >= 0xFF61 && cp <= 0xFF9F) || (cp >= 0x2500 && cp <= 0x257F);
        n += one ? 1 : 2;
    }
    return n;
}

class Snapshot : public ::testing::Test {
  protected:
    void SetUp() override {
        machine().text.clear();
        machine().graphics.clear();
        machine().cursor = CursorState{};
    }
    harness::TempDir dir;
};

}  // namespace

TEST_F(Snapshot, TextAttributesAndCursor) {
    putPair(0, 0, 0x8ABF, 0x07);  // 漢
    put(2, 0, 0x95, 0x02);        // ─ as a line-drawing cell
    put(3, 0, 0xB1, 0x26);        // ｱ
    put(4, 0, 'A', 0x15);
    putPair(5, 0, 0x849F, 0x02);             // ─ as a two-byte character
    put(7, 0, 0x9C, 0x02);                   // ╭
    put(8, 0, 0x00, 0x47);                   // not a character
    put(9, 0, 0x82, 0x07, CellHalf::Right);  // a right half without its left
    put(10, 0, 0x82, 0x07, CellHalf::Left);  // a left half without its right
    put(11, 0, 'x', 0x87);
    putPair(12, 0, 0x8540, 0x07);            // a pair CP932 leaves empty
    put(79, 0, 0x82, 0x06, CellHalf::Left);  // a left half in the last column
    putPair(78, 24, 0x82A0, 0x05);           // あ in the bottom right corner
    machine().cursor = CursorState{4, 2, CursorMode::Blinking};

    ASSERT_TRUE(writeSnapshot(dir.path(), "shot"));
    const auto snap = harness::readSnapshot(dir.path(), "shot");
    ASSERT_TRUE(snap.ok);
    ASSERT_EQ(snap.text.size(), 25u);
    for (const auto& line : snap.text) EXPECT_EQ(columns(line), 80) << line;
    // Columns 0 to 79 in order: a two-byte ─ takes one column and a blank, the code that is no
    // character and the lone halves become blanks, and the empty pair becomes one U+FFFD for two
    // columns. 14 columns, 65 blanks and the lone half in column 79 make 80.
    EXPECT_EQ(snap.text[0], "漢─ｱA─ ╭   x\uFFFD" + std::string(65, ' ') + " ");
    EXPECT_EQ(snap.text[24], std::string(78, ' ') + "あ");
    EXPECT_EQ(snap.text[1], std::string(80, ' '));
    const std::string file = harness::readFile(dir.file("shot.txt"));
    EXPECT_EQ(file.back(), '\n');

    ASSERT_EQ(snap.attr.size(), 25u);
    // Two hex digits for each of 80 cells.
    for (const auto& line : snap.attr) EXPECT_EQ(line.size(), 160u);
    // The attributes are kept even where the text file shows a blank: 47 belongs to the cell whose
    // code is no character.
    EXPECT_EQ(snap.attr[0].substr(0, 28), "0707022615020202470707870707");
    // attrAt counts column and row from 1, so (80, 1) is cell[0][79].
    EXPECT_EQ(snap.attrAt(80, 1), 0x06);
    EXPECT_EQ(snap.attrAt(79, 25), 0x05);
    std::string white;
    for (int c = 0; c < 80; ++c) white += "07";
    EXPECT_EQ(snap.attr[3], white);

    // Column and row are written counting from 1, so the cursor at {4, 2} gives "5 3". The last
    // figure is 1 for a visible cursor, blinking or steady, and 0 for a hidden one.
    EXPECT_EQ(harness::readFile(dir.file("shot.cursor")), "5 3 1\n");
    machine().cursor.mode = CursorMode::Hidden;
    ASSERT_TRUE(writeSnapshot(dir.path(), "hidden"));
    EXPECT_EQ(harness::readFile(dir.file("hidden.cursor")), "5 3 0\n");
    machine().cursor.mode = CursorMode::Steady;
    ASSERT_TRUE(writeSnapshot(dir.path(), "steady"));
    EXPECT_EQ(harness::readFile(dir.file("steady.cursor")), "5 3 1\n");
}

TEST_F(Snapshot, GraphicsAndPicture) {
    // Colour 15 must be read back as 15: the .pgm holds the numbers in graphics memory, not the
    // colours they show as.
    machine().graphics.pixel[0][0] = 15;
    machine().graphics.pixel[399][639] = 3;
    put(0, 24, 'A', 0x07);
    ASSERT_TRUE(writeSnapshot(dir.path(), "g"));
    const auto snap = harness::readSnapshot(dir.path(), "g");
    ASSERT_TRUE(snap.ok);
    ASSERT_EQ(snap.pgm.size(), 640u * 400u);
    EXPECT_EQ(snap.pixel(0, 0), 15);
    EXPECT_EQ(snap.pixel(639, 399), 3);
    EXPECT_EQ(snap.pixel(1, 0), 0);
    const std::string png = harness::readFile(dir.file("g.png"));
    ASSERT_GT(png.size(), 8u);
    // The eight bytes every PNG file starts with.
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");

    ASSERT_TRUE(writeScreenPng(dir.file("screen.png")));
    // Both ways of writing the picture must give the same bytes for the same screen.
    EXPECT_EQ(harness::readFile(dir.file("screen.png")), png);
}

TEST_F(Snapshot, AFolderThatCannotBeWritten) {
    // The folder doesn't exist below dir; the call has to report failure to its caller.
    EXPECT_FALSE(writeSnapshot(dir.file("missing"), "x"));
    EXPECT_FALSE(writeScreenPng(dir.file("missing/x.png")));
}

// A snapshot taken again under the same name, over files longer or shorter
// than the new ones, leaves exactly the files a fresh one writes.
TEST_F(Snapshot, TakenAgainOverOldFilesHoldsOnlyTheNewOne) {
    put(3, 2, 'Z', 0x05);
    machine().graphics.pixel[100][200] = 6;
    harness::TempDir fresh;
    // The reference is written into an empty folder from the same machine state, before any old
    // files come into play.
    ASSERT_TRUE(writeSnapshot(fresh.path(), "s"));
    const char* const kinds[] = {".txt", ".attr", ".pgm", ".png", ".cursor"};
    // 300000 bytes is more than even the .pgm with its 256000 pixels, so a file that was
    // overwritten but not shortened would keep a tail of 'x'. The one-byte file covers the other
    // direction.
    for (const std::string& old : {std::string(300000, 'x'), std::string("y")}) {
        SCOPED_TRACE(old.size());
        for (const char* kind : kinds) harness::writeFile(dir.file(std::string("s") + kind), old);
        ASSERT_TRUE(writeSnapshot(dir.path(), "s"));
        for (const char* kind : kinds)
            EXPECT_EQ(harness::readFile(dir.file(std::string("s") + kind)),
                      harness::readFile(fresh.file(std::string("s") + kind)))
                << kind;
    }
}
