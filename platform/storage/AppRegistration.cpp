// AppRegistration: an identity from resources, written as attributes (and
// put back on a failure), and registered in one database transaction.
#include "AppRegistration.h"

#include <cstring>

#include "Bitmap.h"
#include "Entry.h"
#include "Message.h"
#include "MimeDatabase.h"
#include "MimeType.h"
#include "Node.h"
#include "Resources.h"

namespace {

const char* const kExecutableType = "application/x-vnd.Be-elfexecutable";

// The parts of an identity kept as they are, each in a resource and an
// attribute of one name and type.
const struct BinaryPart {
	const char* name;
	type_code type;
	std::vector<char> AppIdentity::*part;
	size_t size;	// 0: any size
} kBinaryParts[] = {
	{"BEOS:APP_FLAGS", B_APP_FLAGS_TYPE, &AppIdentity::flags, sizeof(uint32)},
	{"BEOS:APP_VERSION", B_VERSION_INFO_TYPE, &AppIdentity::version, 0},
	{"BEOS:M:STD_ICON", B_MINI_ICON_TYPE, &AppIdentity::miniIcon, B_MINI_ICON * B_MINI_ICON},
	{"BEOS:L:STD_ICON", B_LARGE_ICON_TYPE, &AppIdentity::largeIcon, B_LARGE_ICON * B_LARGE_ICON},
};

// One attribute as registration writes it, or as it was before; an absent
// one is removed.
struct AttributeValue {
	const char* name;
	bool present;
	type_code type;
	std::vector<char> data;
};

bool IsWellFormed(const AppIdentity& identity)
{
	if (!BMimeType::IsValid(identity.signature.c_str()))
		return false;
	for (const std::string& type : identity.supported) {
		if (!AppRegistration::IsSupportedName(type))
			return false;
	}
	for (const BinaryPart& part : kBinaryParts) {
		const std::vector<char>& data = identity.*part.part;
		if (part.size != 0 && !data.empty() && data.size() != part.size)
			return false;
	}
	return true;
}

BMessage SupportedMessage(const AppIdentity& identity)
{
	BMessage types;
	for (const std::string& type : identity.supported)
		types.AddString("types", type.c_str());
	return types;
}

AttributeValue StringValue(const char* name, const std::string& text)
{
	// Strings are stored with their NUL, as readers of these attributes expect.
	return AttributeValue{name, true, B_MIME_STRING_TYPE,
		std::vector<char>(text.c_str(), text.c_str() + text.size() + 1)};
}

// The attributes of an identity, in the order they are written.
status_t AttributesOf(const AppIdentity& identity, std::vector<AttributeValue>* values)
{
	values->push_back(StringValue("BEOS:APP_SIG", identity.signature));
	values->push_back(StringValue("BEOS:TYPE", kExecutableType));
	for (const BinaryPart& part : kBinaryParts) {
		const std::vector<char>& data = identity.*part.part;
		if (!data.empty())
			values->push_back(AttributeValue{part.name, true, part.type, data});
	}
	BMessage types = SupportedMessage(identity);
	std::vector<char> flat(types.FlattenedSize());
	status_t status = types.Flatten(flat.data(), flat.size());
	if (status != B_OK)
		return status;
	values->push_back(AttributeValue{"BEOS:FILE_TYPES", true, B_MESSAGE_TYPE, flat});
	return B_OK;
}

// The values that the attributes of `wanted` have now, in the same order.
status_t ReadAttributes(const BNode& node, const std::vector<AttributeValue>& wanted,
	std::vector<AttributeValue>* values)
{
	for (const AttributeValue& value : wanted) {
		AttributeValue old{value.name, false, 0, {}};
		attr_info info;
		status_t status = node.GetAttrInfo(value.name, &info);
		// A value too short to hold its type (written by another program)
		// cannot be put back through the platform; registration replaces
		// it, and a failure removes it.
		if (status == B_ENTRY_NOT_FOUND || status == B_BAD_DATA) {
			values->push_back(old);
			continue;
		}
		if (status != B_OK)
			return status;
		old.data.resize(info.size);
		ssize_t read = node.ReadAttr(value.name, info.type, 0, old.data.data(), old.data.size());
		if (read < 0)
			return (status_t)read;
		old.data.resize(read);
		old.present = true;
		old.type = info.type;
		values->push_back(old);
	}
	return B_OK;
}

status_t WriteAttribute(BNode& node, const AttributeValue& value)
{
	if (!value.present) {
		status_t status = node.RemoveAttr(value.name);
		return status == B_ENTRY_NOT_FOUND ? B_OK : status;
	}
	ssize_t written = node.WriteAttr(value.name, value.type, 0, value.data.data(),
		value.data.size());
	return written < 0 ? (status_t)written : B_OK;
}

status_t SetIcon(BMimeType& application, const std::vector<char>& bits, icon_size size)
{
	if (bits.empty())
		return B_OK;
	BBitmap icon(BRect(0, 0, size - 1, size - 1), B_CMAP8);
	if (icon.InitCheck() != B_OK)
		return icon.InitCheck();
	uint8* rows = static_cast<uint8*>(icon.Bits());
	for (int32 y = 0; y < size; y++)
		memcpy(rows + y * icon.BytesPerRow(), bits.data() + y * size, size);
	return application.SetIcon(&icon, size);
}

// Every change to the database in one transaction: the calls below join it.
status_t RegisterType(const AppIdentity& identity, const entry_ref& executable)
{
	return MimeDatabase::Shared(true, [&](MimeDatabase&) {
		BMimeType application(identity.signature.c_str());
		status_t status = application.Install();
		if (status != B_OK && status != B_FILE_EXISTS)
			return status;
		BMessage types = SupportedMessage(identity);
		if ((status = application.SetSupportedTypes(&types)) != B_OK)
			return status;
		if ((status = SetIcon(application, identity.miniIcon, B_MINI_ICON)) != B_OK)
			return status;
		if ((status = SetIcon(application, identity.largeIcon, B_LARGE_ICON)) != B_OK)
			return status;
		return application.SetAppHint(&executable);
	});
}

}	// namespace


