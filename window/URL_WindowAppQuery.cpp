// Finding an application's executables: a one-time attribute query on every
// volume that knows attributes, types and queries.
#include "URL_Window.h"

#include <List.h>
#include <Mime.h>
#include <Query.h>
#include <Volume.h>
#include <VolumeRoster.h>

namespace {

// The signature goes into its literal escaped, so that it is compared only
// as a value whatever characters it holds.
BString ExecutablePredicate(const char* signature)
{
	BString predicate;
	predicate << "(BEOS:APP_SIG == \"" << BQuery::EscapeStringLiteral(signature) << "\") && "
		<< "(BEOS:TYPE == \"" << B_APP_MIME_TYPE << "\")";
	return predicate;
}

}	// namespace

// The caller owns the list and the entry_refs in it. Volumes come in the
// roster's order, hits in the order the query yields them; nothing is sorted
// or merged.
BList* URL_Window::GetAppRefsByQuery(const char* signature)
{
	BList* refs = new BList(20);
	BString predicate = ExecutablePredicate(signature);

	BVolumeRoster roster;
	BVolume volume;
	BQuery query;
	entry_ref ref;
	while (roster.GetNextVolume(&volume) == B_OK) {
		if (!volume.KnowsAttr() || !volume.KnowsMime() || !volume.KnowsQuery())
			continue;
		query.Clear();
		query.SetVolume(&volume);
		query.SetPredicate(predicate.String());
		query.Fetch();
		while (query.GetNextRef(&ref) == B_OK)
			refs->AddItem(new entry_ref(ref));
	}
	return refs;
}
