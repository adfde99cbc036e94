// The program's key codes: the one-byte codes the key readers give, and the
// scan codes of the keys, the scan of ReadKeyEvent.
#pragma once

#include "platform/machine/Keys.h"

namespace ploxen {

// One-byte key codes (ReadKeyByte, PollKeyByte; the editing keys while redefined).
namespace keycode {
constexpr int RollDown = 0x03;  // also CTRL+C
constexpr int Right = 0x04;     // also CTRL+D
constexpr int Up = 0x05;
constexpr int Del = 0x07;  // also CTRL+G
constexpr int Bs = 0x08;
constexpr int Tab = 0x09;
constexpr int CtrlK = 0x0B;
constexpr int CtrlL = 0x0C;
constexpr int Return = 0x0D;
constexpr int Help = 0x11;    // HELP, also CTRL+Q
constexpr int RollUp = 0x12;  // also CTRL+R
constexpr int Left = 0x13;    // also CTRL+S
constexpr int Ins = 0x16;     // also CTRL+V
constexpr int Down = 0x18;
constexpr int CtrlY = 0x19;
constexpr int Esc = 0x1B;
constexpr int Space = 0x20;  // also HOME/CLR
}  // namespace keycode

// Scan codes, the scan of ReadKeyEvent.
namespace keyscan = platform::scan;

}  // namespace ploxen
