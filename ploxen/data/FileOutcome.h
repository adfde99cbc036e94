// What a load, creation or save of a data or settings file came to. The data
// layer only reports; the shell draws the error screen the report names, asks
// the questions and decides to end.
#pragma once

#include <string>

namespace ploxen {

enum class ScreenAfterError {
    Kept,      // attribute 7 before the key; the screen stays as it is
    GivenBack  // attribute 6 kept; the text screen and graphics are ended after the key
};

struct FileOutcome {
    enum class Result {
        Done,
        Declined,  // the user chose not to overwrite a file changed on disk
        Failed,
    };
    enum class Screen {
        File,    // the message, then "filename -> name"
        Rename,  // the message, then the two names when both are given
    };

    Result result = Result::Done;
    Screen screen = Screen::File;
    std::string message;
    std::string fileName;
    std::string backupName;
    bool namesShown = true;  // the rename screen without names shows the message alone
    ScreenAfterError after = ScreenAfterError::Kept;

    bool done() const { return result == Result::Done; }

    static FileOutcome FileError(const char* message, const char* fileName,
                                 ScreenAfterError after) {
        FileOutcome o;
        o.result = Result::Failed;
        o.message = message;
        o.fileName = fileName;
        o.after = after;
        return o;
    }
    // A file that exists but cannot be read (or read to its end).
    static FileOutcome ReadError(const char* what, const char* fileName, int error,
                                 ScreenAfterError after);
    static FileOutcome RenameError(const char* message, const char* fileName,
                                   const char* backupName) {
        FileOutcome o;
        o.result = Result::Failed;
        o.screen = Screen::Rename;
        o.message = message;
        o.namesShown = fileName != nullptr && backupName != nullptr;
        if (o.namesShown) {
            o.fileName = fileName;
            o.backupName = backupName;
        }
        return o;
    }
};

// The question a save asks when the file changed on disk since it was read:
// true when the user wants it overwritten. The shell answers it.
class SaveQuestions {
  public:
    virtual bool OverwriteChanged(const char* message, const char* fileName) = 0;

  protected:
    ~SaveQuestions() = default;
};

}  // namespace ploxen
