// DesktopIcons: the platform's 16 and 32 pixel icons of a desktop entry,
// made from its Icon key.
//
// IconTheme finds the picture for each size (an absolute path as it is, or
// the icon name in the user's theme, its parents and hicolor: the exact
// size, else the nearest larger one, else the nearest smaller one); the
// graphics kit's PNG reader reads it, and IconPixels fits it to the size
// and the palette. An icon that is found only as SVG or XPM, or not at
// all, or that cannot be read as PNG, gets the generic executable icon
// (GenericIcons): drawing vector pictures would need a renderer far larger
// than the rest of the platform, for two small sizes that most
// applications also install as PNG.
#pragma once

#include <string>
#include <vector>

#include "IconTheme.h"

class DesktopIcons {
public:
	struct Bits {
		std::vector<uint8> mini;	// B_MINI_ICON x B_MINI_ICON palette indexes
		std::vector<uint8> large;	// B_LARGE_ICON x B_LARGE_ICON
	};

	// With the icon theme of this environment.
	DesktopIcons();

	// What the icons of an Icon value are made from: for each size the file
	// found, its size and modification time, or "generic". Equal keys make
	// equal icons, so a synchronisation reads and scales pictures only for
	// entries whose key changed.
	std::string Key(const std::string& icon) const;
	Bits Make(const std::string& icon) const;

private:
	std::vector<uint8> MakeOne(const std::string& icon, int32 size) const;

	IconTheme fTheme;
};
