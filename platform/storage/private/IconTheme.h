// IconTheme: finds the picture file of an icon name as the icon theme rules
// say, for the platform's 16 and 32 pixel icons.
//
// The base folders are $HOME/.icons, $XDG_DATA_HOME/icons (where per-user
// installs put their icons, as desktops read them), each of
// $XDG_DATA_DIRS/icons, then /usr/share/pixmaps. The themes are the chosen
// one, the themes it Inherits (depth first, each once), then hicolor, which
// always comes last. A theme's folders are the Directories (and
// ScaledDirectories) of the first index.theme found for it; a theme with no
// index.theme anywhere has the <N>x<N> and <N>x<N>@<scale> folders that it
// holds. Within the first theme that has the icon at all: the exact size,
// else the nearest larger one (to be scaled down), else the nearest smaller
// one; then unthemed files in the base folders. Only PNG files count: an
// icon drawn only as SVG or XPM is not found, and its application gets the
// generic executable icon.
#pragma once

#include <string>
#include <vector>

#include "SupportDefs.h"

class IconTheme {
public:
	struct IconFile {
		std::string path;
		// The edge in pixels the theme gives the file; 0 when it does not
		// say (an absolute path or an unthemed file).
		int32 size = 0;
	};

	// The base folders of this environment, in lookup order.
	static std::vector<std::string> BaseFolders();
	// The user's theme: gtk-icon-theme-name of the first gtk-3.0/settings.ini
	// among the configuration folders that names one, else "hicolor".
	static std::string UserThemeName();

	// Reads the index of each theme of the chain that starts at themeName.
	void SetTo(const std::vector<std::string>& baseFolders, const std::string& themeName);

	// The themes looked in, in order.
	std::vector<std::string> Themes() const;

	// The file for an icon name or absolute path, for an icon of size
	// pixels. A trailing .png, .svg or .xpm in a name is dropped. B_BAD_VALUE
	// for an empty name or a relative path, B_ENTRY_NOT_FOUND when no PNG
	// (or, for an absolute path, no file) is there.
	status_t Find(const std::string& icon, int32 size, IconFile* file) const;

private:
	struct Directory {
		std::string path;
		int32 size;
	};
	struct Theme {
		std::string name;
		std::vector<Directory> directories;
	};

	void AddTheme(const std::string& name, std::vector<std::string>* seen);
	bool ReadIndex(const std::string& name, std::vector<Directory>* directories,
		std::vector<std::string>* parents) const;
	std::vector<Directory> ListFolders(const std::string& name) const;
	bool FindInTheme(const Theme& theme, const std::string& name, int32 size, IconFile* file) const;

	std::vector<std::string> fBaseFolders;
	std::vector<Theme> fThemes;
};
