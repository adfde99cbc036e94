// Every input a fuzz target was seeded with or found a fault with, run again
// through the same checks: the readers and the saves behind them must hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../fuzz/FuzzChecks.h"
#include "Harness.h"

namespace {

namespace fs = std::filesystem;

// One row of the parameter table at the end. The same loop in KeptInputsPassTheirChecks serves
// each reader, so covering another one takes a new row and no new test.
struct Target {
    // Used twice: as the folder below the fuzz fixtures that holds the kept inputs, and as the
    // test's name suffix. GoogleTest therefore needs it unique and made of letters, digits and
    // underscores.
    const char* name;
    // Takes the bytes of one input and returns a description of the fault, or an empty string when
    // the input passes.
    std::function<std::string(std::string_view)> check;
    // Seed files from the examples and fixtures, as globs of one folder.
    std::vector<std::pair<std::string, std::string>> seeds;  // folder, extension
};

// A folder that cannot be opened gives an empty list, because the error code overload yields an
// end iterator instead of throwing. The extension is compared with its dot and by case, so ".CFG"
// and ".cfg" pick different files; an empty one takes every regular file.
std::vector<fs::path> FilesOf(const std::string& folder, const std::string& extension) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) {
        if (!e.is_regular_file()) continue;
        if (extension.empty() || e.path().extension() == extension) files.push_back(e.path());
    }
    // Directory order is unspecified; sorting makes failures appear in the same order on each run.
    std::sort(files.begin(), files.end());
    return files;
}

class FuzzRegression : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzRegression, KeptInputsPassTheirChecks) {
    const Target& t = GetParam();
    std::vector<fs::path> inputs = FilesOf(harness::fixturePath(std::string("fuzz/") + t.name), "");
    for (const auto& [folder, extension] : t.seeds) {
        for (const fs::path& p : FilesOf(folder, extension)) inputs.push_back(p);
    }
    // FilesOf is silent about a missing folder, so without this a wrong path would let the test
    // pass with nothing checked.
    ASSERT_FALSE(inputs.empty());
    for (const fs::path& input : inputs) {
        // The whole file is read as bytes and handed over in one piece. EXPECT rather than ASSERT
        // lets the remaining inputs run after a fault.
        const std::string fault = t.check(harness::readFile(input.string()));
        EXPECT_EQ(fault, "") << input;
    }
}

const std::string kExamples = harness::sourcePath("examples");

// The checks' work folder goes when the tests are done.
class WorkFolderCleanup : public ::testing::Environment {
  public:
    void TearDown() override { fuzzcheck::RemoveWorkFiles(); }
};
// The variable exists to make the call run during static initialization, before RUN_ALL_TESTS.
// GoogleTest takes ownership of the environment and deletes it, so it must not be deleted here.
const auto* const kCleanup = ::testing::AddGlobalTestEnvironment(new WorkFolderCleanup);

INSTANTIATE_TEST_SUITE_P(
    Readers, FuzzRegression,
    ::testing::Values(Target{"key_script",
                             fuzzcheck::CheckKeyScript,
                             {{harness::sourcePath("tests/fuzz/seeds/key_script"), ""}}},
                      Target{"launcher_config",
                             fuzzcheck::CheckLauncherConfig,
                             {{kExamples, ".CFG"},
                              {harness::sourcePath("tests/fuzz/seeds/launcher_config"), ""}}},
                      Target{"comment_file", fuzzcheck::CheckCommentFile, {{kExamples, ".TXT"}}},
                      Target{"data_file",
                             fuzzcheck::CheckDataFile,
                             {{kExamples, ".DAT"},
                              {harness::fixturePath("data"), ".DAT"},
                              {harness::fixturePath("graph"), ".dat"},
                              {harness::fixturePath("shell"), ".dat"}}},
                      Target{"settings_file",
                             fuzzcheck::CheckSettingsFile,
                             {{kExamples, ".cfg"},
                              {harness::fixturePath("data"), ".cfg"},
                              {harness::fixturePath("graph"), ".cfg"},
                              {harness::fixturePath("shell"), ".cfg"}}}),
    [](const ::testing::TestParamInfo<Target>& info) { return std::string(info.param.name); });

}  // namespace
