// The hooks of the headless machine, for tests: they drive screens with key
// scripts and look at what was written. The programs never call them.
#pragma once
#include <cstddef>
#include <string>

namespace platform {

// Headless: replaces what is left of the key script with this one (same syntax as
// <PREFIX>_KEYS). Before openDisplay the machine is headless with an empty
// script, so unit tests drive screens with this alone. Besides the named keys of
// the script syntax, {COPY} is the hard-copy key (Print Screen / F12) and
// {CLOSE} asks to close the window, as the window's close button does.
void setKeyScript(const std::string& script);
// Headless: the folder snapshots go to (empty: none are written).
void setSnapshotFolder(const std::string& folder);
// Headless: how many beeps were asked for so far (the headless beeper is silent).
int beepCount();
// Headless: how many items (keys, snapshots, close requests) of the script are
// still to come; 0 for the other displays.
std::size_t keyScriptLeft();

}  // namespace platform
