// The graph settings file: comment lines (first byte "*") and key lines
// "key=value", CP932 text with CR LF line ends. Load, create a default file, and
// save in place after keeping the previous version as the ".org" backup.
//
// Each operation ends the program with exit code 1, after its error screen and
// one key, when a file cannot be opened, renamed or written.
#pragma once

namespace ploxen {

// Reads every key line into the slot's GraphSettings; keyLine of each key read
// becomes minus its line number. Keys the file lacks keep their values.
void LoadSettingsFile(const char* name, int slot);

// Writes the default file (the sample defaults when NewDataCreated is set) and
// copies its three texts into the slot.
void CreateSettingsFile(const char* name, int slot);

// Moves the file to its backup name and rewrites it from there: comment lines
// and untouched keys copied, touched keys rebuilt, touched keys without a line
// added at the end, other lines dropped; then the confirmation.
void SaveSettingsFile(const char* name, int slot);

}  // namespace ploxen
