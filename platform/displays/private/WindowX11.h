// What the window needs of X11 beyond SDL: a lost connection and a window
// destroyed from outside end the program with one line, and WM_NAME carries a
// title that is not ASCII. Only WindowDisplay.cpp uses this.
#pragma once
#include <SDL.h>

#include <string>

namespace platform::x11 {

// When the window is on X11: installs the error handlers of the connection and
// asks for the events that tell of the window's destruction. sdlLibrary is
// the handle of the SDL library the window was made with.
void watch(SDL_Window* window, void* sdlLibrary, Uint8 (*eventState)(Uint32, int));

// Writes the title into WM_NAME as compound text: SDL converts it to the
// charset of the C locale, which has no Japanese.
void setTitle(const std::string& utf8);

// Xlib compiles the locale's Compose file (some 6 000 lines for UTF-8) each
// time a program opens its input method, unless it finds the compiled table
// in a cache folder: XCOMPOSECACHE, else ~/.compose-cache, else the system's.
// It uses a cache only for a user who is not root and runs with their own
// ids, and only a folder and a file that are that user's own and that no one
// else may write; a file older than the Compose file or than a day is made
// again.
struct ComposeCacheInputs {
    const char* home = nullptr;          // HOME
    const char* xdgCacheHome = nullptr;  // XDG_CACHE_HOME
    const char* composeCache = nullptr;  // XCOMPOSECACHE
    bool ordinaryUser = false;           // not root, real and effective ids alike
    const char* systemFolder = "/var/cache/libx11/compose";
};

// What the process runs with.
ComposeCacheInputs composeCacheInputs();

// The folder the window names in XCOMPOSECACHE while SDL opens the input
// method: $XDG_CACHE_HOME/ploxen/compose (~/.cache/ploxen/compose), made
// 0700 where missing. Empty, and nothing made, where Xlib would not cache,
// where the user has chosen (XCOMPOSECACHE set, ~/.compose-cache present),
// where a system cache may apply, or where the folder or the one above it is
// not a folder of the user's own that only they may write.
std::string composeCacheFolder(const ComposeCacheInputs& in);

// SDL asks for the D-Bus session bus when its video starts (for an input
// method over D-Bus, and to keep the screen saver off). Without
// DBUS_SESSION_BUS_ADDRESS and without $XDG_RUNTIME_DIR/bus, libdbus forks
// the program to run dbus-launch, which cost a seventh of the time to the
// first frame even where there is no dbus-launch to run. True when that is
// so: no bus can be found, and SDL may be told at once.
struct SessionBusInputs {
    const char* address = nullptr;     // DBUS_SESSION_BUS_ADDRESS
    const char* runtimeDir = nullptr;  // XDG_RUNTIME_DIR
    const char* path = nullptr;        // PATH
    const char* launcher = "/usr/bin/dbus-launch";
};
SessionBusInputs sessionBusInputs();
bool noSessionBus(const SessionBusInputs& in);

// An address that no bus answers at, at once.
inline constexpr const char* kNoSessionBus = "unix:path=/dev/null/no-session-bus";

// Ends the program when the event says the window was destroyed.
void checkDestroyed(const SDL_Event& ev);

// "window lost" on standard error and exit status 1, without touching the
// connection again: exit handlers would close the window through it.
[[noreturn]] void windowLost();

}  // namespace platform::x11
