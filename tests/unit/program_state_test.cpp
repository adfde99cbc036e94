// Two runs' states side by side in one process: what one loads, edits and
// moves on the graph screen never shows in the other, and the second starts
// as a fresh run does.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "Harness.h"
#include "MachineView.h"
#include "TestProgram.h"
#include "data/FileSet.h"
#include "data/FormatReal.h"
#include "editors/DataEditor.h"
#include "graph/GraphScreen.h"
#include "graph/GraphState.h"
#include "platform/machine/Machine.h"
#include "platform/machine/private/Headless.h"
#include "shell/FileScreens.h"
#include "shell/ProgramState.h"

using namespace ploxen;

namespace {

// Starts the run's graphics and loads its main file, in the list's format 8.4.
void LoadMainFile(ProgramState& run, const std::string& path) {
    ASSERT_EQ(run.graphics.init(graphics::kFarMemory | graphics::kPaintWorkSize, 3000), 1);
    FileSlot& slot = run.files.slots[0];
    std::strcpy(slot.dataFileName, path.c_str());
    LoadDataFile(run, path.c_str(), 0);
    slot.settings.sx = 100;
    slot.settings.sy = 340;
    slot.settings.xdot = slot.settings.ydot = 320;
    slot.settings.gxmax = slot.settings.gymax = 25;
    slot.settings.d_format = 8.4;
    DeriveValueFormat(slot.settings);
}

// Runs the data list with the keys, which end it.
void EditData(ProgramState& run, const std::string& keys) {
    platform::setKeyScript(keys);
    EXPECT_EQ(DataEditor(run.screen, run.graphics.painter(), run.files, run.dataCells), 0x1B);
    EXPECT_EQ(platform::keyScriptLeft(), 0u);
}

void VisitGraph(ProgramState& run, const std::string& keys) {
    platform::setKeyScript(keys);
    runGraphScreen(run.graph, run.files, run.screen, run.graphics.painter());
    EXPECT_EQ(platform::keyScriptLeft(), 0u);
}

TEST(ProgramState, TwoRunsInOneProcessShareNothing) {
    harness::TempDir dir;
    const std::string path = dir.file("a.DAT");
    harness::writeFile(path, harness::readFile(harness::fixturePath("data/ten_pairs.DAT")));

    // The first run: x of pair 1 becomes 9, the graph screen's data window
    // is shown and moved on to pair 3.
    const auto first = std::make_unique<TestProgram>();
    LoadMainFile(*first, path);
    EditData(*first, "9{RET}{ESC}");
    VisitGraph(*first, "{HELP}{RIGHT}{RIGHT}{ESC}");
    const FileSlot& edited = first->files.slots[0];
    ASSERT_EQ(edited.table.x[0], 9.0);
    ASSERT_GT(edited.table.pointLine[0], 0) << "the pair is marked changed";
    ASSERT_EQ(edited.dataModified, 1);
    ASSERT_EQ(first->graph.dataWindowMode, DataWindowMode::Shown);
    ASSERT_EQ(first->graph.dataWindowNumber, 3);

    // The second run, while the first still stands, begins as a run begins.
    const auto second = std::make_unique<TestProgram>();
    const FileSlot& fresh = second->files.slots[0];
    EXPECT_EQ(fresh.dataFileName[0], '\0');
    EXPECT_EQ(fresh.table.count, 0);
    EXPECT_EQ(fresh.table.x[0], 0.0);
    EXPECT_EQ(fresh.table.pointLine[0], 0);
    EXPECT_EQ(fresh.dataModified, 0);
    EXPECT_FALSE(fresh.loadedLines.identity.known);
    EXPECT_EQ(second->files.MainSlot, 0);
    EXPECT_EQ(second->graph.dataWindowMode, DataWindowMode::Hidden);
    EXPECT_EQ(second->graph.dataWindowNumber, 1);
    EXPECT_EQ(second->graph.settingsSelection, 0);
    EXPECT_FALSE(second->graphics.initialised()) << "the first run's painter is its own";
    EXPECT_FALSE(second->windowTitleChanged);

    // Driven over the same file, it shows the file as it is on disk.
    LoadMainFile(*second, path);
    EXPECT_EQ(fresh.table.x[0], 1.0);
    EXPECT_EQ(fresh.table.pointLine[0], -2);
    EditData(*second, "{ESC}");
    EXPECT_EQ(view::shown(14, 6, 8), "  1.0000") << "pair 1 as the file holds it";
    VisitGraph(*second, "{HELP}{ESC}");
    EXPECT_EQ(view::shown(57, 17, 13), "番号 :      1") << "the data window starts at pair 1";

    // And the first run is as it was left.
    EXPECT_EQ(edited.table.x[0], 9.0);
    EXPECT_EQ(first->graph.dataWindowNumber, 3);
    EditData(*first, "{ESC}");
    EXPECT_EQ(view::shown(14, 6, 8), "  9.0000");
    platform::setKeyScript("");
}

}  // namespace
