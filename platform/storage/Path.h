// BPath: an absolute path as text, with its leaf and its parent. A relative
// path is taken relative to the working directory. Without normalisation the
// text is kept as given apart from doubled and trailing slashes; with it,
// "." and ".." are resolved lexically. A ref becomes a path through the
// directory paths that the platform recorded when it made refs (Entry.h).
#pragma once

#include <string>

#include "EntryRef.h"
#include "SupportDefs.h"

class BEntry;

class BPath {
public:
	BPath();
	BPath(const char* path, const char* leaf = nullptr, bool normalize = false);
	BPath(const char* dir, bool normalize);
	BPath(const entry_ref* ref);
	BPath(const BEntry* entry);
	BPath(const BPath& other);
	BPath& operator=(const BPath& other);
	~BPath();

	status_t InitCheck() const;

	// B_BAD_VALUE for a null or empty path or an absolute leaf; the object is
	// then unset.
	status_t SetTo(const char* path, const char* leaf = nullptr, bool normalize = false);
	// B_ENTRY_NOT_FOUND when the ref's directory was never seen by this
	// process or is no longer where it was seen.
	status_t SetTo(const entry_ref* ref);
	status_t SetTo(const BEntry* entry);
	void Unset();

	// Appends a relative path; B_BAD_VALUE for an absolute one.
	status_t Append(const char* path, bool normalize = false);

	// Null when unset.
	const char* Path() const;
	// The last component; "" for the root, null when unset.
	const char* Leaf() const;
	// B_ENTRY_NOT_FOUND for the root, which has no parent.
	status_t GetParent(BPath* parent) const;

	bool operator==(const BPath& other) const;
	bool operator==(const char* path) const;
	bool operator!=(const BPath& other) const;

private:
	std::string fPath;
	status_t fStatus;
};
