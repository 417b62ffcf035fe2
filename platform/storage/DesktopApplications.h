// DesktopApplications: what the platform knows of the desktop's own
// applications, for the tools (lw host): a synchronisation on demand, the
// handlers of a URL scheme with the desktop's default among them, and the
// desktop entries that were left out and why.
//
// The desktop's applications are its desktop entries that handle URL
// schemes; the platform keeps them in the type database, each supporting
// the URL types of its schemes (docs/type-database.md says how).
#pragma once

#include <string>
#include <vector>

#include "SupportDefs.h"

class DesktopApplications {
public:
	// A user's choice that another program wrote into the association
	// files and a synchronisation made the type database's: the scheme,
	// and the desktop ID chosen ("" for none).
	struct AdoptedChoice {
		std::string scheme;
		std::string desktopID;
	};
	// What a synchronisation changed: desktop IDs, the URL types it
	// installed, and the preferred applications it changed to the user's
	// choices.
	struct SyncResult {
		std::vector<std::string> added;
		std::vector<std::string> changed;
		std::vector<std::string> removed;
		std::vector<std::string> installedTypes;
		std::vector<AdoptedChoice> adoptedChoices;
	};
	// Reads the desktop and brings the type database in line with it now,
	// whether or not its folders seem to have changed.
	static status_t Synchronize(SyncResult* result);

	struct Handler {
		std::string signature;
		// "platform" for an application registered with the platform,
		// "desktop" for a desktop entry.
		std::string source;
		std::string desktopID;	// desktop entries only
		std::string name;	// the name the menu shows: the entry's file's
	};
	// The desktop's default, as the desktop's own tools take it: the first
	// desktop ID that a [Default Applications] list names and that is a
	// usable entry, with the file that names it. It need not be a handler
	// of the scheme (the files may name an entry that does not declare it,
	// or remove it); isHandler tells. When no file names one, the most
	// preferred of the desktop's handlers, with file "": those the files
	// add first, in the files' order, then those that declare the scheme,
	// by the order of their folders, then by desktop ID. desktopID and
	// signature (the desktop ID's) are "" when there is neither. A default
	// that is the entry standing for an application known only to the
	// platform (written when the user chose it) is that application:
	// platformSignature names it, and it is a handler when the application
	// is one.
	struct Default {
		std::string desktopID;
		std::string signature;
		std::string file;
		bool isHandler = false;
		std::string platformSignature;
	};
	// The handlers of a scheme in the order the menu lists them (those
	// registered with the platform first, then the desktop's by desktop
	// ID); none when its URL type is not installed.
	static status_t GetHandlers(const std::string& scheme, std::vector<Handler>* handlers,
		Default* desktopDefault);

	struct Problem {
		std::string id;	// "" for a folder or an association file
		std::string path;
		std::string text;
	};
	// Every desktop entry left out, and why (shadowed, not usable, a
	// signature that another ID's takes), what is wrong in the usable ones,
	// the lines of association files that were skipped, and the desktop IDs
	// that association files name but that are no usable entry.
	static status_t Check(std::vector<Problem>* problems);
};
