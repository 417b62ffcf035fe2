// DesktopSync: reading the desktop, comparing with the database, and one
// transaction of the changes; see private/DesktopSync.h.
#include "DesktopSync.h"

#include <algorithm>
#include <map>
#include <set>

#include "DesktopAppFiles.h"
#include "DesktopAssociations.h"
#include "DesktopEntryIndex.h"
#include "DesktopIcons.h"
#include "DesktopSignature.h"
#include "DesktopStamp.h"
#include "MessagesLocale.h"
#include "Mime.h"
#include "MimeDatabase.h"
#include "UserChoices.h"

namespace {

typedef MimeDatabase::DesktopApplication Application;

const char kStampName[] = "stamp";
const char kChoicesStampName[] = "choices";

// The desktop as it is now: its entries, and the applications they make.
class Desktop {
public:
	void Read();

	// By desktop ID, as the database lists its own.
	const std::vector<Application>& Wanted() const { return fWanted; }
	const std::string& Stamp() const { return fStamp; }
	const std::string& ChoicesStamp() const { return fChoicesStamp; }
	InstalledEntries& Installed() { return fInstalled; }
	// The icons of a wanted application, made the first time they are asked
	// for: pictures are read only for files that need them.
	const DesktopIcons::Bits& IconsOf(const Application& application);

private:
	DesktopEntryIndex fIndex;
	DesktopAssociations fAssociations;
	DesktopIcons fIcons;
	std::vector<Application> fWanted;
	std::map<std::string, std::string> fIconNames;	// the Icon key of each, by desktop ID
	std::map<std::string, DesktopIcons::Bits> fMade;
	std::string fStamp;
	std::string fChoicesStamp;
	InstalledEntries fInstalled{&fIndex};
};

void Desktop::Read()
{
	// Stamped before anything is read: a change made while this reads shows
	// as a change at the next check.
	DesktopStamp stamp;
	fChoicesStamp = DesktopStamp(DesktopStamp::Scope::kUserChoices).Text();
	std::vector<std::string> folders = DesktopEntryIndex::Folders();
	fIndex.Scan(folders, MessagesLocale::Current());
	fAssociations.Load(false);
	stamp.AddFolders(folders, fIndex.FoldersRead());
	fStamp = stamp.Text();

	std::vector<DesktopAppFiles::Naming> naming;
	for (const DesktopEntry& entry : fIndex.Entries()) {
		// An entry that stands for an application of the platform's own is
		// that application, not one more of the desktop's.
		if (!entry.PlatformSignature().empty())
			continue;
		std::vector<std::string> schemes = fAssociations.SchemesOf(entry);
		std::string signature;
		if (schemes.empty() || DesktopSignature::FromDesktopID(entry.ID(), &signature) != B_OK)
			continue;
		Application application{0, signature, entry.ID(), entry.Path(), "",
			fIcons.Key(entry.Icon()), {}};
		for (const std::string& scheme : schemes)
			application.types.push_back(B_URL_MIME_PREFIX + scheme);
		fWanted.push_back(std::move(application));
		fIconNames[entry.ID()] = entry.Icon();
		naming.push_back({entry.ID(), entry.Name()});
	}
	std::vector<std::string> names = DesktopAppFiles::FileNames(naming);
	for (size_t i = 0; i < fWanted.size(); i++)
		fWanted[i].fileName = names[i];
}

const DesktopIcons::Bits& Desktop::IconsOf(const Application& application)
{
	auto made = fMade.find(application.desktopID);
	if (made == fMade.end())
		made = fMade.emplace(application.desktopID, fIcons.Make(fIconNames[application.desktopID])).first;
	return made->second;
}

// A user's choice that the files now say otherwise than the database last
// saw: the scheme, the desktop ID ("" for none) and its signature, and
// whether the URL type's preferred application is another (a database
// from before may hold the choice without its record).
struct Choice {
	std::string scheme;
	std::string desktopID;
	std::string signature;
	bool changesPreferred = false;
};

// What it takes to bring the database to the desktop.
struct Changes {
	std::vector<Application> removed;	// as stored
	std::vector<Application> added;	// as wanted
	// As wanted, with the stored row's id, and the stored one.
	std::vector<std::pair<Application, Application>> changed;
	std::vector<std::string> missingTypes;
	std::vector<Choice> choices;
	bool stampDiffers = false;
	bool choicesStampDiffers = false;

