// BQuery: the index narrows, the files decide.
#include "Query.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "AttributeIndex.h"
#include "Entry.h"
#include "Node.h"
#include "PathText.h"
#include "QueryPredicate.h"
#include "RefRegistry.h"
#include "SpanFiles.h"
#include "SpanFolders.h"
#include "VolumeTable.h"

namespace {

// What the index row knows of an attribute of its file.
QueryPredicate::Known KnownIn(const IndexRow& row, const std::string& attribute,
	std::string* value)
{
	const std::optional<std::string>* indexed = AttributeIndex::ValueIn(row, attribute.c_str());
	if (indexed == nullptr)
		return QueryPredicate::Known::kUnknown;
	if (!indexed->has_value())
		return QueryPredicate::Known::kMissing;
	*value = **indexed;
	return QueryPredicate::Known::kValue;
}

// A candidate's node, opened relative to its folder. Within a looper's
// message the file is kept for the rest of it, with what the check read of
// it: the hit's item reads the same file next, its icon and again the
// signature and type that the check has just read.
class CandidateNode : public BNode {
public:
	CandidateNode(int fd, const std::string& path)
	{
		uint64 kept = SpanFiles::Keep(path, fd);
		if (kept != 0)
			AdoptKept(fd, path, kept);
		else
			Adopt(fd, path);
	}
};

}	// namespace

BQuery::BQuery()
	: fHasVolume(false), fHasPredicate(false), fFullScanAllowed(false),
	fPredicate(std::make_unique<QueryPredicate>()), fNeedsFullScan(false), fFetched(false),
	fFetchStatus(B_NO_INIT),
	fNext(0)
{
}

BQuery::~BQuery() = default;

status_t BQuery::Clear()
{
	fVolume.Unset();
	fHasVolume = false;
	fPredicateText.clear();
	fHasPredicate = false;
	fFullScanAllowed = false;
	fProgress = nullptr;
	if (fPredicate->Root() == nullptr)
		*fPredicate = QueryPredicate();
	fFetched = false;
	fFetchStatus = B_NO_INIT;
	fCandidates.clear();
	fTable = nullptr;
	fNext = 0;
	return B_OK;
}

status_t BQuery::SetVolume(const BVolume* volume)
{
	if (fFetched)
		return B_NOT_ALLOWED;
	if (volume == nullptr || volume->InitCheck() != B_OK)
		return B_BAD_VALUE;
	fVolume = *volume;
	fHasVolume = true;
	return B_OK;
}

status_t BQuery::SetPredicate(const char* predicate)
{
	if (fFetched)
		return B_NOT_ALLOWED;
	if (predicate == nullptr)
		return B_BAD_VALUE;
	fPredicateText = predicate;
	fHasPredicate = true;
	return B_OK;
}

status_t BQuery::GetPredicate(BString* predicate) const
{
	if (predicate == nullptr)
		return B_BAD_VALUE;
	if (!fHasPredicate)
		return B_NO_INIT;
	predicate->SetTo(fPredicateText.c_str());
	return B_OK;
}

status_t BQuery::SetFullScanAllowed(bool allowed)
{
	if (fFetched)
		return B_NOT_ALLOWED;
	fFullScanAllowed = allowed;
	return B_OK;
}

status_t BQuery::SetProgressHook(ProgressHook hook)
{
	if (fFetched)
		return B_NOT_ALLOWED;
	fProgress = std::move(hook);
	return B_OK;
}

const char* BQuery::ParseError() const
{
	return fPredicate->Error().c_str();
}

