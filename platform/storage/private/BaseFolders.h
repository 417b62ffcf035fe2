// BaseFolders: the XDG base directories as lists, most preferred first: the
// user's folder, then each system folder. The desktop entries, the icon
// themes and the desktop's settings are looked up through these lists.
#pragma once

#include <string>
#include <vector>

class BaseFolders {
public:
	// $XDG_DATA_HOME (else ~/.local/share), then each of $XDG_DATA_DIRS
	// (else /usr/local/share and /usr/share).
	static std::vector<std::string> Data();
	// $XDG_CONFIG_HOME (else ~/.config), then each of $XDG_CONFIG_DIRS
	// (else /etc/xdg).
	static std::vector<std::string> Config();

	// A colon-separated list of folders: empty and relative elements are
	// ignored, as the base directories ask, and a folder named twice counts
	// once, where it first appears. An empty result gives the fallback.
	static std::vector<std::string> Split(const char* list, const char* fallback);
};
