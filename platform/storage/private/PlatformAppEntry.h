// PlatformAppEntry: the desktop entry that stands for an application known
// only to the platform (registered with lw register, not installed as a
// desktop entry), so that the desktop's tools can open links with it once
// the user chose it.
//
// The entry lies in $XDG_DATA_HOME/applications, the user's own folder of
// entries. Its desktop ID is made from the signature, lower-cased (the type
// database takes signatures without regard to case):
//
//     "linkwright-platform-" + escaped(signature) + ".desktop"
//
// every byte but a-z, 0-9, '-', '.' and '_' written as %XX, so that the ID
// is stable for the signature, the mapping exact both ways, and no desktop
// entry of a package is named so. The entry is NoDisplay (it is no menu
// item of the desktop's), runs the executable with the URL (%u), declares
// the schemes the application is chosen for or supports, and names its
// signature in kSignatureKey: the type database's synchronisation leaves
// such an entry out of the desktop's applications, so that the application
// is not offered twice, and reading a choice back gives the signature.
#pragma once

#include <string>
#include <vector>

#include "SupportDefs.h"

class PlatformAppEntry {
public:
	static const char kSignatureKey[];	// "X-Linkwright-Signature"

	struct Application {
		std::string signature;
		std::string executable;	// an absolute path
		std::string name;
		std::vector<std::string> schemes;
	};

	static std::string DesktopID(const std::string& signature);
	// True for an ID that DesktopID makes; the signature it was made from,
	// lower-cased. B_BAD_VALUE for any other ID.
	static status_t SignatureOf(const std::string& id, std::string* signature);
	// Where the entry of an ID lies; B_ENTRY_NOT_FOUND without a data folder.
	static status_t PathOf(const std::string& id, std::string* path);

	// The entry's text.
	static std::string Text(const Application& application);
	// Writes the entry (AtomicFileWriter), making the applications folder
	// when missing. B_FILE_EXISTS, and nothing written, when a file of that
	// name names another signature or none: it is not ours to replace.
	static status_t Write(const Application& application);
};
