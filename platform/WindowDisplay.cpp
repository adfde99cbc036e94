// The SDL2 window: the composed 640 x 400 frame at the largest whole scale that
// fits, keys as PC-98 key events, the beeper as a square wave.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <vector>

#include "platform/Compose.h"
#include "platform/Cp932.h"
#include "platform/Display.h"

namespace platform {

namespace {

// SDL events go through handle() into a queue of key events, and waitKey() and pollKey() hand
// these out from the front, one per call. Both paint first, then paint again while they wait
// whenever a window event or a change of blink phase has made the picture stale. Everything shown
// passes through paint(), which needs the texture and frame buffer that open() creates. Events are
// handled only inside those two waiting methods, so at other times the window does not react to
// input. close() releases whatever open() and the first beep acquired.
constexpr int kDefaultScale = 2;
constexpr int kBlinkHalfPeriodMs = 500;  // text and cursor blink on and off at this pace
constexpr int kBeepHz = 2000;
constexpr int kBeepMs = 30;
constexpr int kAudioRate = 48000;

// The keys with a PC-98 key of their own; the rest arrive as typed text.
bool mapSpecialKey(SDL_Keycode sym, KeyEvent& out) {
    switch (sym) {
        case SDLK_ESCAPE:
            out = {scan::Esc, 0x1B};
            return true;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            out = {scan::Return, 0x0D};
            return true;
        case SDLK_TAB:
            out = {scan::Tab, 0x09};
            return true;
        case SDLK_BACKSPACE:
            out = {scan::Backspace, 0x08};
            return true;
        case SDLK_SPACE:
            out = {scan::Space, 0x20};
            return true;
        // The names cross over: on a PC-98 the text rolls up to show what follows, which is Page
        // Down here.
        case SDLK_PAGEDOWN:
            out = {scan::RollUp, 0};
            return true;
        case SDLK_PAGEUP:
            out = {scan::RollDown, 0};
            return true;
        case SDLK_INSERT:
            out = {scan::Ins, 0};
            return true;
        case SDLK_DELETE:
            out = {scan::Del, 0};
            return true;
        case SDLK_UP:
            out = {scan::Up, 0};
            return true;
        case SDLK_LEFT:
            out = {scan::Left, 0};
            return true;
        case SDLK_RIGHT:
            out = {scan::Right, 0};
            return true;
        case SDLK_DOWN:
            out = {scan::Down, 0};
            return true;
        case SDLK_HOME:
            out = {scan::HomeClr, 0};
            return true;
        case SDLK_END:
        case SDLK_F1:
            out = {scan::Help, 0};
            return true;
        case SDLK_PRINTSCREEN:
        case SDLK_F12:
            out = {scan::Copy, 0};
            return true;
        // Letters, digits and punctuation end here with out untouched; their characters come later
        // as SDL_TEXTINPUT.
        default:
            return false;
    }
}

// Without Num Lock the keypad is a second set of cursor and editing keys; with
// it, its digits arrive as typed text.
bool mapKeypadKey(SDL_Keycode sym, uint16_t mod, KeyEvent& out) {
    // KMOD_NUM is the lock state, not a held key. The keypad's Enter is not listed below because
    // mapSpecialKey takes it in either state.
    if (mod & KMOD_NUM) return false;
    switch (sym) {
        case SDLK_KP_8:
            return mapSpecialKey(SDLK_UP, out);
        case SDLK_KP_2:
            return mapSpecialKey(SDLK_DOWN, out);
        case SDLK_KP_4:
            return mapSpecialKey(SDLK_LEFT, out);
        case SDLK_KP_6:
            return mapSpecialKey(SDLK_RIGHT, out);
        case SDLK_KP_7:
            return mapSpecialKey(SDLK_HOME, out);
        case SDLK_KP_1:
            return mapSpecialKey(SDLK_END, out);
        case SDLK_KP_9:
            return mapSpecialKey(SDLK_PAGEUP, out);
        case SDLK_KP_3:
            return mapSpecialKey(SDLK_PAGEDOWN, out);
        case SDLK_KP_0:
            return mapSpecialKey(SDLK_INSERT, out);
        case SDLK_KP_PERIOD:
            return mapSpecialKey(SDLK_DELETE, out);
        default:
            return false;
    }
}

// Ctrl with a letter or one of [ \ ] gives the control code; nothing else does.
bool mapControlKey(SDL_Keycode sym, uint16_t mod, KeyEvent& out) {
    // AltGr reports Ctrl+Alt on some layouts and types text; leave that to text input.
    if (!(mod & KMOD_CTRL) || (mod & (KMOD_ALT | KMOD_GUI))) return false;
    // Key codes are those of the unshifted key, so Shift makes no difference: Ctrl+C gives 'c' -
    // 'a' + 1 = 3.
    if (sym >= SDLK_a && sym <= SDLK_z) {
        out = {scan::None, static_cast<uint8_t>(sym - SDLK_a + 1)};
        return true;
    }
    // The three codes are consecutive in ASCII, 0x5B to 0x5D, so they give 0x1B, 0x1C and 0x1D;
    // Ctrl+[ is thus the same code as Esc, but without its scan code.
    if (sym == SDLK_LEFTBRACKET || sym == SDLK_BACKSLASH || sym == SDLK_RIGHTBRACKET) {
        out = {scan::None, static_cast<uint8_t>(sym - SDLK_LEFTBRACKET + 0x1B)};
        return true;
    }
    return false;
}

// Owns its SDL objects as raw handles that are null or 0 while absent, so the destructor can run
// at any stage, even after a failed open().
class WindowDisplay : public Display {
  public:
    ~WindowDisplay() override { close(); }

