// The chosen names and the command line they make.
#pragma once
#include <cstddef>
#include <string>

#include "LauncherConfig.h"

namespace mentak {

constexpr int kMaxChoices = 20;
constexpr std::size_t kCommandCapacity = 255;

struct ChoiceList {
    std::string names[kMaxChoices];  // real names, in the order chosen
    int count = 0;
};

// PRO_NAM, PARAM1, the names (quoted for the shell where they need it), PARAM2,
// parted by blanks; at most kCommandCapacity bytes of it are kept.
std::string BuildCommandLine(const LauncherConfig& config, const ChoiceList& choices);

// Refuses (false) a 21st name, and a name that would not fit whole on the command line.
bool AddChoice(ChoiceList& choices, const LauncherConfig& config, const std::string& name);
// False when there is nothing to remove.
bool RemoveLastChoice(ChoiceList& choices);

}  // namespace mentak
