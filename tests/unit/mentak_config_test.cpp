// MENTAK.CFG lines, the configuration path and the command-line parameters.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Harness.h"
#include "LauncherConfig.h"
#include "Startup.h"
#include "platform/host/Cp932.h"
#include "platform/host/Dos.h"

using namespace mentak;

namespace {

// Checks the launcher's settings from two sources: configuration text, applied line by line or
// from a file, and start parameters, resolved to a listing directory, a mask and a batch file
// name. The configuration tests start from defaults(), apply their text and compare whole
// configurations with expectSame, so a line that changes a field it should not is caught too. The
// path tests are plain string work, but the parameter tests need real directories: their fixture
// moves the process into a temporary tree and back.
LauncherConfig defaults() {
    LauncherConfig config;
    SetConfigDefaults(config);
    return config;
}

// Takes a plain function pointer, so the lambdas in the tables cannot capture anything; the GTITLE
// case therefore builds its 80 bytes again instead of using "eighty".
LauncherConfig with(void (*change)(LauncherConfig&)) {
    LauncherConfig config = defaults();
    change(config);
    return config;
}

// EXPECT rather than ASSERT lets one run report each wrong field. A field added to LauncherConfig
// goes unchecked here until it gets its own line.
void expectSame(const LauncherConfig& expected, const LauncherConfig& actual,
                const std::string& what) {
    EXPECT_EQ(expected.GTITLE, actual.GTITLE) << what;
    EXPECT_EQ(expected.EDITOR, actual.EDITOR) << what;
    EXPECT_EQ(expected.PRO_NAM, actual.PRO_NAM) << what;
    EXPECT_EQ(expected.PARAM1, actual.PARAM1) << what;
    EXPECT_EQ(expected.PARAM2, actual.PARAM2) << what;
    EXPECT_EQ(expected.CMT_FILE, actual.CMT_FILE) << what;
}

}  // namespace

TEST(MentakConfig, DefaultsAreTheLaunchersOwn) {
    const LauncherConfig config = defaults();
    EXPECT_EQ(platform::utf8ToCp932("実験ﾃﾞｰﾀｸﾞﾗﾌ化ﾂｰﾙ File Selector "), config.GTITLE);
    EXPECT_EQ("vz.com", config.EDITOR);
    EXPECT_EQ("ploxen.exe", config.PRO_NAM);
    EXPECT_EQ("", config.PARAM1);
    EXPECT_EQ("", config.PARAM2);
    EXPECT_EQ("MT_CMT.TXT", config.CMT_FILE);
}

TEST(MentakConfig, OneLineSetsTheKeysItsKeyPartNames) {
    const std::string eighty(80, 'a');
    struct Case {
        std::string line;
        LauncherConfig expected;
    };
    // A key counts wherever it stands in the part before the first "=", in upper or lower case, so
    // MY_EDITOR sets EDITOR and PARAM12 sets PARAM1. A "*" makes a comment only in the first
    // column, and a line without "=" or a known key changes nothing.
    const Case cases[] = {
        {"EDITOR=vi", with([](LauncherConfig& c) { c.EDITOR = "vi"; })},
        // The value is kept exactly: blanks, case and further "=".
        {"EDITOR = vi -R", with([](LauncherConfig& c) { c.EDITOR = " vi -R"; })},
        {"PARAM2=-x=1 ", with([](LauncherConfig& c) { c.PARAM2 = "-x=1 "; })},
        {"editor=Nano", with([](LauncherConfig& c) { c.EDITOR = "Nano"; })},
        {"Pro_Nam=ploxen", with([](LauncherConfig& c) { c.PRO_NAM = "ploxen"; })},
        {"MY_EDITOR=ed", with([](LauncherConfig& c) { c.EDITOR = "ed"; })},
        {"PARAM12=z", with([](LauncherConfig& c) { c.PARAM1 = "z"; })},
        {"EDITOR_PRO_NAM=both", with([](LauncherConfig& c) { c.EDITOR = c.PRO_NAM = "both"; })},
        {"EDITOR_PRO_NAM=a=b", with([](LauncherConfig& c) {
             // EDITOR takes all that follows the first "="; PRO_NAM, the second key on the line,
             // takes what follows the next one. With a single "=", as in the case before, both get
             // the same value.
             c.EDITOR = "a=b";
             c.PRO_NAM = "b";
         })},
        {"*EDITOR=vi", defaults()},
        {" *EDITOR=vi", with([](LauncherConfig& c) { c.EDITOR = "vi"; })},
        {"EDITOR", defaults()},
        {"", defaults()},
        {"FOO=bar", defaults()},
        {"=vi", defaults()},
        {"PRO_NAM=", with([](LauncherConfig& c) { c.PRO_NAM = ""; })},
        {"GTITLE=" + eighty + "bbbb",
         with([](LauncherConfig& c) { c.GTITLE = std::string(80, 'a'); })},
        {"CMT_FILE=notes.txt", with([](LauncherConfig& c) { c.CMT_FILE = "notes.txt"; })},
        {platform::utf8ToCp932("GTITLE=測定 ﾃﾞｰﾀ"),
         with([](LauncherConfig& c) { c.GTITLE = platform::utf8ToCp932("測定 ﾃﾞｰﾀ"); })},
    };
    for (const Case& c : cases) {
        LauncherConfig config = defaults();
        ApplyConfigLine(config, c.line);
        expectSame(c.expected, config, c.line);
    }
}

