#include "shell/Startup.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "data/DataFile.h"
#include "data/FileRewrite.h"
#include "data/FileSet.h"
#include "data/FolderNames.h"
#include "data/RecoveryFile.h"
#include "data/SettingsFile.h"
#include "graphics/GraphicsLayer.h"
#include "platform/host/Cp932.h"
#include "platform/host/Dos.h"
#include "platform/host/HelpText.h"
#include "platform/machine/Machine.h"
#include "screen/FieldInput.h"
#include "screen/TextScreen.h"
#include "shell/FileErrors.h"
#include "shell/FileScreens.h"
#include "shell/MainLoop.h"
#include "shell/ProgramState.h"
#include "shell/Shutdown.h"

namespace ploxen {

namespace {

constexpr long kGraphicsWork = 3000;
// One byte of the name buffer is kept for the terminating zero.
constexpr int kLongestName = kNameSize - 1;
constexpr int16_t kCreateCountLimit = kLoadedCountLimit;

const char kUsageLine1[] = "ファイルを指定して下さい。\n";
const char kUsagePrompt[] = " A>";
const char kUsageProgram[] = "Ploxen";
const char kUsageArguments[] = " <data_file> [参照ﾃﾞｰﾀ1]...[参照ﾃﾞｰﾀ8] [-J]\n";

const char kHelpText[] =
    "使い方: ploxen <data_file> [参照ﾃﾞｰﾀ1]...[参照ﾃﾞｰﾀ8] [-J]\n"
    "\n"
    "  実験データ グラフ化ツール『 ＰＬＯＸＥN 』\n"
    "  最後の引数 (ファイルが二つ以上のとき) はオプションになります:\n"
    "    -J        グラフ画面から始める\n"
    "    -1        全ファイルに主データの設定ファイルを使う\n"
    "    -J1, -1J  その両方\n"
    "  -- の後の引数はすべてファイル名です (例: ploxen -- -J.DAT)\n"
    "\n"
    "  PLOXEN_DISPLAY=window|terminal|headless  表示の選択\n";
const char kHelpTextEnglish[] =
    "usage: ploxen <data_file> [ref_file1]...[ref_file8] [-J]\n"
    "\n"
    "  PLOXEN, the lab data plotter: plots the (x, y) pairs of the data file and\n"
    "  compares them with y = a*x, y = a/x, y = a*x + b and y = a*x^2.\n"
    "  The last argument (when there are two or more) may be an option:\n"
    "    -J        start in the graph screen\n"
    "    -1        use the main data's settings file for every file\n"
    "    -J1, -1J  both\n"
    "  Every argument after -- is a file name (e.g. ploxen -- -J.DAT)\n"
    "\n"
    "  PLOXEN_DISPLAY=window|terminal|headless  the display to use\n"
    "  ploxen --version  the version\n";
const char kVersionText[] = "ploxen ver 2.30\n";

// The prefix must be given in lower case, since only the text is folded, and only A to Z. Anything
// may follow the prefix: "-Jx" matches "-j".
bool HasPrefix(const char* text, const char* prefix) {
    for (; *prefix != '\0'; ++text, ++prefix) {
        if (*text == '\0') return false;
        const char a = (*text >= 'A' && *text <= 'Z') ? static_cast<char>(*text + 0x20) : *text;
        if (a != *prefix) return false;
    }
    return true;
}

void PrintUtf8(std::FILE* stream, const char* cp932) {
    const std::string utf8 = platform::cp932ToUtf8(cp932);
    std::fputs(utf8.c_str(), stream);
    std::fflush(stream);
}

// The bell and the usage text written at the top left, as the console showed
// it; once the screen is given back it goes to standard error as well.
int UsageMessage(ProgramState& state) {
    TextScreen& screen = state.screen;
    platform::beep();
    SetAttr(screen, attr::Red);
    ConsolePutText(screen, kUsageLine1);
    SetAttr(screen, attr::Yellow);
    ConsolePutText(screen, kUsagePrompt);
    ConsolePutText(screen, kUsageProgram);
    ConsolePutText(screen, kUsageArguments);
    TermScreen(screen);
    state.graphics.end();
    platform::closeDisplay();
    const std::string text =
        std::string(kUsageLine1) + kUsagePrompt + kUsageProgram + kUsageArguments;
    PrintUtf8(stderr, text.c_str());
    return 1;
}

// 0 when the file opens for reading, or the system's reason why not.
int OpenError(const char* name) {
    std::FILE* f = platform::openForReading(name);
    // A failure must never yield 0, which callers read as success, so EIO steps in when errno was
    // left at 0.
    if (f == nullptr) return errno != 0 ? errno : EIO;
    std::fclose(f);
    return 0;
}

// What makes two names one file: its device and inode when it exists (`st`
// its stat), its absolute path with the links of its folders followed when it
// does not (`st` null).
std::string FileKey(const char* name, const struct stat* st) {
    if (st != nullptr) return std::to_string(st->st_dev) + ":" + std::to_string(st->st_ino);
    std::error_code ec;
    const std::filesystem::path path =
        std::filesystem::weakly_canonical(std::filesystem::absolute(name, ec), ec);
    return "path:" + (ec ? std::string(name) : path.string());
}

// Before anything is created or edited: only a regular file (or a link to
// one) is a data or settings file, and no file may be named twice (one slot's save would revert the
// other's edit, and the backups would rotate past the original).
void CheckNamedFiles(ProgramState& state, int files) {
    std::vector<std::pair<std::string, const char*>> seen;
    for (int i = 0; i < files; ++i) {
        const FileSlot& slot = state.files.slots[i];
        const std::tuple<const char*, const char*, const char*> named[] = {
            {slot.dataFileName, "データファイルがディレクトリです。\n",
             "データファイルが通常のファイルではありません。\n"},
            {slot.settingsFileName, "グラフ設定ファイルがディレクトリです。\n",
             "グラフ設定ファイルが通常のファイルではありません。\n"},
        };
        for (const auto& [name, folderMessage, otherMessage] : named) {
            struct stat st {};
            const bool exists = stat(name, &st) == 0;
            if (exists && S_ISDIR(st.st_mode)) {
                FatalFileError(state, folderMessage, name, ScreenAfterError::GivenBack);
            }
            // A device or a FIFO never ends, or never begins: reading one
            // would hang the program, and a save would replace it.
            if (exists && !S_ISREG(st.st_mode)) {
                FatalFileError(state, otherMessage, name, ScreenAfterError::GivenBack);
            }
            const std::string key = FileKey(name, exists ? &st : nullptr);
            for (const auto& [otherKey, otherName] : seen) {
                if (otherKey == key) {
                    FatalFileError(state, "同じファイルが二度指定されています。\n", name,
                                   ScreenAfterError::GivenBack);
                }
            }
            seen.emplace_back(key, name);
        }
    }
}

const char kRecoveryNoteTail[] = " の前回保存されなかった修正です";

// A recovery file an earlier run left beside one of the files named.
struct RecoveryNote {
    std::string fileName;
    std::string recoveryName;
};

// The files the arguments name, data and settings, with their backups' extensions.
std::vector<std::pair<std::string, const char*>> NamedFiles(int count,
                                                            const char* const* arguments) {
    std::vector<std::pair<std::string, const char*>> named;
    StartOption option;
    std::vector<const char*> files;
    if (TakeFileArguments(count, arguments, option, files) < 0) return named;
    char settingsName[kNameSize];
    for (std::size_t i = 0; i < files.size(); ++i) {
        named.emplace_back(files[i], kDataBackup);
        if (FormSettingsFileName(files[i], settingsName, sizeof settingsName) &&
            (i == 0 || !option.oneSettingsFile)) {
            named.emplace_back(settingsName, kSettingsBackup);
        }
    }
    return named;
}

// What earlier runs left beside the named files, each folder read once.
FolderNames LeftBesideNamedFiles(int count, const char* const* arguments) {
    std::vector<FolderNames::Wanted> wanted;
    for (const auto& [name, backupExtension] : NamedFiles(count, arguments)) {
        WantRecoveryFiles(name, wanted);
        WantLeftBeside(name.c_str(), backupExtension, wanted);
    }
    return FolderNames(wanted);
}

std::vector<RecoveryNote> RecoveryNotes(int count, const char* const* arguments,
                                        const FolderNames& beside) {
    std::vector<RecoveryNote> notes;
    for (const auto& named : NamedFiles(count, arguments)) {
        const std::string& name = named.first;
        for (const std::string& found : FindRecoveryFiles(name, beside)) {
            notes.push_back({name, found});
        }
    }
    return notes;
}

// The "file missing" question; true when the user accepts the creation.
bool AskCreation(ProgramState& state, const char* missingText, const char* fileName,
                 const char* question) {
    const int key = AskAboutFile(state, missingText, fileName, question);
    return key == 'y' || key == 'Y' || key == keycode::Return;
}

// The table holds 100 pairs and a load keeps 24, so a count beyond 0 .. 24 is
// refused with the bell and asked for again.
void AskCreatedCount(TextScreen& screen, DataTable& table) {
    table.count = 0;
    for (;;) {
        SetAttr(screen, attr::Yellow);
        PrintAt(screen, 20, 10, "【ﾃﾞｰﾀ数[0～24]:%3d】", table.count);
        SetAttr(screen, attr::White);
        EditInteger(screen, table.count, 3, 36, 10, 0);
        SetAttr(screen, attr::Yellow);
        PrintAt(screen, 20, 10, "【ﾃﾞｰﾀ数[0～24]:%3d】", table.count);
        if (table.count >= 0 && table.count <= kCreateCountLimit) return;
        platform::beep();
        table.count = 0;
    }
}

void CreateMainData(ProgramState& state, FileSlot& slot, int slotIndex) {
    TextScreen& screen = state.screen;
    SetAttr(screen, attr::Yellow);
    AskCreatedCount(screen, slot.table);
    for (int i = 0; i < kPairCapacity; ++i) slot.table.x[i] = slot.table.y[i] = 0.0;
    for (int i = 0; i < slot.table.count; ++i) {
        slot.table.x[i] = slot.table.y[i] = i + 1;
        state.files.NewDataCreated = true;
    }
    CreateDataFile(state, slot.dataFileName, slotIndex);
    SetCursorMode(screen, CursorMode::Hidden);
}

void BringUpGraphics(ProgramState& state) {
    graphics::ProgramGraphics& graphics = state.graphics;
    if (graphics.init(graphics::kFarMemory | graphics::kPaintWorkSize, kGraphicsWork) == 0) {
        return;
    }
    graphics.setColours(0, 0, 7, 2);
    graphics.setScreen(3, 0, 0, 1);
    ClearDisplay(state.screen, ClearArea::Both);
    graphics.setColours(0, 0, 7, 0);
    graphics.setScreen(3, 0, 0, 1);
}

}  // namespace

bool RecogniseOption(const char* argument, StartOption& option) {
    option = StartOption{};
    // The longer forms come first because "-J1" also begins with "-j"; tested later, it would lose
    // the shared settings file. The option is reset above in any case, so an unrecognised argument
    // leaves both switches off.
    if (HasPrefix(argument, "-j1") || HasPrefix(argument, "-1j")) {
        option.startInGraph = option.oneSettingsFile = true;
    } else if (HasPrefix(argument, "-j")) {
        option.startInGraph = true;
    } else if (HasPrefix(argument, "-1")) {
        option.oneSettingsFile = true;
    } else {
        return false;
    }
    return true;
}

int TakeFileArguments(int count, const char* const* arguments, StartOption& option,
                      std::vector<const char*>& files) {
    option = StartOption{};
    files.clear();
    if (count < 1) return -1;
    // "--" ends the options: the arguments after it are all file names, so a
    // file named -J or --help can be given. The option, when there is one,
    // is the last argument before it.
    int end = count;
    for (int i = 0; i < count; ++i) {
        if (std::strcmp(arguments[i], "--") == 0) {
            end = i;
            break;
        }
    }
    const int given = end < count ? count - 1 : count;
    int optionAt = -1;
    if (given >= 2 && end >= 1 && RecogniseOption(arguments[end - 1], option)) optionAt = end - 1;
    for (int i = 0; i < count; ++i) {
        if (i == end || i == optionAt) continue;
        files.push_back(arguments[i]);
    }
    if (files.empty() || files.size() > static_cast<std::size_t>(kSlotCapacity)) return -1;
    char settingsName[kNameSize];
    for (const char* name : files) {
        if (std::strlen(name) > static_cast<std::size_t>(kLongestName)) return -1;
        if (!FormSettingsFileName(name, settingsName, sizeof settingsName)) return -1;
    }
    return static_cast<int>(files.size());
}

int CountFileArguments(int count, const char* const* arguments, StartOption& option) {
    std::vector<const char*> files;
    return TakeFileArguments(count, arguments, option, files);
}

bool FormSettingsFileName(const char* dataFileName, char* out, std::size_t capacity) {
    const std::string settings = SiblingName(dataFileName, ".cfg");
    if (capacity == 0) return false;
    // The terminating zero counts: a name of 12 bytes needs a capacity of 13. When it does not
    // fit, out becomes an empty string; with a capacity of 0 nothing is written at all.
    if (settings.size() + 1 > capacity) {
        out[0] = '\0';
        return false;
    }
    std::memcpy(out, settings.c_str(), settings.size() + 1);
    return true;
}

int ProgramEntry(int argc, char** argv) {
    const int count = argc - 1;
    const char* const* arguments = argv + 1;
    // Neither needs a display: they answer on standard output in the user's language.
    if (count == 1 && std::strcmp(arguments[0], "--help") == 0) {
        const char* text = platform::messagesInJapanese() ? kHelpText : kHelpTextEnglish;
        platform::writeInLocaleCharset(stdout, platform::cp932ToUtf8(text));
        return 0;
    }
    if (count == 1 && std::strcmp(arguments[0], "--version") == 0) {
        platform::writeInLocaleCharset(stdout, kVersionText);
        return 0;
    }

    // Said before the screen takes the terminal, where it can still be read.
    const FolderNames beside = LeftBesideNamedFiles(count, arguments);
    const std::vector<RecoveryNote> recoveries = RecoveryNotes(count, arguments, beside);
    for (const RecoveryNote& note : recoveries) {
        std::fprintf(stderr, "ploxen: %s: %s%s\n", platform::cp932ToUtf8(note.recoveryName).c_str(),
                     platform::cp932ToUtf8(note.fileName).c_str(),
                     platform::cp932ToUtf8(kRecoveryNoteTail).c_str());
    }

    // The run's state, handed to everything below. A close request, a fatal
    // error or an end without the user may end the process with std::exit
    // while it stands; the handlers, which refer to it, go before it does.
    const auto owned = std::make_unique<ProgramState>();
    ProgramState& state = *owned;
    TextScreen& screen = state.screen;
    struct HandlersReset {
        ~HandlersReset() {
            platform::setCloseHandler({});
            platform::setEndHandler({});
        }
    } handlersReset;

    platform::openDisplay("PLOXEN", true);
    // Until the main loop takes over nothing can be lost: closing the window
    // here ends the program as a refused creation does.
    platform::setCloseHandler([&state] { std::exit(ShutdownSequence(state, 1)); });
    BringUpGraphics(state);
    InitScreen(screen);
    SetHardCopyFlag(screen, &state.files.HardCopyHint);

    StartOption option;
    std::vector<const char*> fileArguments;
    const int files = TakeFileArguments(count, arguments, option, fileArguments);
    if (files < 0) return UsageMessage(state);

    state.files.fileCount = static_cast<int16_t>(files);
    state.files.MainSlot = 0;
    state.files.DisplayMode = DisplayModeKind::Single;
    state.files.HardCopyHint = false;
    state.files.NewDataCreated = false;
    state.files.OneSettingsFile = option.oneSettingsFile;
    SetCursorMode(screen, CursorMode::Hidden);
    SetKeyLine(screen, 0);

    for (int i = 0; i < files; ++i) {
        FileSlot& slot = state.files.slots[i];
        slot.dataModified = 0;
        slot.settingsModified = 0;
        std::memset(slot.dataFileName, 0, sizeof slot.dataFileName);
        std::memcpy(slot.dataFileName, fileArguments[i], std::strlen(fileArguments[i]));
    }
    for (int i = 0; i < files; ++i) {
        FileSlot& slot = state.files.slots[i];
        std::memset(slot.settingsFileName, 0, sizeof slot.settingsFileName);
        FormSettingsFileName(slot.dataFileName, slot.settingsFileName,
                             sizeof slot.settingsFileName);
    }

    CheckNamedFiles(state, files);

    // Only a file that is not there is offered for creation: one that cannot
    // be read for another reason is an error, never overwritten.
    const int mainIndex = state.files.MainSlot;
    FileSlot& mainSlot = state.files.slots[mainIndex];
    if (const int error = OpenError(mainSlot.dataFileName)) {
        if (error != ENOENT) {
            FatalReadError(state, "データファイル", mainSlot.dataFileName, error,
                           ScreenAfterError::GivenBack);
        }
        if (!AskCreation(state, "データファイルが存在しません。\n", mainSlot.dataFileName,
                         "データファイルを新規に作成しますか？ [Y/N] ")) {
            return ShutdownSequence(state, 1);
        }
        CreateMainData(state, mainSlot, mainIndex);
    }
    const int settingsError =
        state.files.OneSettingsFile ? 0 : OpenError(mainSlot.settingsFileName);
    if (settingsError != 0) {
        if (settingsError != ENOENT) {
            FatalReadError(state, "グラフ設定ファイル", mainSlot.settingsFileName, settingsError,
                           ScreenAfterError::Kept);
        }
        if (!AskCreation(state, "グラフ設定ファイルが存在しません。\n", mainSlot.settingsFileName,
                         "グラフ設定ファイルを新規に作成しますか？ [Y/N] ")) {
            return ShutdownSequence(state, 1);
        }
        CreateSettingsFile(state, mainSlot.settingsFileName, mainIndex);
        SetCursorMode(screen, CursorMode::Hidden);
    }

    // What an interrupted save left is put right (an older backup it had set
    // aside) or told of (a rewrite in place: the file may be a mix) before
    // the files are loaded.
    for (int i = 0; i < files; ++i) {
        TellInterruptedSave(state, state.files.slots[i].dataFileName, false, beside);
        if (i == 0 || !state.files.OneSettingsFile) {
            TellInterruptedSave(state, state.files.slots[i].settingsFileName, true, beside);
        }
    }

    for (int i = 0; i < files; ++i) {
        FileSlot& slot = state.files.slots[i];
        LoadDataFile(state, slot.dataFileName, i);
        const char* settingsName = state.files.OneSettingsFile
                                       ? state.files.slots[0].settingsFileName
                                       : slot.settingsFileName;
        LoadSettingsFile(state, settingsName, i);
    }

    for (const RecoveryNote& note : recoveries) {
        AskAboutFile(state, "前回保存されなかった修正がファイルに残っています。\n",
                     note.recoveryName.c_str(), "[ﾘﾀ-ﾝ] で続けます ");
        SetCursorMode(screen, CursorMode::Hidden);
        ClearDisplay(screen, ClearArea::Both);
    }

    // From here on there are edits to lose: a hang-up, a termination signal or
    // the end of the input keeps them in recovery files.
    platform::setEndHandler([&state] { EndWithoutUser(state); });
    return ShutdownSequence(state, MainLoop(state, option.startInGraph));
}

}  // namespace ploxen