status_t BQuery::Fetch()
{
	if (fFetched)
		return B_NOT_ALLOWED;
	fFetched = true;
	fCandidates.clear();
	fNext = 0;

	if (!fHasVolume || !fHasPredicate)
		return fFetchStatus = B_NO_INIT;
	if (fPredicate->Root() == nullptr || fParsedText != fPredicateText) {
		fParsedText.clear();
		if (fPredicate->Parse(fPredicateText.c_str()) != B_OK)
			return fFetchStatus = B_BAD_VALUE;
		fParsedText = fPredicateText;
		fConditionValues.clear();
		fCondition = fPredicate->IndexCondition(&fConditionValues, &fNeedsFullScan);
	}
	if (fNeedsFullScan && !fFullScanAllowed)
		return fFetchStatus = B_NOT_ALLOWED;
	// One look at the table: the volume must take attributes and allow
	// queries, and its index must exist.
	fTable = VolumeTable::Current();
	const VolumeRecord* volume = fTable->FindByDevice(fVolume.Device());
	if (volume == nullptr || !volume->knowsAttr || !volume->allowsQuery)
		return fFetchStatus = B_NOT_SUPPORTED;
	std::shared_ptr<AttributeIndex> index;
	status_t status = AttributeIndex::Open(*volume, false, &index);
	if (status != B_OK)
		return fFetchStatus = status == B_ENTRY_NOT_FOUND ? B_NOT_SUPPORTED : status;

	// The rows' own values weigh all of the predicate that the lookups
	// left out, before any file is read.
	auto mayMatch = [this](const IndexRow& row) {
		return fPredicate->MayMatch([&row](const std::string& attribute, std::string* value) {
			return KnownIn(row, attribute, value);
		});
	};
	return fFetchStatus = index->Select(fCondition, fConditionValues, mayMatch, &fCandidates);
}

// The folder is reached by its path once, without links (once for a
// looper's message, SpanFolders), and must be the folder indexed; the file
// is then looked at relative to it: the same inode, on this volume, its
// attributes read now matching the predicate.
bool BQuery::Verify(const IndexRow& row, entry_ref* ref) const
{
	const std::string folderPath = PathText::Parent(row.path);
	const std::string leaf = PathText::Leaf(row.path);
	SpanFolders::Folder folder(folderPath);
	const struct stat& folderInfo = folder.Info();
	if (leaf.empty() || folder.Fd() < 0 || folderInfo.st_ino != row.directory)
		return false;
	struct stat info;
	if (fstatat(folder.Fd(), leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0
		|| info.st_ino != row.inode || info.st_dev != folderInfo.st_dev)
		return false;
	// A file moved onto another volume (the row's path now lies elsewhere)
	// is not a hit of this one.
	dev_t device = fTable->DeviceForPath(folderPath, folderInfo.st_dev);
	if (device != fVolume.Device())
		return false;
	int fd = openat(folder.Fd(), leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
	if (fd < 0)
		return false;
	CandidateNode node(fd, row.path);
	bool matches = fPredicate->Matches([&](const std::string& attribute, std::string* value) {
		if (attribute == "name") {
			*value = leaf;
			return true;
		}
		BString read;
		if (node.ReadAttrString(attribute.c_str(), &read) != B_OK)
			return false;
		*value = read.String();
		return true;
	});
	return matches && RefRegistry::MakeRefIn(folderPath, folderInfo, device, leaf.c_str(), ref)
		== B_OK;
}

status_t BQuery::GetNextRef(entry_ref* ref)
{
	if (ref == nullptr)
		return B_BAD_VALUE;
	if (!fFetched)
		return B_NO_INIT;
	if (fFetchStatus != B_OK)
		return fFetchStatus;
	while (fNext < fCandidates.size()) {
		entry_ref hit;
		bool verified = Verify(fCandidates[fNext++], &hit);
		if (fProgress != nullptr)
			fProgress(fNext, fCandidates.size());
		if (verified) {
			*ref = hit;
			return B_OK;
		}
	}
	return B_ENTRY_NOT_FOUND;
}

status_t BQuery::GetNextEntry(BEntry* entry, bool traverse)
{
	if (entry == nullptr)
		return B_BAD_VALUE;
	entry_ref ref;
	status_t status = GetNextRef(&ref);
	if (status != B_OK)
		return status;
	return entry->SetTo(&ref, traverse);
}

status_t BQuery::Rewind()
{
	if (!fFetched)
		return B_NO_INIT;
	fNext = 0;
	return fFetchStatus;
}

BString BQuery::EscapeStringLiteral(const char* value)
{
	return BString(QueryPredicate::EscapeLiteral(value != nullptr ? value : "").c_str());
}

status_t BQuery::CheckPredicate(const char* predicate, BString* error, bool* needsFullScan)
{
	if (predicate == nullptr || error == nullptr)
		return B_BAD_VALUE;
	QueryPredicate parsed;
	if (parsed.Parse(predicate) == B_OK) {
		if (needsFullScan != nullptr)
			*needsFullScan = parsed.NeedsFullScan();
		return B_OK;
	}
	error->SetTo(parsed.Error().c_str());
	return B_BAD_VALUE;
}
