// The key reads of the text screen and the definitions of the eight editing keys.
//
// The Linux console defines no codes for the editing keys, so until
// RedefineEditKeys gives them the codes of the key table (and after
// RestoreEditKeys) they send nothing: the one-byte reads pass over them.
// HOME/CLR and HELP have no definition either; only ReadKeyEvent sees them.
// The COPY key never reaches the program: while the hard-copy hint is on it
// writes the screen to a PNG file and an SVG figure, as the PC-98's built-in
// hard copy printed it.
#include <cstring>
#include <ctime>

#include "platform/machine/Machine.h"
#include "screen/HardCopy.h"
#include "screen/TextScreen.h"

namespace ploxen {

namespace {

// ploxen-YYYYMMDD-HHMMSS.png and .svg in the current folder, then a beep. A
// second copy within the same second gets -2, -3, ... rather than replacing
// the first.
void hardCopy() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[24];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    if (WriteHardCopy("", stamp)) platform::beep();
}

bool isCopy(const platform::KeyEvent& ev) {
    if (ev.scan != platform::scan::Copy || ev.ch != 0) return false;
    if (TextScreen.hardCopyFlag != nullptr && *TextScreen.hardCopyFlag) hardCopy();
    return true;
}

platform::KeyEvent readKey() {
    for (;;) {
        const platform::KeyEvent ev = platform::readKey();
        if (!isCopy(ev)) return ev;
    }
}

constexpr uint8_t kEditKeyCodes[kEditKeyCount] = {
    keycode::RollUp, keycode::RollDown, keycode::Ins,   keycode::Del,
    keycode::Up,     keycode::Left,     keycode::Right, keycode::Down,
};

bool isEditKey(int keyNumber) {
    return keyNumber >= kKeyRollUp && keyNumber < kKeyRollUp + kEditKeyCount;
}

int popPending() {
    const int b = TextScreen.pendingKeyBytes[0];
    --TextScreen.pendingKeyCount;
    std::memmove(TextScreen.pendingKeyBytes, TextScreen.pendingKeyBytes + 1,
                 TextScreen.pendingKeyCount);
    return b;
}

// The first byte a key sends, the rest queued; -1 when it sends none.
int firstByte(const platform::KeyEvent& ev) {
    if (ev.scan >= keyscan::RollUp && ev.scan <= keyscan::Down) {
        const uint8_t* def = TextScreen.keyDefs[ev.scan - keyscan::RollUp];
        const int length =
            static_cast<int>(strnlen(reinterpret_cast<const char*>(def), kKeyDefBytes));
        if (length == 0) return -1;
        TextScreen.pendingKeyCount = length - 1;
        std::memcpy(TextScreen.pendingKeyBytes, def + 1, length - 1);
        return def[0];
    }
    if (ev.ch != 0 || ev.scan == platform::scan::None) return ev.ch;
    return -1;
}

}  // namespace

void SetHardCopyFlag(const bool* flag) { TextScreen.hardCopyFlag = flag; }

int ReadKeyByte() {
    if (TextScreen.pendingKeyCount > 0) return popPending();
    for (;;) {
        const int b = firstByte(readKey());
        if (b >= 0) return b;
    }
}

int PollKeyByte() {
    if (TextScreen.pendingKeyCount > 0) return popPending();
    platform::KeyEvent ev;
    if (!platform::pollKey(ev) || isCopy(ev)) return 0;
    const int b = firstByte(ev);
    return b < 0 ? 0 : b;
}

platform::KeyEvent ReadKeyEvent() { return readKey(); }

void ReadKeyDefs(int keyNumber, char* buffer) {
    std::memset(buffer, 0, kKeyDefBytes);
    if (isEditKey(keyNumber))
        std::memcpy(buffer, TextScreen.keyDefs[keyNumber - kKeyRollUp], kKeyDefBytes - 1);
}

void WriteKeyDefs(int keyNumber, const char* buffer) {
    if (!isEditKey(keyNumber)) return;
    uint8_t* def = TextScreen.keyDefs[keyNumber - kKeyRollUp];
    std::memset(def, 0, kKeyDefBytes);
    for (int i = 0; i < kKeyDefBytes - 1 && buffer[i]; ++i)
        def[i] = static_cast<uint8_t>(buffer[i]);
}

void RedefineEditKeys() {
    for (int i = 0; i < kEditKeyCount; ++i) {
        ReadKeyDefs(kKeyRollUp + i, reinterpret_cast<char*>(TextScreen.savedKeyDefs[i]));
        const char code[2] = {static_cast<char>(kEditKeyCodes[i]), 0};
        WriteKeyDefs(kKeyRollUp + i, code);
    }
    TextScreen.editKeysRedefined = true;
}

void RestoreEditKeys() {
    for (int i = 0; i < kEditKeyCount; ++i)
        WriteKeyDefs(kKeyRollUp + i, reinterpret_cast<const char*>(TextScreen.savedKeyDefs[i]));
    TextScreen.editKeysRedefined = false;
}

bool EditKeysRedefined() { return TextScreen.editKeysRedefined; }

}  // namespace ploxen
