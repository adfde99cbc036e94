#include "screen/FieldInput.h"

#include <algorithm>
#include <cstring>

#include "platform/host/Cp932.h"
#include "screen/TextScreen.h"

namespace ploxen {

namespace {

bool isControl(int b) { return b < 0x20 || b == 0x7F; }
bool isDigit(int b) { return b >= '0' && b <= '9'; }
bool isLead(int b) { return platform::isLeadByte(static_cast<uint8_t>(b)); }

// What every editor does around its keys: the attribute and cursor mode of the
// caller come back at the end, and the editing keys are redefined only when no
// caller has done so already.
class EditSession {
  public:
    EditSession(TextScreen& screen, int attrCode)
        : screen_(screen),
          savedAttr_(GetAttr(screen_)),
          savedMode_(GetCursorMode(screen_)),
          redefined_(!EditKeysRedefined(screen_)),
          attr_(attrCode == 0 ? savedAttr_ : attrCode) {
        if (redefined_) RedefineEditKeys(screen_);
    }
    ~EditSession() {
        if (redefined_) RestoreEditKeys(screen_);
        SetAttr(screen_, savedAttr_);
        SetCursorMode(screen_, savedMode_);
    }
    EditSession(const EditSession&) = delete;
    EditSession& operator=(const EditSession&) = delete;

    int attr() const { return attr_; }

    // Places the cursor and waits for a key without using the processor; what
    // the key then writes is in the field's attribute.
    int key(int column, int row) const {
        Locate(screen_, column, row);
        int b;
        do {
            b = PollKeyByte(screen_);
        } while (b == 0);
        SetAttr(screen_, attr_);
        return b;
    }

  private:
    TextScreen& screen_;
    int savedAttr_;
    CursorMode savedMode_;
    bool redefined_;
    int attr_;
};

}  // namespace

int EditReal(TextScreen& screen, double& value, int width, int decimals, int column, int row,
             int attrCode) {
    EditSession session(screen, attrCode);
    const int n = width, k = decimals < 0 ? 0 : decimals;
    const int integerPlaces = k > 0 ? n - k - 1 : n;
    const int unitsColumn = k > 0 ? column + n - k - 2 : column + n - 1;
    // A field without a single position still waits for a key, so no screen can spin.
    if (integerPlaces <= 0 && k == 0) {
        SetCursorMode(screen, CursorMode::Blinking);
        return session.key(unitsColumn, row);
    }

    bool unchanged = true;
    double f = 0;
    bool sign = false;
    auto signedValue = [&] {
        const double v = sign ? -f : f;
        return v == 0 ? 0.0 : v;  // never a negative zero, which would show as "-0"
    };
    auto redraw = [&](bool showLoneMinus) {
        Locate(screen, column, row);
        PutReal(screen, signedValue(), n, k);
        if (showLoneMinus && sign && f == 0 && unitsColumn - 1 >= column) {
            Locate(screen, unitsColumn - 1, row);
            PutChar(screen, '-');
        }
    };
    auto readKey = [&](int keyColumn) {
        SetCursorMode(screen, CursorMode::Blinking);
        const int b = session.key(keyColumn, row);
        SetCursorMode(screen, CursorMode::Hidden);
        return b;
    };

    // CTRL+L shows the value the edit started with, CTRL+Y shows 0; both
    // start the entry again.
    auto startsAgain = [&](int b) {
        if (b != keycode::CtrlL && b != keycode::CtrlY) return false;
        Locate(screen, column, row);
        PutReal(screen, b == keycode::CtrlL ? value : 0.0, n, k);
        unchanged = b == keycode::CtrlL;
        return true;
    };

    int b = 0;
    for (;;) {
        f = 0;
        sign = false;
        int p = 0;
        bool restart = false;
        bool finished = false;
        while (p < integerPlaces && !restart && !finished) {
            b = readKey(unitsColumn);
            if (isDigit(b)) {
                unchanged = false;
                f = f * 10 + (b - '0');
                ++p;
                redraw(true);
            } else if (b == '-' && p == 0) {
                sign = true;
                ++p;
                redraw(true);
            } else if (b == '.' && k > 0) {
                unchanged = false;
                redraw(true);
                break;
            } else if (startsAgain(b)) {
                restart = true;
            } else if (isControl(b)) {
                finished = true;
            }
        }
        for (int i = 1; i <= k && !restart && !finished;) {
            b = readKey(column + n - k + i - 1);
            if (isDigit(b)) {
                double t = b - '0';
                for (int j = 0; j < i; ++j) t *= 0.1;
                f += t;
                redraw(false);
                ++i;
            } else if (startsAgain(b)) {
                restart = true;
            } else if (isControl(b)) {
                finished = true;
            }
        }
        if (!restart) break;
    }
    if (!unchanged) value = signedValue();
    return b;
}

int EditInteger(TextScreen& screen, int16_t& value, int width, int column, int row, int attrCode) {
    EditSession session(screen, attrCode);
    SetCursorMode(screen, CursorMode::Blinking);
    // A field of width 0 still waits for one key.
    const int turns = width < 1 ? 1 : width;
    bool unchanged = true;
    int16_t m = 0;
    bool sign = false;
    auto signedValue = [&] { return static_cast<int16_t>(sign ? -m : m); };
    int b = 0;
    for (int turn = 0; turn < turns; ++turn) {
        b = session.key(column + width - 1, row);
        if (width < 1) return b;
        if (isDigit(b)) {
            unchanged = false;
            // The accumulator is 16 bits wide and wraps as the value does.
            m = static_cast<int16_t>(m * 10 + (b - '0'));
            PrintAt(screen, column, row, "%*d", width, signedValue());
        } else if (isControl(b)) {
            break;
        } else if (b == '-') {
            sign = true;
        }
    }
    if (!unchanged) value = signedValue();
    return b;
}

namespace {

// The text of a field with its characters: a lead byte followed by a byte is
// one two-byte character, anything else one byte.
struct FieldText {
    TextScreen& screen;
    char* s;
    int maxlen;
    int column, row;
    int attr;

