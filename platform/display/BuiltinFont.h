// The built-in font that stands in when no face can be loaded (no fontconfig
// configuration, no font files): every visible character is a hollow box of
// the size's proportions and a space is blank. Text stays measurable and its
// layout readable, which is all a machine without fonts can ask for.
#pragma once

#include "TextEngine.h"

font_height builtin_font_height(float size);
void builtin_font_glyph(float size, uint32 codepoint, GlyphImage* image);
