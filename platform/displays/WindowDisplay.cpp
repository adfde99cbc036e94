// The SDL2 window: the composed 640 x 400 frame at the largest whole scale that
// fits, keys as PC-98 key events, the beeper as a square wave.
#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/displays/Compose.h"
#include "platform/displays/private/WindowX11.h"
#include "platform/host/Cp932.h"
#include "platform/machine/Display.h"

namespace platform {

namespace {

// SDL is loaded when the window opens, not when the program starts: its
// library brings some fifty others (X11, Wayland, audio) that would add
// milliseconds and megabytes to every terminal and headless run.
constexpr const char* kSdlLibrary = "libSDL2-2.0.so.0";

// clang-format off
#define PLOXEN_SDL_FUNCTIONS(X)                                                               \
    X(SDL_SetHint) X(SDL_InitSubSystem) X(SDL_QuitSubSystem) X(SDL_GetError)                  \
    X(SDL_GetCurrentVideoDriver) X(SDL_GetDisplayUsableBounds) X(SDL_GetDesktopDisplayMode)   \
    X(SDL_CreateWindow) X(SDL_DestroyWindow) X(SDL_SetWindowMinimumSize)                      \
    X(SDL_EventState)                                                                         \
    X(SDL_GetWindowSurface) X(SDL_UpdateWindowSurfaceRects) X(SDL_GetWindowFlags)             \
    X(SDL_SetWindowFullscreen) X(SDL_SetWindowTitle)                                          \
    X(SDL_CreateRGBSurfaceWithFormatFrom) X(SDL_FreeSurface) X(SDL_UpperBlitScaled)           \
    X(SDL_FillRect) X(SDL_MapRGB) X(SDL_StartTextInput)                                       \
    X(SDL_WaitEvent) X(SDL_WaitEventTimeout) X(SDL_Delay) X(SDL_PumpEvents)                   \
    X(SDL_FlushEvents) X(SDL_PollEvent)                                                       \
    X(SDL_OpenAudioDevice) X(SDL_CloseAudioDevice) X(SDL_ClearQueuedAudio)                    \
    X(SDL_QueueAudio) X(SDL_PauseAudioDevice)
// clang-format on

struct SdlApi {
#define PLOXEN_SDL_POINTER(name) decltype(&::name) name = nullptr;
    PLOXEN_SDL_FUNCTIONS(PLOXEN_SDL_POINTER)
#undef PLOXEN_SDL_POINTER
};

SdlApi sdl;
void* sdlLibrary = nullptr;

// Loads the library once; false (with `error`) when it or one of its functions is missing.
bool loadSdl(std::string& error) {
    static bool loaded = false;
    static std::string failure;
    if (loaded) return true;
    if (!failure.empty()) {
        error = failure;
        return false;
    }
    // Never closed: SDL keeps threads and exit handlers of its own.
    void* library = dlopen(kSdlLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        failure = std::string("cannot open the window: ") + (why ? why : kSdlLibrary);
        error = failure;
        return false;
    }
    SdlApi api;
#define PLOXEN_SDL_RESOLVE(name)                                                           \
    api.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name));                 \
    if (!api.name) {                                                                       \
        failure = std::string("cannot open the window: ") + kSdlLibrary + " lacks " #name; \
        error = failure;                                                                   \
        return false;                                                                      \
    }
    PLOXEN_SDL_FUNCTIONS(PLOXEN_SDL_RESOLVE)
#undef PLOXEN_SDL_RESOLVE
    sdl = api;
    sdlLibrary = library;
    loaded = true;
    return true;
}

constexpr int kDefaultScale = 2;         // the largest first scale; the user may enlarge the window
constexpr int kBlinkHalfPeriodMs = 500;  // text and cursor blink on and off at this pace
constexpr int kSignalCheckMs = 250;      // a termination signal is looked at this often in a wait
constexpr int kBeepHz = 2000;
constexpr int kBeepMs = 30;
constexpr int kAudioRate = 48000;

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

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
        default:
            return false;
    }
}

