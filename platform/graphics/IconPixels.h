// IconPixels: a picture made into one of the platform's B_CMAP8 icons,
// size x size palette indexes, row after row.
//
// The picture is fitted into the square, keeping its proportions, and
// centred; each pixel of the icon is the average of the picture's pixels
// that it covers, weighted by their alpha, so that the colour of
// transparent pixels does not bleed into the edges of a shape scaled down.
// Then a pixel less than half opaque becomes transparent and any other the
// nearest colour of the palette. A picture of the icon's own size is taken
// pixel for pixel.
#pragma once

#include <vector>

#include "Framebuffer.h"

// Empty for an empty picture or a size that is not positive.
std::vector<uint8> icon_from_pixels(const Framebuffer& picture, int32 size);
