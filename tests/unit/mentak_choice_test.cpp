// The chosen names, the command line they make and the editor command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChoiceList.h"
#include "EntryTable.h"
#include "LauncherConfig.h"
#include "MainLoop.h"
#include "platform/host/Cp932.h"

using namespace mentak;

namespace {

// Checks the path from chosen names to a bounded command line, the building of the editor command,
// and the cutting of an entry's text to its table cell. The command-line tests take a
// configuration from config(), add names with AddChoice, which can refuse one, and then compare
// BuildCommandLine. The editor test sets EDITOR itself; the cell test needs no configuration.
// Defaults are filled in before the overrides, because the other order would wipe out the case's
// values.
LauncherConfig config(const std::string& program, const std::string& param1,
                      const std::string& param2) {
    LauncherConfig c;
    SetConfigDefaults(c);
    c.PRO_NAM = program;
    c.PARAM1 = param1;
    c.PARAM2 = param2;
    return c;
}

}  // namespace

TEST(MentakCommandLine, NamesBetweenTheParameters) {
    struct Case {
        std::string param1, param2;
        std::vector<std::string> names;
        std::string line;
    };
    // Empty parameters add no blank, and a name chosen twice appears twice. A name with a blank,
    // quote, "$" or ";" goes in single quotes, while the marks in "v1.2,+_-/z" need none.
    const Case cases[] = {
        {"", "", {}, "ploxen"},
        {"", "-p", {"A.DAT", "B.DAT"}, "ploxen A.DAT B.DAT -p"},
        {"-a", "", {"A.DAT"}, "ploxen -a A.DAT"},
        {"-a", "-p", {"A.DAT", "A.DAT"}, "ploxen -a A.DAT A.DAT -p"},
        {"",
         "",
         {"a b.dat", "it's", "$(x)", "x;y", "v1.2,+_-/z"},
         "ploxen 'a b.dat' 'it'\\''s' '$(x)' 'x;y' v1.2,+_-/z"},
    };
    for (const Case& c : cases) {
        const LauncherConfig cfg = config("ploxen", c.param1, c.param2);
        ChoiceList choices;
        for (const auto& name : c.names) ASSERT_TRUE(AddChoice(choices, cfg, name)) << name;
        EXPECT_EQ(c.line, BuildCommandLine(cfg, choices));
    }
}

TEST(MentakCommandLine, TwentyFirstChoiceIsRefused) {
    const LauncherConfig cfg = config("p", "", "");
    ChoiceList choices;
    // Each name adds six bytes with its blank, so twenty after "p" make 121: the refusal below
    // comes from the count, not the length.
    for (int i = 0; i < kMaxChoices; ++i) ASSERT_TRUE(AddChoice(choices, cfg, "F.DAT"));
    EXPECT_FALSE(AddChoice(choices, cfg, "F.DAT"));
    EXPECT_EQ(kMaxChoices, choices.count);
    for (int i = 0; i < kMaxChoices; ++i) EXPECT_TRUE(RemoveLastChoice(choices));
    EXPECT_FALSE(RemoveLastChoice(choices));
    EXPECT_EQ(0, choices.count);
}

TEST(MentakCommandLine, NameThatWouldBeCutIsRefused) {
    // "prog" + " -x" = 7 bytes; names of 59 bytes take 60 with their blank; PARAM2 counts too.
    const LauncherConfig cfg = config("prog", "", "-x");
    const std::string name(59, 'n');
    ChoiceList choices;
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(AddChoice(choices, cfg, name));
    // 7 + 4 * 60 = 247 leaves eight bytes up to 255: one for the blank and seven for a name.
    const std::string before = BuildCommandLine(cfg, choices);
    EXPECT_EQ(7u + 4 * 60, before.size());
    EXPECT_FALSE(AddChoice(choices, cfg, std::string(8, 'm')));  // 248 + 9 > 255
    EXPECT_TRUE(AddChoice(choices, cfg, std::string(7, 'm')));   // exactly 255
    EXPECT_EQ(255u, BuildCommandLine(cfg, choices).size());
    EXPECT_EQ(5, choices.count);
    // Quoting counts: a name that fits bare but not quoted is refused.
    ChoiceList quoted;
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(AddChoice(quoted, cfg, name));
    // Bare, it would end at 247 + 1 + 7 = 255 and fit; the two quotes bring it to 257.
    EXPECT_FALSE(AddChoice(quoted, cfg, "a b c d"));  // 7 bytes bare, 9 quoted
}

TEST(MentakEditorCommand, EntryNameIsOneArgument) {
    struct Case {
        std::string editor, text, directory, command;
    };
    // A leading "-" or "+" could reach the editor as an option or command, so "./" goes in front
    // unless a directory already does. The editor text is passed on as written, even its leading
    // blank, and an over-long name gives an empty command, not a cut one.
    const Case cases[] = {
        {"vi", "KIKAN.DAT", "", "vi KIKAN.DAT"},
        {" vi", "KIKAN.DAT", "", " vi KIKAN.DAT"},
        {"vi", "../", "", "vi ../"},
        {"vi", "a b;$(x)", "", "vi 'a b;$(x)'"},
        {"vi", "-R", "", "vi ./-R"},
        {"vi", "+!sh", "", "vi './+!sh'"},
        {"vi", "K.DAT", "data", "vi data/K.DAT"},
        {"vi", "K.DAT", "/", "vi /K.DAT"},
        {"vi", "-R", "my dir", "vi 'my dir/-R'"},
        // Without an editor the name itself would be the command: nothing runs.
        {"", "evil.sh", "", ""},
        {"vi", std::string(260, 'x'), "", ""},
    };
    for (const Case& c : cases) {
        LauncherConfig cfg = config("p", "", "");
        cfg.EDITOR = c.editor;
        FileEntry entry;
        entry.text = c.text;
        EXPECT_EQ(c.command, EditorCommand(cfg, entry, c.directory)) << c.text;
    }
}

TEST(MentakEntryTable, CellShowsWhatFits) {
    struct Case {
        std::string text;
        bool directory;
        std::string shown;
    };
    const std::string kanji = platform::utf8ToCp932("測定データ記録一覧表");  // 20 bytes
    // A cell has 15 columns. A directory that is cut keeps its slash: 14 bytes of the name, then
    // "/".
    const Case cases[] = {
        {"KIKAN.DAT", false, "KIKAN.DAT"},
        {"../", true, "../"},
        {"exactly15bytes.", false, "exactly15bytes."},
        {"experiment_2024_a.dat", false, "experiment_2024"},
        {"a_long_directory_name/", true, "a_long_directo/"},
        // Seven two-byte characters fill 14 columns; the eighth would need two more.
        {kanji, false, kanji.substr(0, 14)},
        {"x" + kanji, false, "x" + kanji.substr(0, 14)},
    };
    for (const Case& c : cases) {
        FileEntry entry;
        entry.text = c.text;
        entry.directory = c.directory;
        EXPECT_EQ(c.shown, CellText(entry)) << c.text;
    }
}