TEST(MentakConfig, FileLinesApplyInOrderAndLongLinesAreCut) {
    harness::TempDir dir;
    const std::string path = dir.file("MENTAK.CFG");
    // The first line's key part has no "=" within its first 255 bytes: the bytes
    // after them are skipped, not read as a line of their own.
    harness::writeFile(path, std::string(255, 'X') +
                                 "EDITOR=bad\r\n"
                                 "* comment PRO_NAM=no\r\n"
                                 "PRO_NAM=first\r\n"
                                 "\r\n"
                                 "PRO_NAM=second\r\n"
                                 "PARAM1=-a\n"
                                 "PARAM2=last line without end");
    LauncherConfig config = defaults();
    ASSERT_TRUE(ReadConfigFile(config, path));
    // EDITOR keeps its default: the 255 "X" bytes use up the first line, and the "EDITOR=bad"
    // after them is dropped with it. PRO_NAM has the later of its two values.
    LauncherConfig expected = defaults();
    expected.PRO_NAM = "second";
    expected.PARAM1 = "-a";
    expected.PARAM2 = "last line without end";
    expectSame(expected, config, "file");
}

TEST(MentakConfig, CtrlZEndsTheFile) {
    harness::TempDir dir;
    const std::string path = dir.file("MENTAK.CFG");
    // 0x1A is Ctrl-Z, the DOS end-of-file mark. The escape ends at "P" because that is no hex
    // digit; a key starting with A to F, such as EDITOR, would need a split literal here.
    harness::writeFile(path, "EDITOR=vi\r\n\x1aPRO_NAM=after\r\n");
    LauncherConfig config = defaults();
    ASSERT_TRUE(ReadConfigFile(config, path));
    EXPECT_EQ("vi", config.EDITOR);
    EXPECT_EQ("ploxen.exe", config.PRO_NAM);
}

TEST(MentakConfig, ReadErrorIsReported) {
    harness::TempDir dir;
    LauncherConfig config = defaults();
    EXPECT_FALSE(ReadConfigFile(config, dir.path()));  // a directory cannot be read as a file
    EXPECT_FALSE(ReadConfigFile(config, dir.file("missing")));
}

TEST(MentakConfig, PathSplit) {
    struct Case {
        std::string path, directory, name, extension;
    };
    // Both "/" and "\" separate, and the directory keeps its last separator. Only the last dot of
    // the last part starts the extension, so "a.b/c.tar.gz" gives "c.tar" and "gz".
    const Case cases[] = {
        {"/usr/local/bin/mentak", "/usr/local/bin/", "mentak", ""},
        {"mentak", "", "mentak", ""},
        {"data\\KIKAN.DAT", "data\\", "KIKAN", "DAT"},
        {"a.b/c.tar.gz", "a.b/", "c.tar", "gz"},
        {"dir/*.json", "dir/", "*", "json"},
        {"../data", "../", "data", ""},
        {"/", "/", "", ""},
        // 0x835C is one character whose trail byte is "\".
        {"\x83\x5c.DAT", "", "\x83\x5c", "DAT"},
        {"d\\\x83\x5c\\x.c", "d\\\x83\x5c\\", "x", "c"},
    };
    for (const Case& c : cases) {
        const PathParts parts = SplitPath(c.path);
        EXPECT_EQ(c.directory, parts.directory) << c.path;
        EXPECT_EQ(c.name, parts.name) << c.path;
        EXPECT_EQ(c.extension, parts.extension) << c.path;
    }
    EXPECT_EQ("/opt/lab/MENTAK.CFG", ConfigPathFor("/opt/lab/mentak"));
    // Without a directory in the program's path the result is a bare name, relative to the current
    // directory.
    EXPECT_EQ("MENTAK.CFG", ConfigPathFor("mentak"));
}