    int length() const { return static_cast<int>(std::strlen(s)); }
    int byteAt(int i) const { return static_cast<unsigned char>(s[i]); }
    // Width of the character starting at byte i (1 at the end of the text).
    int widthAt(int i) const { return i + 1 < length() && isLead(byteAt(i)) ? 2 : 1; }
    // Width of the character that ends just before byte i.
    int widthBefore(int i) const {
        int start = 0;
        while (start + widthAt(start) < i) start += widthAt(start);
        return i - start;
    }
    void remove(int at, int count) {
        std::memmove(s + at, s + at + count, length() - at - count + 1);
    }

    // Writes the text from byte `from` to the end of the field, and blanks in
    // attribute 7 the cells up to `oldLength` the text no longer covers. Only
    // the first maxlen bytes are shown: a longer text never leaves its field.
    void redraw(int from, int oldLength) const {
        const int len = length();
        Locate(screen, column + from, row);
        SetAttr(screen, attr);
        int i = from;
        while (i < len && i < maxlen) {
            const int w = widthAt(i);
            if (i + w > maxlen) {
                PutChar(screen, ' ');
                ++i;
                break;
            }
            for (int j = 0; j < w; ++j) PutChar(screen, byteAt(i + j));
            i += w;
        }
        const int blankEnd = oldLength < maxlen ? oldLength : maxlen;
        if (i < blankEnd) {
            SetAttr(screen, 7);
            for (; i < blankEnd; ++i) PutChar(screen, ' ');
            SetAttr(screen, attr);
        }
    }
};

}  // namespace

// A text longer than its field (a title read from a file) is kept whole: the
// field shows its first maxlen bytes, and typing never makes it longer.
int EditText(TextScreen& screen, char* text, int maxlen, int column, int row, int attrCode) {
    EditSession session(screen, attrCode);
    FieldText t{screen, text, maxlen, column, row, session.attr()};
    int cursor = 0;
    bool insert = false;
    SetCursorMode(screen, CursorMode::Blinking);
    int b = 0;
    do {
        b = session.key(column + cursor, row);
        const int len = t.length();
        if (b == keycode::Right) {
            if (cursor < len) cursor += t.widthAt(cursor);
        } else if (b == keycode::Left) {
            if (cursor > 0) cursor -= t.widthBefore(cursor);
        } else if (b == keycode::Del || b == keycode::Bs) {
            if (b == keycode::Bs) {
                if (cursor == 0) continue;
                cursor -= t.widthBefore(cursor);
            }
            if (cursor < len) {
                t.remove(cursor, t.widthAt(cursor));
                t.redraw(cursor, len);
            }
        } else if (b == keycode::Ins) {
            insert = !insert;
            SetCursorMode(screen, insert ? CursorMode::Steady : CursorMode::Blinking);
        } else if (b == keycode::CtrlY) {
            text[0] = '\0';
            t.redraw(0, maxlen);
            cursor = 0;
        } else if (b == keycode::CtrlK) {
        } else if (isControl(b)) {
            break;
        } else {
            char c[2] = {static_cast<char>(b), 0};
            int w = 1;
            if (isLead(b)) {
                b = ReadKeyByte(screen);
                c[1] = static_cast<char>(b);
                w = 2;
            }
            // A character that would reach past the field is refused.
            if (cursor + w > maxlen) {
                PutChar(screen, 0x07);
                continue;
            }
            const int at = cursor;
            if (cursor == len) {
                std::memcpy(text + len, c, w);
                text[len + w] = '\0';
            } else if (insert) {
                // Only the part of the tail that still fits is moved; the rest
                // falls off the end, so nothing is written past the text's buffer.
                const int limit = len > maxlen ? len : maxlen;
                const int tail = std::min(len, limit - w) - at;
                if (tail > 0) std::memmove(text + at + w, text + at, tail);
                std::memcpy(text + at, c, w);
                text[at + w + std::max(tail, 0)] = '\0';
                // The drop may have taken the second byte of the last character.
                int end = 0;
                while (end < t.length() && end + t.widthAt(end) < t.length()) end += t.widthAt(end);
                if (isLead(t.byteAt(end)) && end + 1 == t.length()) text[end] = '\0';
            } else {
                const int oldWidth = t.widthAt(at);
                if (w == 1) {
                    text[at] = c[0];
                    if (oldWidth == 2) text[at + 1] = ' ';
                } else if (at + 1 >= len) {
                    text[at] = c[0];
                    text[at + 1] = c[1];
                    text[at + 2] = '\0';
                } else {
                    // The byte after a one-byte character may begin a two-byte
                    // one whose second byte is left over.
                    const int nextWidth = oldWidth == 1 ? t.widthAt(at + 1) : 0;
                    text[at] = c[0];
                    text[at + 1] = c[1];
                    if (nextWidth == 2) text[at + 2] = ' ';
                }
            }
            cursor = at + w;
            t.redraw(at, len);
        }
    } while (cursor < maxlen);
    return b;
}

}  // namespace ploxen
