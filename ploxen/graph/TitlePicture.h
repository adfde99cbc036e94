// The picture under the title texts and the main menu: a small plotted graph,
// a plant with eleven leaves and two chequered balloons on strings.
#pragma once

#include "graphics/GraphicsLayer.h"

namespace ploxen {

// Draws the picture with the painter; clears nothing.
void drawTitlePicture(graphics::Painter& painter);

}  // namespace ploxen
