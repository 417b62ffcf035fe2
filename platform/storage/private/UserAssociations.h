// UserAssociations: the user's own choice of application for a URL scheme,
// kept where the desktop's tools look for it.
//
// The choice is the key "x-scheme-handler/<scheme>" of the group [Default
// Applications] in $XDG_CONFIG_HOME/mimeapps.list, and its value the chosen
// desktop entry's ID alone (some readers take only the first ID of a list).
// For each desktop named in $XDG_CURRENT_DESKTOP, <desktop>-mimeapps.list
// in the same folder comes before mimeapps.list; where one of them already
// holds the key it is set or removed too, so that the choice holds on that
// desktop, but such a file is never created. The plain file is written
// first, then each desktop's; when a write fails, the files already written
// are put back as they were (unless another program has changed one since),
// so a choice is made in every file or in none. Each file is edited by
// AssociationFileEditor and written by AtomicFileWriter.
#pragma once

#include <string>
#include <vector>

#include "SupportDefs.h"

class UserAssociations {
public:
	static const char* const kGroup;	// "Default Applications"

	// The key of a scheme's choice; schemes are compared without regard to
	// case, and every reader looks the key up in lower case.
	static std::string SchemeKey(const std::string& scheme);
	// "<desktop>-mimeapps.list" for each desktop of $XDG_CURRENT_DESKTOP, in
	// order, lower-cased, each once; a name with a '/' is skipped.
	static std::vector<std::string> DesktopFileNames();

	// Makes desktopID the user's choice for the scheme. The settings folder
	// and mimeapps.list are made when missing (the folder with mode 0700).
	// B_BAD_VALUE for a scheme that is not one (a letter, then letters,
	// digits, '+', '-' or '.') or an ID that is not a desktop ID (a name
	// ending in ".desktop", without '/', ';', '\\', control characters or
	// leading blanks); B_ENTRY_NOT_FOUND when neither XDG_CONFIG_HOME nor
	// HOME gives the settings folder; else the status of the failing write.
	static status_t SetChoice(const std::string& scheme, const std::string& desktopID);
	// Removes the user's choice for the scheme, and only that: every line of
	// its key in the group. Nothing is made. Statuses as SetChoice's.
	static status_t RemoveChoice(const std::string& scheme);
};
