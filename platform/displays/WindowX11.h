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

// Ends the program when the event says the window was destroyed.
void checkDestroyed(const SDL_Event& ev);

// "window lost" on standard error and exit status 1, without touching the
// connection again: exit handlers would close the window through it.
[[noreturn]] void windowLost();

}  // namespace platform::x11
