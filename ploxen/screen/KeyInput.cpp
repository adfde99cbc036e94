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
void hardCopy(const TextScreen& screen) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[24];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const graphics::VectorPainter* figure =
        screen.graphics != nullptr ? screen.graphics->figure() : nullptr;
    if (WriteHardCopy("", stamp, figure)) platform::beep();
}

bool isCopy(TextScreen& screen, const platform::KeyEvent& ev) {
    if (ev.scan != platform::scan::Copy || ev.ch != 0) return false;
    if (screen.hardCopyFlag != nullptr && *screen.hardCopyFlag) hardCopy(screen);
    return true;
}

platform::KeyEvent readKey(TextScreen& screen) {
    for (;;) {
        const platform::KeyEvent ev = platform::readKey();
        if (!isCopy(screen, ev)) return ev;
    }
}

constexpr uint8_t kEditKeyCodes[kEditKeyCount] = {
    keycode::RollUp, keycode::RollDown, keycode::Ins,   keycode::Del,
    keycode::Up,     keycode::Left,     keycode::Right, keycode::Down,
};

bool isEditKey(int keyNumber) {
    return keyNumber >= kKeyRollUp && keyNumber < kKeyRollUp + kEditKeyCount;
}

int popPending(TextScreen& screen) {
    const int b = screen.pendingKeyBytes[0];
    --screen.pendingKeyCount;
    std::memmove(screen.pendingKeyBytes, screen.pendingKeyBytes + 1, screen.pendingKeyCount);
    return b;
}

// The first byte a key sends, the rest queued; -1 when it sends none.
int firstByte(TextScreen& screen, const platform::KeyEvent& ev) {
    if (ev.scan >= keyscan::RollUp && ev.scan <= keyscan::Down) {
        const uint8_t* def = screen.keyDefs[ev.scan - keyscan::RollUp];
        const int length =
            static_cast<int>(strnlen(reinterpret_cast<const char*>(def), kKeyDefBytes));
        if (length == 0) return -1;
        screen.pendingKeyCount = length - 1;
        std::memcpy(screen.pendingKeyBytes, def + 1, length - 1);
        return def[0];
    }
    if (ev.ch != 0 || ev.scan == platform::scan::None) return ev.ch;
    return -1;
}

}  // namespace

void SetHardCopyFlag(TextScreen& screen, const bool* flag) {
    screen.hardCopyFlag = flag;
    // The figure serves the hard copy alone: kept while a copy can be asked for.
    if (screen.graphics != nullptr) screen.graphics->recordFigureWhile(flag);
}

int ReadKeyByte(TextScreen& screen) {
    if (screen.pendingKeyCount > 0) return popPending(screen);
    for (;;) {
        const int b = firstByte(screen, readKey(screen));
        if (b >= 0) return b;
    }
}

int PollKeyByte(TextScreen& screen) {
    if (screen.pendingKeyCount > 0) return popPending(screen);
    platform::KeyEvent ev;
    if (!platform::pollKey(ev) || isCopy(screen, ev)) return 0;
    const int b = firstByte(screen, ev);
    return b < 0 ? 0 : b;
}

platform::KeyEvent ReadKeyEvent(TextScreen& screen) { return readKey(screen); }

void ReadKeyDefs(TextScreen& screen, int keyNumber, char* buffer) {
    std::memset(buffer, 0, kKeyDefBytes);
    if (isEditKey(keyNumber))
        std::memcpy(buffer, screen.keyDefs[keyNumber - kKeyRollUp], kKeyDefBytes - 1);
}

void WriteKeyDefs(TextScreen& screen, int keyNumber, const char* buffer) {
    if (!isEditKey(keyNumber)) return;
    uint8_t* def = screen.keyDefs[keyNumber - kKeyRollUp];
    std::memset(def, 0, kKeyDefBytes);
    for (int i = 0; i < kKeyDefBytes - 1 && buffer[i]; ++i)
        def[i] = static_cast<uint8_t>(buffer[i]);
}

void RedefineEditKeys(TextScreen& screen) {
    for (int i = 0; i < kEditKeyCount; ++i) {
        ReadKeyDefs(screen, kKeyRollUp + i, reinterpret_cast<char*>(screen.savedKeyDefs[i]));
        const char code[2] = {static_cast<char>(kEditKeyCodes[i]), 0};
        WriteKeyDefs(screen, kKeyRollUp + i, code);
    }
    screen.editKeysRedefined = true;
}

void RestoreEditKeys(TextScreen& screen) {
    for (int i = 0; i < kEditKeyCount; ++i)
        WriteKeyDefs(screen, kKeyRollUp + i, reinterpret_cast<const char*>(screen.savedKeyDefs[i]));
    screen.editKeysRedefined = false;
}

bool EditKeysRedefined(const TextScreen& screen) { return screen.editKeysRedefined; }

}  // namespace ploxen
