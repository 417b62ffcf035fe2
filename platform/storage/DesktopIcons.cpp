// DesktopIcons: see private/DesktopIcons.h.
#include "DesktopIcons.h"

#include <sys/stat.h>

#include "GenericIcons.h"
#include "IconPixels.h"
#include "Mime.h"
#include "PngReader.h"

namespace {

// Finds the themed picture of an icon name and turns it into bitmaps of the mini and the large
// size, with the generic executable icon where that fails. Key describes the same files without
// decoding them, so that comparing two keys tells whether Make is worth repeating.
const int32 kSizes[] = {B_MINI_ICON, B_LARGE_ICON};
const char kGeneric[] = "generic";

}	// namespace

DesktopIcons::DesktopIcons()
{
	fTheme.SetTo(IconTheme::BaseFolders(), IconTheme::UserThemeName());
}

// One line per size, with the file's length, modification time and path, so a file replaced in
// place changes the key as much as another path does.
std::string DesktopIcons::Key(const std::string& icon) const
{
	std::string key;
	for (int32 size : kSizes) {
		key += std::to_string(size) + " ";
		IconTheme::IconFile file;
		struct stat info;
		if (icon.empty() || fTheme.Find(icon, size, &file) != B_OK
			|| stat(file.path.c_str(), &info) != 0) {
			key += std::string(kGeneric) + "\n";
			continue;
		}
		key += std::to_string(info.st_size) + " " + std::to_string(info.st_mtim.tv_sec) + "."
			+ std::to_string(info.st_mtim.tv_nsec) + " " + file.path + "\n";
	}
	return key;
}

DesktopIcons::Bits DesktopIcons::Make(const std::string& icon) const
{
	return Bits{MakeOne(icon, B_MINI_ICON), MakeOne(icon, B_LARGE_ICON)};
}

std::vector<uint8> DesktopIcons::MakeOne(const std::string& icon, int32 size) const
{
	IconTheme::IconFile file;
	Framebuffer picture;
	if (icon.empty() || fTheme.Find(icon, size, &file) != B_OK
		|| PngReader::Read(file.path.c_str(), &picture) != B_OK)
		return generic_icon(GenericIconKind::kExecutable, size);
	std::vector<uint8> bits = icon_from_pixels(picture, size);
	return bits.empty() ? generic_icon(GenericIconKind::kExecutable, size) : bits;
}
