#include "Startup.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "ChoiceList.h"
#include "CommentPanel.h"
#include "EntryTable.h"
#include "LauncherConfig.h"
#include "LauncherScreen.h"
#include "MainLoop.h"
#include "Selector.h"
#include "Session.h"
#include "TextLines.h"
#include "platform/host/Cp932.h"
#include "platform/host/Dos.h"
#include "platform/host/HelpText.h"
#include "platform/machine/Machine.h"

namespace mentak {

// Only the last dot after the last separator splits: "A/B.C.D" gives "A/", "B.C" and "D". "FOO"
// and "FOO." both give an empty extension, so a caller cannot tell them apart here.
PathParts SplitPath(const std::string& path) {
    PathParts parts;
    const std::size_t nameStart = platform::pathNameStart(path);
    parts.directory = path.substr(0, nameStart);
    const std::string rest = path.substr(nameStart);
    const std::size_t dot = rest.rfind('.');
    if (dot == std::string::npos) {
        parts.name = rest;
    } else {
        parts.name = rest.substr(0, dot);
        parts.extension = rest.substr(dot + 1);
    }
    return parts;
}

std::string ConfigPathFor(const std::string& programPath) {
    return SplitPath(programPath).directory + "MENTAK.CFG";
}

std::string UserConfigPath() {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    if (configHome && configHome[0] == '/') return std::string(configHome) + "/mentak/MENTAK.CFG";
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0') return std::string(home) + "/.config/mentak/MENTAK.CFG";
    return std::string();
}

// The test is to enter the directory and go back, so one that exists but cannot be entered counts
// as missing. The current directory belongs to the whole process and changes for a moment.
bool DirectoryExists(const std::string& directory) {
    if (directory.empty()) return true;
    const std::string here = platform::currentDirectory();
    const bool entered = platform::changeDirectory(directory);
    if (entered) platform::changeDirectory(here);
    return entered;
}

// "\" separates as "/" does, except as the trail byte of a two-byte character.
static std::string withSlashes(const std::string& path) {
    std::string out = path;
    for (std::size_t i = 0; i < out.size(); ++i) {
        // The byte after a lead byte is skipped unseen: in 0x95 0x5C the second byte equals "\"
        // but belongs to the character, and changing it would spoil the name.
        if (platform::isLeadByte(static_cast<uint8_t>(out[i])) && i + 1 < out.size()) {
            ++i;
        } else if (out[i] == '\\') {
            out[i] = '/';
        }
    }
    return out;
}

ParameterResult ResolveParameters(const std::vector<std::string>& parameters,
                                  StartupSettings& settings) {
    // Every field is set to its default first, so results of an earlier call do not linger. The
    // batch name is checked before the directory and its error therefore wins when both are bad.
    settings.listingDirectory.clear();
    settings.listingMask = "*.*";
    settings.listingElsewhere = false;
    settings.batchFileName = "MT_.BAT";
    if (parameters.size() >= 2) {
        if (parameters[1].size() > kPathCapacity) return ParameterResult::BatchNameTooLong;
        settings.batchFileName = parameters[1];
    }
    if (parameters.empty()) return ParameterResult::Ok;
    const std::string& given = parameters[0];
    std::string directory, name, extension;
    const std::string last = given.substr(platform::pathNameStart(given));
    // "." and ".." name directories, whatever their dots look like.
    if (given.find('.') == std::string::npos || last == "." || last == "..") {
        // Without a dot the whole parameter is a directory and the mask stays "*.*". A dot
        // anywhere in the path leads to the split instead: "A.B/C" gives directory "A.B" and mask
        // "C.*".
        directory = given;
    } else {
        const PathParts parts = SplitPath(given);
        directory = parts.directory;
        name = parts.name;
        extension = parts.extension;
    }
    directory = withSlashes(directory);
    // One trailing separator goes; the root directory keeps its only one.
    if (directory.size() > 1 && directory.back() == '/') directory.pop_back();
    // Stored before the check, because the error screen for a missing directory prints it from the
    // settings.
    settings.listingDirectory = directory;
    if (given.size() > kPathCapacity || !DirectoryExists(directory)) {
        return ParameterResult::DirectoryMissing;
    }
    // A bare pattern such as "*.DAT" has no directory part and leaves this false; "." makes it
    // true.
    settings.listingElsewhere = !directory.empty();
    // An empty half of the mask matches everything: "SRC/.C" lists "*.C" and "SRC/MAIN." lists
    // "MAIN.*".
    settings.listingMask =
        (name.empty() ? "*" : name) + "." + (extension.empty() ? "*" : extension);
    return ParameterResult::Ok;
}

// The two start-up error screens: what was looked for, the message in red, one key.
static int startupError(LauncherScreen& screen, const char* label, const std::string& path,
                        const char* message) {
    screen.SetColour(7);
    screen.ClearScreen();
    screen.WriteText(label);
    screen.WriteText(path);
    screen.NewLine();
    screen.WriteAt(6, 2, 2, message);
    screen.SetColour(7);
    screen.ReadKey();
    platform::closeDisplay();
    // The screen is gone after the key press, so the message is repeated where it stays readable.
    // The message is converted to UTF-8, while the path is written byte for byte.
    std::fprintf(stderr, "mentak: %s %s\n", platform::cp932ToUtf8(message).c_str(), path.c_str());
    return 1;
}

// An empty path, which UserConfigPath may return, and one over the capacity both count as absent
// rather than as errors.
static bool presentWithin(const std::string& path) {
    return !path.empty() && path.size() <= kPathCapacity && IsPresent(path);
}

// A file that was found but then fails to read ends the run; falling back to defaults would hide
// the failure.
static void readConfig(LauncherConfig& config, const std::string& path) {
    if (!ReadConfigFile(config, path)) FatalFileError("cannot read", path, errno);
}

namespace {

const char kHelpJapanese[] =
    "使い方: mentak [ディレクトリ|パターン] [バッチファイル]\n"
    "\n"
    "  ファイルセレクター MENTAK: ディレクトリのファイルを一覧し、選んだファイルで\n"
    "  コマンドライン (MENTAK.CFG の PRO_NAM とパラメータ) をバッチファイル\n"
    "  (既定 MT_.BAT) に書きます。パターンは引用符で囲んで: mentak 'data/*.DAT'\n"
    "\n"
    "  Return 選択  スペース/G 実行  E エディタ  D/BS 選択の取り消し  ESC 終了\n"
    "  終了ステータス: 0 バッチファイルに実行するコマンドあり、1 それ以外\n"
    "\n"
    "  MENTAK.CFG: このプログラムと同じディレクトリ、その上に\n"
    "              ~/.config/mentak/MENTAK.CFG\n"
    "  MENTAK_DISPLAY=window|terminal|headless  表示の選択\n"
    "  mentak --version  版数\n";
const char kHelpEnglish[] =
    "usage: mentak [FOLDER-OR-PATTERN] [BATCH-FILE]\n"
    "\n"
    "  MENTAK, the file selector: lists the files of the folder and writes the\n"
    "  command line for the chosen files (PRO_NAM and the parameters of\n"
    "  MENTAK.CFG) into the batch file (default MT_.BAT). Quote a pattern:\n"
    "  mentak 'data/*.DAT'\n"
    "\n"
    "  Return chooses, space or G goes, E edits, D or Backspace takes the last\n"
    "  choice back, ESC ends. Exit status 0: the batch file holds a command to\n"
    "  run; 1 otherwise.\n"
    "\n"
    "  MENTAK.CFG: beside this program, then ~/.config/mentak/MENTAK.CFG over it\n"
    "  MENTAK_DISPLAY=window|terminal|headless  the display to use\n"
    "  mentak --version  the version\n";
const char kVersion[] = "mentak ver1.1\n";

// A window only when asked for or when there is no terminal to run in (the
// desktop menu's lab): in a terminal the editor runs in that terminal, as it
// always has.
bool windowAllowed() {
    const char* choice = std::getenv("MENTAK_DISPLAY");
    if (choice && std::strcmp(choice, "window") == 0) return true;
    return !(isatty(STDIN_FILENO) && isatty(STDOUT_FILENO));
}

}  // namespace

int RunLauncher(int argc, char** argv) {
    // Neither needs a display, so they answer before one is opened.
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        const char* text = platform::messagesInJapanese() ? kHelpJapanese : kHelpEnglish;
        platform::writeInLocaleCharset(stdout, platform::cp932ToUtf8(text));
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        platform::writeInLocaleCharset(stdout, kVersion);
        return 0;
    }
    // An unquoted pattern that the shell expanded would make its second name the
    // batch file, and the line written would replace that data file.
    if (argc > 3) {
        std::fprintf(stderr,
                     "usage: mentak [FOLDER-OR-PATTERN] [BATCH-FILE]\n"
                     "mentak: %d arguments given, at most 2 taken; quote a pattern: "
                     "mentak '*.DAT'\n",
                     argc - 1);
        return 1;
    }
    platform::openDisplay("MENTAK", windowAllowed());
    platform::setWindowTitle("mentak");
    // Closing the window, or Esc, q or Ctrl-C at the terminal's "too small"
    // message, is ESC: nothing is written, and the caller's loop ends rather
    // than running an old batch file.
    platform::setCloseHandler([] {
        platform::closeDisplay();
        std::exit(1);
    });
    // Everything the run works on; on the heap, as the entry table is large.
    const auto session = std::make_unique<Session>();
    LauncherScreen& screen = session->screen;
    StartupSettings& startupSettings = session->startup;
    LauncherConfig& launcherConfig = session->config;
    startupSettings.configPath = ConfigPathFor(platform::programPath());
    SetConfigDefaults(launcherConfig);
    // The file beside the program is the default; the user's own settings are read
    // over it, so a user without write access there can still set the editor.
    const std::string userConfig = UserConfigPath();
    const bool defaultPresent = presentWithin(startupSettings.configPath);
    const bool userPresent = presentWithin(userConfig);
    if (!defaultPresent && !userPresent) {
        return startupError(screen, "cfg_file -> ", startupSettings.configPath,
                            "設定ファイルが見つかりません ＜確認！＞");
    }
    if (defaultPresent) readConfig(launcherConfig, startupSettings.configPath);
    if (userPresent) readConfig(launcherConfig, userConfig);
    std::vector<std::string> parameters;
    for (int i = 1; i < argc; ++i) parameters.emplace_back(argv[i]);
    switch (ResolveParameters(parameters, startupSettings)) {
        case ParameterResult::DirectoryMissing:
            return startupError(screen, "Path -> ", startupSettings.listingDirectory,
                                "指定したディレクトリが見つかりません ＜確認！＞");
        case ParameterResult::BatchNameTooLong:
            platform::closeDisplay();
            std::fprintf(stderr, "mentak: batch file name too long: %s\n", parameters[1].c_str());
            return 2;
        case ParameterResult::Ok:
            break;
    }
    CheckBatchFile(startupSettings.batchFileName);
    HideCursor();
    HideKeyLine();
    screen.SetColour(7);
    screen.ClearScreen();
    BuildEntryTable(session->entries, startupSettings.listingDirectory,
                    startupSettings.listingMask);
    // A device or a FIFO as the note file would never end or never begin: the
    // user named the wrong thing. (A folder of that name is no note file and
    // leaves the panel out, as a missing file does.)
    if (IsSpecialFile(launcherConfig.CMT_FILE)) {
        return startupError(screen, "cmt_file -> ", launcherConfig.CMT_FILE,
                            "コメントファイルが通常のファイルではありません ＜確認！＞");
    }
    screen.FillScreen(kMiddleDot, AttributeOf(2));
    if (IsPresent(launcherConfig.CMT_FILE)) {
        CommentLines lines;
        if (!ReadCommentLines(launcherConfig.CMT_FILE, lines)) {
            FatalFileError("cannot read", launcherConfig.CMT_FILE, errno);
        }
        DrawCommentPanel(screen, lines);
    }
    screen.WriteAt(12, 1, 5, "ﾌｧｲﾙｾﾚｸﾀｰ MENTAK.EXE ver1.1");
    screen.WriteAt(5, 3, 6, launcherConfig.GTITLE);
    return RunMainLoop(*session);
}

}  // namespace mentak
