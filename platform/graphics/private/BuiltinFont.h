// The built-in font that stands in when no face can be loaded (no fontconfig
// configuration, no font files): a 5 x 7 pixel design for printable ASCII,
// scaled by whole pixels (once per 12 points), a hollow box for any other
// character. Text stays readable and measurable, which is all a machine
// without fonts can ask for.
#pragma once

#include "TextEngine.h"

font_height builtin_font_height(float size);
void builtin_font_glyph(float size, uint32 codepoint, GlyphImage* image);
