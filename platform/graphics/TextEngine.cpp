// TextEngine: faces and their glyph caches, the glyph-by-glyph layout of
// plain text, and the shaped layout of everything else: clusters given
// faces, runs ordered for the screen, HarfBuzz's glyphs placed on whole
// pixels.
#include "TextEngine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <unordered_set>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "BuiltinFont.h"
#include "FontLookup.h"
#include "TextLibraries.h"
#include "TextRuns.h"

namespace {

const float kMinimumSize = 1.0f;
const float kMaximumSize = 512.0f;
const uint32 kReplacementCharacter = 0xfffd;
const uint32 kTextSelector = 0xfe0e;
const uint32 kEmojiSelector = 0xfe0f;
const uint32 kEmojiMemo = 0;	// no script has this tag

float SanitizedSize(float size)
{
	if (!std::isfinite(size))
		return 12.0f;
	return std::clamp(size, kMinimumSize, kMaximumSize);
}

// 26.6 fixed point to whole pixels, halves up.
int32 Round26(int64 value)
{
	return (int32)((value + 32) >> 6);
}

// A premultiplied pixel: blue, green, red, alpha, as FreeType's colour
// bitmaps hold them.
using Pixel = std::array<uint32, 4>;

std::vector<Pixel> ReadPixels(const FT_Bitmap& bitmap)
{
	std::vector<Pixel> pixels((size_t)bitmap.width * bitmap.rows);
	for (uint32 y = 0; y < bitmap.rows; y++) {
		const uint8* row = bitmap.buffer + (ptrdiff_t)y * bitmap.pitch;
		for (uint32 x = 0; x < bitmap.width; x++) {
			Pixel& pixel = pixels[(size_t)y * bitmap.width + x];
			if (bitmap.pixel_mode == FT_PIXEL_MODE_BGRA)
				pixel = {row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]};
			else if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
				pixel = {0, 0, 0, (row[x >> 3] & (0x80 >> (x & 7))) ? 255u : 0u};
			else
				pixel = {0, 0, 0, row[x]};
		}
	}
	return pixels;
}

// Box filter: each new pixel averages the source area it covers. Colour
// bitmap faces come in one large size and are scaled to the text's.
std::vector<Pixel> Resample(const std::vector<Pixel>& source, int32 width, int32 rows,
	float scale, int32 newWidth, int32 newRows)
{
	std::vector<Pixel> result((size_t)newWidth * newRows);
	for (int32 y = 0; y < newRows; y++) {
		int32 top = std::min(rows - 1, (int32)(y / scale));
		int32 bottom = std::clamp((int32)std::ceil((y + 1) / scale), top + 1, rows);
		for (int32 x = 0; x < newWidth; x++) {
			int32 left = std::min(width - 1, (int32)(x / scale));
			int32 right = std::clamp((int32)std::ceil((x + 1) / scale), left + 1, width);
			Pixel sum = {0, 0, 0, 0};
			for (int32 sy = top; sy < bottom; sy++) {
				for (int32 sx = left; sx < right; sx++) {
					const Pixel& pixel = source[(size_t)sy * width + sx];
					for (int32 channel = 0; channel < 4; channel++)
						sum[channel] += pixel[channel];
				}
			}
			uint32 count = (uint32)((bottom - top) * (right - left));
			for (int32 channel = 0; channel < 4; channel++)
				sum[channel] = (sum[channel] + count / 2) / count;
			result[(size_t)y * newWidth + x] = sum;
		}
	}
	return result;
}

