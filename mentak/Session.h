// What one run of mentak works on: made by RunLauncher and handed down to the
// main loop and the selector.
#pragma once
#include <string>

#include "ChoiceList.h"
#include "EntryTable.h"
#include "LauncherConfig.h"
#include "LauncherScreen.h"
#include "Selector.h"
#include "Startup.h"

namespace mentak {

struct Session {
    StartupSettings startup;
    LauncherConfig config;
    EntryTable entries;
    ChoiceList choices;
    SelectorState selector;
    LauncherScreen screen;
    std::string commandLine;  // what the choices make, as shown from row 19
};

}  // namespace mentak
