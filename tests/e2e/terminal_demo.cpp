// A small program on the platform library for the terminal smoke test: a fixed
// screen of text and graphics, then every key it reads listed on row 5 as
// "scan:char" in hex, until 'q'. argv[1], when given, receives its process id.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/host/Cp932.h"
#include "platform/machine/Machine.h"

namespace {

void put(int row, int column, const std::string& utf8, uint8_t attr) {
    platform::TextMemory& text = platform::machine().text;
    const std::string bytes = platform::utf8ToCp932(utf8);
    for (size_t i = 0; i < bytes.size() && column < platform::kColumns; ++i, ++column) {
        const auto b = static_cast<uint8_t>(bytes[i]);
        if (platform::isLeadByte(b) && i + 1 < bytes.size() && column + 1 < platform::kColumns) {
            text.cell[row][column] = {b, platform::CellHalf::Left, attr};
            text.cell[row][column + 1] = {static_cast<uint8_t>(bytes[i + 1]),
                                          platform::CellHalf::Right, attr};
            ++i;
            ++column;
        } else {
            text.cell[row][column] = {b, platform::CellHalf::Single, attr};
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        if (FILE* f = std::fopen(argv[1], "w")) {
            std::fprintf(f, "%d\n", static_cast<int>(getpid()));
            std::fclose(f);
        }
    }
    platform::openDisplay("MENTAK", false);
    platform::Machine& m = platform::machine();
    m.text.clear(7);
    m.graphics.clear();
    put(0, 0, "terminal demo", 0x07);
    put(1, 0, "データ表示×印", 0x05);
    for (int x = 0; x < 160; ++x) m.graphics.pixel[40][x] = 2;  // row 2, third dot row
    put(4, 0, "keys:", 0x06);
    m.cursor = {0, 5, platform::CursorMode::Blinking};
    int column = 0;
    for (;;) {
        const platform::KeyEvent k = platform::readKey();
        if (k.ch == 'q') break;
        char text[8];
        std::snprintf(text, sizeof text, "%02X:%02X ", k.scan, k.ch);
        if (column + 6 > platform::kColumns) column = 0;
        put(5, column, text, 0x07);
        column += 6;
        m.cursor.column = column;
    }
    platform::closeDisplay();
    std::printf("bye\n");
    return 0;
}
