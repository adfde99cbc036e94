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
    graphics::end();
    TermScreen();
    return exitCode;
}

void EndWithoutUser() {
    // The names are the user's bytes, the texts the program's own CP932.
    const auto utf8 = [](const std::string& cp932) { return platform::cp932ToUtf8(cp932); };
    for (const RecoveryOutcome& r : WriteRecoveryFiles()) {
        if (r.error == 0) {
            std::fprintf(stderr, "ploxen: %s%s%s%s\n", utf8(r.fileName).c_str(),
                         utf8(" の保存されていない修正を ").c_str(), utf8(r.recoveryName).c_str(),
                         utf8(" に書きました").c_str());
        } else {
            std::fprintf(stderr, "ploxen: %s%s%s\n", utf8(r.fileName).c_str(),
                         utf8(" の保存されていない修正を書き込めません: ").c_str(),
                         std::strerror(r.error));
        }
    }
}

}  // namespace ploxen
