// The machine the programs run on: text memory, graphics memory, cursor,
// keyboard, beeper, and the display that shows them.
//
// The programs write text and graphics memory directly, as the PC-98 programs
// wrote VRAM. A display shows the current screen whenever the program waits
// for a key (and the window also on expose, resize and for blinking).
#pragma once
#include <cstddef>
#include <functional>
#include <string>

#include "platform/machine/GraphicsMemory.h"
#include "platform/machine/Keys.h"
#include "platform/machine/TextMemory.h"

namespace platform {

enum class DisplayKind { Window, Terminal, Headless };

struct Machine {
    TextMemory text;
    GraphicsMemory graphics;
    CursorState cursor;
};

Machine& machine();

// Opens the display chosen by <PREFIX>_DISPLAY ("window", "terminal", "headless");
// prefix is "PLOXEN" or "MENTAK". Unset: window when a display server is
// reachable and allowWindow, else terminal when stdin and stdout are terminals,
// else a one-line error naming the variable and exit status 1. Headless reads
// <PREFIX>_KEYS and <PREFIX>_SNAP. Installs the handlers that give the terminal
// back on SIGTERM, SIGHUP, SIGINT and crash signals (they end the process with a
// non-zero status; see setEndHandler for the termination signals).
void openDisplay(const char* prefix, bool allowWindow);
// Gives the terminal back / closes the window. Safe to call twice; also run at exit.
void closeDisplay();
DisplayKind displayKind();

// Shows the current screen now. Key reads do this themselves.
void present();
// Waits for a key (showing the screen first). Headless: the next key of the
// script; when the script is used up, writes the snapshot "end", says
// "key script exhausted" on standard error and exits with status 3.
KeyEvent readKey();
// A waiting key, if any. When none waits the display may sleep briefly (at most
// 100 ms) so a poll-until-a-key loop does not spin. Headless: same as readKey.
bool pollKey(KeyEvent& out);
// Discards the keys waiting. Headless keys are typed only when asked for, so
// there this does nothing.
void flushKeys();

// A 2000 Hz tone for 30 ms where audio exists, else the terminal bell.
void beep();

// The window's title bar (UTF-8); ignored by the other displays.
void setWindowTitle(const std::string& utf8);
// Called inside a key wait when the user closes the window. The handler may
// end the program; when it returns, the close is refused and the wait goes on.
// Without a handler the close ends the program with status 0.
void setCloseHandler(std::function<void()> handler);

// What the program does when it ends without the user: on a termination
// signal (SIGTERM, SIGHUP, SIGINT, SIGQUIT), at the end of the keyboard input,
// after a hang-up of the terminal or when the window is lost. The handler runs
// from a key wait (never inside a signal handler), once the display has been
// given up, and may write files and standard error, but must not draw. When it
// returns the program ends: with status 128 + the signal after a signal, with
// status 1 otherwise. Without a handler a signal ends the program at once, the
// terminal given back.
void setEndHandler(std::function<void()> handler);

// While one of these lives (a save under way), a termination signal is only
// noted; the program ends at the next key wait (with the handler above), or,
// without a handler, as soon as the last hold is let go.
class EndSignalHold {
  public:
    EndSignalHold();
    ~EndSignalHold();
    EndSignalHold(const EndSignalHold&) = delete;
    EndSignalHold& operator=(const EndSignalHold&) = delete;
};

// Writes the screen as a person sees it (text over graphics, 640 x 400) as PNG.
bool writeScreenPng(const std::string& path);
// The same to a file opened for writing (as one created exclusively), which is
// closed in every case.
bool writeScreenPng(int fd);
// Writes the snapshot files name.txt .attr .pgm .png .cursor into `folder`.
bool writeSnapshot(const std::string& folder, const std::string& name);

// Hands the terminal to a child process and takes it back (runCommand uses these).
void suspendDisplay();
void resumeDisplay();

// Where no editor can run as a command (the web page), hands the file to the
// user to change outside the program and says true; false everywhere else.
bool offerFileToUser(const std::string& path);

}  // namespace platform