// The rendered glyph in the slot, scaled when its face is a bitmap face
// drawn at another size.
void CopyGlyph(FT_GlyphSlot slot, float scale, GlyphImage* image)
{
	const FT_Bitmap& bitmap = slot->bitmap;
	std::vector<Pixel> pixels = ReadPixels(bitmap);
	image->width = (int32)bitmap.width;
	image->rows = (int32)bitmap.rows;
	image->left = slot->bitmap_left;
	image->top = slot->bitmap_top;
	image->advance = (int32)std::lround(slot->advance.x * scale / 64);
	if (scale != 1.0f && image->width > 0 && image->rows > 0) {
		int32 width = std::max(1, (int32)std::lround(image->width * scale));
		int32 rows = std::max(1, (int32)std::lround(image->rows * scale));
		pixels = Resample(pixels, image->width, image->rows, scale, width, rows);
		image->width = width;
		image->rows = rows;
		image->left = (int32)std::lround(image->left * scale);
		image->top = (int32)std::lround(image->top * scale);
	}
	bool color = bitmap.pixel_mode == FT_PIXEL_MODE_BGRA;
	image->coverage.resize(pixels.size());
	if (color)
		image->colors.resize(pixels.size());
	for (size_t i = 0; i < pixels.size(); i++) {
		const Pixel& pixel = pixels[i];
		image->coverage[i] = (uint8)pixel[3];
		if (!color || pixel[3] == 0)
			continue;
		auto straight = [&](uint32 value) { return std::min(255u, value * 255 / pixel[3]); };
		image->colors[i] = (straight(pixel[2]) << 16) | (straight(pixel[1]) << 8) | straight(pixel[0]);
	}
}

using GlyphCache = std::unordered_map<uint32, std::unique_ptr<GlyphImage>>;

// The cached image for key, rendered into the cache the first time.
template<typename Render>
const GlyphImage* Cached(GlyphCache* cache, uint32 key, Render render)
{
	auto found = cache->find(key);
	if (found != cache->end())
		return found->second.get();
	auto image = std::make_unique<GlyphImage>();
	render(image.get());
	const GlyphImage* result = image.get();
	cache->emplace(key, std::move(image));
	return result;
}

}	// namespace

struct TextEngine::Library {
	FT_Library freetype = nullptr;
	FontLookup lookup;
	hb_buffer_t* buffer = nullptr;	// made for the first shaped text
	TextLine line;	// the line being shaped, kept for its storage

	Library()
	{
		if (FT_Init_FreeType(&freetype) != 0)
			freetype = nullptr;
	}
	~Library()
	{
		if (buffer != nullptr)
			text_harfbuzz()->hb_buffer_destroy(buffer);
		if (freetype != nullptr)
			FT_Done_FreeType(freetype);
	}
};

struct TextEngine::SizedFace {
	FT_Face face = nullptr;	// null: the built-in font
	std::string file;
	int index = 0;
	float size = 12.0f;
	float bitmapScale = 1.0f;	// a bitmap face's glyphs, to the text's size
	font_height height = {};
	std::string family;	// what a primary face was asked for, to find fallbacks
	std::string style;
	GlyphCache glyphs;	// by character
	GlyphCache shapedGlyphs;	// by glyph index
	hb_font_t* shaper = nullptr;	// made for the first shaped run
	// Fallbacks of a primary face: the last face found for each script (or
	// for emoji), tried first for the next character of that script, and the
	// characters no face has.
	std::unordered_map<uint32, SizedFace*> fallbacks;
	std::unordered_set<uint64> uncovered;

	~SizedFace()
	{
		if (shaper != nullptr)
			text_harfbuzz()->hb_font_destroy(shaper);
		if (face != nullptr)
			FT_Done_Face(face);
	}

	bool Covers(uint32 codepoint) const
	{
		return face != nullptr && FT_Get_Char_Index(face, codepoint) != 0;
	}

	hb_font_t* Shaper(const HarfBuzzCalls& harfbuzz)
	{
		if (shaper != nullptr)
			return shaper;
		hb_blob_t* blob = harfbuzz.hb_blob_create_from_file_or_fail(file.c_str());
		hb_face_t* hbFace = harfbuzz.hb_face_create(
			blob != nullptr ? blob : harfbuzz.hb_blob_get_empty(), index);
		harfbuzz.hb_blob_destroy(blob);
		shaper = harfbuzz.hb_font_create(hbFace);
		harfbuzz.hb_face_destroy(hbFace);
		// Positions in 26.6 pixels at the face's size.
		int32 scale = (int32)std::lround(size * 64);
		harfbuzz.hb_font_set_scale(shaper, scale, scale);
		harfbuzz.hb_font_set_ppem(shaper, (uint32)std::lround(size), (uint32)std::lround(size));
		return shaper;
	}
};

// Characters [start, end) of the line, drawn with one face in one direction
// and script; plain runs are laid out glyph by glyph, the others shaped.
struct TextEngine::Run {
	size_t start;
	size_t end;
	SizedFace* face;
	uint8 level;
	uint32 script;
	bool plain;
};

