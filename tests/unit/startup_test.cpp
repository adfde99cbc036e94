// The command line: which arguments are files, which is the option, and the
// settings file name formed from each data file name.
#include "shell/Startup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/Cp932.h"

using namespace ploxen;

namespace {

// A command line without the program name, and what must be made of it. In rows that expect -1 the
// two flags are not compared.
struct OptionCase {
    std::vector<std::string> arguments;
    int files;  // -1: the usage message
    bool startInGraph;
    bool oneSettingsFile;
};

// The pointers refer to the strings in arguments, which stay alive for the whole call. Only the
// count is returned; the flags come back through option.
int Count(const std::vector<std::string>& arguments, StartOption& option) {
    std::vector<const char*> pointers;
    for (const std::string& a : arguments) pointers.push_back(a.c_str());
    return CountFileArguments(static_cast<int>(pointers.size()), pointers.data(), option);
}

std::vector<std::string> Names(int n) {
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) names.push_back("f" + std::to_string(i) + ".dat");
    return names;
}

// Takes the list by value, so the caller's names stay as they are and calls can be nested.
std::vector<std::string> With(std::vector<std::string> names, const std::string& last) {
    names.push_back(last);
    return names;
}

TEST(StartupTest, OptionIsTheLastOfTwoOrMoreArguments) {
    // An option is a dash followed at once by j, J or 1, and the other of the two may come next:
    // -j1 and -1j both set both flags, and further characters are ignored. Anything else, such as
    // -x or a bare dash, counts as a file. At most 11 files are accepted, and the option is not
    // one of them: 11 names and -j pass, 12 names give -1.
    const std::vector<OptionCase> cases = {
        {{}, -1, false, false},
        {{"a.dat"}, 1, false, false},
        {{"-j"}, 1, false, false},  // a lone -j is the data file
        {{"-1"}, 1, false, false},
        {{"a.dat", "-j"}, 1, true, false},
        {{"a.dat", "-J"}, 1, true, false},
        {{"a.dat", "-jq"}, 1, true, false},
        {{"a.dat", "-j1"}, 1, true, true},
        {{"a.dat", "-J1"}, 1, true, true},
        {{"a.dat", "-j1x"}, 1, true, true},
        {{"a.dat", "-j12"}, 1, true, true},
        {{"a.dat", "-1j"}, 1, true, true},
        {{"a.dat", "-1J"}, 1, true, true},
        {{"a.dat", "-1"}, 1, false, true},
        {{"a.dat", "-1x"}, 1, false, true},
        {{"a.dat", "b.dat", "-1"}, 2, false, true},
        {{"a.dat", "-x"}, 2, false, false},
        {{"a.dat", "j"}, 2, false, false},
        {{"a.dat", "-"}, 2, false, false},
        {{"a.dat", "--j"}, 2, false, false},
        {{"-j", "b.dat"}, 2, false, false},  // only the last argument is looked at
        {{"a.dat", "-j", "b.dat"}, 3, false, false},
        {Names(11), 11, false, false},
        {With(Names(11), "-j"), 11, true, false},
        {Names(12), -1, false, false},
        {With(Names(12), "-1"), -1, false, true},
    };
    for (const OptionCase& c : cases) {
        std::string what;
        for (const std::string& a : c.arguments) what += a + " ";
        SCOPED_TRACE(what);
        StartOption option;
        EXPECT_EQ(Count(c.arguments, option), c.files);
        // With -1 there is no start to configure, so the flags are left unchecked.
        if (c.files < 0) continue;
        EXPECT_EQ(option.startInGraph, c.startInGraph);
        EXPECT_EQ(option.oneSettingsFile, c.oneSettingsFile);
    }
}

