/*
 * Works on the data of a FileSet held in fixed-size arrays. Counts and slot numbers are limited on
 * each use instead of being corrected where they are stored, so the main-slot functions work from
 * a limited copy and stay in range for a stray MainSlot. One table ties each settings key number
 * to its name, its field in GraphSettings and its default texts, and the accessors look fields up
 * through it. Text goes into fixed fields by whole characters.
 */
#include "data/FileSet.h"

#include "platform/host/Cp932.h"

namespace ploxen {

void MarkLineChanged(LineMark& mark) {
    // A mark of -7 becomes 7. Positive marks, kChangedWithoutLine among them, match neither
    // branch, so marking an entry twice does no harm.
    if (mark < 0) {
        mark = static_cast<LineMark>(-mark);
    } else if (mark == 0) {
        mark = kChangedWithoutLine;
    }
}

int PairsInUse(const DataTable& table) {
    if (table.count < 0) return 0;
    return table.count > kPairCapacity ? kPairCapacity : table.count;
}

namespace {

using Kind = SettingsKeyKind;
using G = GraphSettings;

// Each of the three builders sets the member pointer of its own kind and leaves the other two
// null; the field accessors tell a key's kind by that null.
SettingsKeyInfo Integer(const char* name, int16_t G::*field, const char* plain,
                        const char* sample) {
    return {name, Kind::Integer, field, nullptr, nullptr, plain, sample};
}
SettingsKeyInfo Real(const char* name, double G::*field, const char* plain, const char* sample) {
    return {name, Kind::Real, nullptr, field, nullptr, plain, sample};
}
SettingsKeyInfo Text(const char* name, char (G::*field)[kTextSize], const char* plain,
                     const char* sample) {
    return {name, Kind::Text, nullptr, nullptr, field, plain, sample};
}

bool IsKey(int key) { return key >= 0 && key < kSettingsKeyCount; }

}  // namespace

// In key-number order (static_asserted by the enum's values below).
const SettingsKeyInfo kSettingsKeys[kSettingsKeyCount] = {
    Integer("sx", &G::sx, "100", "100"),
    Integer("sy", &G::sy, "340", "340"),
    Integer("xdot", &G::xdot, "320", "320"),
    Integer("ydot", &G::ydot, "320", "320"),
    Real("gxmax", &G::gxmax, "25.000", "25.000"),
    Real("gymax", &G::gymax, "25.000", "25.000"),
    Integer("gmark", &G::gmark, "1", "3"),
    Integer("gdotsize", &G::gdotsize, "3", "2"),
    Integer("gdotcolor", &G::gdotcolor, "6", "6"),
    Integer("grfcolor", &G::grfcolor, "2", "2"),
    Integer("ghcopy", &G::ghcopy, "0", "0"),
    Real("d_format", &G::d_format, "8.4", "8.4"),
    Integer("gmark2", &G::gmark2, "1", "1"),
    Integer("gdotcolor2", &G::gdotcolor2, "5", "5"),
    Text("gxrem", &G::gxrem, "横軸", "Ｘ"),
    Text("gyrem", &G::gyrem, "縦軸", "Ｙ"),
    Text("gtitle", &G::gtitle, "ＰＬＯＸＥN ver2.30  ﾃﾞｰﾌｫｰﾙﾄ設定",
         "ＰＬＯＸＥN ver2.30  正比例ｻﾝﾌﾟﾙﾃﾞｰﾀ"),
};
// A row's position is its key number, so a new key needs its enum value, its row and
// kSettingsKeyCount changed together.
static_assert(KeySx == 0 && KeyGxmax == 4 && KeyGhcopy == 10 && KeyDFormat == 11 &&
                  KeyGdotcolor2 == 13 && KeyGtitle == 16 && kSettingsKeyCount == 17,
              "the table follows the key numbers");

// An out-of-range key also reports Integer, yet IntegerField returns nullptr for it, so the kind
// alone does not prove that a field exists.
SettingsKeyKind KindOfSettingsKey(int key) {
    return IsKey(key) ? kSettingsKeys[key].kind : SettingsKeyKind::Integer;
}

int16_t* IntegerField(GraphSettings& s, int key) {
    if (!IsKey(key) || kSettingsKeys[key].integer == nullptr) return nullptr;
    // The pointer leads into s itself: writes through it change s, and it is valid only as long as
    // s is.
    return &(s.*kSettingsKeys[key].integer);
}

double* RealField(GraphSettings& s, int key) {
    if (!IsKey(key) || kSettingsKeys[key].real == nullptr) return nullptr;
    return &(s.*kSettingsKeys[key].real);
}

char* TextField(GraphSettings& s, int key) {
    if (!IsKey(key) || kSettingsKeys[key].text == nullptr) return nullptr;
    return s.*kSettingsKeys[key].text;
}

int SlotsInUse(const FileSet& set) {
    if (set.fileCount < 0) return 0;
    return set.fileCount > kSlotCapacity ? kSlotCapacity : set.fileCount;
}

namespace {

int LimitedMainSlot(const FileSet& set) {
    // With three slots in use a MainSlot of 7 gives 2. With none, last is -1 and the result is 0,
    // still a valid index because the slots array has a fixed size.
    const int last = SlotsInUse(set) - 1;
    if (set.MainSlot < 0 || last < 0) return 0;
    return set.MainSlot > last ? last : set.MainSlot;
}

}  // namespace

FileSlot& MainFileSlot(FileSet& set) { return set.slots[LimitedMainSlot(set)]; }
const FileSlot& MainFileSlot(const FileSet& set) { return set.slots[LimitedMainSlot(set)]; }

void NextMainFile(FileSet& set) {
    const int next = LimitedMainSlot(set) + 1;
    set.MainSlot = static_cast<int16_t>(next >= SlotsInUse(set) ? 0 : next);
}

void PreviousMainFile(FileSet& set) {
    const int previous = LimitedMainSlot(set) - 1;
    const int last = SlotsInUse(set) - 1;
    // With three slots in use, slot 0 gives -1 and wraps to 2; with none in use the result stays
    // 0.
    set.MainSlot = static_cast<int16_t>(previous < 0 ? (last < 0 ? 0 : last) : previous);
}

void RollMainFile(FileSet& set, bool up) {
    if (up) {
        NextMainFile(set);
    } else {
        PreviousMainFile(set);
    }
}

void StoreText(char* field, std::size_t capacity, const char* text, std::size_t length) {
    if (capacity == 0) return;
    std::size_t kept = 0;
    while (kept < length && kept + 1 < capacity) {
        const auto b = static_cast<uint8_t>(text[kept]);
        if (b == 0) break;
        // A lead byte with nothing after it counts as a single byte, so the scan does not step
        // past the text.
        const bool pair = platform::isLeadByte(b) && kept + 1 < length && text[kept + 1] != '\0';
        const std::size_t width = pair ? 2 : 1;
        // The 1 is the terminator. With capacity 4 and two two-byte characters, the second would
        // need 2 + 2 + 1 = 5 bytes, so only the first is kept.
        if (kept + width + 1 > capacity) break;
        kept += width;
    }
    // Filling to the end removes what a longer earlier text left behind.
    for (std::size_t i = 0; i < capacity; ++i) field[i] = i < kept ? text[i] : '\0';
}

}  // namespace ploxen
