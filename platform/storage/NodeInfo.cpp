// BNodeInfo: typed attributes of a borrowed node, and the search for the
// icon to show.
#include "NodeInfo.h"

#include <cstring>
#include <initializer_list>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "Bitmap.h"
#include "GenericIcons.h"
#include "MimeDatabase.h"
#include "MimeType.h"
#include "Node.h"
#include "TypeConstants.h"

namespace {

// Reads and writes a borrowed node's type, signature and icons, and picks an icon to show for it.
// Strings pass through GetString and SetString, which hold the length rules; icons pass through
// FitsIcon and are copied row by row between the bitmap and a tightly packed buffer. SetTo must
// succeed first: it sets the node and the status that the other calls test before touching the
// node. GetTrackerIcon tries the stored icon, then the type database, then a generic drawing.
const char kTypeAttribute[] = "BEOS:TYPE";
const char kSignatureAttribute[] = "BEOS:APP_SIG";

struct IconAttribute {
	const char* name;
	type_code type;
};

// Doubles as the test for a supported size: any other returns false and leaves attribute
// untouched.
bool IconAttributeFor(icon_size size, IconAttribute* attribute)
{
	switch (size) {
		case B_MINI_ICON:
			*attribute = {"BEOS:M:STD_ICON", B_MINI_ICON_TYPE};
			return true;
		case B_LARGE_ICON:
			*attribute = {"BEOS:L:STD_ICON", B_LARGE_ICON_TYPE};
			return true;
	}
	return false;
}

bool FitsIcon(const BBitmap* icon, icon_size size)
{
	IconAttribute ignored = {};
	if (icon == nullptr || !IconAttributeFor(size, &ignored) || icon->InitCheck() != B_OK
		|| icon->ColorSpace() != B_CMAP8)
		return false;
	BRect bounds = icon->Bounds();
	// Bounds include both edges, so a bitmap 32 pixels wide runs from 0 to 31 and its IntegerWidth
	// is 31.
	return bounds.IntegerWidth() + 1 == size && bounds.IntegerHeight() + 1 == size;
}

// Rows are copied singly because the bitmap's may be padded, while those in bits are exactly size
// bytes long. The bitmap must have passed FitsIcon, and bits must hold size * size bytes.
void CopyIntoBitmap(const std::vector<uint8>& bits, BBitmap* icon, int32 size)
{
	uint8* rows = static_cast<uint8*>(icon->Bits());
	for (int32 y = 0; y < size; y++)
		memcpy(rows + y * icon->BytesPerRow(), bits.data() + y * size, size);
}

// The icon of the first of the types that has one, read by one statement
// of the type database, which is a read transaction of its own (a BEGIN and
// a ROLLBACK around it would only cost two more) or, on a looper's thread,
// part of its message's (ReadSpan); a name that is no full type is passed
// over.
status_t IconOfTypes(std::initializer_list<const char*> names, BBitmap* icon, icon_size size)
{
	std::vector<std::string> types;
	for (const char* name : names) {
		if (name != nullptr && BMimeType::IsValid(name) && !BMimeType(name).IsSupertypeOnly())
			types.push_back(name);
	}
	// With no usable name the database is not asked at all.
	if (types.empty())
		return B_ENTRY_NOT_FOUND;
	std::vector<uint8> bits;
	status_t status = MimeDatabase::WithShared([&](MimeDatabase& database) {
		return database.GetFirstIcon(types, size, &bits);
	});
	// The bitmap is written only on success, so a failed search leaves it as it was.
	if (status == B_OK)
		CopyIntoBitmap(bits, icon, size);
	return status;
}

}	// namespace

BNodeInfo::BNodeInfo()
	: fNode(nullptr), fStatus(B_NO_INIT)
{
}

BNodeInfo::BNodeInfo(BNode* node)
	: BNodeInfo()
{
	SetTo(node);
}

BNodeInfo::~BNodeInfo() = default;

status_t BNodeInfo::SetTo(BNode* node)
{
	// Cleared first so that a failed SetTo does not keep the previous node.
	fNode = nullptr;
	if (node == nullptr)
		return fStatus = B_BAD_VALUE;
	if (node->InitCheck() != B_OK)
		return fStatus = node->InitCheck();
	fNode = node;
	return fStatus = B_OK;
}

status_t BNodeInfo::InitCheck() const
{
	return fStatus;
}

status_t BNodeInfo::GetString(const char* attribute, char* value) const
{
	if (value == nullptr)
		return B_BAD_VALUE;
	// Done before the other checks, so the caller has an empty string after any later failure.
	value[0] = '\0';
	if (fStatus != B_OK)
		return fStatus;
	BString stored;
	status_t status = fNode->ReadAttrString(attribute, &stored);
	if (status != B_OK)
		return status;
	// The longest accepted string is one byte short of the buffer, which leaves room for its NUL.
	if (stored.Length() >= B_MIME_TYPE_LENGTH)
		return B_BAD_DATA;
	memcpy(value, stored.String(), stored.Length() + 1);
	return B_OK;
}

