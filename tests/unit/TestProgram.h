// A program state of a test's own, as the start-up leaves it before the files
// are loaded: the slots in use set, the screen set up and clear. Each test
// makes its own; two of them share nothing but the machine.
#pragma once
#include <cstdint>

#include "screen/TextScreen.h"
#include "shell/ProgramState.h"

namespace ploxen {

struct TestProgram : ProgramState {
    explicit TestProgram(int slotsInUse = 1) {
        files.fileCount = static_cast<int16_t>(slotsInUse);
        InitScreen(screen);
        ClearDisplay(screen, ClearArea::Both);
    }
};

}  // namespace ploxen
