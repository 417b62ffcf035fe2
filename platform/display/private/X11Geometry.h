// X11Geometry: a window's place and size as they cross into X. The program
// works in logical pixels, X in device pixels: positions and sizes are
// multiplied by the scale factor on the way out (a window of W + 1 logical
// pixels is round-half-up((W + 1) x factor) device pixels) and divided back
// on the way in (the frame X reports, the pointer). The protocol carries
// positions as 16-bit signed numbers and sizes up to 32767; beyond them a
// number wraps round on the wire (a window asked for x = -38977 lands at
// 26559). Every position and size that goes to the server (a window's
// creation, moves and resizes, WM_NORMAL_HINTS) passes through here: rounded
// to the logical pixel, scaled, and clamped to what the protocol carries.
#pragma once

#include "DeviceScale.h"
#include "Point.h"
#include "Rect.h"

struct ProtocolGeometry {
	int x;
	int y;
	unsigned int width;
	unsigned int height;
};

// A logical coordinate as the protocol carries it.
int XPosition(float coordinate, DeviceScale scale);
// The device pixels of a logical width or height as the protocol carries
// them: a BRect's edges are both pixels of the window, so one more than the
// width.
unsigned int XSize(float size, DeviceScale scale);
ProtocolGeometry GeometryOf(BRect frame, DeviceScale scale);
// What X says back, in logical pixels: FrameOf(GeometryOf(frame)) is frame
// in whole logical pixels within the protocol.
BRect FrameOf(const ProtocolGeometry& geometry, DeviceScale scale);
// The logical pixel of a device pixel (the pointer).
BPoint LogicalPoint(int x, int y, DeviceScale scale);