status_t BNodeInfo::SetString(const char* attribute, const char* value)
{
	if (fStatus != B_OK)
		return fStatus;
	if (value == nullptr) {
		status_t status = fNode->RemoveAttr(attribute);
		// Removing what is not there counts as success, so clearing twice is no error.
		return status == B_ENTRY_NOT_FOUND ? B_OK : status;
	}
	size_t length = strlen(value);
	if (length >= static_cast<size_t>(B_MIME_TYPE_LENGTH))
		return B_BAD_VALUE;
	// The NUL is stored too, unlike in WriteAttrString: "text/plain" has 10 characters and takes
	// 11 bytes of data.
	ssize_t written = fNode->WriteAttr(attribute, B_MIME_STRING_TYPE, 0, value, length + 1);
	return written < 0 ? static_cast<status_t>(written) : B_OK;
}

status_t BNodeInfo::GetType(char* type) const
{
	return GetString(kTypeAttribute, type);
}

status_t BNodeInfo::SetType(const char* type)
{
	// Null skips the validity test because it asks SetString to remove the attribute.
	if (type != nullptr && !BMimeType::IsValid(type))
		return B_BAD_VALUE;
	return SetString(kTypeAttribute, type);
}

status_t BNodeInfo::GetAppSignature(char* signature) const
{
	return GetString(kSignatureAttribute, signature);
}

status_t BNodeInfo::SetAppSignature(const char* signature)
{
	if (signature != nullptr && !BMimeType::IsValid(signature))
		return B_BAD_VALUE;
	return SetString(kSignatureAttribute, signature);
}

status_t BNodeInfo::GetIcon(BBitmap* icon, icon_size size) const
{
	if (!FitsIcon(icon, size))
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return fStatus;
	IconAttribute attribute = {};
	// The result needs no check: FitsIcon has already accepted this size.
	IconAttributeFor(size, &attribute);
	attr_info info;
	status_t status = fNode->GetAttrInfo(attribute.name, &info);
	if (status != B_OK)
		return status;
	// Both type and exact size must match: 256 bytes for a 16 x 16 icon, 1024 for 32 x 32.
	if (info.type != attribute.type || info.size != static_cast<off_t>(size) * size)
		return B_BAD_DATA;
	std::vector<uint8> bits(size * size);
	ssize_t read = fNode->ReadAttr(attribute.name, attribute.type, 0, bits.data(), bits.size());
	// The attribute is read again after GetAttrInfo and may have changed in between; a short read
	// is refused before the bitmap is touched.
	if (read != static_cast<ssize_t>(bits.size()))
		return read < 0 ? static_cast<status_t>(read) : B_BAD_DATA;
	CopyIntoBitmap(bits, icon, size);
	return B_OK;
}

status_t BNodeInfo::SetIcon(const BBitmap* icon, icon_size size)
{
	IconAttribute attribute = {};
	// A null icon needs no bitmap check, but the size must still be known, as it selects the
	// attribute to remove.
	if (!IconAttributeFor(size, &attribute) || (icon != nullptr && !FitsIcon(icon, size)))
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return fStatus;
	if (icon == nullptr) {
		status_t status = fNode->RemoveAttr(attribute.name);
		return status == B_ENTRY_NOT_FOUND ? B_OK : status;
	}
	std::vector<uint8> bits(size * size);
	const uint8* rows = static_cast<const uint8*>(icon->Bits());
	// Leaves out any row padding, so the stored value has the exact length that GetIcon demands.
	for (int32 y = 0; y < size; y++)
		memcpy(bits.data() + y * size, rows + y * icon->BytesPerRow(), size);
	ssize_t written = fNode->WriteAttr(attribute.name, attribute.type, 0, bits.data(),
		bits.size());
	return written < 0 ? static_cast<status_t>(written) : B_OK;
}

status_t BNodeInfo::GetTrackerIcon(BBitmap* icon, icon_size size) const
{
	if (!FitsIcon(icon, size))
		return B_BAD_VALUE;
	if (fStatus != B_OK)
		return fStatus;
	// Any failure, be it a missing icon or one of the wrong size, moves on to the next source.
	if (GetIcon(icon, size) == B_OK)
		return B_OK;

	char signature[B_MIME_TYPE_LENGTH];
	bool hasSignature = GetAppSignature(signature) == B_OK;
	char type[B_MIME_TYPE_LENGTH];
	bool typed = GetType(type) == B_OK;
	// The signature stands before the type, so the application's icon wins when both have one. A
	// database error also falls through to the generic icon.
	if (IconOfTypes({hasSignature ? signature : nullptr, typed ? type : nullptr}, icon, size) == B_OK)
		return B_OK;

	struct stat info;
	status_t status = fNode->GetStat(&info);
	if (status != B_OK)
		return status;
	GenericIconKind kind = GenericIconKind::kFile;
	// Folders are tested first: their execute bit means permission to search, and would otherwise
	// make them look like programs.
	if (S_ISDIR(info.st_mode))
		kind = GenericIconKind::kFolder;
	else if ((typed && strcmp(type, B_APP_MIME_TYPE) == 0) || (info.st_mode & S_IXUSR) != 0)
		kind = GenericIconKind::kExecutable;
	CopyIntoBitmap(generic_icon(kind, size), icon, size);
	return B_OK;
}

status_t BNodeInfo::GetTrackerIcon(const entry_ref* ref, BBitmap* icon, icon_size size)
{
	if (ref == nullptr || !FitsIcon(icon, size))
		return B_BAD_VALUE;
	// Declared before the BNodeInfo that borrows it, so it is destroyed after it. The bitmap was
	// checked above, so an unsuitable one costs no open.
	BNode node(ref);
	status_t status = node.InitCheck();
	if (status != B_OK)
		return status;
	BNodeInfo info(&node);
	return info.GetTrackerIcon(icon, size);
}
