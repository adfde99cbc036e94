// The back end behind Machine.h: one interface, one file per display.
// Nothing of SDL or ncurses leaks past these files.
#pragma once
#include <memory>
#include <string>

#include "platform/machine/Keys.h"
#include "platform/machine/Machine.h"

namespace platform {

class Display {
  public:
    virtual ~Display() = default;
    // Brings the display up; false (with a one-line message in `error`) when it cannot.
    virtual bool open(std::string& error) = 0;
    // Gives the terminal back / closes the window; safe to call twice.
    virtual void close() = 0;
    // Shows the machine's current screen.
    virtual void present(const Machine& m) = 0;
    // Blocks until a key (showing the screen first; the window keeps blinking
    // and repainting while it waits). A close request of the window is handed to
    // the close handler from inside this wait.
    virtual KeyEvent waitKey(const Machine& m) = 0;
    // A waiting key, or false after at most `timeoutMs` of waiting.
    virtual bool pollKey(const Machine& m, KeyEvent& out, int timeoutMs) = 0;
    virtual void flushKeys() = 0;
    virtual void beep() = 0;
    virtual void setTitle(const std::string& utf8) { (void)utf8; }
    // Around a child process that uses the terminal.
    virtual void suspend() {}
    virtual void resume() {}
    // Only safe-to-call-from-a-signal-handler work: put the terminal back.
    virtual void emergencyRestore() {}
    // Hands a file to the user to change outside the program, where no editor
    // can run (the web page: a download, and an upload replaces it); false
    // where editors run as commands.
    virtual bool offerFile(const std::string& path) {
        (void)path;
        return false;
    }
};

// Factories, one per display file. The machine makes the headless display
// itself (HeadlessDisplay.h): it keeps it by its own type for the key scripts.
std::unique_ptr<Display> makeTerminalDisplay();
std::unique_ptr<Display> makeWindowDisplay();

// The close handler installed by setCloseHandler (empty: none).
void handleCloseRequest();

// Called by a key wait each time it wakes: after a termination signal, gives
// the display up, runs the end handler and ends the program; else returns.
void endIfSignalled();
// A termination signal came, or the input ended, while a save holds signals:
// until the save lets go, key waits give ESC at once, so that a question the
// save asks is answered no and the save backs out instead of waiting for a
// user who is gone.
bool endSignalPending();
// The keyboard input has ended for good (end of file, hang-up): runs the end
// handler and ends the program with status 1, at once or, while a save holds
// signals, when it lets go. The display must already be given up.
void inputLost();
// The same at once, for a display that cannot be waited on any more (a lost
// window inside the X library's handler).
[[noreturn]] void inputEnded();

// The snapshot files of a machine's screen; writeSnapshot writes those of machine().
bool writeSnapshotOf(const Machine& m, const std::string& folder, const std::string& name);

}  // namespace platform
