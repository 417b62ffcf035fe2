// The built-in fallback font: box glyphs sized from the point size.
#include "BuiltinFont.h"

#include <algorithm>
#include <cmath>

// Ascent and descent are each rounded up, so their sum can exceed the size: 12 gives 10 and 3,
// with no leading.
font_height builtin_font_height(float size)
{
	return font_height{std::ceil(size * 0.8f), std::ceil(size * 0.2f), 0.0f};
}

void builtin_font_glyph(float size, uint32 codepoint, GlyphImage* image)
{
	int32 advance = std::max<int32>(2, (int32)std::lround(size * 0.6f));
	image->advance = advance;
	image->left = 0;
	bool blank = codepoint == ' ' || codepoint == '\t' || codepoint < 0x20;
	if (blank) {
		image->width = 0;
		image->rows = 0;
		image->top = 0;
		image->coverage.clear();
		return;
	}
	// One column less than the advance leaves a gap between neighbouring boxes. Size 12 gives
	// advance 7 and width 6; the minimum advance of 2 keeps the width at 1 or more.
	image->width = advance - 1;
	image->rows = std::max<int32>(2, (int32)std::lround(size * 0.7f));
	image->top = image->rows;
	image->coverage.assign((size_t)image->width * image->rows, 0);
	for (int32 y = 0; y < image->rows; y++) {
		for (int32 x = 0; x < image->width; x++) {
			bool edge = x == 0 || y == 0 || x == image->width - 1 || y == image->rows - 1;
			image->coverage[(size_t)y * image->width + x] = edge ? 255 : 0;
		}
	}
}
