// Loading, creating and saving the data and settings files with their screens:
// the data layer reports, these show the error screen and end the program with
// exit code 1 after one key, ask whether a file changed on disk is to be
// overwritten, and confirm a save.
#pragma once

namespace ploxen {

void LoadDataFile(const char* name, int slot);
// The screen is cleared after the new file is written.
void CreateDataFile(const char* name, int slot);
void SaveDataFile(const char* name, int slot);

void LoadSettingsFile(const char* name, int slot);
void CreateSettingsFile(const char* name, int slot);
void SaveSettingsFile(const char* name, int slot);

// Tells of an interrupted rewrite in place of the file, when its marker is
// still beside it: what the file holds and where its previous version is.
// The backup stays as it is until the file is saved.
void TellInterruptedSave(const char* name, bool settings);

}  // namespace ploxen
