// TextRuns: clusters from Unicode's general categories (through HarfBuzz's
// tables), levels from FriBidi, scripts from HarfBuzz. FriBidi is loaded and
// run only for a line that holds a right-to-left character or a direction
// control, so Latin text never pays for it.
#include "TextRuns.h"

#include <algorithm>

#include "TextEngine.h"
#include "TextLibraries.h"

namespace {

struct Range {
	uint32 first;
	uint32 last;
};

bool InRanges(uint32 codepoint, const Range* ranges, size_t count)
{
	for (size_t i = 0; i < count; i++) {
		if (codepoint >= ranges[i].first && codepoint <= ranges[i].last)
			return true;
	}
	return false;
}

const Range kPlainRanges[] = {
	{0x0000, 0x02ff},	// Latin, spacing modifiers
	{0x0370, 0x0482},	// Greek, Cyrillic
	{0x048a, 0x052f},
	{0x1e00, 0x1fff},	// Latin and Greek extended
	{0x2010, 0x2027},	// punctuation
	{0x2030, 0x205e},
	{0x20a0, 0x20cf},	// currency
	{0x2100, 0x214f},	// letter-like symbols
	{0xfffd, 0xfffd},	// what a malformed byte decodes to
};

const Range kEmojiRanges[] = {
	{0x231a, 0x231b}, {0x23e9, 0x23ec}, {0x23f0, 0x23f0}, {0x23f3, 0x23f3},
	{0x25fd, 0x25fe}, {0x2614, 0x2615}, {0x2648, 0x2653}, {0x267f, 0x267f},
	{0x2693, 0x2693}, {0x26a1, 0x26a1}, {0x26aa, 0x26ab}, {0x26bd, 0x26be},
	{0x26c4, 0x26c5}, {0x26ce, 0x26ce}, {0x26d4, 0x26d4}, {0x26ea, 0x26ea},
	{0x26f2, 0x26f3}, {0x26f5, 0x26f5}, {0x26fa, 0x26fa}, {0x26fd, 0x26fd},
	{0x2705, 0x2705}, {0x270a, 0x270b}, {0x2728, 0x2728}, {0x274c, 0x274c},
	{0x274e, 0x274e}, {0x2753, 0x2755}, {0x2757, 0x2757}, {0x2795, 0x2797},
	{0x27b0, 0x27b0}, {0x27bf, 0x27bf}, {0x2b1b, 0x2b1c}, {0x2b50, 0x2b50},
	{0x2b55, 0x2b55}, {0x1f004, 0x1f004}, {0x1f0cf, 0x1f0cf}, {0x1f18e, 0x1f18e},
	{0x1f191, 0x1f19a}, {0x1f1e6, 0x1f1ff}, {0x1f201, 0x1f201}, {0x1f232, 0x1f236},
	{0x1f238, 0x1f23a}, {0x1f250, 0x1f251}, {0x1f300, 0x1f320}, {0x1f32d, 0x1f335},
	{0x1f337, 0x1f37c}, {0x1f37e, 0x1f393}, {0x1f3a0, 0x1f3ca}, {0x1f3cf, 0x1f3d3},
	{0x1f3e0, 0x1f3f0}, {0x1f3f4, 0x1f3f4}, {0x1f3f8, 0x1f43e}, {0x1f440, 0x1f440},
	{0x1f442, 0x1f4fc}, {0x1f4ff, 0x1f53d}, {0x1f54b, 0x1f54e}, {0x1f550, 0x1f567},
	{0x1f57a, 0x1f57a}, {0x1f595, 0x1f596}, {0x1f5a4, 0x1f5a4}, {0x1f5fb, 0x1f64f},
	{0x1f680, 0x1f6c5}, {0x1f6cc, 0x1f6cc}, {0x1f6d0, 0x1f6d2}, {0x1f6d5, 0x1f6d7},
	{0x1f6dc, 0x1f6df}, {0x1f6eb, 0x1f6ec}, {0x1f6f4, 0x1f6fc}, {0x1f7e0, 0x1f7eb},
	{0x1f7f0, 0x1f7f0}, {0x1f90c, 0x1f93a}, {0x1f93c, 0x1f945}, {0x1f947, 0x1f9ff},
	{0x1fa70, 0x1faff},
};

const Range kInvisibleRanges[] = {
	{0x200b, 0x200f}, {0x202a, 0x202e}, {0x2060, 0x206f}, {0xfe00, 0xfe0f},
	{0xfeff, 0xfeff}, {0xe0000, 0xe0fff},
};

// Every character that may be right-to-left or a direction control, and
// more: a line with none of them has every level 0 without asking FriBidi,
// which is then not even loaded.
const Range kMaybeRightToLeftRanges[] = {
	{0x0590, 0x08ff},	// Hebrew, Arabic, Syriac, Thaana, NKo and their neighbours
	{0x200f, 0x200f}, {0x202a, 0x202e}, {0x2066, 0x2069},	// direction controls
	{0xfb1d, 0xfdff}, {0xfe70, 0xfeff},	// presentation forms
	{0x10800, 0x10fff}, {0x1e800, 0x1efff},	// historic and other right-to-left scripts
};

const uint32 kZeroWidthJoiner = 0x200d;

// The viramas that join two consonants into one conjunct cluster.
bool IsLinker(uint32 codepoint)
{
	const uint32 kLinkers[] = {0x094d, 0x09cd, 0x0acd, 0x0b4d, 0x0c4d, 0x0d4d};
	return std::find(std::begin(kLinkers), std::end(kLinkers), codepoint) != std::end(kLinkers);
}

bool IsRegionalIndicator(uint32 codepoint)
{
	return codepoint >= 0x1f1e6 && codepoint <= 0x1f1ff;
}

// HarfBuzz's own Unicode tables, with the library they come from.
struct Unicode {
	const HarfBuzzCalls& harfbuzz;
	hb_unicode_funcs_t* funcs;
};

bool IsMark(const Unicode& unicode, uint32 codepoint)
{
	hb_unicode_general_category_t category
		= unicode.harfbuzz.hb_unicode_general_category(unicode.funcs, codepoint);
	return category == HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK
		|| category == HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK
		|| category == HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK;
}

bool IsLetter(const Unicode& unicode, uint32 codepoint)
{
	return unicode.harfbuzz.hb_unicode_general_category(unicode.funcs, codepoint)
		== HB_UNICODE_GENERAL_CATEGORY_OTHER_LETTER;
}

// Whether character i continues the cluster of the one before it.
bool ContinuesCluster(const Unicode& unicode, const std::vector<uint32>& codepoints, size_t i,
	int32* regionalCount)
{
	uint32 codepoint = codepoints[i];
	uint32 previous = codepoints[i - 1];
	if (IsRegionalIndicator(codepoint)) {
		// Flags are pairs: the second of each pair joins the first.
		*regionalCount = IsRegionalIndicator(previous) ? *regionalCount + 1 : 1;
		return *regionalCount % 2 == 0;
	}
	if (IsMark(unicode, codepoint) || text_is_invisible(codepoint)
		|| (codepoint >= 0x1f3fb && codepoint <= 0x1f3ff))
		return true;
	if (previous == kZeroWidthJoiner && i >= 2)
		return text_is_emoji(codepoint) || IsLinker(codepoints[i - 2]);
	return IsLinker(previous) && IsLetter(unicode, codepoint);
}

bool MayNeedBidi(const std::vector<uint32>& codepoints)
{
	return std::any_of(codepoints.begin(), codepoints.end(), [](uint32 codepoint) {
		return InRanges(codepoint, kMaybeRightToLeftRanges, std::size(kMaybeRightToLeftRanges));
	});
}

// Whether the line holds a right-to-left character or a direction control,
// by FriBidi's own tables.
bool NeedsBidi(const FriBidiCalls& fribidi, const std::vector<uint32>& codepoints)
{
	for (uint32 codepoint : codepoints) {
		FriBidiCharType type = fribidi.fribidi_get_bidi_type(codepoint);
		if (FRIBIDI_IS_RTL(type) || FRIBIDI_IS_EXPLICIT(type) || FRIBIDI_IS_ISOLATE(type))
			return true;
	}
	return false;
}

void ResolveLevels(TextLine* line)
{
	size_t count = line->codepoints.size();
	line->levels.assign(count, 0);
	const FriBidiCalls* fribidi = MayNeedBidi(line->codepoints) ? text_fribidi() : nullptr;
	if (fribidi == nullptr || !NeedsBidi(*fribidi, line->codepoints))
		return;
	std::vector<FriBidiCharType> types(count);
	std::vector<FriBidiBracketType> brackets(count);
	const FriBidiChar* text = line->codepoints.data();
	fribidi->fribidi_get_bidi_types(text, (FriBidiStrIndex)count, types.data());
	fribidi->fribidi_get_bracket_types(text, (FriBidiStrIndex)count, types.data(), brackets.data());
	FriBidiParType direction = FRIBIDI_PAR_ON;
	std::vector<FriBidiLevel> levels(count);
	if (fribidi->fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), (FriBidiStrIndex)count,
			&direction, levels.data()) == 0)
		return;
	for (size_t i = 0; i < count; i++)
		line->levels[i] = (uint8)levels[i];
}

