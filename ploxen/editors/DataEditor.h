// The data list: the main file's pairs in three ruled blocks of eight, each
// block a row of pair numbers, a row of x values and a row of y values, edited
// cell by cell in place. Nothing is written to disk here; the changes stay in
// the FileSet, marked for the data save.
#pragma once

namespace ploxen {

struct FileSet;
struct TextScreen;
namespace graphics {
class Painter;
}

// The number of value cells in a row of the list (three blocks of eight).
constexpr int kDataCells = 24;

// A value cell of the list: its column and row, counted from 1.
struct DataCell {
    int column;
    int row;
};

// Where DrawDataList put each pair's cells; the editor edits there.
struct DataListCells {
    DataCell x[kDataCells];
    DataCell y[kDataCells];
};

// Draws the whole list of a slot: file name, count, the rules (with the
// painter), the labels, the pair numbers and the values of the pairs in use;
// the cells say where the values went.
void DrawDataList(TextScreen& screen, graphics::Painter& painter, FileSet& files,
                  DataListCells& cells, int slot);

// Runs the list for the main file until ESC; returns 0x1B.
int DataEditor(TextScreen& screen, graphics::Painter& painter, FileSet& files,
               DataListCells& cells);

}  // namespace ploxen