    bool open(std::string& error) override {
        // The program installs its own signal handlers; SDL's would turn
        // SIGINT and SIGTERM into a close request of the window.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // Nearest-pixel sampling keeps the enlarged pixels sharp. The hint is read when a texture
        // is created, so it has to come before that.
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
        // Lets the input method show its own candidate list; handle() ignores the composition
        // events that would be needed to draw one.
        SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
        // A 640 x 400 frame needs no GPU, and starting OpenGL costs more time
        // than the window takes to come up otherwise.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            error = std::string("cannot open the window: ") + SDL_GetError();
            return false;
        }
        // Set as soon as the subsystems are up, so that close() shuts them down even when a later
        // step fails.
        videoUp_ = true;
        int scale = kDefaultScale;
        SDL_DisplayMode desktop;
        if (SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
            // A 1024 x 768 desktop cannot hold 1280 x 800, so the scale drops to 1. It never goes
            // below that, and stays at the default if the desktop size is unknown.
            while (scale > 1 &&
                   (kGraphicsWidth * scale > desktop.w || kGraphicsHeight * scale > desktop.h))
                --scale;
        }
        window_ = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   kGraphicsWidth * scale, kGraphicsHeight * scale,
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (window_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        // Any renderer SDL can offer, tried only when the software one is refused.
        if (window_ && !renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
        if (renderer_)
            texture_ =
                SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                  kGraphicsWidth, kGraphicsHeight);
        // One test covers the window, renderer and texture, since each is created only if the one
        // before it exists. The error text is fetched before close(), whose own SDL calls could
        // replace it.
        if (!texture_) {
            error = std::string("cannot open the window: ") + SDL_GetError();
            close();
            return false;
        }
        SDL_StartTextInput();
        // paint() composes straight into this buffer and checks only the texture, so the buffer
        // must be full size whenever a texture exists.
        frame_.assign(static_cast<size_t>(kGraphicsWidth) * kGraphicsHeight, 0);
        start_ = Clock::now();
        return true;
    }

