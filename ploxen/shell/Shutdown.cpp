#include "shell/Shutdown.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "data/RecoveryFile.h"
#include "graphics/GraphicsLayer.h"
#include "platform/host/Cp932.h"
#include "screen/TextScreen.h"

namespace ploxen {

int ShutdownSequence(int exitCode) {
    SetAttr(attr::White);
    ClearDisplay(ClearArea::Both);
    SetCursorMode(CursorMode::Blinking);
    SetKeyLine(1);
    GraphicsLayer::end();
    TermScreen();
    return exitCode;
}

void EndWithoutUser() {
    for (const RecoveryOutcome& r : WriteRecoveryFiles()) {
        const std::string file = platform::cp932ToUtf8(r.fileName);
        if (r.error == 0) {
            std::fprintf(stderr, "ploxen: %s の保存されていない修正を %s に書きました\n",
                         file.c_str(), platform::cp932ToUtf8(r.recoveryName).c_str());
        } else {
            std::fprintf(stderr, "ploxen: %s の保存されていない修正を書き込めません: %s\n",
                         file.c_str(), std::strerror(r.error));
        }
    }
}

}  // namespace ploxen