TextEngine& TextEngine::Default()
{
	// Never destroyed: window threads may still measure text while the
	// process exits.
	static TextEngine* sEngine = new TextEngine;
	return *sEngine;
}

TextEngine::TextEngine()
	:
	fLibrary(std::make_unique<Library>())
{
}

TextEngine::~TextEngine() = default;

uint32 TextEngine::DecodeUTF8(const char* string, int32 length, int32* index)
{
	const uint8* bytes = (const uint8*)string;
	uint8 lead = bytes[(*index)++];
	if (lead < 0x80)
		return lead;
	int32 extra;
	uint32 codepoint;
	uint32 minimum;
	if ((lead & 0xe0) == 0xc0) {
		extra = 1;
		codepoint = lead & 0x1f;
		minimum = 0x80;
	} else if ((lead & 0xf0) == 0xe0) {
		extra = 2;
		codepoint = lead & 0x0f;
		minimum = 0x800;
	} else if ((lead & 0xf8) == 0xf0) {
		extra = 3;
		codepoint = lead & 0x07;
		minimum = 0x10000;
	} else
		return kReplacementCharacter;
	if (*index + extra > length)
		return kReplacementCharacter;
	for (int32 i = 0; i < extra; i++) {
		uint8 next = bytes[*index + i];
		if ((next & 0xc0) != 0x80)
			return kReplacementCharacter;
		codepoint = (codepoint << 6) | (next & 0x3f);
	}
	*index += extra;
	if (codepoint < minimum || codepoint > 0x10ffff || (codepoint >= 0xd800 && codepoint <= 0xdfff))
		return kReplacementCharacter;
	return codepoint;
}

TextEngine::SizedFace* TextEngine::FaceFor(const FontSpec& font)
{
	const char* family = font.family != nullptr ? font.family : "";
	const char* style = font.style != nullptr ? font.style : "";
	float size = SanitizedSize(font.size);
	std::string key = std::string(family) + "\n" + style + "\n"
		+ std::to_string((int32)std::lround(size * 64));
	auto found = fFaces.find(key);
	if (found != fFaces.end())
		return found->second.get();

	FaceLocation location;
	std::unique_ptr<SizedFace> sized;
	if (fLibrary->freetype != nullptr && fLibrary->lookup.Find(family, style, &location))
		sized = LoadFace(location.file, location.index, size);
	if (sized == nullptr) {
		sized = std::make_unique<SizedFace>();
		sized->size = size;
		sized->height = builtin_font_height(size);
	}
	sized->family = family;
	sized->style = style;
	SizedFace* result = sized.get();
	fFaces.emplace(key, std::move(sized));
	return result;
}

// A fallback face, shared by every primary face of that size.
TextEngine::SizedFace* TextEngine::FaceAt(const std::string& file, int index, float size)
{
	std::string key = "\n" + file + "\n" + std::to_string(index) + "\n"
		+ std::to_string((int32)std::lround(size * 64));
	auto found = fFaces.find(key);
	if (found != fFaces.end())
		return found->second.get();
	std::unique_ptr<SizedFace> sized = LoadFace(file, index, size);
	SizedFace* result = sized.get();
	if (sized != nullptr)
		fFaces.emplace(key, std::move(sized));
	return result;
}

