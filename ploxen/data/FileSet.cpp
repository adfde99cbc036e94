#include "data/FileSet.h"

#include "platform/host/Cp932.h"

namespace ploxen {

FileSet fileSet;

void MarkLineChanged(LineMark& mark) {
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

SettingsKeyKind KindOfSettingsKey(int key) {
    switch (key) {
        case KeyGxmax:
        case KeyGymax:
        case KeyDFormat:
            return SettingsKeyKind::Real;
        case KeyGxrem:
        case KeyGyrem:
        case KeyGtitle:
            return SettingsKeyKind::Text;
        default:
            return SettingsKeyKind::Integer;
    }
}

int16_t* IntegerField(GraphSettings& s, int key) {
    switch (key) {
        case KeySx:
            return &s.sx;
        case KeySy:
            return &s.sy;
        case KeyXdot:
            return &s.xdot;
        case KeyYdot:
            return &s.ydot;
        case KeyGmark:
            return &s.gmark;
        case KeyGdotsize:
            return &s.gdotsize;
        case KeyGdotcolor:
            return &s.gdotcolor;
        case KeyGrfcolor:
            return &s.grfcolor;
        case KeyGhcopy:
            return &s.ghcopy;
        case KeyGmark2:
            return &s.gmark2;
        case KeyGdotcolor2:
            return &s.gdotcolor2;
        default:
            return nullptr;
    }
}

double* RealField(GraphSettings& s, int key) {
    switch (key) {
        case KeyGxmax:
            return &s.gxmax;
        case KeyGymax:
            return &s.gymax;
        case KeyDFormat:
            return &s.d_format;
        default:
            return nullptr;
    }
}

char* TextField(GraphSettings& s, int key) {
    switch (key) {
        case KeyGxrem:
            return s.gxrem;
        case KeyGyrem:
            return s.gyrem;
        case KeyGtitle:
            return s.gtitle;
        default:
            return nullptr;
    }
}

int SlotsInUse(const FileSet& set) {
    if (set.fileCount < 0) return 0;
    return set.fileCount > kSlotCapacity ? kSlotCapacity : set.fileCount;
}

namespace {

int LimitedMainSlot(const FileSet& set) {
    const int last = SlotsInUse(set) - 1;
    if (set.MainSlot < 0 || last < 0) return 0;
    return set.MainSlot > last ? last : set.MainSlot;
}

}  // namespace

FileSlot& MainFileSlot(FileSet& set) { return set.slots[LimitedMainSlot(set)]; }

void NextMainFile(FileSet& set) {
    const int next = LimitedMainSlot(set) + 1;
    set.MainSlot = static_cast<int16_t>(next >= SlotsInUse(set) ? 0 : next);
}

void PreviousMainFile(FileSet& set) {
    const int previous = LimitedMainSlot(set) - 1;
    const int last = SlotsInUse(set) - 1;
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
        const bool pair = platform::isLeadByte(b) && kept + 1 < length && text[kept + 1] != '\0';
        const std::size_t width = pair ? 2 : 1;
        if (kept + width + 1 > capacity) break;
        kept += width;
    }
    for (std::size_t i = 0; i < capacity; ++i) field[i] = i < kept ? text[i] : '\0';
}

}  // namespace ploxen
