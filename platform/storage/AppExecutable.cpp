// AppExecutable: see AppExecutable.h.
#include "AppExecutable.h"

#include "DesktopSignature.h"
#include "Entry.h"
#include "MimeType.h"
#include "Node.h"
#include "Path.h"
#include "Query.h"
#include "String.h"
#include "Volume.h"
#include "VolumeRoster.h"

namespace {

bool CarriesSignature(const entry_ref& ref, const char* signature)
{
	BEntry entry(&ref, true);
	if (!entry.Exists())
		return false;
	BNode node(&entry);
	BString carried;
	if (node.ReadAttrString("BEOS:APP_SIG", &carried) != B_OK)
		return false;
	return carried.ICompare(signature) == 0;
}

bool PathOf(const entry_ref& ref, std::string* path)
{
	BPath resolved(&ref);
	if (resolved.InitCheck() != B_OK || resolved.Path() == nullptr)
		return false;
	*path = resolved.Path();
	return true;
}

bool HintOf(const char* type, const char* signature, std::string* path)
{
	entry_ref hint;
	return type != nullptr && BMimeType(type).GetAppHint(&hint) == B_OK
		&& CarriesSignature(hint, signature) && PathOf(hint, path);
}

bool FindByQuery(const char* signature, std::string* path)
{
	BString predicate;
	predicate << "(BEOS:APP_SIG == \"" << BQuery::EscapeStringLiteral(signature) << "\") && "
		<< "(BEOS:TYPE == \"" << B_APP_MIME_TYPE << "\")";
	BVolumeRoster roster;
	BVolume volume;
	while (roster.GetNextVolume(&volume) == B_OK) {
		if (!volume.KnowsAttr() || !volume.KnowsMime() || !volume.KnowsQuery())
			continue;
		BQuery query;
		query.SetVolume(&volume);
		query.SetPredicate(predicate.String());
		if (query.Fetch() != B_OK)
			continue;
		entry_ref ref;
		while (query.GetNextRef(&ref) == B_OK) {
			if (PathOf(ref, path))
				return true;
		}
	}
	return false;
}

}	// namespace

status_t AppExecutable::Find(const char* urlType, const char* signature, std::string* path,
	bool* byHint)
{
	if (signature == nullptr || !BMimeType::IsValid(signature))
		return B_BAD_VALUE;
	bool hinted = HintOf(urlType, signature, path) || HintOf(signature, signature, path);
	if (byHint != nullptr)
		*byHint = hinted;
	if (hinted)
		return B_OK;
	// The file that stands for a desktop entry leads only back to its
	// signature, which leads to the entry by itself: the volumes are not
	// queried for it (a query opens the attribute index and reads every
	// mount).
	if (!DesktopSignature::IsDesktopSignature(signature) && FindByQuery(signature, path))
		return B_OK;
	return B_ENTRY_NOT_FOUND;
}
