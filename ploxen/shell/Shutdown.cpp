#include "shell/Shutdown.h"

#include "graphics/GraphicsLayer.h"
#include "screen/TextScreen.h"

namespace ploxen {

int ShutdownSequence(int exitCode) {
    SetAttr(attr::White);
    ClearDisplay(ClearArea::Both);
    SetCursorMode(CursorMode::Blinking);
    SetKeyLine(1);
    graphics::end();
    TermScreen();
    return exitCode;
}

}  // namespace ploxen
