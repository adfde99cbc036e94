#include "ChoiceList.h"

#include "TextLines.h"
#include "platform/host/Dos.h"

namespace mentak {

// The command line before the cut to its capacity.
static std::string wholeCommandLine(const LauncherConfig& config, const ChoiceList& choices) {
    std::string line = config.PRO_NAM;
    if (!config.PARAM1.empty()) line += " " + config.PARAM1;
    for (int i = 0; i < choices.count && i < kMaxChoices; ++i) {
        const std::string& name = choices.names[i];
        // A name beginning with "-" would be read as an option (--help, -J):
        // "./" keeps it a file name for any program.
        line += " " + platform::shellQuote(!name.empty() && name[0] == '-' ? "./" + name : name);
    }
    if (!config.PARAM2.empty()) line += " " + config.PARAM2;
    return line;
}

std::string BuildCommandLine(const LauncherConfig& config, const ChoiceList& choices) {
    return CutText(wholeCommandLine(config, choices), kCommandCapacity);
}

bool AddChoice(ChoiceList& choices, const LauncherConfig& config, const std::string& name) {
    if (choices.count >= kMaxChoices) return false;
    choices.names[choices.count++] = name;
    // A name cut by the command line's capacity would name another file, or leave a
    // quote open: such a choice is refused instead.
    if (wholeCommandLine(config, choices).size() > kCommandCapacity) {
        choices.names[--choices.count].clear();
        return false;
    }
    return true;
}

bool RemoveLastChoice(ChoiceList& choices) {
    if (choices.count <= 0) return false;
    choices.names[--choices.count].clear();
    return true;
}

}  // namespace mentak
