// Colours, colour spaces, drawing modes and patterns. B_CMAP8 pixels index
// the platform's own 256-colour palette (system_colors()); the index
// B_TRANSPARENT_MAGIC_CMAP8 is transparent.
#pragma once

#include "SupportDefs.h"

struct rgb_color {
	uint8 red;
	uint8 green;
	uint8 blue;
	uint8 alpha;

	bool operator==(const rgb_color& o) const
	{
		return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha;
	}
	bool operator!=(const rgb_color& o) const { return !(*this == o); }
};

inline rgb_color make_color(uint8 r, uint8 g, uint8 b, uint8 a = 255)
{
	return rgb_color{r, g, b, a};
}

enum color_space {
	B_NO_COLOR_SPACE = 0x0000,
	B_CMAP8 = 0x0004,
	B_RGB32 = 0x0008,
	B_RGBA32 = 0x2008,
};

enum drawing_mode {
	B_OP_COPY = 0,
	B_OP_OVER = 1,
	B_OP_ERASE = 2,
	B_OP_INVERT = 3,
	B_OP_ADD = 4,
	B_OP_SUBTRACT = 5,
	B_OP_BLEND = 6,
	B_OP_MIN = 7,
	B_OP_MAX = 8,
	B_OP_SELECT = 9,
	B_OP_ALPHA = 10,
};

struct pattern {
	uint8 data[8];
};

extern const pattern B_SOLID_HIGH;
extern const pattern B_SOLID_LOW;
extern const pattern B_MIXED_COLORS;

const uint8 B_TRANSPARENT_MAGIC_CMAP8 = 0xff;
const rgb_color B_TRANSPARENT_COLOR = {0x77, 0x74, 0x77, 0x00};

struct color_map {
	int32 id;
	rgb_color color_list[256];
	uint8 inversion_map[256];
	uint8 index_map[32768];	// 15-bit RGB (5-5-5) to the nearest index
};

const color_map* system_colors();
// The palette's 256 colours alone (system_colors()->color_list), without the
// nearest-colour maps, which take a millisecond to build: enough to turn
// B_CMAP8 pixels into colours.
const rgb_color* system_palette();
// The palette index nearest to a colour (never the transparent index).
uint8 index_for_color(rgb_color color);
