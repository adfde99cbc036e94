#include "platform/web/WebDisplay.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/displays/Compose.h"
#include "platform/host/Cp932.h"

// The page's side (web/lab.js) is the object Module.web.
EM_JS(char*, web_take_keys, (), {
    const text = Module.web.takeKeys();
    const size = lengthBytesUTF8(text) + 1;
    const p = _malloc(size);
    stringToUTF8(text, p, size);
    return p;
});
EM_JS(void, web_present, (const uint8_t* rgba, int firstLine, int endLine, int phase), {
    Module.web.present(HEAPU8.subarray(rgba, rgba + 640 * 400 * 4), firstLine, endLine, phase);
});
// Resolves with scan << 8 | ch, or -1 after timeoutMs (-1: no limit).
EM_ASYNC_JS(int, web_wait_key, (int timeoutMs), { return await Module.web.waitKey(timeoutMs); });
EM_JS(void, web_waiting, (), { Module.web.waiting(); });
EM_JS(void, web_flush_keys, (), { Module.web.flushKeys(); });
EM_JS(void, web_beep, (), { Module.web.beep(); });
EM_JS(void, web_offer_file, (const char* path), { Module.web.offerFile(UTF8ToString(path)); });
// The glyphs of JIS level 2 and the extension rows come after the first
// frame; a screen that shows one of them waits for them.
EM_JS(int, web_rare_glyphs_ready, (), { return Module.web.rareGlyphsReady() ? 1 : 0; });
EM_ASYNC_JS(void, web_wait_rare_glyphs, (), { await Module.web.rareGlyphs(); });
EM_JS(void, web_set_title, (const char* utf8), { Module.web.setTitle(UTF8ToString(utf8)); });

// The CP932 and glyph tables of the browser build are data files of the page
// (tables.bin, glyphs-rare.bin), loaded once and kept by the browser, not
// part of the programs' code. The generated declarations call these before
// main to fill the arrays; a page that cannot give a table ends the program.
// clang-format off
EM_JS(int, web_table, (int section, void* to, unsigned long bytes), {
    const data = Module.web.table(section);
    if (!data || data.length !== bytes) {
        abort('the page has no table ' + section + ' of ' + bytes + ' bytes');
        return 0;
    }
    HEAPU8.set(data, to);
    return 1;
});

// The common glyphs go into their places now, the rare ones when the page
// has them (the flags of tables.bin say which places are rare).
EM_JS(int, web_glyphs, (void* to, unsigned long glyphBytes, unsigned long count), {
    const flags = Module.web.table(3), common = Module.web.table(4);
    if (!flags || flags.length !== count || !common || glyphBytes !== 34) {
        abort('the page has no glyph table of ' + count + ' glyphs');
        return 0;
    }
    const place = (glyphs, rare) => {
        let from = 0;
        for (let i = 0; i < count; ++i) {
            if (!flags[i] !== !rare) continue;
            if ((from + 1) * glyphBytes > glyphs.length) {
                abort('the glyph table is short');
                return;
            }
            HEAPU8.set(glyphs.subarray(from * glyphBytes, (from + 1) * glyphBytes), to + i * glyphBytes);
            ++from;
        }
    };
    place(common, false);
    Module.web.placeRareGlyphs = glyphs => place(glyphs, true);
    return 1;
});

// clang-format on

// The page turns typed text into CP932 with the programs' own table.
extern "C" EMSCRIPTEN_KEEPALIVE int web_cp932(int codePoint) {
    return platform::unicodeToCp932(static_cast<char32_t>(codePoint));
}

namespace platform {

namespace {

constexpr int kBlinkHalfPeriodMs = 500;  // as the window blinks
// Each blink costs the browser a frame: after this long without a key the
// screen stops blinking in its visible phase, as GTK's cursor does, and the
// waiting page does nothing at all until the next key.
constexpr double kBlinkStopMs = 10000;

bool blinkPhase() {
    return static_cast<long long>(emscripten_get_now()) / kBlinkHalfPeriodMs % 2 == 0;
}

bool rowBlinks(const Machine& m, int row) {
    if (m.cursor.mode == CursorMode::Blinking && m.cursor.row == row) return true;
    for (const Cell& cell : m.text.cell[row])
        if (cell.attr & kAttrBlink) return true;
    return false;
}

// Milliseconds until the blink phase changes, or -1 when nothing blinks.
int msToNextBlink(const Machine& m) {
    bool blinks = false;
    for (int r = 0; r < kRows && !blinks; ++r) blinks = rowBlinks(m, r);
    if (!blinks) return -1;
    const auto now = static_cast<long long>(emscripten_get_now());
    return kBlinkHalfPeriodMs - static_cast<int>(now % kBlinkHalfPeriodMs) + 1;
}

// Pairs from here on are JIS level 2 and the extension rows, whose glyphs
// the page loads after the first frame.
constexpr unsigned kFirstRarePair = 0x9873;

bool showsRarePair(const Machine& m) {
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c + 1 < kColumns; ++c) {
            const Cell& cell = m.text.cell[r][c];
            if (cell.half == CellHalf::Left && (static_cast<unsigned>(cell.code) << 8 |
                                                m.text.cell[r][c + 1].code) >= kFirstRarePair)
                return true;
        }
    return false;
}

}  // namespace

