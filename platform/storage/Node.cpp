// BNode: attributes over the host's extended attributes, reached through the
// kit's table of calls (StorageCalls.h). Every attribute read and write goes
// through ReadValue and StoreValue, the one place that knows the stored
// layout (type code, then data).
#include "Node.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "AttributeIndex.h"
#include "Entry.h"
#include "Path.h"
#include "PathText.h"
#include "ReadSpan.h"
#include "RefRegistry.h"
#include "SpanFiles.h"
#include "StorageCalls.h"
#include "TypeConstants.h"

namespace {

// Opens a file or folder once and serves its attributes through that descriptor. The SetTo forms
// end in one open by path or in a duplicate of a descriptor already kept, and Adopt then records
// descriptor, path and status together. Reads look for a kept answer in SpanFiles before asking
// the host; writes and removals renew the read span and then report indexed names to
// AttributeIndex under the node's path. Attribute calls refuse to work until fStatus is B_OK, and
// Unset returns the object to its empty state.
const char kNamespace[] = "user.";
const size_t kNamespaceLength = sizeof(kNamespace) - 1;
const size_t kTypeCodeSize = 4;
// The host refuses names and values beyond these sizes.
const size_t kMaxHostNameLength = 255;
const size_t kMaxValueSize = 65536;
const size_t kShortValueSize = 256;

// The prefix counts towards the host's limit: with the 5 bytes of "user.", a name may have 250
// bytes, and 251 give B_NAME_TOO_LONG.
status_t CheckName(const char* name)
{
	if (name == nullptr || name[0] == '\0')
		return B_BAD_VALUE;
	if (strlen(name) + kNamespaceLength > kMaxHostNameLength)
		return B_NAME_TOO_LONG;
	return B_OK;
}

std::string HostName(const char* name)
{
	return std::string(kNamespace) + name;
}

// Shifting makes the stored order independent of the machine's: 0x01020304 is written as the bytes
// 04 03 02 01.
std::string EncodeTypeCode(type_code type)
{
	std::string bytes(kTypeCodeSize, '\0');
	for (size_t i = 0; i < kTypeCodeSize; i++)
		bytes[i] = static_cast<char>((type >> (8 * i)) & 0xff);
	return bytes;
}

// Reads four bytes unchecked, so the value must have them; ReadHostValue turns shorter ones away.
// The cast through uint8 keeps a byte of 0x80 or more from being sign-extended over the higher
// bytes.
type_code DecodeTypeCode(const std::string& value)
{
	type_code type = 0;
	for (size_t i = 0; i < kTypeCodeSize; i++)
		type |= static_cast<type_code>(static_cast<uint8>(value[i])) << (8 * i);
	return type;
}

}	// namespace

BNode::BNode()
	: fFd(-1), fKeptFile(0), fFdKept(false), fStatus(B_NO_INIT), fNextAttr(0),
	fAttrsListed(false)
{
}

// Delegating first matters: SetTo begins with Unset, which would otherwise test and close an unset
// descriptor number.
BNode::BNode(const char* path)
	: BNode()
{
	SetTo(path);
}

BNode::BNode(const entry_ref* ref)
	: BNode()
{
	SetTo(ref);
}

BNode::BNode(const BEntry* entry)
	: BNode()
{
	SetTo(entry);
}

BNode::~BNode()
{
	BNode::Unset();
}

status_t BNode::SetTo(const char* path)
{
	Unset();
	if (path == nullptr || path[0] == '\0')
		return fStatus = B_BAD_VALUE;
	// The cleaned path is the key for the kept file and becomes fPath; the open below takes the
	// caller's own spelling.
	std::string clean = PathText::Clean(path, true);
	// The file that the message's check of a hit opened at this path is
	// the moment's file: its descriptor again, not another walk of the path.
	uint64 keptFile = 0;
	int kept = SpanFiles::Duplicate(clean, &keptFile);
	if (kept >= 0) {
		Adopt(kept, clean);
		// fFdKept stays false here: the duplicate belongs to this node, and Unset closes it.
		fKeptFile = keptFile;
		return fStatus;
	}
	// Non-blocking so that a named pipe does not hold the caller up; the
	// descriptor is only used for attributes and stat.
	int fd = storage_calls().open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
	if (fd < 0)
		return fStatus = status_from_errno(errno);
	Adopt(fd, clean);
	return fStatus;
}

status_t BNode::SetTo(const entry_ref* ref)
{
	Unset();
	if (ref == nullptr)
		return fStatus = B_BAD_VALUE;
	std::string path;
	status_t status = RefRegistry::PathOf(*ref, &path);
	if (status != B_OK)
		return fStatus = status;
	return SetTo(path.c_str());
}

status_t BNode::SetTo(const BEntry* entry)
{
	Unset();
	if (entry == nullptr)
		return fStatus = B_BAD_VALUE;
	BPath path;
	status_t status = entry->GetPath(&path);
	if (status != B_OK)
		return fStatus = status;
	return SetTo(path.Path());
}