AppIdentity
AppIdentity::FromResources(const char* path)
{
	AppIdentity identity;
	BResources resources;
	if (resources.SetTo(path) != B_OK)
		return identity;
	size_t size = 0;
	const char* signature = static_cast<const char*>(
		resources.LoadResource(B_MIME_STRING_TYPE, "BEOS:APP_SIG", &size));
	if (signature != nullptr)
		identity.signature.assign(signature, strnlen(signature, size));
	for (const BinaryPart& part : kBinaryParts) {
		const char* data = static_cast<const char*>(
			resources.LoadResource(part.type, part.name, &size));
		if (data != nullptr && (part.size == 0 || size == part.size))
			(identity.*part.part).assign(data, data + size);
	}
	const char* fileTypes = static_cast<const char*>(
		resources.LoadResource(B_MESSAGE_TYPE, "BEOS:FILE_TYPES", &size));
	BMessage types;
	if (fileTypes != nullptr && types.Unflatten(fileTypes, size) == B_OK) {
		const char* type;
		for (int32 i = 0; types.FindString("types", i, &type) == B_OK; i++)
			identity.supported.push_back(type);
	}
	return identity;
}


void
AppIdentity::FillFrom(const AppIdentity& other)
{
	if (signature.empty())
		signature = other.signature;
	if (supported.empty())
		supported = other.supported;
	for (const BinaryPart& part : kBinaryParts) {
		if ((this->*part.part).empty())
			this->*part.part = other.*part.part;
	}
}


status_t
AppRegistration::Register(const char* path, const AppIdentity& identity)
{
	if (path == nullptr || !IsWellFormed(identity))
		return B_BAD_VALUE;
	BEntry entry(path, true);
	entry_ref executable;
	if (!entry.IsFile() || entry.GetRef(&executable) != B_OK)
		return B_ENTRY_NOT_FOUND;
	BNode node(path);
	status_t status = node.InitCheck();
	if (status != B_OK)
		return status;

	std::vector<AttributeValue> values;
	std::vector<AttributeValue> old;
	if ((status = AttributesOf(identity, &values)) != B_OK
		|| (status = ReadAttributes(node, values, &old)) != B_OK)
		return status;
	size_t attempted = 0;
	while (status == B_OK && attempted < values.size())
		status = WriteAttribute(node, values[attempted++]);
	if (status == B_OK)
		status = RegisterType(identity, executable);
	if (status == B_OK)
		return B_OK;
	// Last written, first put back. What cannot be put back (the disk
	// refuses every write) stays as registration wrote it, which the next
	// registration completes.
	while (attempted > 0)
		WriteAttribute(node, old[--attempted]);
	return status;
}


bool
AppRegistration::IsSupportedName(const std::string& type)
{
	if (type.find('/') == std::string::npos)
		return BMimeType::IsValid((type + "/x").c_str());
	return BMimeType::IsValid(type.c_str());
}


const std::vector<const char*>&
AppRegistration::Attributes()
{
	static const std::vector<const char*> sNames = []() {
		std::vector<const char*> names = {"BEOS:APP_SIG", "BEOS:TYPE"};
		for (const BinaryPart& part : kBinaryParts)
			names.push_back(part.name);
		names.push_back("BEOS:FILE_TYPES");
		return names;
	}();
	return sNames;
}