bool WebDisplay::open(std::string& error) {
    (void)error;
    char* text = web_take_keys();
    script_ = parseKeyScript(text);
    std::free(text);
    if (!script_.ok) {
        std::fprintf(stderr, "#keys=: %s\n", script_.error.c_str());
        std::exit(2);
    }
    next_ = 0;
    lastKeyMs_ = emscripten_get_now();  // the screen blinks from the start
    return true;
}

void WebDisplay::paint(const Machine& m, bool blinkOnly) {
    if (!web_rare_glyphs_ready() && showsRarePair(m)) web_wait_rare_glyphs();
    const bool phase = blinkPhase();
    int first = 0, end = kRows;
    if (blinkOnly) {
        first = kRows, end = 0;
        for (int r = 0; r < kRows; ++r) {
            if (!rowBlinks(m, r)) continue;
            composeRows(m.text, m.graphics, m.cursor, phase, frame_.data(), r, r + 1);
            first = std::min(first, r);
            end = r + 1;
        }
        if (first >= end) return;
    } else {
        composeFrame(m.text, m.graphics, m.cursor, phase, frame_.data());
    }
    const int firstLine = first * 16;
    const int endLine = end == kRows ? kGraphicsHeight : end * 16;
    for (size_t i = static_cast<size_t>(firstLine) * kGraphicsWidth;
         i < static_cast<size_t>(endLine) * kGraphicsWidth; ++i) {
        rgba_[4 * i] = static_cast<uint8_t>(frame_[i] >> 16);
        rgba_[4 * i + 1] = static_cast<uint8_t>(frame_[i] >> 8);
        rgba_[4 * i + 2] = static_cast<uint8_t>(frame_[i]);
        rgba_[4 * i + 3] = 0xFF;
    }
    shownPhase_ = phase;
    web_present(rgba_.data(), firstLine, endLine, phase ? 1 : 0);
}

void WebDisplay::present(const Machine& m) { paint(m, false); }

bool WebDisplay::scriptKey(KeyEvent& out) {
    while (next_ < script_.items.size()) {
        // Taken before it is acted on: a close handler may itself wait for keys.
        const ScriptItem item = script_.items[next_++];
        if (item.kind == ScriptItem::Kind::Key) {
            out = item.key;
            return true;
        }
        if (item.kind == ScriptItem::Kind::Close) handleCloseRequest();
    }
    return false;
}

bool WebDisplay::pageKey(const Machine& m, KeyEvent& out, int timeoutMs) {
    paint(m, false);
    web_waiting();
    const double start = emscripten_get_now();
    for (;;) {
        int wait = msToNextBlink(m);
        if (shownPhase_ && emscripten_get_now() - lastKeyMs_ > kBlinkStopMs) wait = -1;
        if (timeoutMs >= 0) {
            const int left = timeoutMs - static_cast<int>(emscripten_get_now() - start);
            if (left <= 0) return false;
            if (wait < 0 || left < wait) wait = left;
        }
        const int key = web_wait_key(wait);
        if (key >= 0) {
            lastKeyMs_ = emscripten_get_now();
            out = {static_cast<uint8_t>(key >> 8), static_cast<uint8_t>(key & 0xFF)};
            return true;
        }
        if (blinkPhase() != shownPhase_) paint(m, true);
    }
}

KeyEvent WebDisplay::waitKey(const Machine& m) {
    KeyEvent k;
    if (scriptKey(k)) return k;
    pageKey(m, k, -1);
    return k;
}

bool WebDisplay::pollKey(const Machine& m, KeyEvent& out, int timeoutMs) {
    if (scriptKey(out)) return true;
    return pageKey(m, out, timeoutMs);
}

void WebDisplay::flushKeys() { web_flush_keys(); }

void WebDisplay::beep() { web_beep(); }

void WebDisplay::setTitle(const std::string& utf8) { web_set_title(utf8.c_str()); }

bool WebDisplay::offerFile(const std::string& path) {
    web_offer_file(path.c_str());
    return true;
}

// The page is both the window and the terminal of the browser build.
std::unique_ptr<Display> makeWindowDisplay() { return std::make_unique<WebDisplay>(); }
std::unique_ptr<Display> makeTerminalDisplay() { return std::make_unique<WebDisplay>(); }

}  // namespace platform
