// Loading, creating and saving the data and settings files with their screens:
// the data layer reports, these show the error screen and end the program with
// exit code 1 after one key, ask whether a file changed on disk is to be
// overwritten, and confirm a save.
#pragma once

namespace ploxen {

class FolderNames;
struct ProgramState;

void LoadDataFile(ProgramState& state, const char* name, int slot);
// The screen is cleared after the new file is written.
void CreateDataFile(ProgramState& state, const char* name, int slot);
void SaveDataFile(ProgramState& state, const char* name, int slot);

void LoadSettingsFile(ProgramState& state, const char* name, int slot);
void CreateSettingsFile(ProgramState& state, const char* name, int slot);
void SaveSettingsFile(ProgramState& state, const char* name, int slot);

// What an interrupted save of the file left: an older backup it had set
// aside while the file was still old goes back; an interrupted rewrite in
// place, when its marker is still beside the file, is told of: what the file
// holds and where its previous version is. That backup stays as it is until
// the file is saved. `beside` holds what the start found beside the files.
void TellInterruptedSave(ProgramState& state, const char* name, bool settings,
                         const FolderNames& beside);

}  // namespace ploxen