// Without Num Lock the keypad is a second set of cursor and editing keys; with
// it, its digits arrive as typed text.
bool mapKeypadKey(SDL_Keycode sym, uint16_t mod, KeyEvent& out) {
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
    if (sym >= SDLK_a && sym <= SDLK_z) {
        out = {scan::None, static_cast<uint8_t>(sym - SDLK_a + 1)};
        return true;
    }
    if (sym == SDLK_LEFTBRACKET || sym == SDLK_BACKSLASH || sym == SDLK_RIGHTBRACKET) {
        out = {scan::None, static_cast<uint8_t>(sym - SDLK_LEFTBRACKET + 0x1B)};
        return true;
    }
    return false;
}

// SDL wakes its own wait for events by sending an event to the window over a
// second X connection. When the window is closed at that moment, the server
// may destroy the window first; Xlib's default handler would then print the
// error and end the program with status 1 on its way out. An event sent to a
// window that is gone reaches no one and harms nothing: that error is ignored,
// every other goes to the handler before. Installed before SDL starts its
// video, as SDL puts the handler it found back when it closes.
struct XErrorEventStart {  // Xlib's XErrorEvent, whose layout X11 fixes
    int type;
    void* display;
    unsigned long resourceid;
    unsigned long serial;
    unsigned char error_code;
    unsigned char request_code;
    unsigned char minor_code;
};
using XErrorHandlerFn = int (*)(void*, XErrorEventStart*);
constexpr unsigned char kXBadWindow = 3;
constexpr unsigned char kXSendEventRequest = 25;
XErrorHandlerFn previousXErrorHandler = nullptr;

int onXError(void* display, XErrorEventStart* e) {
    if (e->error_code == kXBadWindow && e->request_code == kXSendEventRequest) return 0;
    return previousXErrorHandler ? previousXErrorHandler(display, e) : 0;
}

void ignoreEventsToGoneWindows() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    // The X library SDL brought along; nothing when it did not.
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!x11) return;
    using SetHandler = XErrorHandlerFn (*)(XErrorHandlerFn);
    const auto set = reinterpret_cast<SetHandler>(dlsym(x11, "XSetErrorHandler"));
    if (set) previousXErrorHandler = set(onXError);
    dlclose(x11);
}

class WindowDisplay : public Display {
  public:
    ~WindowDisplay() override { close(); }

