// The settings form: the seventeen graph settings of the main file in a ruled
// form of two columns, each changed in place with its field editor. Nothing is
// written to disk here; the values stay in the slot, marked for the settings save.
#pragma once

namespace ploxen {

struct FileSet;
struct TextScreen;

// The number of fields of the form, one per settings key, in key-number order.
constexpr int kSettingsFields = 17;

// Clears the screen and draws the whole form of a slot.
void DrawSettingsForm(TextScreen& screen, FileSet& files, int slot);

// Runs the form for the main file until ESC; returns 0x1B. On leaving, the
// hard-copy hint follows the ghcopy of the file that is then the main file.
int SettingsEditor(TextScreen& screen, FileSet& files);

}  // namespace ploxen
