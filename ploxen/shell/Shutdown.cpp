#include "shell/Shutdown.h"

#include "graphics/GraphicsLayer.h"
#include "screen/TextScreen.h"

int ShutdownSequence(int exitCode) {
    SetAttr(attr::White);
    ClearDisplay(3);
    SetCursorMode(2);
    SetKeyLine(1);
    GraphicsLayer::end();
    TermScreen();
    return exitCode;
}
