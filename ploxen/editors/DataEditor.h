// The data list: the main file's pairs in three ruled blocks of eight, each
// block a row of pair numbers, a row of x values and a row of y values, edited
// cell by cell in place. Nothing is written to disk here; the changes stay in
// the FileSet, marked for the data save.
#pragma once

namespace ploxen {

// The number of value cells in a row of the list (three blocks of eight).
constexpr int kDataCells = 24;

// Draws the whole list of a slot: file name, count, the rules, the labels,
// the pair numbers and the values of the pairs in use.
void DrawDataList(int slot);

// Runs the list for the main file until ESC; returns 0x1B.
int DataEditor();

}  // namespace ploxen
