// The fatal file error screens of ploxen and the save confirmation. A fatal
// error waits for one key, gives the display back, repeats its message on
// standard error (UTF-8) and ends the program with exit code 1.
#pragma once

#include "data/FileOutcome.h"

namespace ploxen {

struct ProgramState;

// The message in red three rows below the cursor row, "filename -> name" in
// yellow two rows lower.
[[noreturn]] void FatalFileError(ProgramState& state, const char* message, const char* fileName,
                                 ScreenAfterError after);

// The message in red, then, when names are given, " filename1->" and
// " filename2->" on two consecutive rows below it, all in red.
[[noreturn]] void FatalRenameError(ProgramState& state, const char* message, const char* fileName,
                                   const char* backupName);

// A file that exists but cannot be read (or read to its end): the fatal file
// error with "<what>を読み込めません: " and the system's reason.
[[noreturn]] void FatalReadError(ProgramState& state, const char* what, const char* fileName,
                                 int error, ScreenAfterError after);

// The error screen a failed load or save reported.
[[noreturn]] void FatalFileOutcome(ProgramState& state, const FileOutcome& outcome);

// A question about a file: the message in red at (5, 2), "filename -> name"
// in yellow at (10, 4), the question at (5, 6) with the cursor shown; the key.
int AskAboutFile(ProgramState& state, const char* message, const char* fileName,
                 const char* question);

// The file changed on disk since it was read: the question "上書きして保存
// しますか？ <y/n>" on a cleared screen. Only 'y' or 'Y' answer yes; the screen
// is cleared after the key.
bool AskOverwriteChanged(ProgramState& state, const char* message, const char* fileName);

// A notice about a file that ends nothing: the message in red at (5, 2),
// "filename -> name" in yellow at (10, 4), the note at (5, 6); one key, the
// screen cleared.
void ShowFileNotice(ProgramState& state, const char* message, const char* fileName,
                    const char* note);

// What an interrupted rewrite in place left, told at start-up: the message
// in red at (5, 2), "filename -> name" in yellow at (10, 4), what the file
// holds in red at (5, 6), "前の内容 -> name" (where the previous version is) in yellow at (10, 8);
// also on standard error. One key, the screen cleared.
void TellInterruptedRewrite(ProgramState& state, const char* message, const char* fileName,
                            const char* holds, const char* backupName);

// The yellow confirmation at (10, 2) with "filename->name", one key, screen cleared.
void ConfirmSaved(ProgramState& state, const char* message, const char* fileName);

}  // namespace ploxen
