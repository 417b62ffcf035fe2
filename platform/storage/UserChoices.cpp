// UserChoices: see private/UserChoices.h.
#include "UserChoices.h"

#include <algorithm>
#include <sys/stat.h>

#include "DesktopEntry.h"
#include "DesktopSignature.h"
#include "MessagesLocale.h"
#include "PlatformAppEntry.h"

// Finds which desktop entry the user's association lists name for a scheme, preferring one that is
// installed. Load fills the lists that Schemes and ChoiceFor read, and ChoiceFor asks an
// InstalledEntries about each id. That object uses the index it was given, which must outlive it,
// or else scans the desktop's folders itself.
InstalledEntries::InstalledEntries(const DesktopEntryIndex* scanned)
	:
	fScanned(scanned)
{
}

const DesktopEntryIndex& InstalledEntries::Index()
{
	if (fScanned != nullptr)
		return *fScanned;
	// Scanned at the first need and then kept, so this object does not see entries installed
	// later.
	if (!fOwn) {
		fOwn.emplace();
		fOwn->Scan(DesktopEntryIndex::Folders(), MessagesLocale::Current());
	}
	return *fOwn;
}

bool InstalledEntries::IsInstalled(const std::string& id)
{
	std::string signature, path;
	struct stat info;
	// An id with a platform signature is judged by its file alone, which spares the scan.
	if (PlatformAppEntry::SignatureOf(id, &signature) == B_OK)
		return PlatformAppEntry::PathOf(id, &path) == B_OK && stat(path.c_str(), &info) == 0;
	return Index().Find(id) != nullptr;
}

const DesktopEntry* InstalledEntries::Find(const std::string& id)
{
	return Index().Find(id);
}

void UserChoices::Load()
{
	fAssociations.LoadUser();
}

std::vector<std::string> UserChoices::Schemes() const
{
	std::vector<std::string> schemes;
	for (const DesktopAssociations::Association& named : fAssociations.Named()) {
		if (std::find(schemes.begin(), schemes.end(), named.scheme) == schemes.end())
			schemes.push_back(named.scheme);
	}
	return schemes;
}

std::string UserChoices::ChoiceFor(const std::string& scheme, InstalledEntries& installed) const
{
	std::string firstNamed;
	for (const DesktopAssociations::Association& named : fAssociations.DefaultsFor(scheme)) {
		std::string signature;
		if (SignatureOf(named.id, nullptr, &signature) != B_OK)
			continue;
		if (installed.IsInstalled(named.id))
			return named.id;
		// The fallback when nothing named is installed: for A then B, an installed B wins, but
		// with neither installed the answer is A.
		if (firstNamed.empty())
			firstNamed = named.id;
	}
	return firstNamed;
}

status_t UserChoices::SignatureOf(const std::string& id, const DesktopEntry* entry,
	std::string* signature)
{
	if (PlatformAppEntry::SignatureOf(id, signature) == B_OK) {
		// A signature stated in the entry overrides the one derived from the id.
		if (entry != nullptr && !entry->PlatformSignature().empty())
			*signature = entry->PlatformSignature();
		return B_OK;
	}
	return DesktopSignature::FromDesktopID(id, signature);
}
