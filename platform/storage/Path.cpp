// BPath: path text kept in a std::string; see Path.h.
#include "Path.h"

#include "Entry.h"
#include "PathText.h"
#include "RefRegistry.h"

// Keeps a path as text together with a status; the text counts only while the status is B_OK. The
// constructors that take a path, ref or entry leave the work to the SetTo overloads, which drop
// the old path, so a failed set leaves the object unset with its error in InitCheck(). Append and
// GetParent start from the path already held and pass the outcome through PathText::Clean again.
BPath::BPath()
	: fStatus(B_NO_INIT)
{
}

BPath::BPath(const char* path, const char* leaf, bool normalize)
	: fStatus(B_NO_INIT)
{
	SetTo(path, leaf, normalize);
}

BPath::BPath(const char* dir, bool normalize)
	: fStatus(B_NO_INIT)
{
	SetTo(dir, nullptr, normalize);
}

BPath::BPath(const entry_ref* ref)
	: fStatus(B_NO_INIT)
{
	SetTo(ref);
}

BPath::BPath(const BEntry* entry)
	: fStatus(B_NO_INIT)
{
	SetTo(entry);
}

BPath::BPath(const BPath& other) = default;
BPath& BPath::operator=(const BPath& other) = default;
BPath::~BPath() = default;

status_t BPath::InitCheck() const
{
	return fStatus;
}

// path may be this object's own Path(): it is copied before anything is
// reset.
status_t BPath::SetTo(const char* path, const char* leaf, bool normalize)
{
	if (path == nullptr || path[0] == '\0' || (leaf != nullptr && leaf[0] == '/')) {
		Unset();
		return fStatus = B_BAD_VALUE;
	}

	std::string text = path;
	if (leaf != nullptr && leaf[0] != '\0')
		text += std::string("/") + leaf;
	Unset();
	fPath = PathText::Clean(text, normalize);
	return fStatus = B_OK;
}

status_t BPath::SetTo(const entry_ref* ref)
{
	Unset();
	if (ref == nullptr)
		return fStatus = B_BAD_VALUE;
	std::string path;
	status_t status = RefRegistry::PathOf(*ref, &path);
	if (status != B_OK)
		return fStatus = status;
	fPath = path;
	return fStatus = B_OK;
}

status_t BPath::SetTo(const BEntry* entry)
{
	Unset();
	if (entry == nullptr)
		return fStatus = B_BAD_VALUE;
	return fStatus = entry->GetPath(this);
}

void BPath::Unset()
{
	fPath.clear();
	fStatus = B_NO_INIT;
}

// A failure here leaves the held path and status as they were, unlike a failed SetTo.
status_t BPath::Append(const char* path, bool normalize)
{
	if (fStatus != B_OK)
		return fStatus;
	if (path == nullptr || path[0] == '/')
		return B_BAD_VALUE;
	fPath = PathText::Clean(PathText::Join(fPath, path), normalize);
	return B_OK;
}

const char* BPath::Path() const
{
	return fStatus == B_OK ? fPath.c_str() : nullptr;
}

const char* BPath::Leaf() const
{
	if (fStatus != B_OK)
		return nullptr;
	size_t slash = fPath.rfind('/');
	// For "/a/b" slash is 2 and the leaf "b". The pointer goes into fPath, so it lasts only until
	// the path changes.
	return fPath.c_str() + slash + 1;
}

status_t BPath::GetParent(BPath* parent) const
{
	if (parent == nullptr)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return fStatus;
	if (fPath == "/")
		return B_ENTRY_NOT_FOUND;
	// Parent returns a new string, so parent may be this object itself.
	return parent->SetTo(PathText::Parent(fPath).c_str());
}

bool BPath::operator==(const BPath& other) const
{
	// The status counts too: an object never set (B_NO_INIT) differs from one whose set failed
	// with B_BAD_VALUE.
	return fStatus == other.fStatus && fPath == other.fPath;
}

bool BPath::operator==(const char* path) const
{
	// An unset path equals null and nothing else. A set one is compared as plain text, so "/a/"
	// does not equal a held "/a".
	if (fStatus != B_OK || path == nullptr)
		return fStatus != B_OK && path == nullptr;
	return fPath == path;
}

bool BPath::operator!=(const BPath& other) const
{
	return !(*this == other);
}
