// BEntry: a clean absolute path and the status of the last SetTo.
#include "Entry.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "AttributeIndex.h"
#include "Path.h"
#include "PathText.h"
#include "ReadSpan.h"
#include "RefRegistry.h"
#include "StorageCalls.h"
#include "StorageDefs.h"

namespace {

// Uses stat, which follows links, so a link to a folder counts as a folder. A failed call, for
// whatever reason, reads as "not a folder".
bool IsFolder(const std::string& path)
{
	struct stat info;
	return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Uses lstat, so a symbolic link reports its own mode and not its target's. IsSymLink depends on
// this, and it makes IsFile and IsDirectory false for a link. On failure the mode is left unset.
bool EntryMode(const std::string& path, mode_t* mode)
{
	struct stat info;
	if (lstat(path.c_str(), &info) != 0)
		return false;
	*mode = info.st_mode;
	return true;
}

}	// namespace

BEntry::BEntry()
	: fStatus(B_NO_INIT)
{
}

BEntry::BEntry(const char* path, bool traverse)
	: fStatus(B_NO_INIT)
{
	SetTo(path, traverse);
}

BEntry::BEntry(const entry_ref* ref, bool traverse)
	: fStatus(B_NO_INIT)
{
	SetTo(ref, traverse);
}

BEntry::BEntry(const BEntry& other) = default;
BEntry& BEntry::operator=(const BEntry& other) = default;
BEntry::~BEntry() = default;

status_t BEntry::SetTo(const char* path, bool traverse)
{
	// Cleared first, so that a failed SetTo leaves no path from an earlier one.
	Unset();
	if (path == nullptr || path[0] == '\0')
		return fStatus = B_BAD_VALUE;

	std::string clean = PathText::Clean(path, true);
	// When no canonical path comes back, the cleaned path stays and the entry names the link
	// itself.
	if (traverse) {
		std::string target = PathText::Canonical(clean);
		if (!target.empty())
			clean = target;
	}
	// Only the folder is checked, not the entry: "/tmp/new" is accepted when /tmp exists, whether
	// or not "new" does. The root has no folder above it to check.
	if (clean != "/" && !IsFolder(PathText::Parent(clean)))
		return fStatus = B_ENTRY_NOT_FOUND;
	fPath = clean;
	return fStatus = B_OK;
}

status_t BEntry::SetTo(const entry_ref* ref, bool traverse)
{
	Unset();
	if (ref == nullptr)
		return fStatus = B_BAD_VALUE;
	std::string path;
	status_t status = RefRegistry::PathOf(*ref, &path);
	if (status != B_OK)
		return fStatus = status;
	return SetTo(path.c_str(), traverse);
}

void BEntry::Unset()
{
	fPath.clear();
	fStatus = B_NO_INIT;
}

status_t BEntry::InitCheck() const
{
	return fStatus;
}

bool BEntry::Exists() const
{
	mode_t mode;
	// A link whose target is gone still exists here, as the link itself is what is looked up.
	return fStatus == B_OK && EntryMode(fPath, &mode);
}

bool BEntry::IsFile() const
{
	mode_t mode;
	return fStatus == B_OK && EntryMode(fPath, &mode) && S_ISREG(mode);
}

bool BEntry::IsDirectory() const
{
	mode_t mode;
	return fStatus == B_OK && EntryMode(fPath, &mode) && S_ISDIR(mode);
}

bool BEntry::IsSymLink() const
{
	mode_t mode;
	return fStatus == B_OK && EntryMode(fPath, &mode) && S_ISLNK(mode);
}

status_t BEntry::GetRef(entry_ref* ref) const
{
	if (ref == nullptr)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return fStatus;
	return RefRegistry::MakeRef(fPath, ref);
}

status_t BEntry::GetPath(BPath* path) const
{
	if (path == nullptr)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return fStatus;
	return path->SetTo(fPath.c_str());
}

status_t BEntry::GetName(char* name) const
{
	if (name == nullptr)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return fStatus;
	std::string leaf = fPath == "/" ? "/" : PathText::Leaf(fPath);
	// The buffer must also hold the terminating null, so a leaf of exactly B_FILE_NAME_LENGTH
	// bytes is already too long.
	if (leaf.size() >= static_cast<size_t>(B_FILE_NAME_LENGTH))
		return B_NAME_TOO_LONG;
	memcpy(name, leaf.c_str(), leaf.size() + 1);
	return B_OK;
}

status_t BEntry::GetParent(BEntry* parent) const
{
	if (parent == nullptr)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return fStatus;
	if (fPath == "/")
		return B_ENTRY_NOT_FOUND;
	return parent->SetTo(PathText::Parent(fPath).c_str());
}

status_t BEntry::Remove()
{
	if (fStatus != B_OK)
		return fStatus;
	mode_t mode;
	if (!EntryMode(fPath, &mode))
		return B_ENTRY_NOT_FOUND;
	// The mode is the link's own, so a link to a folder is unlinked and its target stays. rmdir
	// refuses a folder that still has contents.
	int result = S_ISDIR(mode) ? rmdir(fPath.c_str()) : unlink(fPath.c_str());
	// A file made at the same path later in the message is another one.
	ReadSpan::Renew();
	return result == 0 ? B_OK : status_from_errno(errno);
}

status_t BEntry::Rename(const char* path, bool clobber)
{
	if (fStatus != B_OK)
		return fStatus;
	if (path == nullptr || path[0] == '\0')
		return B_BAD_VALUE;
	// A relative path starts from the entry's folder, not the working directory: "b" on "/x/a"
	// gives "/x/b".
	std::string target = path[0] == '/' ? PathText::Clean(path, true)
		: PathText::Clean(PathText::Join(PathText::Parent(fPath), path), true);
	// With RENAME_NOREPLACE the host checks the target and renames in one step, so no file can
	// appear in between and be overwritten.
	unsigned int flags = clobber ? 0 : RENAME_NOREPLACE;
	if (storage_calls().renameat2(AT_FDCWD, fPath.c_str(), AT_FDCWD, target.c_str(), flags) != 0)
		return status_from_errno(errno);
	// Reached only after the rename succeeded; on failure the entry keeps its old path.
	std::string from = fPath;
	fPath = target;
	// The index finds files by path; the rows follow the new name, those of
	// a folder's contents included.
	AttributeIndex::FileMoved(from, fPath);
	return B_OK;
}

bool BEntry::operator==(const BEntry& other) const
{
	// Paths are compared as text: a file reached through two different paths gives unequal
	// entries, while two uninitialized entries are equal.
	return fStatus == other.fStatus && fPath == other.fPath;
}

bool BEntry::operator!=(const BEntry& other) const
{
	return !(*this == other);
}
