/*
 * Holds the two ways a run ends. ShutdownSequence resets the text screen while it is still up,
 * then ends the graphics and the screen, and passes the exit code through so that it can stand
 * inside a return or std::exit. EndWithoutUser touches no screen and reports on standard error
 * only.
 */
#include "shell/Shutdown.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "data/RecoveryFile.h"
#include "graphics/GraphicsLayer.h"
#include "platform/host/Cp932.h"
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

void EndWithoutUser(ProgramState& state) {
    // The names are the user's bytes, the texts the program's own CP932.
    const auto utf8 = [](const std::string& cp932) { return platform::cp932ToUtf8(cp932); };
    for (const RecoveryOutcome& r : WriteRecoveryFiles(state.files)) {
        // The error is a system error number, 0 for success; a failed file is reported and the
        // loop goes on.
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