TEST(StartupTest, DoubleDashEndsTheOptions) {
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> files;  // empty: the usage message
        bool startInGraph;
        bool oneSettingsFile;
    };
    // The double dash itself is neither a file nor an option, so 11 names and a double dash still
    // give 11 files. In a.dat -J -- -1 the option is looked for before the dash, where -J stands
    // last; the -1 after it is a file name.
    const std::vector<Case> cases = {
        {{"--", "-J"}, {"-J"}, false, false},
        {{"--", "--help"}, {"--help"}, false, false},
        {{"a.dat", "--", "-1"}, {"a.dat", "-1"}, false, false},
        {{"a.dat", "--", "-J", "-1"}, {"a.dat", "-J", "-1"}, false, false},
        // The option stands last before it.
        {{"a.dat", "-J", "--", "-1"}, {"a.dat", "-1"}, true, false},
        {{"-1", "--", "a.dat"}, {"a.dat"}, false, true},
        {{"a.dat", "-J1", "--"}, {"a.dat"}, true, true},
        // With one argument besides it there is still no option.
        {{"-J", "--"}, {"-J"}, false, false},
        // Only the first ends the options; a second is a file name.
        {{"a.dat", "--", "--"}, {"a.dat", "--"}, false, false},
        {{"--"}, {}, false, false},
        {With(Names(11), "--"), Names(11), false, false},
        {With(With(Names(11), "--"), "b.dat"), {}, false, false},
    };
    for (const Case& c : cases) {
        std::string what;
        for (const std::string& a : c.arguments) what += a + " ";
        SCOPED_TRACE(what);
        std::vector<const char*> pointers;
        for (const std::string& a : c.arguments) pointers.push_back(a.c_str());
        StartOption option;
        std::vector<const char*> files;
        // Unlike the plain count, this call also hands back the file names, without the option and
        // the first double dash and in the order given.
        const int count =
            TakeFileArguments(static_cast<int>(pointers.size()), pointers.data(), option, files);
        if (c.files.empty()) {
            EXPECT_EQ(count, -1);
            continue;
        }
        EXPECT_EQ(count, static_cast<int>(c.files.size()));
        // Converted to strings first, because comparing the pointers would compare addresses
        // instead of names.
        EXPECT_EQ(std::vector<std::string>(files.begin(), files.end()), c.files);
        EXPECT_EQ(option.startInGraph, c.startInGraph);
        EXPECT_EQ(option.oneSettingsFile, c.oneSettingsFile);
    }
}

// Both the data file name and the settings name formed from it may take at most 80 bytes. A name
// of 77 bytes without an extension fits by itself but is refused, since adding .cfg makes 81.
TEST(StartupTest, NamesMustFitTheirFields) {
    struct Case {
        std::string name;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {std::string(76, 'n') + ".dat", true},   // 80 bytes
        {std::string(77, 'n') + ".dat", false},  // 81 bytes
        {std::string(76, 'n'), true},            // its settings name is 80 bytes
        {std::string(77, 'n'), false},           // its settings name would be 81
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.size());
        StartOption option;
        // The long name is tried as the last argument and then in front of an option; in either
        // place one name that does not fit refuses the whole command line.
        EXPECT_EQ(Count({"a.dat", c.name}, option), c.accepted ? 2 : -1);
        EXPECT_EQ(Count({c.name, "-j"}, option), c.accepted ? 1 : -1);
    }
}

TEST(StartupTest, SettingsNameReplacesOnlyTheExtension) {
    struct Case {
        std::string data;
        std::string settings;
    };
    // The extension starts at the last dot after the last separator, which may be a slash or a
    // backslash. In exp/run.3/data the only dot belongs to a directory, so .cfg is added rather
    // than put in its place; a.b.dat loses only .dat.
    const std::vector<Case> cases = {
        {"A:\\EXP\\KIKAN.DAT", "A:\\EXP\\KIKAN.cfg"},
        {"KIKAN.DAT", "KIKAN.cfg"},
        {"data", "data.cfg"},
        {"exp/run.3/data", "exp/run.3/data.cfg"},
        {"exp\\run.3\\data", "exp\\run.3\\data.cfg"},
        {"../x/measurement.dat", "../x/measurement.cfg"},  // no 8-character cut
        {"longbasename1.dat", "longbasename1.cfg"},
        {"a.b.dat", "a.b.cfg"},
        {"a.", "a.cfg"},
        {"a.data", "a.cfg"},
        // The second byte of 表 is a backslash: no separator there.
        {platform::utf8ToCp932("a.表"), "a.cfg"},
        {platform::utf8ToCp932("表.dat"), platform::utf8ToCp932("表.cfg")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        // Room for 80 bytes and the terminator. The old text in it shows that the buffer is
        // overwritten, not appended to.
        char out[81] = "junk";
        ASSERT_TRUE(FormSettingsFileName(c.data.c_str(), out, sizeof out));
        EXPECT_EQ(std::string(out), c.settings);
    }
}

TEST(StartupTest, SettingsNameTooLongIsRefused) {
    // Ten bytes fit abcde.cfg exactly, 9 and the terminator. One letter more needs 11, and the
    // call must then return false and leave an empty string rather than a shortened name or the
    // earlier result.
    char out[10] = "junk";
    EXPECT_TRUE(FormSettingsFileName("abcde", out, sizeof out));  // 9 bytes and terminator
    EXPECT_STREQ(out, "abcde.cfg");
    EXPECT_FALSE(FormSettingsFileName("abcdef", out, sizeof out));
    EXPECT_STREQ(out, "");
}

}  // namespace
