#include "shell/Shutdown.h"

#include "graphics/GraphicsLayer.h"
#include "screen/TextScreen.h"
#include "shell/ProgramState.h"

namespace ploxen {

int ShutdownSequence(ProgramState& state, int exitCode) {
    TextScreen& screen = state.screen;
    SetAttr(screen, attr::White);
    ClearDisplay(screen, ClearArea::Both);
    SetCursorMode(screen, CursorMode::Blinking);
    SetKeyLine(screen, 1);
    state.graphics.end();
    TermScreen(screen);
    return exitCode;
}

}  // namespace ploxen