bool IsRealScript(hb_script_t script)
{
	return script != HB_SCRIPT_COMMON && script != HB_SCRIPT_INHERITED
		&& script != HB_SCRIPT_UNKNOWN;
}

// Spaces, digits and marks take the script around them, so that a word and
// the punctuation after it shape as one run.
void ResolveScripts(const Unicode& unicode, TextLine* line)
{
	size_t count = line->codepoints.size();
	line->scripts.assign(count, HB_SCRIPT_COMMON);
	hb_script_t current = HB_SCRIPT_COMMON;
	size_t firstReal = count;
	for (size_t i = 0; i < count; i++) {
		hb_script_t script = unicode.harfbuzz.hb_unicode_script(unicode.funcs, line->codepoints[i]);
		if (IsRealScript(script)) {
			current = script;
			firstReal = std::min(firstReal, i);
		}
		line->scripts[i] = current;
	}
	for (size_t i = 0; i < firstReal && firstReal < count; i++)
		line->scripts[i] = line->scripts[firstReal];
}

}	// namespace

void text_line_read(const char* string, int32 length, TextLine* line)
{
	line->codepoints.clear();
	line->offsets.clear();
	int32 index = 0;
	while (string != nullptr && index < length && string[index] != '\0') {
		line->offsets.push_back(index);
		line->codepoints.push_back(TextEngine::DecodeUTF8(string, length, &index));
	}
	line->offsets.push_back(index);

	const HarfBuzzCalls& harfbuzz = *text_harfbuzz();
	Unicode unicode{harfbuzz, harfbuzz.hb_unicode_funcs_get_default()};
	size_t count = line->codepoints.size();
	line->clusterStarts.assign(count, true);
	int32 regionalCount = IsRegionalIndicator(count > 0 ? line->codepoints[0] : 0) ? 1 : 0;
	for (size_t i = 1; i < count; i++)
		line->clusterStarts[i] = !ContinuesCluster(unicode, line->codepoints, i, &regionalCount);
	ResolveLevels(line);
	ResolveScripts(unicode, line);
}

