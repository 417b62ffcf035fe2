// TextRuns: what a line of text is made of before any face is chosen: its
// characters, where each cluster that must stay whole starts (a character
// with its marks, a conjunct, an emoji sequence), each character's
// bidirectional level and script, and the order in which runs of different
// direction appear on screen.
#pragma once

#include <vector>

#include <SupportDefs.h>

struct TextLine {
	std::vector<uint32> codepoints;
	std::vector<int32> offsets;	// byte offset of each character, then of the end
	std::vector<bool> clusterStarts;	// per character
	std::vector<uint8> levels;	// per character: even left to right, odd right to left
	std::vector<uint32> scripts;	// per character, common and inherited ones resolved
};

// Decodes string[0..length), up to a NUL, and fills every field of line.
// Only for a process that has HarfBuzz (text_harfbuzz() is not null), as
// the engine reads lines only to shape them; without FriBidi every level
// is 0.
void text_line_read(const char* string, int32 length, TextLine* line);

// True for a character that is drawn as itself, left to right, with no
// shaping: most of Latin, Greek, Cyrillic and their punctuation.
bool text_is_plain(uint32 codepoint);
// True for a character that shows as an emoji unless a text presentation
// selector follows it.
bool text_is_emoji(uint32 codepoint);
// True for a character that has no glyph of its own (joiners, selectors,
// direction marks): a face need not have it to draw its cluster.
bool text_is_invisible(uint32 codepoint);

// The indices of runs in screen order, left to right, from each run's level.
std::vector<int32> text_visual_order(const std::vector<uint8>& levels);