class MentakParameters : public ::testing::Test {
  protected:
    void SetUp() override {
        // Taken before anything can fail: TearDown runs even after a failed ASSERT in SetUp and
        // needs a directory to go back to.
        here_ = platform::currentDirectory();
        ASSERT_EQ(0, mkdir(dir_.file("work").c_str(), 0755));
        ASSERT_EQ(0, mkdir(dir_.file("work/data").c_str(), 0755));
        // A real directory, so the "v1.2" case shows that a dot makes the parameter a mask even
        // when a directory of that name exists.
        ASSERT_EQ(0, mkdir(dir_.file("work/v1.2").c_str(), 0755));
        ASSERT_TRUE(platform::changeDirectory(dir_.file("work")));
    }
    // The current directory belongs to the whole process, so without this the next test would
    // start inside the temporary tree.
    void TearDown() override { platform::changeDirectory(here_); }

    harness::TempDir dir_;
    std::string here_;
};

TEST_F(MentakParameters, ListingDirectoryMaskAndBatchFile) {
    using R = ParameterResult;
    struct Case {
        std::vector<std::string> parameters;
        R result;
        std::string directory, mask, batch;
    };
    // A bare name without a dot is taken for a directory, so "data" is listed and "nothere"
    // reported missing. A mask without an extension gets "*" for it, as "K*." becomes "K*.*".
    const Case cases[] = {
        {{}, R::Ok, "", "*.*", "MT_.BAT"},
        {{"data"}, R::Ok, "data", "*.*", "MT_.BAT"},
        {{"data/"}, R::Ok, "data", "*.*", "MT_.BAT"},
        {{"data\\"}, R::Ok, "data", "*.*", "MT_.BAT"},
        {{"data/*.DAT"}, R::Ok, "data", "*.DAT", "MT_.BAT"},
        {{"data\\K*."}, R::Ok, "data", "K*.*", "MT_.BAT"},
        {{"KIKAN.DAT"}, R::Ok, "", "KIKAN.DAT", "MT_.BAT"},
        {{"*.json"}, R::Ok, "", "*.json", "MT_.BAT"},
        // A relative directory with a "." is a pattern: its last part is the mask name.
        {{"../work"}, R::Ok, "..", "work.*", "MT_.BAT"},
        {{"v1.2"}, R::Ok, "", "v1.2", "MT_.BAT"},
        {{".."}, R::Ok, "..", "*.*", "MT_.BAT"},
        {{"."}, R::Ok, ".", "*.*", "MT_.BAT"},
        // The root keeps its only separator.
        {{"/"}, R::Ok, "/", "*.*", "MT_.BAT"},
        {{"data", "OUT.BAT"}, R::Ok, "data", "*.*", "OUT.BAT"},
        {{"data", "OUT.BAT", "ignored"}, R::Ok, "data", "*.*", "OUT.BAT"},
        {{"nothere"}, R::DirectoryMissing, "nothere", "", ""},
        {{"nothere/*.DAT"}, R::DirectoryMissing, "nothere", "", ""},
        {{"data", std::string(300, 'b')}, R::BatchNameTooLong, "", "", ""},
    };
    for (const Case& c : cases) {
        std::string what;
        for (const auto& p : c.parameters) what += "[" + p + "]";
        StartupSettings settings;
        const R result = ResolveParameters(c.parameters, settings);
        EXPECT_EQ(c.result, result) << what;
        if (result == R::DirectoryMissing) {
            EXPECT_EQ(c.directory, settings.listingDirectory) << what;
        }
        if (result != R::Ok) continue;
        EXPECT_EQ(c.directory, settings.listingDirectory) << what;
        EXPECT_EQ(c.mask, settings.listingMask) << what;
        EXPECT_EQ(c.batch, settings.batchFileName) << what;
        // Naming a directory is enough to count as elsewhere, even when it is ".".
        EXPECT_EQ(!c.directory.empty(), settings.listingElsewhere) << what;
        // The cases use relative names, so a resolver that stayed in "data" would make the
        // following ones look in the wrong place.
        EXPECT_EQ(dir_.file("work"), platform::currentDirectory()) << what;
    }
}
