// Key events as the PC-98 keyboard gives them: a scan code and a character code.
#pragma once
#include <cstdint>

namespace platform {

namespace scan {
constexpr uint8_t Esc = 0x00;
constexpr uint8_t Backspace = 0x0E;
constexpr uint8_t Tab = 0x0F;
constexpr uint8_t Return = 0x1C;
constexpr uint8_t Space = 0x34;
constexpr uint8_t RollUp = 0x36;    // PC: Page Down
constexpr uint8_t RollDown = 0x37;  // PC: Page Up
constexpr uint8_t Ins = 0x38;
constexpr uint8_t Del = 0x39;
constexpr uint8_t Up = 0x3A;
constexpr uint8_t Left = 0x3B;
constexpr uint8_t Right = 0x3C;
constexpr uint8_t Down = 0x3D;
constexpr uint8_t HomeClr = 0x3E;  // PC: Home
constexpr uint8_t Help = 0x3F;     // PC: End, F1
constexpr uint8_t Copy = 0x61;     // PC: Print Screen, F12
constexpr uint8_t None = 0xFF;     // a typed character without a key of its own
}  // namespace scan

// A key without a character (cursor keys, ROLL UP, ...) has ch == 0.
// A typed two-byte character arrives as two events, lead byte then trail byte,
// each with scan == scan::None.
struct KeyEvent {
    uint8_t scan = scan::None;
    uint8_t ch = 0;
    bool operator==(const KeyEvent&) const = default;
};

// The key that types a byte: ESC, Return, Tab, Backspace and space have keys of
// their own, every other byte comes without one.
constexpr KeyEvent typedKey(uint8_t ch) {
    switch (ch) {
        case 0x1B:
            return {scan::Esc, ch};
        case 0x0D:
            return {scan::Return, ch};
        case 0x09:
            return {scan::Tab, ch};
        case 0x08:
            return {scan::Backspace, ch};
        case 0x20:
            return {scan::Space, ch};
        default:
            return {scan::None, ch};
    }
}

}  // namespace platform
