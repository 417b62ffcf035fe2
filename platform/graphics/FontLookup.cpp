// FontLookup: fontconfig matching, by family and style or by the character a
// face must have.
#include "FontLookup.h"

#include <cstring>
#include <unistd.h>

#include <fontconfig/fontconfig.h>

FontLookup::FontLookup()
	:
	fReady(FcInit() == FcTrue)
{
}

bool FontLookup::Find(const char* family, const char* style, FaceLocation* location)
{
	if (Match(family, style, nullptr, false, location))
		return true;
	bool bold = strcasestr(style, "bold") != nullptr;
	bool mono = strcasestr(family, "mono") != nullptr;
	const char* const kKnownFiles[] = {
		mono ? "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"
			 : bold ? "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
					: "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
		"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
	};
	for (const char* known : kKnownFiles) {
		if (access(known, R_OK) == 0) {
			location->file = known;
			location->index = 0;
			return true;
		}
	}
	return false;
}

bool FontLookup::FindCovering(const char* family, const char* style, uint32 codepoint,
	bool emoji, FaceLocation* location)
{
	return Match(family, style, &codepoint, emoji, location);
}

// A character set in the pattern outranks the family in fontconfig's
// scoring, so the match is the nearest face that has the character, if any
// does; the match's own set says whether it does.
bool FontLookup::Match(const char* family, const char* style, const uint32* codepoint,
	bool emoji, FaceLocation* location)
{
	if (!fReady)
		return false;
	FcPattern* pattern = FcPatternCreate();
	if (emoji)
		FcPatternAddString(pattern, FC_FAMILY, (const FcChar8*)"emoji");
	FcPatternAddString(pattern, FC_FAMILY, (const FcChar8*)family);
	if (style != nullptr && *style != '\0')
		FcPatternAddString(pattern, FC_STYLE, (const FcChar8*)style);
	// Colour emoji faces are bitmaps to fontconfig; everything else must scale.
	if (!emoji)
		FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
	if (codepoint != nullptr) {
		FcCharSet* wanted = FcCharSetCreate();
		FcCharSetAddChar(wanted, *codepoint);
		FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
		FcCharSetDestroy(wanted);
	}
	FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
	FcDefaultSubstitute(pattern);
	FcResult result;
	FcPattern* match = FcFontMatch(nullptr, pattern, &result);
	FcPatternDestroy(pattern);
	if (match == nullptr)
		return false;
	FcChar8* path = nullptr;
	FcCharSet* has = nullptr;
	bool found = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch
		&& (codepoint == nullptr
			|| (FcPatternGetCharSet(match, FC_CHARSET, 0, &has) == FcResultMatch
				&& FcCharSetHasChar(has, *codepoint)));
	if (found) {
		location->file = (const char*)path;
		if (FcPatternGetInteger(match, FC_INDEX, 0, &location->index) != FcResultMatch)
			location->index = 0;
	}
	FcPatternDestroy(match);
	return found;
}
