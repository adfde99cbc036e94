// The hard copy: the screen as a PNG, as the display shows it, and beside it
// as an SVG figure under the same name, whose lines, marks and text scale
// without loss and whose text can be selected and searched.
#pragma once
#include <string>

#include "platform/machine/Machine.h"

namespace ploxen {

namespace graphics {
class VectorPainter;
}

// The two files of one hard copy, open for writing.
struct HardCopyFiles {
    int png = -1;
    int svg = -1;
    std::string stem;  // the path without .png / .svg
};

// Creates stem.png and stem.svg in `folder`, both exclusively and never through
// a link, as ploxen-STAMP, then ploxen-STAMP-2 .. -99: a name already taken,
// by a file or by a link (even one to nothing), passes to the next stem. False,
// with nothing left behind, when no stem is free or the folder refuses.
bool CreateHardCopyFiles(const std::string& folder, const std::string& stamp, HardCopyFiles& files);

// The screen as an SVG document of 640 x 400: the graphics plane as `figure`
// drew it (its pixels when figure is nullptr), then the text cells as text in
// their colours, reversed cells on their colour, underlines and vertical
// lines as lines.
std::string ScreenSvg(const platform::Machine& machine, const graphics::VectorPainter* figure);

// Writes the machine's screen to ploxen-STAMP.png and .svg in `folder`, the
// graphics plane in the SVG as `figure` drew it (as ScreenSvg); false unless
// both were written whole (a file that was not is removed).
bool WriteHardCopy(const std::string& folder, const std::string& stamp,
                   const graphics::VectorPainter* figure);

}  // namespace ploxen
