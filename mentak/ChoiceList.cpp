#include "ChoiceList.h"

#include "platform/Dos.h"

namespace mentak {

ChoiceList choiceList;

static void appendCapped(std::string& line, const std::string& part) {
    line += part;
    if (line.size() > kCommandCapacity) line.resize(kCommandCapacity);
}

std::string BuildCommandLine(const LauncherConfig& config, const ChoiceList& choices) {
    std::string line;
    appendCapped(line, config.PRO_NAM);
    if (!config.PARAM1.empty()) appendCapped(line, " " + config.PARAM1);
    for (int i = 0; i < choices.count && i < kMaxChoices; ++i) {
        appendCapped(line, " " + platform::shellQuote(choices.names[i]));
    }
    if (!config.PARAM2.empty()) appendCapped(line, " " + config.PARAM2);
    return line;
}

// The length the command line would have without the cut.
static std::size_t fullLength(const LauncherConfig& config, const ChoiceList& choices) {
    std::size_t length = config.PRO_NAM.size();
    if (!config.PARAM1.empty()) length += 1 + config.PARAM1.size();
    for (int i = 0; i < choices.count && i < kMaxChoices; ++i) {
        length += 1 + platform::shellQuote(choices.names[i]).size();
    }
    if (!config.PARAM2.empty()) length += 1 + config.PARAM2.size();
    return length;
}

bool AddChoice(ChoiceList& choices, const LauncherConfig& config, const std::string& name) {
    if (choices.count >= kMaxChoices) return false;
    choices.names[choices.count++] = name;
    // A name cut by the command line's capacity would name another file, or leave a
    // quote open: such a choice is refused instead.
    if (fullLength(config, choices) > kCommandCapacity) {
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