	bool Empty() const
	{
		return removed.empty() && added.empty() && changed.empty() && missingTypes.empty()
			&& choices.empty() && !stampDiffers && !choicesStampDiffers;
	}
};

bool FileDiffers(const Application& stored, const Application& wanted)
{
	return stored.fileName != wanted.fileName || stored.icons != wanted.icons
		|| !DesktopAppFiles::Exists(wanted.fileName);
}

bool Differs(const Application& stored, const Application& wanted)
{
	return stored.signature != wanted.signature || stored.types != wanted.types
		|| stored.entryPath != wanted.entryPath || FileDiffers(stored, wanted);
}

status_t FindMissingTypes(MimeDatabase& database, const std::vector<Application>& wanted,
	std::vector<std::string>* missing)
{
	std::set<std::string> seen;
	for (const Application& application : wanted) {
		for (const std::string& type : application.types) {
			if (!seen.insert(type).second)
				continue;
			MimeDatabase::InstalledType installed;
			status_t status = database.FindType(type.c_str(), &installed);
			if (status == B_ENTRY_NOT_FOUND)
				missing->push_back(type);
			else if (status != B_OK)
				return status;
		}
	}
	return B_OK;
}

// The choices that the user's files make otherwise than recorded. The files
// are read here, inside the transaction: a choice that this platform
// publishes writes its files and its record in one writing transaction, so
// the two are seen together. A scheme without a record that the files say
// nothing of keeps the database's choice; a URL type that is not installed
// (nor about to be) has no choice to change.
status_t CompareChoices(MimeDatabase& database, InstalledEntries& installed,
	const std::vector<std::string>& missingTypes, std::vector<Choice>* choices)
{
	choices->clear();
	UserChoices user;
	user.Load();
	std::map<std::string, std::string> records;
	status_t status = database.GetPublishedChoices(&records);
	if (status != B_OK)
		return status;
	std::vector<std::string> schemes = user.Schemes();
	for (const auto& [scheme, id] : records) {
		if (std::find(schemes.begin(), schemes.end(), scheme) == schemes.end())
			schemes.push_back(scheme);
	}
	for (const std::string& scheme : schemes) {
		std::string id = user.ChoiceFor(scheme, installed);
		auto record = records.find(scheme);
		if (record == records.end() ? id.empty() : record->second == id)
			continue;
		std::string type = B_URL_MIME_PREFIX + scheme;
		MimeDatabase::InstalledType urlType;
		status = database.FindType(type.c_str(), &urlType);
		if (status == B_ENTRY_NOT_FOUND
			&& std::find(missingTypes.begin(), missingTypes.end(), type) == missingTypes.end())
			continue;
		if (status != B_OK && status != B_ENTRY_NOT_FOUND)
			return status;
		Choice choice{scheme, id, ""};
		if (!id.empty() && UserChoices::SignatureOf(id, installed.Find(id), &choice.signature) != B_OK)
			continue;
		// A type still to be installed has no preferred application yet.
		std::string current;
		if (status == B_OK) {
			status = database.GetPreferredApp(urlType, B_OPEN, &current);
			if (status != B_OK && status != B_ENTRY_NOT_FOUND)
				return status;
		}
		choice.changesPreferred = DesktopSignature::CollisionKey(current)
			!= DesktopSignature::CollisionKey(choice.signature);
		choices->push_back(choice);
	}
	return B_OK;
}

// Compares the database with the desktop, inside a transaction.
status_t Compare(MimeDatabase& database, Desktop& desktop, Changes* changes)
{
	*changes = Changes();
	std::vector<Application> stored;
	std::string stamp, choicesStamp;
	status_t status = database.GetDesktopApplications(&stored);
	if (status == B_OK)
		status = database.GetDesktopState(kStampName, &stamp);
	if (status == B_OK)
		status = database.GetDesktopState(kChoicesStampName, &choicesStamp);
	if (status != B_OK)
		return status;
	changes->stampDiffers = stamp != desktop.Stamp();
	changes->choicesStampDiffers = choicesStamp != desktop.ChoicesStamp();

	// Both lists are in byte order of their desktop IDs.
	const std::vector<Application>& wanted = desktop.Wanted();
	size_t s = 0, w = 0;
	while (s < stored.size() || w < wanted.size()) {
		if (w == wanted.size() || (s < stored.size() && stored[s].desktopID < wanted[w].desktopID)) {
			changes->removed.push_back(stored[s++]);
		} else if (s == stored.size() || wanted[w].desktopID < stored[s].desktopID) {
			changes->added.push_back(wanted[w++]);
		} else {
			if (Differs(stored[s], wanted[w])) {
				Application now = wanted[w];
				now.id = stored[s].id;
				changes->changed.push_back({now, stored[s]});
			}
			s++;
			w++;
		}
	}
	status = FindMissingTypes(database, wanted, &changes->missingTypes);
	if (status != B_OK)
		return status;
	return CompareChoices(database, desktop.Installed(), changes->missingTypes, &changes->choices);
}

// Makes a user's choice the database's, inside the writing transaction that
// compared it: the preferred application changes (and is journalled) only
// when it differs.
status_t ApplyChoice(MimeDatabase& database, const Choice& choice)
{
	if (choice.changesPreferred) {
		std::string type = B_URL_MIME_PREFIX + choice.scheme;
		MimeDatabase::InstalledType installed;
		status_t status = database.FindType(type.c_str(), &installed);
		if (status == B_OK) {
			status = database.SetPreferredApp(installed, B_OPEN,
				choice.signature.empty() ? nullptr : choice.signature.c_str());
		}
		if (status != B_OK)
			return status;
	}
	return database.SetPublishedChoice(choice.scheme, choice.desktopID);
}

// Writes the application's file; one that cannot be written is recorded
// as having no icons made, so that the next synchronisation tries again.
void WriteFile(Desktop& desktop, Application* application)
{
	if (DesktopAppFiles::Write(application->fileName, application->desktopID,
			application->signature, desktop.IconsOf(*application)) != B_OK)
		application->icons.clear();
}

status_t ApplyChanged(MimeDatabase& database, Desktop& desktop, Application now,
	const Application& stored)
{
	if (FileDiffers(stored, now))
		WriteFile(desktop, &now);
	status_t status = B_OK;
	if (now.fileName != stored.fileName || now.entryPath != stored.entryPath
		|| now.icons != stored.icons)
		status = database.SetDesktopFile(now, now.icons != stored.icons);
	if (status == B_OK && now.types != stored.types)
		status = database.SetDesktopSupportedTypes(now);
	return status;
}

// Makes the changes, inside the writing transaction. Removals come first,
// so that an ID whose case changed frees its signature before it comes
// back, and the new URL types before the applications that support them,
// so that the notices come in that order too.
status_t Apply(MimeDatabase& database, Desktop& desktop, const Changes& changes)
{
	status_t status = B_OK;
	for (const Application& removed : changes.removed) {
		if ((status = database.RemoveDesktopApplication(removed)) != B_OK)
			return status;
	}
	for (const std::string& type : changes.missingTypes) {
		MimeDatabase::InstalledType installed;
		if ((status = database.EnsureType(type.c_str(), &installed)) != B_OK)
			return status;
	}
	for (Application added : changes.added) {
		WriteFile(desktop, &added);
		if ((status = database.AddDesktopApplication(added)) != B_OK)
			return status;
	}
	for (const auto& [now, stored] : changes.changed) {
		if ((status = ApplyChanged(database, desktop, now, stored)) != B_OK)
			return status;
	}
	for (const Choice& choice : changes.choices) {
		if ((status = ApplyChoice(database, choice)) != B_OK)
			return status;
	}
	// Whatever else lies in the folder stands for nothing now: files of
	// removed or renamed applications, and any a crash left behind.
	std::vector<std::string> kept;
	for (const Application& application : desktop.Wanted())
		kept.push_back(application.fileName);
	DesktopAppFiles::RemoveAllBut(kept);
	if (changes.stampDiffers)
		status = database.SetDesktopState(kStampName, desktop.Stamp());
	if (status == B_OK && changes.choicesStampDiffers)
		status = database.SetDesktopState(kChoicesStampName, desktop.ChoicesStamp());
	return status;
}

void Report(const Changes& changes, DesktopSync::Result* result)
{
	*result = DesktopSync::Result();
	for (const Application& application : changes.added)
		result->added.push_back(application.desktopID);
	for (const auto& [now, stored] : changes.changed)
		result->changed.push_back(now.desktopID);
	for (const Application& application : changes.removed)
		result->removed.push_back(application.desktopID);
	result->installedTypes = changes.missingTypes;
	for (const Choice& choice : changes.choices) {
		if (choice.changesPreferred)
			result->adoptedChoices.push_back({choice.scheme, choice.desktopID});
	}
}

}	// namespace

