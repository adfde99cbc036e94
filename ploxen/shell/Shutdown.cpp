#include "shell/Shutdown.h"

#include "graphics/GraphicsLayer.h"
#include "screen/TextScreen.h"

int ShutdownSequence(int exitCode) {
    SetAttr(attr::White);
    ClearDisplay(ClearArea::Both);
    SetCursorMode(CursorMode::Blinking);
    SetKeyLine(1);
    GraphicsLayer::end();
    TermScreen();
    return exitCode;
}
