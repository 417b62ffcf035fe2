// ChoicePublisher: what a signature stands for, and the one transaction of
// the database's row and the files; see private/ChoicePublisher.h.
#include "ChoicePublisher.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <strings.h>
#include <vector>

#include "AppExecutable.h"
#include "DesktopEntry.h"
#include "DesktopSignature.h"
#include "Mime.h"
#include "MimeDatabase.h"
#include "PathText.h"
#include "PlatformAppEntry.h"
#include "UserAssociations.h"
#include "UserChoices.h"

namespace {

typedef MimeDatabase::InstalledType InstalledType;

// What a choice publishes: a desktop ID (and, for an application known
// only to the platform, the entry to write first), or nothing.
struct Target {
	std::string desktopID;
	std::optional<PlatformAppEntry::Application> platform;
};

// Found before the transaction: a query of the volumes is no work to do
// while other writers wait.
Target TargetOf(const char* type, const char* signature)
{
	Target target;
	std::string executable;
	if (signature == nullptr || DesktopSignature::ToDesktopID(signature, &target.desktopID) == B_OK
		|| AppExecutable::Find(type, signature, &executable) != B_OK)
		return target;
	// A signature too long for the entry's file name (each escaped byte
	// takes three) has no entry, and the desktop could not run the choice.
	std::string id = PlatformAppEntry::DesktopID(signature);
	if (id.size() > NAME_MAX)
		return target;
	target.desktopID = id;
	target.platform = PlatformAppEntry::Application{signature, executable,
		PathText::Leaf(executable), {}};
	return target;
}

void AddSchemes(const std::vector<std::string>& types, std::vector<std::string>* schemes)
{
	for (const std::string& type : types) {
		std::string scheme;
		if (ChoicePublisher::SchemeOf(type.c_str(), &scheme)
			&& std::find(schemes->begin(), schemes->end(), scheme) == schemes->end())
			schemes->push_back(scheme);
	}
}

// The schemes of an application's entry: those of the URL types it
// supports, then those it is chosen for (this choice's among them, as the
// database holds it by now).
status_t SchemesOf(MimeDatabase& database, const std::string& signature,
	std::vector<std::string>* schemes)
{
	schemes->clear();
	InstalledType application;
	std::vector<std::string> types;
	status_t status = database.FindType(signature.c_str(), &application);
	if (status == B_OK)
		status = database.GetSupportedTypes(application, &types);
	if (status != B_OK && status != B_ENTRY_NOT_FOUND)
		return status;
	AddSchemes(types, schemes);
	status = database.GetTypesPreferring(signature.c_str(), B_OPEN, &types);
	AddSchemes(types, schemes);
	return status;
}

// What the user's files choose once a key is gone: a deprecated file of the
// data folder may still name one. The entries are read only when a file
// names any.
std::string ChoiceLeft(const std::string& scheme)
{
	UserChoices choices;
	choices.Load();
	InstalledEntries installed;
	return choices.ChoiceFor(scheme, installed);
}

// The files' part of a choice, inside the transaction; the record follows
// only when every file was written.
status_t Publish(MimeDatabase& database, const std::string& scheme, Target& target)
{
	status_t status = B_OK;
	if (target.platform) {
		status = SchemesOf(database, target.platform->signature, &target.platform->schemes);
		if (status == B_OK)
			status = PlatformAppEntry::Write(*target.platform);
		if (status != B_OK)
			return status;
	}
	std::string published = target.desktopID;
	if (!published.empty()) {
		status = UserAssociations::SetChoice(scheme, published);
	} else {
		// Without a settings folder there is no file to take the key from.
		status = UserAssociations::RemoveChoice(scheme);
		if (status == B_ENTRY_NOT_FOUND)
			status = B_OK;
		if (status == B_OK)
			published = ChoiceLeft(scheme);
	}
	return status != B_OK ? status : database.SetPublishedChoice(scheme, published);
}

}	// namespace

bool ChoicePublisher::SchemeOf(const char* type, std::string* scheme)
{
	const size_t prefixLength = sizeof(B_URL_MIME_PREFIX) - 1;
	if (type == nullptr || strncasecmp(type, B_URL_MIME_PREFIX, prefixLength) != 0)
		return false;
	std::string rest = type + prefixLength;
	for (char& c : rest) {
		if (c >= 'A' && c <= 'Z')
			c = c - 'A' + 'a';
	}
	if (!DesktopEntry::IsValidScheme(rest))
		return false;
	*scheme = std::move(rest);
	return true;
}

status_t ChoicePublisher::SetPreferredApp(const char* type, const std::string& scheme,
	const char* signature)
{
	Target target = TargetOf(type, signature);
	status_t published = B_OK;
	status_t status = MimeDatabase::Shared(true, [&](MimeDatabase& database) {
		published = B_OK;
		// A savepoint: a file that fails takes the database's change back
		// with it, and what stays is the notice.
		status_t status = database.Transact(true, [&]() {
			InstalledType installed;
			status_t status = signature != nullptr ? database.EnsureType(type, &installed)
				: database.FindType(type, &installed);
			if (status == B_OK)
				status = database.SetPreferredApp(installed, B_OPEN, signature);
			if (status != B_OK)
				return status;
			Target attempt = target;
			return published = Publish(database, scheme, attempt);
		});
		// Done, or the database itself failed: nothing more to write.
		if (status == B_OK || published == B_OK)
			return status;
		// A file failed: the database keeps its choice, and its watchers
		// hear that one was made, unless the type is not even installed.
		InstalledType installed;
		status = database.FindType(type, &installed);
		if (status != B_OK)
			return status == B_ENTRY_NOT_FOUND ? (status_t)B_OK : status;
		return database.JournalPreferredApp(installed);
	});
	return status != B_OK ? status : published;
}
