// A fixed test picture for the three displays: shapes drawn through the
// graphics layer (lines, dotted and filled boxes, ellipses, arcs, tile paints
// in several colours) under text of every attribute, full-width text and the
// frame lines included. It shows the picture, waits for one key and ends with
// status 0. The display is chosen by PLOXEN_DISPLAY, as for ploxen.
#include <cstdint>
#include <string>

#include "graphics/GraphicsLayer.h"
#include "platform/host/Cp932.h"
#include "platform/machine/Machine.h"
#include "screen/TextScreen.h"

using namespace ploxen;

namespace {

namespace gl = graphics;

// Text in the given attribute at (column, row), both from 1.
void put(TextScreen& screen, int column, int row, int attrCode, const char* utf8) {
    SetAttr(screen, attrCode);
    Locate(screen, column, row);
    PutText(screen, platform::utf8ToCp932(utf8).c_str());
}

void drawShapes(gl::ProgramGraphics& graphics) {
    // A fan of solid lines, one a colour.
    for (int c = 1; c <= 7; ++c) graphics.drawLine(8, 40, 8 + 20 * c, 150, c);
    // Dotted and dashed boxes, a solid and a two-colour filled box.
    graphics.drawLine(160, 40, 310, 140, gl::Cyan, gl::Box, gl::Patterned, gl::kDotted);
    graphics.drawLine(170, 50, 300, 130, gl::Yellow, gl::Box, gl::Patterned, 0xF0F0);
    graphics.drawLine(180, 60, 220, 100, gl::Red, gl::FilledBox);
    graphics.drawLine(230, 60, 290, 120, gl::Green, gl::FilledBox, gl::Patterned, gl::Blue);
    // Ellipses: an outline, a filled one, two arcs between points on their
    // outlines (the top right and the bottom left quarter).
    graphics.drawCircle(60, 200, 50, 30, gl::Magenta);
    graphics.drawCircle(170, 200, 40, 36, gl::Yellow, gl::Filled, 0, 0, 0, 0, gl::Red);
    graphics.drawCircle(270, 200, 40, 30, gl::White, gl::Arc, 310, 200, 270, 170);
    graphics.drawCircle(270, 200, 30, 20, gl::Cyan, gl::Arc, 240, 200, 270, 220);
    // Three boxes in white, painted inside with different tiles.
    static const uint8_t solidRed[] = {0x00, 0xFF, 0x00};
    static const uint8_t checkerCyan[] = {0xAA, 0x00, 0xAA, 0x55, 0x00, 0x55};
    static const uint8_t stripesYellowBlue[] = {0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00,
                                                0xFF, 0x00, 0x00, 0x00, 0x00, 0x00};
    const struct {
        int left;
        const uint8_t* tile;
        int length;
    } paints[] = {{340, solidRed, 3}, {440, checkerCyan, 6}, {540, stripesYellowBlue, 12}};
    for (const auto& p : paints) {
        graphics.drawLine(p.left, 40, p.left + 90, 230, gl::White, gl::Box);
        graphics.drawCircle(p.left + 45, 135, 25, 40, gl::White);
        graphics.tilePaint(p.left + 5, 45, p.length, p.tile, gl::White);
    }
    // Graphics under the text rows, so that text shows over them (the black
    // text on white).
    graphics.drawLine(8, 256, 31, 271, gl::White, gl::FilledBox);
    graphics.drawLine(0, 272, 639, 272, gl::Blue);
    graphics.drawLine(0, 300, 639, 399, gl::Green, gl::Line, gl::Patterned, 0xFF00);
    graphics.drawLine(400, 320, 630, 390, gl::Blue, gl::FilledBox);
}

void drawText(TextScreen& screen) {
    put(screen, 2, 1, attr::White, "テスト画面  graphics layer + text screen");
    // Row 17: the eight colours, then the attribute bits one by one and together.
    const char* names[] = {"黒0", "青1", "赤2", "紫3", "緑4", "水5", "黄6", "白7"};
    for (int c = 0; c < 8; ++c) put(screen, 2 + 6 * c, 17, c, names[c]);
    put(screen, 50, 17, attr::White | attr::Blink, "点滅");
    put(screen, 56, 17, attr::Yellow | attr::Reverse, "反転");
    put(screen, 62, 17, attr::Cyan | attr::Underline, "下線");
    put(screen, 68, 17, attr::Green | attr::VLine, "縦線");
    put(screen, 2, 18, attr::Red | attr::Reverse | attr::Underline, "Reverse+Underline");
    put(screen, 22, 18, attr::Magenta | attr::Reverse | attr::Blink, "Reverse+Blink");
    put(screen, 38, 18, attr::White | attr::Underline | attr::VLine, "Under+VLine");
    put(screen, 52, 18, attr::YellowReverse, "ﾒﾆｭｰﾊﾞｰ");
    // Full-width text, with characters that some terminals show one column wide.
    put(screen, 2, 19, attr::Cyan, "全角：データ表示×印■●…±");
    put(screen, 40, 19, attr::Yellow | attr::Underline, "ＰＬＯＸＥＮ　ｖｅｒ");
    // A frame of line-drawing codes around text over the stripes.
    SetAttr(screen, attr::Red);
    DrawFrame(screen, 2, 21, 40, 24, 1);
    DrawFrame(screen, 44, 21, 78, 24, 0);
    put(screen, 4, 22, attr::White, "半角ｶﾀｶﾅ ABC abc 0123 !?");
    put(screen, 4, 23, attr::Green, "グラフの上の文字");
    put(screen, 46, 22, attr::Blue, "青い文字");
    put(screen, 46, 23, attr::Black | attr::Reverse, "黒の反転");
}

}  // namespace

int main() {
    platform::openDisplay("PLOXEN", true);
    gl::ProgramGraphics graphics;
    TextScreen screen{graphics};
    if (graphics.init(0) != 1) return 1;
    InitScreen(screen);
    ClearDisplay(screen, ClearArea::Both);
    SetCursorMode(screen, CursorMode::HiddenBlinking);
    drawShapes(graphics);
    drawText(screen);
    platform::readKey();
    graphics.end();
    TermScreen(screen);
    platform::closeDisplay();
    return 0;
}