bool text_is_plain(uint32 codepoint)
{
	return InRanges(codepoint, kPlainRanges, std::size(kPlainRanges));
}

bool text_is_emoji(uint32 codepoint)
{
	return InRanges(codepoint, kEmojiRanges, std::size(kEmojiRanges));
}

bool text_is_invisible(uint32 codepoint)
{
	return InRanges(codepoint, kInvisibleRanges, std::size(kInvisibleRanges));
}

std::vector<int32> text_visual_order(const std::vector<uint8>& levels)
{
	std::vector<int32> order(levels.size());
	for (size_t i = 0; i < order.size(); i++)
		order[i] = (int32)i;
	if (levels.empty())
		return order;
	uint8 highest = *std::max_element(levels.begin(), levels.end());
	uint8 lowestOdd = 255;
	for (uint8 level : levels) {
		if (level % 2 == 1)
			lowestOdd = std::min(lowestOdd, level);
	}
	// From the highest level down to the lowest odd one, every stretch of
	// runs at that level or above reverses.
	for (int32 level = highest; level >= lowestOdd && level > 0; level--) {
		size_t i = 0;
		while (i < order.size()) {
			if (levels[order[i]] < level) {
				i++;
				continue;
			}
			size_t end = i;
			while (end < order.size() && levels[order[end]] >= level)
				end++;
			std::reverse(order.begin() + (ptrdiff_t)i, order.begin() + (ptrdiff_t)end);
			i = end;
		}
	}
	return order;
}