status_t DesktopSync::Synchronize(MimeDatabase& database, Result* result)
{
	Desktop desktop;
	desktop.Read();
	Changes changes;
	status_t status = database.Transact(false, [&]() {
		return Compare(database, desktop, &changes);
	});
	if (status == B_OK && !changes.Empty()) {
		// The pictures are read before the writing transaction, which then
		// holds other writers off only while it compares and writes.
		for (const Application& application : changes.added)
			desktop.IconsOf(application);
		for (const auto& [now, stored] : changes.changed) {
			if (FileDiffers(stored, now))
				desktop.IconsOf(now);
		}
		status = database.Transact(true, [&]() {
			status_t status = Compare(database, desktop, &changes);
			if (status != B_OK || changes.Empty())
				return status;
			return Apply(database, desktop, changes);
		});
	}
	if (result != nullptr)
		Report(status == B_OK ? changes : Changes(), result);
	return status;
}

status_t DesktopSync::SynchronizeIfChanged(MimeDatabase& database)
{
	std::string stored;
	status_t status = database.Transact(false, [&]() {
		return database.GetDesktopState(kStampName, &stored);
	});
	if (status != B_OK || DesktopStamp::Current(stored) == stored)
		return status;
	return Synchronize(database);
}

status_t DesktopSync::SynchronizeChoicesIfChanged(MimeDatabase& database)
{
	bool current = false;
	status_t status = UserChoicesAreCurrent(database, &current);
	if (status != B_OK || current)
		return status;
	// Stamped before the files are read, as the whole desktop is.
	std::string stamp = DesktopStamp(DesktopStamp::Scope::kUserChoices).Text();
	InstalledEntries installed;
	return database.Transact(true, [&]() {
		std::vector<Choice> choices;
		status_t status = CompareChoices(database, installed, {}, &choices);
		for (size_t i = 0; i < choices.size() && status == B_OK; i++)
			status = ApplyChoice(database, choices[i]);
		if (status == B_OK)
			status = database.SetDesktopState(kChoicesStampName, stamp);
		return status;
	});
}

