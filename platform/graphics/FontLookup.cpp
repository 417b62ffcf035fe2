// FontLookup: fontconfig matching, by family and style or by the character a
// face must have, with the face cache in front of the first kind.
#include "FontLookup.h"

#include <cstring>
#include <unistd.h>
#include <vector>

#include <StandardFolders.h>

#include "FaceCache.h"
#include "TextLibraries.h"

namespace {

void AddAll(const FontconfigCalls& fontconfig, FcStrList* list, std::vector<std::string>* paths)
{
	if (list == nullptr)
		return;
	while (FcChar8* path = fontconfig.FcStrListNext(list))
		paths->push_back((const char*)path);
	fontconfig.FcStrListDone(list);
}

std::string Folder(StandardFolder folder)
{
	std::string path;
	return StandardFolders::Locate(folder, &path) == B_OK ? path : std::string();
}

// What fontconfig's choices rest on: the configuration files it read and
// their folders (a file added beside them changes the folder), the font
// folders, and the places of the user's own configuration and fonts, which
// count by whether they exist.
std::vector<std::string> Dependencies(const FontconfigCalls& fontconfig)
{
	std::vector<std::string> paths;
	AddAll(fontconfig, fontconfig.FcConfigGetConfigFiles(nullptr), &paths);
	size_t files = paths.size();
	for (size_t i = 0; i < files; i++)
		paths.push_back(paths[i].substr(0, paths[i].rfind('/')));
	AddAll(fontconfig, fontconfig.FcConfigGetConfigDirs(nullptr), &paths);
	AddAll(fontconfig, fontconfig.FcConfigGetFontDirs(nullptr), &paths);
	std::string config = Folder(StandardFolder::kSettings);
	std::string data = Folder(StandardFolder::kData);
	std::string home = Folder(StandardFolder::kHome);
	for (const std::string& path : {config + "/fontconfig", config + "/fontconfig/conf.d",
			config + "/fontconfig/fonts.conf", data + "/fonts", home + "/.fonts",
			home + "/.fonts.conf", home + "/.fonts.conf.d"}) {
		if (path[0] == '/')
			paths.push_back(path);
	}
	return paths;
}

}	// namespace

FontLookup::FontLookup(const std::string& cachePath)
	:
	fCache(std::make_unique<FaceCache>(cachePath))
{
}

FontLookup::~FontLookup() = default;

bool FontLookup::Find(const char* family, const char* style, FaceLocation* location)
{
	if (fCache->Find(family, style, location))
		return true;
	if (Match(family, style, nullptr, false, location)) {
		const FontconfigCalls& fontconfig = *text_fontconfig();
		fCache->Store(family, style, *location, Dependencies(fontconfig), fontconfig.loadedAt);
		return true;
	}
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
	const FontconfigCalls* fontconfig = text_fontconfig();
	if (fontconfig == nullptr)
		return false;
	FcPattern* pattern = fontconfig->FcPatternCreate();
	if (emoji)
		fontconfig->FcPatternAddString(pattern, FC_FAMILY, (const FcChar8*)"emoji");
	fontconfig->FcPatternAddString(pattern, FC_FAMILY, (const FcChar8*)family);
	if (style != nullptr && *style != '\0')
		fontconfig->FcPatternAddString(pattern, FC_STYLE, (const FcChar8*)style);
	// Colour emoji faces are bitmaps to fontconfig; everything else must scale.
	if (!emoji)
		fontconfig->FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
	if (codepoint != nullptr) {
		FcCharSet* wanted = fontconfig->FcCharSetCreate();
		fontconfig->FcCharSetAddChar(wanted, *codepoint);
		fontconfig->FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
		fontconfig->FcCharSetDestroy(wanted);
	}
	fontconfig->FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
	fontconfig->FcDefaultSubstitute(pattern);
	FcResult result;
	FcPattern* match = fontconfig->FcFontMatch(nullptr, pattern, &result);
	fontconfig->FcPatternDestroy(pattern);
	if (match == nullptr)
		return false;
	FcChar8* path = nullptr;
	FcCharSet* has = nullptr;
	bool found = fontconfig->FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch
		&& (codepoint == nullptr
			|| (fontconfig->FcPatternGetCharSet(match, FC_CHARSET, 0, &has) == FcResultMatch
				&& fontconfig->FcCharSetHasChar(has, *codepoint)));
	if (found) {
		location->file = (const char*)path;
		if (fontconfig->FcPatternGetInteger(match, FC_INDEX, 0, &location->index) != FcResultMatch)
			location->index = 0;
	}
	fontconfig->FcPatternDestroy(match);
	return found;
}
