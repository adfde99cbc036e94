#include "platform/machine/Machine.h"

#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/displays/private/HeadlessDisplay.h"
#include "platform/machine/Display.h"
#include "platform/machine/private/Headless.h"

namespace platform {

namespace {

struct Platform {
    Machine machine;
    std::unique_ptr<Display> display;
    HeadlessDisplay* headless = nullptr;  // the display when it is the headless one
    DisplayKind kind = DisplayKind::Headless;
    std::function<void()> closeHandler;
    std::function<void()> endHandler;
    bool ending = false;
    bool open = false;
    bool exitHookInstalled = false;
};

// Never destroyed: closeDisplay runs at exit, after static destructors may have run.
Platform& state() {
    static Platform* p = [] {
        auto* s = new Platform;
        auto headless = std::make_unique<HeadlessDisplay>("");
        s->headless = headless.get();
        s->display = std::move(headless);
        return s;
    }();
    return *p;
}

// What the signal handlers may touch: the display, for its emergencyRestore.
Display* volatile signalDisplay = nullptr;

const int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
const int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGABRT, SIGILL};

// The first termination signal that came; 0 while none has.
volatile sig_atomic_t pendingSignal = 0;
// Saves under way: a signal meanwhile waits for them.
volatile sig_atomic_t holds = 0;
// The keyboard input ended while a save held signals.
volatile sig_atomic_t inputGoneDuringHold = 0;
// The program has an end handler: a signal waits for the next key wait, which
// runs it outside the signal handler.
volatile sig_atomic_t signalsDeferred = 0;

void onEndSignal(int sig) {
    if (pendingSignal == 0) pendingSignal = sig;
    if (holds > 0 || signalsDeferred) return;
    if (Display* d = signalDisplay) d->emergencyRestore();
    _exit(128 + sig);
}

// Ends the program from an ordinary code path: the end handler once, then the
// status. The display is given up first unless it cannot be touched any more.
[[noreturn]] void endProgram(int status, bool displayUsable) {
    Platform& s = state();
    if (!s.ending) {
        s.ending = true;
        if (displayUsable) closeDisplay();
        const std::function<void()> handler = s.endHandler;
        if (handler) handler();
    }
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(status);
}

// The terminal is given back, then the crash goes on as it would have (core
// dump, status of the signal).
void onCrashSignal(int sig) {
    if (Display* d = signalDisplay) d->emergencyRestore();
    signal(sig, SIG_DFL);
    raise(sig);
}

void installSignalHandlers() {
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    for (int sig : kEndSignals) {
        struct sigaction old {};
        sigaction(sig, nullptr, &old);
        // A signal ignored by whoever started us (nohup, a background job) stays ignored.
        if (old.sa_handler == SIG_IGN) continue;
        sa.sa_handler = onEndSignal;
        sigaction(sig, &sa, nullptr);
    }
    for (int sig : kCrashSignals) {
        sa.sa_handler = onCrashSignal;
        sigaction(sig, &sa, nullptr);
    }
    // Past a file-size limit a write then fails with EFBIG, which the writers
    // report as the write error it is, instead of the signal ending the program
    // in the middle of a save.
    signal(SIGXFSZ, SIG_IGN);
}

std::string lower(const char* s) {
    std::string out(s);
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

[[noreturn]] void displayFault(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::exit(1);
}

bool set(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

// Brings up one display; the message of a failure in `error`.
bool bringUp(DisplayKind kind, const char* prefix, std::string& error) {
    Platform& s = state();
    std::unique_ptr<Display> display;
    HeadlessDisplay* headless = nullptr;
    switch (kind) {
        case DisplayKind::Window:
            display = makeWindowDisplay();
            break;
        case DisplayKind::Terminal:
            display = makeTerminalDisplay();
            break;
        case DisplayKind::Headless: {
            auto h = std::make_unique<HeadlessDisplay>(prefix);
            headless = h.get();
            display = std::move(h);
            break;
        }
    }
    if (!display || !display->open(error)) return false;
    closeDisplay();
    s.display = std::move(display);
    s.headless = headless;
    s.kind = kind;
    s.open = true;
    signalDisplay = s.display.get();
    return true;
}

}  // namespace

Machine& machine() { return state().machine; }

void openDisplay(const char* prefix, bool allowWindow) {
    Platform& s = state();
    const std::string var = std::string(prefix) + "_DISPLAY";
    const std::string program = lower(prefix);
    const char* choice = std::getenv(var.c_str());
    std::string error, windowError;
    if (!s.exitHookInstalled) {
        std::atexit(closeDisplay);
        s.exitHookInstalled = true;
    }
    installSignalHandlers();
    if (choice && *choice) {
        const std::string c = choice;
        DisplayKind kind;
        if (c == "window" && allowWindow)
            kind = DisplayKind::Window;
        else if (c == "window")
            displayFault(program + ": " + var + "=window: " + program +
                         " runs in the terminal or headless only");
        else if (c == "terminal")
            kind = DisplayKind::Terminal;
        else if (c == "headless")
            kind = DisplayKind::Headless;
        else
            displayFault(program + ": " + var + "=" + c + ": not window, terminal or headless");
        if (!bringUp(kind, prefix, error)) displayFault(program + ": " + error);
        return;
    }
    // A display server that is named but cannot be reached leaves the terminal.
    if (allowWindow && (set("DISPLAY") || set("WAYLAND_DISPLAY")) &&
        bringUp(DisplayKind::Window, prefix, windowError)) {
        return;
    }
    if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
        if (!bringUp(DisplayKind::Terminal, prefix, error)) displayFault(program + ": " + error);
        return;
    }
    displayFault(program + ": no display to run on: set " + var +
                 (allowWindow ? " to window, terminal or headless" : " to terminal or headless") +
                 (windowError.empty() ? "" : " (window: " + windowError + ")"));
}

void closeDisplay() {
    Platform& s = state();
    if (!s.open) return;
    s.open = false;
    signalDisplay = nullptr;
    s.display->close();
}

DisplayKind displayKind() { return state().kind; }

void present() { state().display->present(state().machine); }

namespace {

// Ends the program after a termination signal or the end of the input; true
// while that waits for a save, whose questions are then answered ESC.
bool endingAfterSave() {
    endIfSignalled();
    return endSignalPending();
}

}  // namespace

KeyEvent readKey() {
    if (endingAfterSave()) return KeyEvent{scan::Esc, 0x1B};
    const KeyEvent key = state().display->waitKey(state().machine);
    if (endingAfterSave()) return KeyEvent{scan::Esc, 0x1B};
    return key;
}

bool pollKey(KeyEvent& out) {
    const bool got = !endingAfterSave() && state().display->pollKey(state().machine, out, 100);
    if (endingAfterSave()) {
        out = KeyEvent{scan::Esc, 0x1B};
        return true;
    }
    return got;
}

void flushKeys() { state().display->flushKeys(); }

void beep() { state().display->beep(); }

void setWindowTitle(const std::string& utf8) { state().display->setTitle(utf8); }

void setCloseHandler(std::function<void()> handler) { state().closeHandler = std::move(handler); }

void setEndHandler(std::function<void()> handler) {
    signalsDeferred = 0;
    state().endHandler = std::move(handler);
    signalsDeferred = state().endHandler ? 1 : 0;
}

EndSignalHold::EndSignalHold() { holds = holds + 1; }

EndSignalHold::~EndSignalHold() {
    holds = holds - 1;
    if (holds > 0) return;
    if (inputGoneDuringHold) endProgram(1, false);
    if (pendingSignal != 0 && !signalsDeferred) endProgram(128 + pendingSignal, true);
}

void endIfSignalled() {
    if (holds > 0) return;
    if (inputGoneDuringHold) endProgram(1, false);
    if (pendingSignal != 0) endProgram(128 + pendingSignal, true);
}

bool endSignalPending() { return pendingSignal != 0 || inputGoneDuringHold != 0; }

void inputLost() {
    if (holds > 0) {
        inputGoneDuringHold = 1;
        return;
    }
    endProgram(1, false);
}

void inputEnded() { endProgram(1, false); }

void handleCloseRequest() {
    // A copy: the handler may install another one while it runs.
    const std::function<void()> handler = state().closeHandler;
    if (!handler) std::exit(0);
    handler();
}

bool writeSnapshot(const std::string& folder, const std::string& name) {
    return writeSnapshotOf(state().machine, folder, name);
}

void setKeyScript(const std::string& script) {
    if (HeadlessDisplay* h = state().headless) h->setScript(script);
}

void setSnapshotFolder(const std::string& folder) {
    if (HeadlessDisplay* h = state().headless) h->setSnapshotFolder(folder);
}

int beepCount() {
    const HeadlessDisplay* h = state().headless;
    return h ? h->beepCount() : 0;
}

std::size_t keyScriptLeft() {
    const HeadlessDisplay* h = state().headless;
    return h ? h->itemsLeft() : 0;
}

void suspendDisplay() { state().display->suspend(); }

void resumeDisplay() { state().display->resume(); }

bool offerFileToUser(const std::string& path) { return state().display->offerFile(path); }

}  // namespace platform