status_t DesktopSync::UserChoicesAreCurrent(MimeDatabase& database, bool* current)
{
	std::string stored;
	status_t status = database.Transact(false, [&]() {
		return database.GetDesktopState(kChoicesStampName, &stored);
	});
	*current = status == B_OK && DesktopStamp::CurrentUserChoices() == stored;
	return status;
}

status_t DesktopSync::StoredEntryPath(MimeDatabase& database, const std::string& desktopID,
	std::string* path)
{
	std::string stored;
	status_t status = database.Transact(false, [&]() {
		status_t status = database.GetDesktopState(kStampName, &stored);
		return status != B_OK ? status : database.GetDesktopEntryPath(desktopID, path);
	});
	if (status != B_OK)
		return status;
	return DesktopStamp::Current(stored) == stored ? B_OK : (status_t)B_ENTRY_NOT_FOUND;
}

status_t DesktopSync::CurrentStamp(MimeDatabase& database, std::string* stamp, bool* settled)
{
	std::string stored;
	status_t status = database.Transact(false, [&]() {
		return database.GetDesktopState(kStampName, &stored);
	});
	if (status != B_OK)
		return status;
	*stamp = DesktopStamp::Current(stored, settled);
	return !stored.empty() && DesktopStamp::FolderLines(*stamp) == DesktopStamp::FolderLines(stored)
		? B_OK : (status_t)B_ENTRY_NOT_FOUND;
}