std::unique_ptr<TextEngine::SizedFace> TextEngine::LoadFace(const std::string& file, int index,
	float size)
{
	auto sized = std::make_unique<SizedFace>();
	if (FT_New_Face(fLibrary->freetype, file.c_str(), index, &sized->face) != 0) {
		sized->face = nullptr;
		return nullptr;
	}
	sized->file = file;
	sized->index = index;
	sized->size = size;
	FT_Face face = sized->face;
	if (!FT_IS_SCALABLE(face) && face->num_fixed_sizes > 0) {
		// A bitmap face (colour emoji): the smallest size at least as large
		// as the text, else the largest, scaled when drawn.
		int32 best = 0;
		for (int32 i = 0; i < face->num_fixed_sizes; i++) {
			float ppem = face->available_sizes[i].y_ppem / 64.0f;
			float bestPpem = face->available_sizes[best].y_ppem / 64.0f;
			if ((ppem >= size && (bestPpem < size || ppem < bestPpem))
				|| (bestPpem < size && ppem > bestPpem))
				best = i;
		}
		FT_Select_Size(face, best);
		sized->bitmapScale = size / (face->available_sizes[best].y_ppem / 64.0f);
	} else
		FT_Set_Char_Size(face, 0, (FT_F26Dot6)std::lround(size * 64), 72, 72);
	const FT_Size_Metrics& metrics = face->size->metrics;
	float scale = sized->bitmapScale / 64.0f;
	sized->height.ascent = std::ceil(metrics.ascender * scale);
	sized->height.descent = std::ceil(-metrics.descender * scale);
	sized->height.leading = std::max(0.0f,
		std::ceil(metrics.height * scale) - sized->height.ascent - sized->height.descent);
	return sized;
}