    void close() override {
        // Children go before their parents: device, texture, renderer, window, and the subsystems
        // last. Handles and flags are reset on the way, which makes a second call harmless.
        if (audio_) SDL_CloseAudioDevice(audio_);
        audio_ = 0;
        if (texture_) SDL_DestroyTexture(texture_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        texture_ = nullptr;
        renderer_ = nullptr;
        window_ = nullptr;
        if (audioUp_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        if (videoUp_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        audioUp_ = videoUp_ = false;
        keys_.clear();
    }

    void present(const Machine& m) override { paint(m); }

    KeyEvent waitKey(const Machine& m) override {
        paint(m);
        for (;;) {
            // Checked before waiting, because one event can queue several keys: the second byte of
            // a full-width character is returned by the next call at once.
            if (!keys_.empty()) return takeKey();
            int timeout = msToNextBlink(m);
            SDL_Event ev;
            // With nothing blinking there is no timeout, so an idle screen causes no wake-ups.
            int got = timeout < 0 ? SDL_WaitEvent(&ev) : SDL_WaitEventTimeout(&ev, timeout);
            if (got) {
                handle(ev);
            } else if (timeout < 0) {
                // The event queue failed; do not spin on the failure.
                SDL_Delay(50);
            }
            // Takes the rest of a burst, such as the many events of a resize, so that it costs one
            // repaint.
            drainEvents();
            if (dirty_ || blinkPhase() != shownPhase_) paint(m);
        }
    }

    bool pollKey(const Machine& m, KeyEvent& out, int timeoutMs) override {
        paint(m);
        // Fixed once, so events that bring no key cannot prolong the wait. A zero or negative
        // timeout still looks at the pending events once.
        auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
        for (;;) {
            drainEvents();
            if (!keys_.empty()) {
                out = takeKey();
                return true;
            }
            if (dirty_ || blinkPhase() != shownPhase_) paint(m);
            int left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())
                    .count());
            if (left <= 0) return false;
            int blink = msToNextBlink(m);
            // Sleeps until the nearer of the two: with 300 ms left and a blink due in 120, it
            // wakes after 120, repaints and waits out the rest.
            int timeout = blink >= 0 && blink < left ? blink : left;
            SDL_Event ev;
            // A key handled here is picked up at the top of the loop, before the deadline is
            // tested, so one arriving at the last moment is not lost.
            if (SDL_WaitEventTimeout(&ev, timeout)) handle(ev);
        }
    }

    void flushKeys() override {
        if (!videoUp_) return;
        // Input still held by the system must reach SDL's queue first, or it would survive the
        // flush.
        SDL_PumpEvents();
        // This is a range of event types that also covers key releases and composition; window and
        // quit events stay queued.
        SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
        keys_.clear();
    }

    void beep() override {
        if (!openAudio()) return;
        // 48000 * 30 / 1000 = 1440 samples, and a half period of 48000 / 2000 / 2 = 12, which
        // makes 60 full cycles. A much higher pitch would bring halfPeriod to 0 and divide by zero
        // below.
        int samples = kAudioRate * kBeepMs / 1000;
        int halfPeriod = kAudioRate / kBeepHz / 2;
        std::vector<int16_t> wave(samples);
        for (int i = 0; i < samples; ++i) wave[i] = (i / halfPeriod) % 2 ? -4000 : 4000;
        // A burst of beeps should not pile up into a long tone.
        SDL_ClearQueuedAudio(audio_);
        // SDL copies the samples, so wave may go out of scope while they play.
        SDL_QueueAudio(audio_, wave.data(), static_cast<Uint32>(wave.size() * sizeof(int16_t)));
        // A device starts out paused; on later beeps this changes nothing.
        SDL_PauseAudioDevice(audio_, 0);
    }

    void setTitle(const std::string& utf8) override {
        // Kept even without a window, as open() creates the window with it.
        title_ = utf8;
        if (window_) SDL_SetWindowTitle(window_, title_.c_str());
    }

  private:
    using Clock = std::chrono::steady_clock;

    // The queue must not be empty; both callers check first.
    KeyEvent takeKey() {
        KeyEvent k = keys_.front();
        keys_.pop_front();
        return k;
    }

    void drainEvents() {
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) handle(ev);
    }

    void handle(const SDL_Event& ev) {
        switch (ev.type) {
            case SDL_QUIT:
                // The close button of the only window; the program decides, and
                // whatever it shows meanwhile must be painted afterwards.
                handleCloseRequest();
                dirty_ = true;
                break;
            case SDL_WINDOWEVENT:
                // Only marks the picture stale: there is no Machine to paint from here, so the
                // waiting loop does it.
                if (ev.window.event == SDL_WINDOWEVENT_EXPOSED ||
                    ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                    ev.window.event == SDL_WINDOWEVENT_RESIZED ||
                    ev.window.event == SDL_WINDOWEVENT_SHOWN ||
                    ev.window.event == SDL_WINDOWEVENT_RESTORED)
                    dirty_ = true;
                break;
            case SDL_KEYDOWN:
                onKeyDown(ev.key.keysym);
                break;
            case SDL_TEXTINPUT:
                onText(ev.text.text);
                break;
            default:
                break;
        }
    }

    void onKeyDown(const SDL_Keysym& key) {
        if (key.sym == SDLK_F11) {
            // This mode keeps the desktop's resolution, and paint() picks the scale and borders
            // for the new size. F11 itself is never queued.
            bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
            SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
            dirty_ = true;
            return;
        }
        KeyEvent k;
        // The three maps cover different keys, so at most one matches. Auto-repeat is not filtered
        // out, so a held key queues again and again.
        if (mapControlKey(key.sym, key.mod, k) || mapKeypadKey(key.sym, key.mod, k) ||
            mapSpecialKey(key.sym, k))
            keys_.push_back(k);
    }

