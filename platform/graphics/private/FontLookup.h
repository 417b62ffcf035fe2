// FontLookup: where a face lives on disk, as fontconfig ranks the installed
// faces: the nearest to a family and style, or the nearest that has one
// character, for the characters the chosen face lacks.
#pragma once

#include <string>

#include <SupportDefs.h>

struct FaceLocation {
	std::string file;
	int index = 0;
};

class FontLookup {
public:
	FontLookup();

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

	bool fReady;
};
