// DesktopApplications: see DesktopApplications.h.
#include "DesktopApplications.h"

#include <algorithm>
#include <map>

#include "DesktopAssociations.h"
#include "DesktopEntryIndex.h"
#include "DesktopSignature.h"
#include "DesktopSync.h"
#include "Message.h"
#include "MessagesLocale.h"
#include "Mime.h"
#include "MimeDatabase.h"
#include "MimeType.h"
#include "PlatformAppEntry.h"
#include "String.h"
#include "UserChoices.h"

namespace {

typedef MimeDatabase::DesktopApplication Application;
typedef DesktopApplications::Handler Handler;

std::string Lowered(const std::string& text)
{
	BString lowered(text.c_str());
	return lowered.ToLower().String();
}

std::string SignatureOf(const std::string& id)
{
	std::string signature;
	return DesktopSignature::FromDesktopID(id, &signature) == B_OK ? signature : std::string();
}

// The most preferred of the desktop's handlers of a scheme, for a desktop
// whose files name no default.
std::string MostPreferred(const std::string& scheme, const DesktopAssociations& associations,
	const std::vector<Application>& handlers)
{
	for (const DesktopAssociations::Association& added : associations.AddedFor(scheme)) {
		for (const Application& handler : handlers) {
			if (handler.desktopID == added.id)
				return handler.desktopID;
		}
	}
	const Application* best = nullptr;
	for (const Application& handler : handlers) {
		if (best == nullptr || associations.PlaceOf(handler.entryPath) < associations.PlaceOf(best->entryPath))
			best = &handler;
	}
	return best != nullptr ? best->desktopID : std::string();
}

// The handler that a desktop ID names: the desktop's entry of that ID, or,
// for the entry that stands for an application known only to the platform
// (platform: the lower-cased signature its ID is made from), that
// application. Null when it is none of the handlers.
const Handler* NamedHandler(const std::string& id, const std::string& platform,
	const std::vector<Handler>& handlers)
{
	auto found = std::find_if(handlers.begin(), handlers.end(), [&](const Handler& handler) {
		return platform.empty() ? handler.desktopID == id
			: handler.source == "platform" && Lowered(handler.signature) == platform;
	});
	return found != handlers.end() ? &*found : nullptr;
}

// The entries are read only for a default that is no desktop handler, which
// the database alone cannot tell installed from gone (the entry that stands
// for a platform application may be gone while the application is not).
DesktopApplications::Default FindDefault(const std::string& scheme,
	const std::vector<Handler>& handlers, const std::vector<Application>& desktopHandlers)
{
	DesktopAssociations associations;
	associations.Load();
	DesktopEntryIndex index;
	bool scanned = false;
	for (const DesktopAssociations::Association& named : associations.DefaultsFor(scheme)) {
		std::string platform;
		if (PlatformAppEntry::SignatureOf(named.id, &platform) != B_OK)
			platform.clear();
		const Handler* handler = NamedHandler(named.id, platform, handlers);
		bool installed = handler != nullptr && platform.empty();
		if (!installed && !scanned) {
			index.Scan(DesktopEntryIndex::Folders(), MessagesLocale::Current());
			scanned = true;
		}
		const DesktopEntry* entry = installed ? nullptr : index.Find(named.id);
		if (!installed && entry == nullptr)
			continue;
		DesktopApplications::Default found{named.id, SignatureOf(named.id), named.file,
			handler != nullptr, ""};
		if (handler != nullptr && !platform.empty())
			found.platformSignature = handler->signature;
		else if (!platform.empty())
			UserChoices::SignatureOf(named.id, entry, &found.platformSignature);
		return found;
	}
	std::string preferred = MostPreferred(scheme, associations, desktopHandlers);
	return DesktopApplications::Default{preferred, SignatureOf(preferred), "", !preferred.empty(),
		""};
}

}	// namespace

status_t DesktopApplications::Synchronize(SyncResult* result)
{
	DesktopSync::Result changes;
	status_t status = MimeDatabase::WithShared([&changes](MimeDatabase& database) {
		return DesktopSync::Synchronize(database, &changes);
	});
	if (status == B_OK && result != nullptr)
		*result = SyncResult{changes.added, changes.changed, changes.removed, changes.installedTypes,
			changes.adoptedChoices};
	return status;
}

status_t DesktopApplications::GetHandlers(const std::string& scheme,
	std::vector<Handler>* handlers, Default* desktopDefault)
{
	handlers->clear();
	*desktopDefault = Default();
	std::string lowered = Lowered(scheme);
	BMimeType type((B_URL_MIME_PREFIX + lowered).c_str());
	if (type.InitCheck() != B_OK)
		return B_BAD_VALUE;
	BMessage supporting;
	status_t status = type.GetSupportingApps(&supporting);
	if (status == B_ENTRY_NOT_FOUND)
		return B_OK;
	std::vector<Application> desktop;
	if (status == B_OK) {
		status = MimeDatabase::Shared(false, [&desktop](MimeDatabase& database) {
			return database.GetDesktopApplications(&desktop);
		});
	}
	if (status != B_OK)
		return status;

	// The desktop's applications that handle the scheme, in the order of
	// the supporting applications (by desktop ID).
	std::map<std::string, const Application*> bySignature;
	for (const Application& application : desktop)
		bySignature[Lowered(application.signature)] = &application;
	std::vector<Application> desktopHandlers;
	const char* signature;
	for (int32 i = 0; supporting.FindString("applications", i, &signature) == B_OK; i++) {
		auto found = bySignature.find(Lowered(signature));
		if (found == bySignature.end()) {
			handlers->push_back(Handler{signature, "platform", "", ""});
			continue;
		}
		const Application& application = *found->second;
		handlers->push_back(Handler{signature, "desktop", application.desktopID,
			application.fileName});
		desktopHandlers.push_back(application);
	}
	*desktopDefault = FindDefault(lowered, *handlers, desktopHandlers);
	return B_OK;
}

status_t DesktopApplications::Check(std::vector<Problem>* problems)
{
	problems->clear();
	DesktopEntryIndex index;
	index.Scan(DesktopEntryIndex::Folders(), MessagesLocale::Current());
	for (const DesktopEntryIndex::Skipped& skipped : index.SkippedEntries())
		problems->push_back({skipped.id, skipped.path, skipped.reason});
	for (const DesktopEntry& entry : index.Entries()) {
		for (const std::string& note : entry.Notes())
			problems->push_back({entry.ID(), entry.Path(), note});
	}
	DesktopAssociations associations;
	associations.Load();
	for (const DesktopAssociations::Problem& problem : associations.Problems())
		problems->push_back({"", problem.file, problem.text});
	for (const DesktopAssociations::Association& named : associations.Named()) {
		const DesktopEntry* entry = index.Find(named.id);
		if (entry == nullptr || !entry->TakesScheme(named.scheme)) {
			problems->push_back({named.id, named.file, "names " + named.id
				+ " for x-scheme-handler/" + named.scheme + ", which is no usable entry that takes "
				+ named.scheme + " URLs"});
		}
	}
	return B_OK;
}