    void onText(const char* text) {
        // The space bar is delivered as its key already.
        if (std::strcmp(text, " ") == 0) return;
        bool ok = true;
        // Each CP932 byte becomes an event of its own, lead byte first: the hiragana "a" arrives
        // as 0x82, then 0xA0.
        std::string bytes = utf8ToCp932(text, &ok);
        for (unsigned char b : bytes) keys_.push_back({scan::None, b});
        // The beep signals text that did not convert; any bytes that came out are queued all the
        // same.
        if (!ok) beep();
    }

    bool blinkPhase() const {
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_);
        // True from 0 to 499 ms after opening, false from 500 to 999, and so on. A steady clock
        // keeps this even when the system time is changed.
        return (ms.count() / kBlinkHalfPeriodMs) % 2 == 0;
    }

    // Milliseconds until the blink phase changes, or -1 when nothing on the screen blinks.
    int msToNextBlink(const Machine& m) const {
        // The scan of the cells is skipped for a blinking cursor and stops at the first blinking
        // cell.
        bool blinks = m.cursor.mode == CursorMode::Blinking;
        for (int r = 0; r < kRows && !blinks; ++r)
            for (int c = 0; c < kColumns && !blinks; ++c)
                blinks = m.text.cell[r][c].attr & kAttrBlink;
        if (!blinks) return -1;
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_);
        // At 620 ms this gives 500 - 120 + 1 = 381; the extra millisecond places the wake-up just
        // past the change at 1000, so the caller finds the new phase.
        return kBlinkHalfPeriodMs - static_cast<int>(ms.count() % kBlinkHalfPeriodMs) + 1;
    }

    void paint(const Machine& m) {
        // Makes painting do nothing before open() and after close().
        if (!texture_) return;
        // The phase is read once and remembered, so if it flips during painting the waiting loop
        // sees the difference and paints again.
        shownPhase_ = blinkPhase();
        dirty_ = false;
        composeFrame(m.text, m.graphics, m.cursor, shownPhase_, frame_.data());
        SDL_UpdateTexture(texture_, nullptr, frame_.data(), kGraphicsWidth * sizeof(uint32_t));
        int w = 0, h = 0;
        // Measured in pixels, which on a high-density display can be more than the window's
        // nominal size.
        SDL_GetRendererOutputSize(renderer_, &w, &h);
        // An output of 1920 x 1080 allows 3 across but 2 down, so the picture is 1280 x 800 at
        // (320, 140). In a window smaller than the frame the scale stays 1 and the offsets turn
        // negative, cropping the edges evenly.
        int scale = std::max(1, std::min(w / kGraphicsWidth, h / kGraphicsHeight));
        SDL_Rect dst{(w - kGraphicsWidth * scale) / 2, (h - kGraphicsHeight * scale) / 2,
                     kGraphicsWidth * scale, kGraphicsHeight * scale};
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
        SDL_RenderPresent(renderer_);
    }

    // The audio device is opened at the first beep, so a silent run never touches it.
    bool openAudio() {
        if (audio_) return true;
        if (audioFailed_ || !videoUp_) return false;
        // Assumed failed until the end, so each early return leaves it set and later beeps do not
        // retry a missing device.
        audioFailed_ = true;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        audioUp_ = true;
        // The callback stays null, which is what puts the device in the queueing mode beep()
        // relies on.
        SDL_AudioSpec want{};
        want.freq = kAudioRate;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 512;
        // No obtained format is asked for, so SDL converts where the hardware differs and the
        // sample arithmetic in beep() holds.
        audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
        if (!audio_) return false;
        audioFailed_ = false;
        return true;
    }

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    SDL_AudioDeviceID audio_ = 0;
    bool videoUp_ = false;
    bool audioUp_ = false;
    bool audioFailed_ = false;
    // The picture no longer matches the window; set by events, cleared by paint().
    bool dirty_ = true;
    // The blink phase of the last painted frame, compared with the current one to decide on a
    // repaint.
    bool shownPhase_ = true;
    std::string title_ = "ploxen";
    std::vector<uint32_t> frame_;
    std::deque<KeyEvent> keys_;
    Clock::time_point start_ = Clock::now();
};

}  // namespace

// The caller owns the display, and no window appears until open() is called.
std::unique_ptr<Display> makeWindowDisplay() { return std::make_unique<WindowDisplay>(); }

}  // namespace platform