const GlyphImage* TextEngine::GlyphFor(SizedFace* face, uint32 codepoint)
{
	return Cached(&face->glyphs, codepoint, [&](GlyphImage* image) {
		if (face->face == nullptr
			|| FT_Load_Char(face->face, codepoint, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) {
			builtin_font_glyph(face->size, codepoint, image);
			image->missing = codepoint < 0x20 || codepoint > 0x7e;
			return;
		}
		CopyGlyph(face->face->glyph, 1.0f, image);
		image->advance = (int32)((face->face->glyph->advance.x + 32) >> 6);
		image->missing = face->face->glyph->glyph_index == 0;
	});
}

// Shaped glyphs keep their outlines' widths (light hinting moves nothing
// sideways), so they sit where HarfBuzz's unhinted positions put them.
const GlyphImage* TextEngine::ShapedGlyphFor(SizedFace* face, uint32 glyph)
{
	return Cached(&face->shapedGlyphs, glyph, [&](GlyphImage* image) {
		int32 flags = FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT;
		if (FT_HAS_COLOR(face->face))
			flags |= FT_LOAD_COLOR;
		if (FT_Load_Glyph(face->face, glyph, flags) == 0)
			CopyGlyph(face->face->glyph, face->bitmapScale, image);
		image->missing = glyph == 0;
	});
}

// The plain road, when the text takes it or when nothing could shape it:
// the built-in font, or a process without HarfBuzz, which then draws every
// character as the face has it (its box for what it lacks). False when the
// text must be shaped; only then is HarfBuzz loaded.
bool TextEngine::LayoutUnshaped(SizedFace* face, const char* string, int32 length,
	std::vector<PlacedGlyph>* glyphs, std::vector<int32>* boundaries, int32* advance)
{
	if (LayoutPlain(face, string, length, face->face == nullptr, glyphs, boundaries, advance))
		return true;
	return text_harfbuzz() == nullptr
		&& LayoutPlain(face, string, length, true, glyphs, boundaries, advance);
}

// The common case, as fast as it ever was: every character plain and in the
// face, or, asItCan, every character as the face draws it. False, with
// nothing laid out, when some character needs more.
bool TextEngine::LayoutPlain(SizedFace* face, const char* string, int32 length, bool asItCan,
	std::vector<PlacedGlyph>* glyphs, std::vector<int32>* boundaries, int32* advance)
{
	size_t firstGlyph = glyphs != nullptr ? glyphs->size() : 0;
	size_t firstBoundary = boundaries != nullptr ? boundaries->size() : 0;
	int32 pen = 0;
	int32 index = 0;
	while (index < length && string[index] != '\0') {
		int32 start = index;
		uint32 codepoint = DecodeUTF8(string, length, &index);
		const GlyphImage* image = nullptr;
		if (asItCan || codepoint < 0x0300 || text_is_plain(codepoint))
			image = GlyphFor(face, codepoint);
		if (image == nullptr || (image->missing && !asItCan)) {
			if (glyphs != nullptr)
				glyphs->resize(firstGlyph);
			if (boundaries != nullptr)
				boundaries->resize(firstBoundary);
			return false;
		}
		if (glyphs != nullptr)
			glyphs->push_back(PlacedGlyph{image, pen, 0, 0, image->advance, start});
		if (boundaries != nullptr)
			boundaries->push_back(start);
		pen += image->advance;
	}
	if (boundaries != nullptr)
		boundaries->push_back(index);
	*advance = pen;
	return true;
}

int32 TextEngine::LayoutShaped(SizedFace* face, const char* string, int32 length,
	std::vector<PlacedGlyph>* glyphs, std::vector<int32>* boundaries)
{
	TextLine& line = fLibrary->line;
	text_line_read(string, length, &line);
	std::vector<Run> runs = Itemize(face);
	std::vector<uint8> levels;
	for (const Run& run : runs)
		levels.push_back(run.level);

	// Where the shaper starts a cluster; a cut must also fall on the start
	// of a character's own cluster, which the shaper may merge (ligatures).
	std::vector<bool> shapedStarts(line.codepoints.size(), false);
	int64 pen = 0;
	for (int32 index : text_visual_order(levels)) {
		const Run& run = runs[index];
		shapedStarts[run.start] = true;
		if (!run.plain) {
			Shape(run, &pen, glyphs, &shapedStarts);
			continue;
		}
		for (size_t i = run.start; i < run.end; i++) {
			const GlyphImage* image = GlyphFor(face, line.codepoints[i]);
			int32 penX = Round26(pen);
			if (glyphs != nullptr)
				glyphs->push_back(PlacedGlyph{image, penX, 0, 0, image->advance, line.offsets[i]});
			pen += (int64)image->advance * 64;
			shapedStarts[i] = true;
		}
	}
	if (boundaries != nullptr) {
		for (size_t i = 0; i < line.codepoints.size(); i++) {
			if (line.clusterStarts[i] && shapedStarts[i])
				boundaries->push_back(line.offsets[i]);
		}
		boundaries->push_back(line.offsets.back());
	}
	return Round26(pen);
}

std::vector<TextEngine::Run> TextEngine::Itemize(SizedFace* face)
{
	const TextLine& line = fLibrary->line;
	std::vector<Run> runs;
	size_t count = line.codepoints.size();
	size_t start = 0;
	while (start < count) {
		size_t end = start + 1;
		while (end < count && !line.clusterStarts[end])
			end++;
		SizedFace* clusterFace = FaceForCluster(face, start, end);
		bool plain = clusterFace == face && line.levels[start] % 2 == 0;
		for (size_t i = start; i < end && plain; i++)
			plain = text_is_plain(line.codepoints[i]);
		Run cluster{start, end, clusterFace, line.levels[start], line.scripts[start], plain};
		Run* last = runs.empty() ? nullptr : &runs.back();
		if (last != nullptr && last->face == cluster.face && last->level == cluster.level
			&& last->script == cluster.script && last->plain == cluster.plain)
			last->end = end;
		else
			runs.push_back(cluster);
		start = end;
	}
	return runs;
}

// The face a cluster is drawn with: an emoji face for an emoji, else the
// text's own face when it has every character, else the best face that has
// the first; the text's own face, with its box, when none has it.
TextEngine::SizedFace* TextEngine::FaceForCluster(SizedFace* face, size_t start, size_t end)
{
	const TextLine& line = fLibrary->line;
	uint32 base = line.codepoints[start];
	bool emoji = text_is_emoji(base);
	bool covered = true;
	for (size_t i = start; i < end; i++) {
		uint32 codepoint = line.codepoints[i];
		if (codepoint == kEmojiSelector || codepoint == kTextSelector)
			emoji = codepoint == kEmojiSelector;
		if (!text_is_invisible(codepoint) && !face->Covers(codepoint))
			covered = false;
	}
	SizedFace* found = emoji ? CoveringFace(face, base, kEmojiMemo, true) : nullptr;
	if (found == nullptr && !covered)
		found = CoveringFace(face, base, line.scripts[start], false);
	return found != nullptr ? found : face;
}

TextEngine::SizedFace* TextEngine::CoveringFace(SizedFace* face, uint32 codepoint, uint32 script,
	bool emoji)
{
	auto memo = face->fallbacks.find(script);
	if (memo != face->fallbacks.end() && memo->second->Covers(codepoint))
		return memo->second;
	uint64 missingKey = ((uint64)emoji << 32) | codepoint;
	if (face->uncovered.count(missingKey) != 0)
		return nullptr;
	FaceLocation location;
	SizedFace* found = nullptr;
	if (fLibrary->lookup.FindCovering(face->family.c_str(), face->style.c_str(), codepoint, emoji,
			&location)) {
		// With no emoji face installed, the text's own face may be the best.
		bool same = location.file == face->file && location.index == face->index;
		found = same ? face : FaceAt(location.file, location.index, face->size);
	}
	if (found == nullptr || !found->Covers(codepoint)) {
		face->uncovered.insert(missingKey);
		return nullptr;
	}
	face->fallbacks[script] = found;
	return found;
}

void TextEngine::Shape(const Run& run, int64* pen, std::vector<PlacedGlyph>* glyphs,
	std::vector<bool>* clusterStarts)
{
	const TextLine& line = fLibrary->line;
	const HarfBuzzCalls& harfbuzz = *text_harfbuzz();
	if (fLibrary->buffer == nullptr)
		fLibrary->buffer = harfbuzz.hb_buffer_create();
	hb_buffer_t* buffer = fLibrary->buffer;
	harfbuzz.hb_buffer_clear_contents(buffer);
	// The whole line goes in as context, so that letters join across runs.
	harfbuzz.hb_buffer_add_codepoints(buffer, line.codepoints.data(), (int)line.codepoints.size(),
		(unsigned int)run.start, (int)(run.end - run.start));
	harfbuzz.hb_buffer_set_direction(buffer,
		run.level % 2 == 1 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
	harfbuzz.hb_buffer_set_script(buffer, (hb_script_t)run.script);
	harfbuzz.hb_buffer_guess_segment_properties(buffer);
	harfbuzz.hb_shape(run.face->Shaper(harfbuzz), buffer, nullptr, 0);

	unsigned int count = 0;
	const hb_glyph_info_t* infos = harfbuzz.hb_buffer_get_glyph_infos(buffer, &count);
	const hb_glyph_position_t* positions = harfbuzz.hb_buffer_get_glyph_positions(buffer, &count);
	for (unsigned int i = 0; i < count; i++) {
		const hb_glyph_position_t& position = positions[i];
		uint32 cluster = infos[i].cluster;
		(*clusterStarts)[cluster] = true;
		int32 penX = Round26(*pen);
		int32 offsetX = Round26(*pen + position.x_offset) - penX;
		*pen += position.x_advance;
		if (glyphs == nullptr)
			continue;
		const GlyphImage* image = ShapedGlyphFor(run.face, infos[i].codepoint);
		glyphs->push_back(PlacedGlyph{image, penX, offsetX, -Round26(position.y_offset),
			Round26(*pen) - penX, line.offsets[cluster]});
	}
}

int32 TextEngine::Layout(const FontSpec& font, const char* string, int32 length,
	std::vector<PlacedGlyph>* glyphs)
{
	if (string == nullptr || length <= 0)
		return 0;
	std::lock_guard<std::mutex> guard(fLock);
	SizedFace* face = FaceFor(font);
	int32 advance = 0;
	if (LayoutUnshaped(face, string, length, glyphs, nullptr, &advance))
		return advance;
	return LayoutShaped(face, string, length, glyphs, nullptr);
}

void TextEngine::GetClusterBoundaries(const FontSpec& font, const char* string, int32 length,
	std::vector<int32>* offsets)
{
	offsets->clear();
	if (string == nullptr || length <= 0) {
		offsets->push_back(0);
		return;
	}
	std::lock_guard<std::mutex> guard(fLock);
	SizedFace* face = FaceFor(font);
	int32 advance = 0;
	if (LayoutUnshaped(face, string, length, nullptr, offsets, &advance))
		return;
	LayoutShaped(face, string, length, nullptr, offsets);
}

float TextEngine::StringWidth(const FontSpec& font, const char* string, int32 length)
{
	return (float)Layout(font, string, length, nullptr);
}

void TextEngine::GetHeight(const FontSpec& font, font_height* height)
{
	if (height == nullptr)
		return;
	std::lock_guard<std::mutex> guard(fLock);
	*height = FaceFor(font)->height;
}

bool TextEngine::HasScalableFace(const FontSpec& font)
{
	std::lock_guard<std::mutex> guard(fLock);
	return FaceFor(font)->face != nullptr;
}