void BNode::Unset()
{
	// A descriptor taken by AdoptKept is left open, since its keeper closes it.
	if (fFd >= 0 && !fFdKept)
		close(fFd);
	fFd = -1;
	fKeptFile = 0;
	fFdKept = false;
	fPath.clear();
	fStatus = B_NO_INIT;
	// Drops the names listed for the old node, so that the next one does not continue its
	// iteration.
	RewindAttrs();
}

status_t BNode::InitCheck() const
{
	return fStatus;
}

// Overwrites fFd without closing it, so the node must hold no descriptor of its own; SetTo calls
// Unset beforehand.
void BNode::Adopt(int fd, const std::string& path)
{
	fFd = fd;
	fPath = path;
	fStatus = B_OK;
}

void BNode::AdoptKept(int fd, const std::string& path, uint64 keptFile)
{
	Adopt(fd, path);
	fKeptFile = keptFile;
	fFdKept = true;
}

status_t BNode::ReadValue(const char* name, std::string* value) const
{
	if (fStatus != B_OK)
		return fStatus;
	status_t status = CheckName(name);
	if (status != B_OK)
		return status;

	std::string hostName = HostName(name);
	// A find supplies the status as well as the value, so a noted failure is answered without the
	// host too.
	if (SpanFiles::Find(fKeptFile, hostName, &status, value))
		return status;
	status = ReadHostValue(hostName, value);
	SpanFiles::Note(fKeptFile, hostName, status, *value);
	return status;
}

status_t BNode::ReadHostValue(const std::string& hostName, std::string* value) const
{
	// Most values (types, signatures) are short: the first read, into a
	// buffer of that size, answers them. A longer one is read at the size
	// the host gives, which may change between asking and reading.
	ssize_t size = kShortValueSize;
	// A value of 1000 bytes fails at 256 with ERANGE, is measured, and is read on the second
	// attempt. If it keeps growing between the two calls, the fifth failure ends in B_BUSY.
	for (int attempt = 0; attempt < 5; attempt++) {
		value->resize(size);
		ssize_t read = storage_calls().fgetxattr(fFd, hostName.c_str(), value->data(),
			value->size());
		if (read >= 0) {
			value->resize(read);
			// Exactly four bytes are a valid attribute with empty data; fewer cannot hold the type
			// code.
			return value->size() >= kTypeCodeSize ? B_OK : B_BAD_DATA;
		}
		if (errno != ERANGE)
			return status_from_errno(errno);
		size = storage_calls().fgetxattr(fFd, hostName.c_str(), nullptr, 0);
		if (size < 0)
			return status_from_errno(errno);
	}
	return B_BUSY;
}

// The name must have passed CheckName, and value must begin with the type code, because the index
// is given the text behind it.
status_t BNode::StoreValue(const char* name, const std::string& value)
{
	int result = storage_calls().fsetxattr(fFd, HostName(name).c_str(), value.data(),
		value.size(), 0);
	// What the message read of the file before is not what it wrote.
	ReadSpan::Renew();
	if (result != 0)
		return status_from_errno(errno);
	// As ReadAttrString reads it: the data up to its first NUL.
	AttributeChanged(name, value.c_str() + kTypeCodeSize);
	return B_OK;
}

void BNode::AttributeChanged(const char* name, const char* value)
{
	if (!AttributeIndex::IsIndexed(name))
		return;
	WrittenAttribute written{name, value};
	AttributeIndex::FileChanged(fPath, &written);
}

ssize_t BNode::WriteAttr(const char* name, type_code type, off_t offset, const void* buffer,
	size_t length)
{
	if (fStatus != B_OK)
		return fStatus;
	status_t status = CheckName(name);
	if (status != B_OK)
		return status;
	if (offset < 0 || (buffer == nullptr && length > 0))
		return B_BAD_VALUE;
	// The offset is tested first so that the second subtraction cannot wrap. The data limit is
	// 65532 bytes: at offset 65530, a length of 2 passes and 3 does not.
	if (static_cast<size_t>(offset) > kMaxValueSize - kTypeCodeSize
		|| length > kMaxValueSize - kTypeCodeSize - offset)
		return B_BAD_VALUE;

	std::string data;
	// The host replaces values whole, so a partial write merges with the old data. "XY" at offset
	// 2 turns "abcdef" into "abXYef"; one byte at offset 8 gives nine bytes, with zeros at 6 and
	// 7. A missing attribute counts as empty, and the type becomes the one given now.
	if (offset > 0) {
		std::string old;
		status = ReadValue(name, &old);
		if (status == B_OK)
			data = old.substr(kTypeCodeSize);
		else if (status != B_ENTRY_NOT_FOUND)
			return status;
		if (data.size() < static_cast<size_t>(offset) + length)
			data.resize(offset + length, '\0');
	} else {
		data.resize(length);
	}
	// A null buffer is allowed with length 0 and must not reach memcpy.
	if (length > 0)
		memcpy(data.data() + offset, buffer, length);

	status = StoreValue(name, EncodeTypeCode(type) + data);
	return status == B_OK ? static_cast<ssize_t>(length) : status;
}

