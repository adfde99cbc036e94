// The key scripts of the headless display: text that stands for key presses.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/Keys.h"

namespace platform {

struct ScriptItem {
    enum class Kind { Key, Snapshot, Close };
    Kind kind = Kind::Key;
    KeyEvent key;      // Kind::Key
    std::string name;  // Kind::Snapshot: the snapshot's name
};

struct KeyScript {
    std::vector<ScriptItem> items;  // empty when the script has a fault
    bool ok = true;
    // The first fault: "line L, column C: what" (columns count characters from 1).
    std::string error;
};

// Reads a script: UTF-8 text, each character one key press (ASCII as itself,
// any other character as its CP932 bytes, one key per byte); line feeds and
// carriage returns are not keys; named keys in braces ({ESC}, {^A}, {x1B},
// {SNAP:name}, ...). Any byte string is accepted as input; a fault (malformed
// UTF-8, a character CP932 lacks, an unknown name, an unclosed brace, a bad
// snapshot name) gives ok == false and no items.
KeyScript parseKeyScript(std::string_view script);

}  // namespace platform