    bool open(std::string& error) override {
        if (!isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY")) {
            error = "cannot open the window: DISPLAY and WAYLAND_DISPLAY are not set";
            return false;
        }
        if (!loadSdl(error)) return false;
        // The program installs its own signal handlers; SDL's would turn
        // SIGINT and SIGTERM into a close request of the window.
        sdl.SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        sdl.SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
        // A 640 x 400 frame needs no GPU, and starting OpenGL costs more time
        // than the window takes to come up otherwise.
        sdl.SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        ignoreEventsToGoneWindows();
        // Without a Wayland display the Wayland driver has nothing to find and
        // its library would say so on standard error.
        if (!std::getenv("SDL_VIDEODRIVER") && !isSet("WAYLAND_DISPLAY") && isSet("DISPLAY"))
            sdl.SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        // Starting video opens the input method, whose Compose table Xlib
        // compiled at every start (half the work of opening the window): a
        // cache folder of the program's own lets later starts map it instead.
        // Where no session bus can be found, SDL is told so rather than
        // libdbus forking to look for one. The variables are the program's
        // for that call only, so that the commands it runs see the
        // environment it was given.
        const int started = [] {
            const std::string composeCache = x11::composeCacheFolder(x11::composeCacheInputs());
            const bool noBus = x11::noSessionBus(x11::sessionBusInputs());
            if (!composeCache.empty()) setenv("XCOMPOSECACHE", composeCache.c_str(), 1);
            if (noBus) setenv("DBUS_SESSION_BUS_ADDRESS", x11::kNoSessionBus, 1);
            const int result = sdl.SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
            if (!composeCache.empty()) unsetenv("XCOMPOSECACHE");
            if (noBus) unsetenv("DBUS_SESSION_BUS_ADDRESS");
            return result;
        }();
        if (started != 0) {
            error = noServer() + " (" + sdl.SDL_GetError() + ")";
            return false;
        }
        videoUp_ = true;
        if (!onDisplayServer(error)) {
            close();
            return false;
        }
        // The frame is drawn straight into the window's own surface, and only
        // the rows that changed are sent: a blinking cursor costs a few rows.
        // The buffers are left as they come: the first paint composes the
        // whole frame. They are made before the window, whose pages are then
        // being populated (mapping memory would wait for that).
        if (!frame_) {
            frame_ = std::make_unique_for_overwrite<uint32_t[]>(kFramePixels);
            next_ = std::make_unique_for_overwrite<uint32_t[]>(kFramePixels);
        }
        const int scale = firstScale();
        window_ = sdl.SDL_CreateWindow(
            title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kGraphicsWidth * scale,
            kGraphicsHeight * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (window_) {
            frameSurface_ = sdl.SDL_CreateRGBSurfaceWithFormatFrom(
                frame_.get(), kGraphicsWidth, kGraphicsHeight, 32,
                kGraphicsWidth * static_cast<int>(sizeof(uint32_t)), SDL_PIXELFORMAT_RGB888);
            populateSurface();
            sdl.SDL_SetWindowMinimumSize(window_, kGraphicsWidth, kGraphicsHeight);
            x11::watch(window_, sdlLibrary, sdl.SDL_EventState);
            x11::setTitle(title_);
        }
        if (!frameSurface_) {
            error = std::string("cannot open the window: ") + sdl.SDL_GetError();
            close();
            return false;
        }
        sdl.SDL_StartTextInput();
        dirty_ = true;
        start_ = Clock::now();
        return true;
    }

    void close() override {
        surfaceReady();
        if (audio_) sdl.SDL_CloseAudioDevice(audio_);
        audio_ = 0;
        if (frameSurface_) sdl.SDL_FreeSurface(frameSurface_);
        if (window_) sdl.SDL_DestroyWindow(window_);
        frameSurface_ = nullptr;
        window_ = nullptr;
        if (audioUp_) sdl.SDL_QuitSubSystem(SDL_INIT_AUDIO);
        if (videoUp_) sdl.SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        audioUp_ = videoUp_ = false;
        keys_.clear();
    }

    void present(const Machine& m) override { paint(m); }

    KeyEvent waitKey(const Machine& m) override {
        paint(m);
        for (;;) {
            if (!keys_.empty()) return takeKey();
            endIfSignalled();
            if (endSignalPending()) return KeyEvent{scan::Esc, 0x1B};
            int timeout = msToNextBlink(m);
            // A termination signal need not wake SDL's wait: it is looked at
            // at least this often.
            const bool capped = timeout < 0 || timeout > kSignalCheckMs;
            const auto before = Clock::now();
            SDL_Event ev;
            int got = sdl.SDL_WaitEventTimeout(&ev, capped ? kSignalCheckMs : timeout);
            if (got) {
                handle(ev);
            } else if (capped &&
                       Clock::now() - before < std::chrono::milliseconds(kSignalCheckMs / 2)) {
                // The event queue failed; do not spin on the failure.
                sdl.SDL_Delay(50);
            }
            drainEvents();
            if (dirty_ || blinkPhase() != shownPhase_) paint(m, !dirty_);
        }
    }

    bool pollKey(const Machine& m, KeyEvent& out, int timeoutMs) override {
        paint(m);
        auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
        for (;;) {
            drainEvents();
            if (!keys_.empty()) {
                out = takeKey();
                return true;
            }
            if (dirty_ || blinkPhase() != shownPhase_) paint(m, !dirty_);
            int left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())
                    .count());
            if (left <= 0) return false;
            int blink = msToNextBlink(m);
            int timeout = blink >= 0 && blink < left ? blink : left;
            SDL_Event ev;
            if (sdl.SDL_WaitEventTimeout(&ev, timeout)) handle(ev);
            endIfSignalled();
        }
    }

    void flushKeys() override {
        if (!videoUp_) return;
        surfaceReady();
        sdl.SDL_PumpEvents();
        sdl.SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
        keys_.clear();
    }

    void beep() override {
        if (!openAudio()) return;
        int samples = kAudioRate * kBeepMs / 1000;
        int halfPeriod = kAudioRate / kBeepHz / 2;
        std::vector<int16_t> wave(samples);
        for (int i = 0; i < samples; ++i) wave[i] = (i / halfPeriod) % 2 ? -4000 : 4000;
        // A burst of beeps should not pile up into a long tone.
        sdl.SDL_ClearQueuedAudio(audio_);
        sdl.SDL_QueueAudio(audio_, wave.data(), static_cast<Uint32>(wave.size() * sizeof(int16_t)));
        sdl.SDL_PauseAudioDevice(audio_, 0);
    }

    void setTitle(const std::string& utf8) override {
        title_ = utf8;
        if (!window_) return;
        sdl.SDL_SetWindowTitle(window_, title_.c_str());
        x11::setTitle(title_);
    }

  private:
    using Clock = std::chrono::steady_clock;

    // SDL falls back to drivers that show nothing (offscreen, dummy) when no
    // display server answers: a window nobody can see would wait for ever.
    bool onDisplayServer(std::string& error) const {
        const char* driver = sdl.SDL_GetCurrentVideoDriver();
        if (driver && (std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "wayland") == 0))
            return true;
        error = noServer();
        return false;
    }

    static std::string noServer() {
        std::string named;
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
            if (isSet(name))
                named += std::string(named.empty() ? "" : ", ") + name + "=" + std::getenv(name);
        }
        return "cannot open the window: no display server answers at " + named;
    }

    // The largest whole scale, at most kDefaultScale, whose window fits the
    // desktop less its panels.
    int firstScale() const {
        SDL_Rect usable{};
        if (sdl.SDL_GetDisplayUsableBounds(0, &usable) != 0) {
            SDL_DisplayMode desktop;
            if (sdl.SDL_GetDesktopDisplayMode(0, &desktop) != 0) return 1;
            usable.w = desktop.w;
            usable.h = desktop.h;
        }
        int scale = kDefaultScale;
        while (scale > 1 &&
               (kGraphicsWidth * scale > usable.w || kGraphicsHeight * scale > usable.h))
            --scale;
        return scale;
    }

    KeyEvent takeKey() {
        KeyEvent k = keys_.front();
        keys_.pop_front();
        return k;
    }

    void drainEvents() {
        SDL_Event ev;
        while (sdl.SDL_PollEvent(&ev)) handle(ev);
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
            case SDL_SYSWMEVENT:
                x11::checkDestroyed(ev);
                break;
            default:
                break;
        }
    }

    void onKeyDown(const SDL_Keysym& key) {
        if (key.sym == SDLK_F11) {
            bool full = sdl.SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
            sdl.SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
            dirty_ = true;
            return;
        }
        KeyEvent k;
        if (mapControlKey(key.sym, key.mod, k) || mapKeypadKey(key.sym, key.mod, k) ||
            mapSpecialKey(key.sym, k))
            keys_.push_back(k);
    }

    void onText(const char* text) {
        // The space bar is delivered as its key already.
        if (std::strcmp(text, " ") == 0) return;
        bool ok = true;
        std::string bytes = utf8ToCp932(text, &ok);
        for (unsigned char b : bytes) keys_.push_back({scan::None, b});
        if (!ok) beep();
    }

    bool blinkPhase() const {
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_);
        return (ms.count() / kBlinkHalfPeriodMs) % 2 == 0;
    }

    // Milliseconds until the blink phase changes, or -1 when nothing on the screen blinks.
    int msToNextBlink(const Machine& m) const {
        bool blinks = m.cursor.mode == CursorMode::Blinking;
        for (int r = 0; r < kRows && !blinks; ++r)
            for (int c = 0; c < kColumns && !blinks; ++c)
                blinks = m.text.cell[r][c].attr & kAttrBlink;
        if (!blinks) return -1;
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_);
        return kBlinkHalfPeriodMs - static_cast<int>(ms.count() % kBlinkHalfPeriodMs) + 1;
    }

    // blinkOnly: the screen is the one painted last (the program is still
    // waiting), so only the rows holding the cursor or a blinking cell change.
    void paint(const Machine& m, bool blinkOnly = false) {
        if (!frameSurface_) return;
        const bool phase = blinkPhase();
        // The rows that differ from what the window shows; all of them after
        // an expose or a resize, when the window's contents are gone.
        int first = 0, last = kGraphicsHeight;
        if (!blinkOnly) {
            composeFrame(m.text, m.graphics, m.cursor, phase, next_.get());
        } else {
            first = kGraphicsHeight;
            last = 0;
            for (int r = 0; r < kRows; ++r) {
                bool blinks = m.cursor.mode == CursorMode::Blinking && m.cursor.row == r;
                for (int c = 0; c < kColumns && !blinks; ++c)
                    blinks = m.text.cell[r][c].attr & kAttrBlink;
                if (!blinks) continue;
                composeRows(m.text, m.graphics, m.cursor, phase, next_.get(), r, r + 1);
                first = std::min(first, r * 16);
                last = std::max(last, (r + 1) * 16);
            }
            if (first > last) first = last;
        }
        const size_t rowBytes = kGraphicsWidth * sizeof(uint32_t);
        auto differs = [&](int y) {
            return std::memcmp(next_.get() + y * kGraphicsWidth, frame_.get() + y * kGraphicsWidth,
                               rowBytes) != 0;
        };
        if (!dirty_) {
            while (first < last && !differs(first)) ++first;
            while (last > first && !differs(last - 1)) --last;
        }
        std::copy(next_.get() + first * kGraphicsWidth, next_.get() + last * kGraphicsWidth,
                  frame_.get() + first * kGraphicsWidth);
        shownPhase_ = phase;
        const bool full = dirty_;
        dirty_ = false;
        if (first == last) return;

        surfaceReady();
        SDL_Surface* surface = sdl.SDL_GetWindowSurface(window_);
        if (!surface) return;
        const int scale =
            std::max(1, std::min(surface->w / kGraphicsWidth, surface->h / kGraphicsHeight));
        const int left = (surface->w - kGraphicsWidth * scale) / 2;
        const int top = (surface->h - kGraphicsHeight * scale) / 2;
        SDL_Rect dst{left, top + first * scale, kGraphicsWidth * scale, (last - first) * scale};
        if (!copyScaled(surface, scale, left, top, first, last, full)) {
            if (full) sdl.SDL_FillRect(surface, nullptr, sdl.SDL_MapRGB(surface->format, 0, 0, 0));
            SDL_Rect src{0, first, kGraphicsWidth, last - first};
            // The blit clips dst to the surface: it is what changed.
            sdl.SDL_UpperBlitScaled(frameSurface_, &src, surface, &dst);
        }
        SDL_Rect whole{0, 0, surface->w, surface->h};
        sdl.SDL_UpdateWindowSurfaceRects(window_, full ? &whole : &dst, 1);
    }

    // Rows first..last of the frame into the surface, each pixel repeated
    // scale times across and down, as SDL's scaled blit does at a whole scale,
    // and with `full` the black around it: one pass over the surface, where
    // clearing it and SDL's stretch took two and were a tenth of the time to
    // the first frame. Only for a surface of the frame's own pixel format that
    // holds the whole frame; false leaves the rest to SDL.
    bool copyScaled(SDL_Surface* surface, int scale, int left, int top, int first, int last,
                    bool full) {
        if (surface->format->format != SDL_PIXELFORMAT_RGB888 || SDL_MUSTLOCK(surface) ||
            left < 0 || top < 0 || surface->pitch % sizeof(uint32_t) != 0)
            return false;
        const int width = kGraphicsWidth * scale;
        const int height = kGraphicsHeight * scale;
        if (left + width > surface->w || top + height > surface->h) return false;
        auto row = [&](int y) {
            return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) +
                                               static_cast<size_t>(y) * surface->pitch);
        };
        if (full) {
            const uint32_t black = sdl.SDL_MapRGB(surface->format, 0, 0, 0);
            for (int y = 0; y < surface->h; ++y) {
                uint32_t* line = row(y);
                if (y < top || y >= top + height) {
                    std::fill_n(line, surface->w, black);
                } else {
                    std::fill_n(line, left, black);
                    std::fill_n(line + left + width, surface->w - left - width, black);
                }
            }
        }
        for (int y = first; y < last; ++y) {
            const uint32_t* from = frame_.get() + static_cast<size_t>(y) * kGraphicsWidth;
            uint32_t* to = row(top + y * scale) + left;
            if (scale == 2) {  // the usual scale, in a loop the compiler can widen
                for (int x = 0; x < kGraphicsWidth; ++x) to[2 * x] = to[2 * x + 1] = from[x];
            } else {
                for (int x = 0; x < kGraphicsWidth; ++x, to += scale)
                    std::fill_n(to, scale, from[x]);
            }
            for (int k = 1; k < scale; ++k)
                std::memcpy(row(top + y * scale + k) + left, row(top + y * scale) + left,
                            width * sizeof(uint32_t));
        }
        return true;
    }

    // The window's surface is memory shared with the X server, 4 MB at the
    // scale of 2, and the first frame found none of its pages there, nor
    // those of the frame's own buffers: taking them one fault at a time was a
    // fifth of the time to that frame. A helper thread has the kernel provide
    // them all, in the order the first paint writes them, while the program
    // draws its first screen. It only asks the kernel and touches neither the
    // memory nor SDL; it is waited for before anything may draw into the
    // surface or let SDL replace it (a paint, an event, closing).
    void populateSurface() {
#ifdef MADV_POPULATE_WRITE
        SDL_Surface* surface = sdl.SDL_GetWindowSurface(window_);
        if (!surface || !surface->pixels || surface->h <= 0 || surface->pitch <= 0) return;
        const long page = sysconf(_SC_PAGESIZE);
        if (page <= 0) return;
        struct Range {
            uintptr_t start;
            size_t length;
        };
        const auto range = [page](const void* at, size_t bytes) {
            const auto begin = reinterpret_cast<uintptr_t>(at);
            const uintptr_t start = begin - begin % static_cast<uintptr_t>(page);
            return Range{start, begin - start + bytes};
        };
        const size_t frameBytes = kFramePixels * sizeof(uint32_t);
        const std::array<Range, 3> ranges{
            range(next_.get(), frameBytes), range(frame_.get(), frameBytes),
            range(surface->pixels,
                  static_cast<size_t>(surface->h) * static_cast<size_t>(surface->pitch))};
        try {
            populating_ = std::thread([ranges] {
                // Without the call (kernels before 5.14) the pages come as before.
                for (const Range& r : ranges)
                    (void)madvise(reinterpret_cast<void*>(r.start), r.length, MADV_POPULATE_WRITE);
            });
        } catch (const std::system_error&) {
            // No thread: the first paint takes the pages itself.
        }
#endif
    }

    void surfaceReady() {
        if (populating_.joinable()) populating_.join();
    }

    // The audio device is opened at the first beep, so a silent run never touches it.
    bool openAudio() {
        if (audio_) return true;
        if (audioFailed_ || !videoUp_) return false;
        audioFailed_ = true;
        // On a machine without sound the audio libraries print their failures on
        // standard error, over the user's terminal: keep them quiet while opening.
        const int savedStderr = dup(2);
        const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (savedStderr >= 0 && devNull >= 0) dup2(devNull, 2);
        if (devNull >= 0) ::close(devNull);
        if (sdl.SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
            audioUp_ = true;
            SDL_AudioSpec want{};
            want.freq = kAudioRate;
            want.format = AUDIO_S16SYS;
            want.channels = 1;
            want.samples = 512;
            audio_ = sdl.SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
        }
        if (savedStderr >= 0) {
            dup2(savedStderr, 2);
            ::close(savedStderr);
        }
        if (!audio_) return false;
        audioFailed_ = false;
        return true;
    }

    SDL_Window* window_ = nullptr;
    SDL_Surface* frameSurface_ = nullptr;  // over frame_
    SDL_AudioDeviceID audio_ = 0;
    std::thread populating_;  // populateSurface()
    bool videoUp_ = false;
    bool audioUp_ = false;
    bool audioFailed_ = false;
    bool dirty_ = true;
    bool shownPhase_ = true;
    std::string title_ = "ploxen";
    static constexpr size_t kFramePixels = static_cast<size_t>(kGraphicsWidth) * kGraphicsHeight;
    std::unique_ptr<uint32_t[]> frame_;  // what the window shows
    std::unique_ptr<uint32_t[]> next_;   // the frame being composed
    std::deque<KeyEvent> keys_;
    Clock::time_point start_ = Clock::now();
};

}  // namespace

std::unique_ptr<Display> makeWindowDisplay() { return std::make_unique<WindowDisplay>(); }

}  // namespace platform
