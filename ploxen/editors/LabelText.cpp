/*
 * Walks a text byte by byte, tracking the screen column each character would reach, and stops
 * before the first one that would pass the field's right edge.
 */
#include "editors/LabelText.h"

#include "platform/host/Cp932.h"

namespace ploxen {

namespace {

constexpr int kTabWidth = 8;

}  // namespace

int BytesWithinField(const char* text, int column, int width) {
    const int start = column - 1;
    int at = start;  // counted from 0, as the tab stops are
    int n = 0;
    while (text[n] != '\0') {
        const unsigned char b = static_cast<unsigned char>(text[n]);
        int bytes = 1;
        int next = at + 1;
        if (b == 0x08 || b == 0x0A || b == 0x0D) break;
        if (b == 0x07 || b == 0x0B || b == 0x0C) {
            next = at;
        } else if (b == 0x09) {
            // A TAB at position 3 goes to (3 / 8 + 1) * 8 = 8; one already at 8 goes to 16.
            next = (at / kTabWidth + 1) * kTabWidth;
        } else if (platform::isLeadByte(b)) {
            if (text[n + 1] == '\0') break;
            bytes = 2;
            next = at + 2;
        }
        if (next - start > width) break;
        at = next;
        n += bytes;
    }
    return n;
}

}  // namespace ploxen
