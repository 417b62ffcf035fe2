// BNode: an open file or folder and its attributes.
//
// Attributes are typed values kept as Linux extended attributes named
// "user.<name>"; each value is the 4-byte little-endian type code followed by
// the data, so any program that copies extended attributes carries them
// along. Writing or removing one of the indexed attributes
// (private/AttributeIndex.h) also updates the index of the file's volume,
// when the volume has one.
#pragma once

#include <string>
#include <sys/stat.h>
#include <vector>

#include "EntryRef.h"
#include "StorageDefs.h"
#include "String.h"

class BEntry;

class BNode {
public:
	BNode();
	BNode(const char* path);
	BNode(const entry_ref* ref);
	BNode(const BEntry* entry);
	virtual ~BNode();
	BNode(const BNode&) = delete;
	BNode& operator=(const BNode&) = delete;

	// Opens the node for its attributes (a symbolic link is followed).
	status_t SetTo(const char* path);
	status_t SetTo(const entry_ref* ref);
	status_t SetTo(const BEntry* entry);
	virtual void Unset();
	status_t InitCheck() const;

	// The value becomes type and data: with offset 0 the data replaces the
	// old value; with a larger offset the bytes before it are kept (zeros
	// where the old value was shorter) and those after the new data too.
	// Returns the bytes written or a negative status.
	ssize_t WriteAttr(const char* name, type_code type, off_t offset, const void* buffer,
		size_t length);
	// Copies up to length bytes of the value from offset on; returns the
	// bytes copied or a negative status (B_ENTRY_NOT_FOUND: no such
	// attribute). The type asked for is not checked.
	ssize_t ReadAttr(const char* name, type_code type, off_t offset, void* buffer,
		size_t length) const;
	status_t RemoveAttr(const char* name);
	status_t GetAttrInfo(const char* name, attr_info* info) const;

	// A string attribute without its terminating NUL.
	status_t WriteAttrString(const char* name, const BString* value);
	// The value up to its first NUL, of whatever type it is.
	status_t ReadAttrString(const char* name, BString* value) const;

	// name: B_ATTR_NAME_LENGTH bytes. B_ENTRY_NOT_FOUND after the last one.
	// The names are listed when iteration starts (or after RewindAttrs).
	status_t GetNextAttrName(char* name);
	status_t RewindAttrs();

	status_t GetStat(struct stat* info) const;

protected:
	// Takes over an open descriptor (BFile opens with its own modes).
	void Adopt(int fd, const std::string& path);
	// Reads through a descriptor that the looper's message keeps
	// (private/SpanFiles.h) and closes; the node must not outlive the
	// message.
	void AdoptKept(int fd, const std::string& path, uint64 keptFile);
	int Descriptor() const { return fFd; }
	status_t SetStatus(status_t status) { return fStatus = status; }

private:
	status_t ReadValue(const char* name, std::string* value) const;
	status_t ReadHostValue(const std::string& hostName, std::string* value) const;
	status_t StoreValue(const char* name, const std::string& value);
	// Tells the index of a written value (null: removed).
	void AttributeChanged(const char* name, const char* value);

	int fFd;
	// The file kept for the message that this node's descriptor is (or
	// duplicates), 0 for none; whether the descriptor is the message's own.
	uint64 fKeptFile;
	bool fFdKept;
	std::string fPath;
	status_t fStatus;
	std::vector<std::string> fAttrNames;
	size_t fNextAttr;
	bool fAttrsListed;
};
