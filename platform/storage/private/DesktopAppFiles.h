// DesktopAppFiles: the files of the platform's own that stand for the
// desktop's applications, one each, in $XDG_DATA_HOME/linkwright/
// applications, a folder that is the platform's alone (the volume roster
// lists it; see VolumeTable).
//
// A file holds its desktop ID (a line) and carries, as attributes written
// through BNode so that the volume's index follows, the application's
// signature (BEOS:APP_SIG), the executable type (BEOS:TYPE) and the icons
// (BEOS:M:STD_ICON, BEOS:L:STD_ICON). So the program's own query for an
// application's executables finds it, the menu shows its name, and its
// icon is the file's own. It is no program: launching it means running its
// entry (DesktopLaunch).
//
// Its name is the entry's localized Name as the user reads it: a '/'
// becomes U+2215 (a division slash, which looks the same), control
// characters become blanks, a name starting with '.' gets a '_' before it
// (names starting with a dot are the folder's own, its index among them),
// and a name too long for a file is cut between characters. Entries that
// end up with the same name are told apart by their IDs, "Name (id)", all
// of them: which one would keep the plain name is nothing the user can
// see, and the names stay the same whatever order the entries are read in.
// What still collides gets a number.
#pragma once

#include <string>
#include <vector>

#include "DesktopIcons.h"
#include "SupportDefs.h"

class DesktopAppFiles {
public:
	struct Naming {
		std::string id;
		std::string name;
	};

	// The folder, from the environment of the moment; "" when there is no
	// data folder.
	static std::string Folder();

	// A file name for each application, in the order given.
	static std::vector<std::string> FileNames(const std::vector<Naming>& applications);

	// Makes the file fileName in the folder stand for the application:
	// its content and attributes as they should be, each written only when
	// it differs (so the index is not rewritten for nothing). The folder is
	// made when missing.
	static status_t Write(const std::string& fileName, const std::string& id,
		const std::string& signature, const DesktopIcons::Bits& icons);
	static bool Exists(const std::string& fileName);
	// Removes every file of the folder but those named, and the folder's
	// own (those whose names start with a dot).
	static status_t RemoveAllBut(const std::vector<std::string>& kept);
};
