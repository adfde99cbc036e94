// The picture under the title texts and the main menu: a small plotted graph,
// a plant with eleven leaves and two chequered balloons on strings.
#pragma once

// Draws the picture on the graphics surface; clears nothing.
void drawTitlePicture();
