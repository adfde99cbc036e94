// The picture under the title texts and the main menu: a small plotted graph,
// a plant with eleven leaves and two chequered balloons on strings.
#pragma once
#include <cstdint>
#include <span>

namespace ploxen {

// Draws the picture on the graphics surface; clears nothing.
void drawTitlePicture();

// The balloons' checks: the pixels graphics::tilePaint paints from (x, y)
// with the tile (rows of three plane bytes) inside the border colour, found
// in runs, several times faster than the general paint.
void paintChecks(int x, int y, std::span<const uint8_t> tile, int borderColour);

}  // namespace ploxen
