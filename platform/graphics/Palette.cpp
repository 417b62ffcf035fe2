// The platform's 256-colour palette and the nearest-colour lookup behind
// B_CMAP8. Layout: 0-215 a 6x6x6 colour cube (index = 36r + 6g + b, each
// level a multiple of 51), 216-247 a ramp of 32 greys, 248-254 the colours
// the interface draws with most, 255 transparent. The cube and the ramp make
// any colour land near an entry; the UI entries make icons and widgets drawn
// in the panel greys exact.
#include "GraphicsDefs.h"

#include <algorithm>
#include <mutex>

const pattern B_SOLID_HIGH = {{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}};
const pattern B_SOLID_LOW = {{0, 0, 0, 0, 0, 0, 0, 0}};
const pattern B_MIXED_COLORS = {{0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55}};

namespace {

const rgb_color kInterfaceEntries[] = {
	{216, 216, 216, 255},	// panel
	{184, 184, 184, 255},	// panel, darkened
	{152, 152, 152, 255},	// borders
	{232, 232, 232, 255},	// menus
	{115, 145, 200, 255},	// selection
	{180, 200, 230, 255},	// list selection
	{255, 203, 0, 255},		// attention
};

int32 Distance(rgb_color a, rgb_color b)
{
	int32 dr = a.red - b.red;
	int32 dg = a.green - b.green;
	int32 db = a.blue - b.blue;
	return dr * dr * 3 + dg * dg * 4 + db * db * 2;
}

const int32 kCubeLevels = 6;
const int32 kCubeStep = 51;
const int32 kCubeEntries = kCubeLevels * kCubeLevels * kCubeLevels;
const int32 kGreys = 32;

uint8 GreyLevel(int32 grey)
{
	return (uint8)(grey * 255 / (kGreys - 1));
}

// The nearest entry, the lowest index among equally near ones, from a
// dozen candidates rather than all 255 entries: the 15-bit map needs it for
// 32,768 colours, which the start of every program that draws an icon
// would otherwise wait for. The distance is a sum of one term per channel,
// so the nearest cube entry is the nearest level on each channel (no value
// lies halfway between two levels); along the grey ramp it is a parabola,
// whose lowest ramp entries bracket its lowest point at (3r + 4g + 2b) / 9.
// The interface entries are few and taken as they are. Every candidate is
// weighed in the order of its index, so ties go as a full search would.
uint8 Nearest(const rgb_color* colors, rgb_color color)
{
	const auto level = [](uint8 value) { return (value + kCubeStep / 2) / kCubeStep; };
	int32 cube = (level(color.red) * kCubeLevels + level(color.green)) * kCubeLevels
		+ level(color.blue);
	uint8 best = (uint8)cube;
	int32 bestDistance = Distance(colors[cube], color);
	const auto weigh = [&](int32 index) {
		int32 distance = Distance(colors[index], color);
		if (distance < bestDistance) {
			bestDistance = distance;
			best = (uint8)index;
		}
	};
	int32 lowest = (3 * color.red + 4 * color.green + 2 * color.blue) / 9;
	int32 nearGrey = lowest * (kGreys - 1) / 255;
	for (int32 grey = std::max(nearGrey - 1, 0); grey <= std::min(nearGrey + 2, kGreys - 1);
		grey++)
		weigh(kCubeEntries + grey);
	for (int32 index = kCubeEntries + kGreys; index < B_TRANSPARENT_MAGIC_CMAP8; index++)
		weigh(index);
	return best;
}

void BuildPalette(rgb_color* colors)
{
	int32 index = 0;
	for (int32 r = 0; r < kCubeLevels; r++) {
		for (int32 g = 0; g < kCubeLevels; g++) {
			for (int32 b = 0; b < kCubeLevels; b++)
				colors[index++] = make_color(r * kCubeStep, g * kCubeStep, b * kCubeStep);
		}
	}
	for (int32 grey = 0; grey < kGreys; grey++)
		colors[index++] = make_color(GreyLevel(grey), GreyLevel(grey), GreyLevel(grey));
	for (const rgb_color& entry : kInterfaceEntries)
		colors[index++] = entry;
	colors[B_TRANSPARENT_MAGIC_CMAP8] = B_TRANSPARENT_COLOR;
}

void BuildMap(color_map& map)
{
	map.id = 0;
	std::copy_n(system_palette(), 256, map.color_list);
	for (int32 i = 0; i < 256; i++) {
		rgb_color c = map.color_list[i];
		map.inversion_map[i]
			= i == B_TRANSPARENT_MAGIC_CMAP8
			? B_TRANSPARENT_MAGIC_CMAP8
			: Nearest(map.color_list, make_color(255 - c.red, 255 - c.green, 255 - c.blue));
	}
	for (int32 rgb15 = 0; rgb15 < 32768; rgb15++) {
		// Expand 5 bits to 8 so that 31 maps to 255, not 248.
		auto expand = [](int32 v) { return (uint8)((v << 3) | (v >> 2)); };
		rgb_color c = make_color(expand((rgb15 >> 10) & 31), expand((rgb15 >> 5) & 31),
			expand(rgb15 & 31));
		map.index_map[rgb15] = Nearest(map.color_list, c);
	}
}

}	// namespace

const rgb_color* system_palette()
{
	static rgb_color sColors[256];
	static std::once_flag sBuilt;
	std::call_once(sBuilt, [] { BuildPalette(sColors); });
	return sColors;
}

const color_map* system_colors()
{
	static color_map sMap;
	static std::once_flag sBuilt;
	std::call_once(sBuilt, [] { BuildMap(sMap); });
	return &sMap;
}

uint8 index_for_color(rgb_color color)
{
	const color_map* map = system_colors();
	uint8 index
		= map->index_map[((color.red >> 3) << 10) | ((color.green >> 3) << 5) | (color.blue >> 3)];
	// The 15-bit map rounds away the low bits; an entry that is exactly the
	// colour (the UI greys) must win over the nearest of the rounded one.
	const rgb_color& candidate = map->color_list[index];
	if (candidate.red == color.red && candidate.green == color.green && candidate.blue == color.blue)
		return index;
	for (int32 i = 0; i < B_TRANSPARENT_MAGIC_CMAP8; i++) {
		const rgb_color& entry = map->color_list[i];
		if (entry.red == color.red && entry.green == color.green && entry.blue == color.blue)
			return (uint8)i;
	}
	return index;
}