ssize_t BNode::ReadAttr(const char* name, type_code, off_t offset, void* buffer,
	size_t length) const
{
	if (offset < 0 || (buffer == nullptr && length > 0))
		return B_BAD_VALUE;
	std::string value;
	status_t status = ReadValue(name, &value);
	if (status != B_OK)
		return status;
	// Cannot wrap below zero, as a successful read holds at least the type code. With 10 bytes of
	// data, offset 8 and length 100 copy 2 bytes, and offset 10 returns 0.
	size_t dataSize = value.size() - kTypeCodeSize;
	if (static_cast<uint64>(offset) >= dataSize)
		return 0;
	size_t count = std::min(length, dataSize - static_cast<size_t>(offset));
	memcpy(buffer, value.data() + kTypeCodeSize + offset, count);
	return static_cast<ssize_t>(count);
}

status_t BNode::RemoveAttr(const char* name)
{
	if (fStatus != B_OK)
		return fStatus;
	status_t status = CheckName(name);
	if (status != B_OK)
		return status;
	int result = storage_calls().fremovexattr(fFd, HostName(name).c_str());
	ReadSpan::Renew();
	if (result != 0)
		return status_from_errno(errno);
	// Reported only after the removal succeeded, so a failed one leaves the index as it was.
	AttributeChanged(name, nullptr);
	return B_OK;
}

// Reads the whole value to learn its type and size; the size leaves out the type code.
status_t BNode::GetAttrInfo(const char* name, attr_info* info) const
{
	if (info == nullptr)
		return B_BAD_VALUE;
	std::string value;
	status_t status = ReadValue(name, &value);
	if (status != B_OK)
		return status;
	info->type = DecodeTypeCode(value);
	info->size = static_cast<off_t>(value.size() - kTypeCodeSize);
	return B_OK;
}

status_t BNode::WriteAttrString(const char* name, const BString* value)
{
	if (value == nullptr)
		return B_BAD_VALUE;
	ssize_t written = WriteAttr(name, B_STRING_TYPE, 0, value->String(), value->Length());
	return written < 0 ? static_cast<status_t>(written) : B_OK;
}

status_t BNode::ReadAttrString(const char* name, BString* value) const
{
	if (value == nullptr)
		return B_BAD_VALUE;
	std::string stored;
	status_t status = ReadValue(name, &stored);
	if (status != B_OK)
		return status;
	std::string data = stored.substr(kTypeCodeSize);
	// Passing c_str() makes the copy end at the first NUL, which also drops the terminator that
	// BNodeInfo stores with its strings.
	value->SetTo(data.c_str());
	return B_OK;
}

status_t BNode::GetNextAttrName(char* name)
{
	if (name == nullptr)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return fStatus;
	// A failure while listing leaves the flag false and no names added, so the next call lists
	// afresh.
	if (!fAttrsListed) {
		ssize_t size = storage_calls().flistxattr(fFd, nullptr, 0);
		if (size < 0)
			return status_from_errno(errno);
		std::string list(size, '\0');
		size = storage_calls().flistxattr(fFd, list.data(), list.size());
		if (size < 0)
			return status_from_errno(errno);
		// The list may have shrunk since it was measured.
		list.resize(size);
		// Names follow each other, each ended by a NUL. For "user.a" the step is 7 bytes and "a"
		// is kept; names in other namespaces are passed over.
		for (size_t start = 0; start < list.size();) {
			std::string hostName = list.c_str() + start;
			start += hostName.size() + 1;
			if (hostName.compare(0, kNamespaceLength, kNamespace) == 0)
				fAttrNames.push_back(hostName.substr(kNamespaceLength));
		}
		fAttrsListed = true;
	}
	if (fNextAttr >= fAttrNames.size())
		return B_ENTRY_NOT_FOUND;
	// The position advances before the length check, so after B_NAME_TOO_LONG the next call goes
	// on with the following name.
	const std::string& next = fAttrNames[fNextAttr++];
	if (next.size() >= static_cast<size_t>(B_ATTR_NAME_LENGTH))
		return B_NAME_TOO_LONG;
	memcpy(name, next.c_str(), next.size() + 1);
	return B_OK;
}

status_t BNode::RewindAttrs()
{
	fAttrNames.clear();
	fNextAttr = 0;
	fAttrsListed = false;
	return fStatus == B_OK ? B_OK : fStatus;
}

status_t BNode::GetStat(struct stat* info) const
{
	if (info == nullptr)
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return fStatus;
	// Asks the descriptor, not the path, so the answer is about the opened file even after a
	// rename.
	return fstat(fFd, info) == 0 ? B_OK : status_from_errno(errno);
}
