// UserChoices: the user's own choice of application for each URL scheme,
// read back from the association files of the user's own places, as any
// program of the desktop may have written it (xdg-mime default, gio mime, a
// settings program, a hand edit, or UserAssociations).
//
// The files are those of $XDG_CONFIG_HOME (each desktop's
// <desktop>-mimeapps.list, then mimeapps.list), then the deprecated ones of
// $XDG_DATA_HOME/applications, in that order; their [Default Applications]
// lists, one after another, name the IDs in order of preference. The choice
// is the first ID that is installed; when none of them is, the first one
// named, so that a choice holds while its application is away (a package
// being upgraded) and comes back with it. The system folders' files are the
// desktop's defaults, not the user's choice: lw host list reports them, and
// lw open falls back on them when the user has chosen nothing.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "DesktopAssociations.h"
#include "DesktopEntryIndex.h"
#include "SupportDefs.h"

// Which desktop IDs are installed: an entry of the applications folders
// (DesktopEntryIndex: read at the first question, unless a scan is given),
// or the entry of an application known only to the platform as it lies
// now (a choice may have written it since the folders were read).
class InstalledEntries {
public:
	explicit InstalledEntries(const DesktopEntryIndex* scanned = nullptr);

	bool IsInstalled(const std::string& id);
	// The entry read for an ID; null when there is none.
	const DesktopEntry* Find(const std::string& id);

private:
	const DesktopEntryIndex& Index();

	const DesktopEntryIndex* fScanned;
	std::optional<DesktopEntryIndex> fOwn;
};

class UserChoices {
public:
	// Reads the user's files as they are now; a missing file says nothing.
	void Load();

	// The schemes the files name, lower-cased, each once, in file order.
	std::vector<std::string> Schemes() const;
	// The desktop ID chosen for the scheme (lower-case), "" for none. IDs
	// that stand for no signature are passed over.
	std::string ChoiceFor(const std::string& scheme, InstalledEntries& installed) const;

	// The signature of the application that a chosen ID stands for: for
	// an application known only to the platform, the one its entry names
	// (when the entry is given and names one), else the one of the ID
	// (PlatformAppEntry); for a desktop entry, the signature of its ID
	// (DesktopSignature). B_BAD_VALUE for an ID that stands for none.
	static status_t SignatureOf(const std::string& id, const DesktopEntry* entry,
		std::string* signature);

private:
	DesktopAssociations fAssociations;
};
