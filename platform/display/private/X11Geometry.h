// X11Geometry: a window's place and size as they cross into X. The protocol
// carries positions as 16-bit signed numbers and sizes up to 32767; beyond
// them a number wraps round on the wire (a window asked for x = -38977 lands
// at 26559). Every position and size that goes to the server (a window's
// creation, moves and resizes, WM_NORMAL_HINTS) passes through here: rounded
// to the pixel and clamped to what the protocol carries.
#pragma once

#include "Rect.h"

struct ProtocolGeometry {
	int x;
	int y;
	unsigned int width;
	unsigned int height;
};

// A coordinate as the protocol carries it.
int XPosition(float coordinate);
// The pixels of a width or height as the protocol carries them: a BRect's
// edges are both pixels of the window, so one more than the width.
unsigned int XSize(float size);
ProtocolGeometry GeometryOf(BRect frame);
BRect FrameOf(const ProtocolGeometry& geometry);
