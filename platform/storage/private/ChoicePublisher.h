// ChoicePublisher: the preferred application of a URL type
// (application/x-vnd.Be.URL.<scheme>), set in the type database and
// published in the user's association files, where the desktop's tools
// (xdg-open, gio, the desktops' settings) look for the user's choice.
//
// The type database stays what a lookup reads; the files are the choice's
// published form. One writing transaction holds both, so that no
// synchronisation of another process comes between them: the database's
// row, then the files (UserAssociations), then the record of what the
// files now say (MimeDatabase::SetPublishedChoice), which tells the
// synchronisation that reads them back (DesktopSync) that nothing changed.
//
// What is written for a signature:
// - a desktop entry's (DesktopSignature): its desktop ID;
// - one of an application known only to the platform (AppExecutable finds
//   its executable): its generated entry (PlatformAppEntry), written first,
//   and that entry's ID;
// - "None" (null), or one that names no application the platform knows:
//   the user's key is removed, since the desktop could not run that choice;
//   the database takes the signature all the same, as it always has.
// When a file cannot be written, the database keeps the choice it had, and
// the call answers the file's status; B_PREFERRED_APP_CHANGED is journalled
// all the same, so that a window that showed the choice being made looks
// again and marks the one that holds.
#pragma once

#include <string>

#include "SupportDefs.h"

class MimeDatabase;

class ChoicePublisher {
public:
	// The scheme of a URL type, lower-cased; false for any other type, and
	// for a URL type whose rest is no scheme (no key could name it).
	static bool SchemeOf(const char* type, std::string* scheme);

	// Sets the URL type's preferred application for B_OPEN (null clears
	// it) and publishes it. Statuses as BMimeType::SetPreferredApp's, and
	// those of the files' writes (AtomicFileWriter, UserAssociations,
	// PlatformAppEntry).
	static status_t SetPreferredApp(const char* type, const std::string& scheme,
		const char* signature);
};
