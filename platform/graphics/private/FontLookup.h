// FontLookup: where a face lives on disk, as fontconfig ranks the installed
// faces: the nearest to a family and style, or the nearest that has one
// character, for the characters the chosen face lacks. The nearest face to
// a family and style is remembered across starts (FaceCache), so fontconfig
// is loaded only when that memory no longer holds or a character needs a
// fallback.
#pragma once

#include <memory>
#include <string>

#include <SupportDefs.h>

struct FaceLocation {
	std::string file;
	int index = 0;
};

class FaceCache;

class FontLookup {
public:
	// cachePath: the face cache's file (FaceCache); empty: the user's.
	explicit FontLookup(const std::string& cachePath = std::string());
	~FontLookup();

	// The face nearest to family and style; the standard DejaVu files when
	// fontconfig cannot help (no configuration at all).
	bool Find(const char* family, const char* style, FaceLocation* location);
	// The face that fontconfig ranks best for family and style among those
	// that have codepoint; for an emoji, the faces the configuration names
	// for emoji come first. False when no installed face has it.
	bool FindCovering(const char* family, const char* style, uint32 codepoint, bool emoji,
		FaceLocation* location);

private:
	bool Match(const char* family, const char* style, const uint32* codepoint, bool emoji,
		FaceLocation* location);

	std::unique_ptr<FaceCache> fCache;
};
