// Reading and checking the flat form. Every read is bounded by the bytes
// that remain, and every count is checked against them before it is used,
// so a malformed input can neither read outside its buffer nor make the
// reader allocate more than the input holds.
#include "MessageFormat.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <string_view>

#include "DataIO.h"
#include "TypeConstants.h"

static_assert(std::endian::native == std::endian::little,
	"values are stored in memory order, which the flat form fixes as little-endian");

namespace MessageFormat {

namespace {

const size_t kRefHeaderSize = 16;	// device and directory, int64 each
const size_t kStreamChunk = 64 * 1024;

struct TypeSize {
	type_code type;
	size_t size;
};

const TypeSize kFixedSizes[] = {
	{B_BOOL_TYPE, 1},
	{B_CHAR_TYPE, 1},
	{B_INT8_TYPE, 1},
	{B_UINT8_TYPE, 1},
	{B_INT16_TYPE, 2},
	{B_UINT16_TYPE, 2},
	{B_INT32_TYPE, 4},
	{B_UINT32_TYPE, 4},
	{B_INT64_TYPE, 8},
	{B_UINT64_TYPE, 8},
	{B_FLOAT_TYPE, 4},
	{B_DOUBLE_TYPE, 8},
	{B_POINT_TYPE, 8},
	{B_RECT_TYPE, 16},
	{B_RGB_COLOR_TYPE, 4},
};

// A cursor over untrusted bytes: each Take either yields the bytes asked
// for or fails and leaves the cursor where it was.
class Cursor {
public:
	Cursor(const char* data, size_t size) : fData(data), fSize(size), fOffset(0) {}

	size_t Remaining() const { return fSize - fOffset; }

	const char* Take(size_t count)
	{
		if (count > Remaining())
			return nullptr;
		const char* at = fData + fOffset;
		fOffset += count;
		return at;
	}

	bool TakeUInt32(uint32* value)
	{
		const char* at = Take(sizeof(uint32));
		if (at == nullptr)
			return false;
		memcpy(value, at, sizeof(uint32));
		return true;
	}

private:
	const char* fData;
	size_t fSize;
	size_t fOffset;
};

bool HasSingleNulAtEnd(const char* data, size_t size)
{
	return size > 0 && memchr(data, '\0', size) == data + size - 1;
}

status_t ReadName(Cursor& cursor, const char** name)
{
	uint32 length;
	if (!cursor.TakeUInt32(&length) || length == 0)
		return B_BAD_DATA;
	const char* bytes = cursor.Take(length);
	if (bytes == nullptr || !HasSingleNulAtEnd(bytes, length))
		return B_BAD_DATA;
	*name = bytes;
	return B_OK;
}

status_t ReadFixedValues(Cursor& cursor, uint32 count, FieldView* field)
{
	uint32 itemSize;
	if (!cursor.TakeUInt32(&itemSize) || itemSize == 0)
		return B_BAD_DATA;
	if (count > cursor.Remaining() / itemSize)
		return B_BAD_DATA;
	size_t expected = FixedSizeOf(field->type);
	if (expected != 0 && itemSize != expected)
		return B_BAD_DATA;
	field->values.reserve(count);
	for (uint32 i = 0; i < count; i++)
		field->values.push_back({cursor.Take(itemSize), itemSize});
	return B_OK;
}

status_t ReadVariableValues(Cursor& cursor, uint32 count, FieldView* field)
{
	// Every value carries at least its 4-byte size, which bounds the count.
	if (count > cursor.Remaining() / sizeof(uint32))
		return B_BAD_DATA;
	field->values.reserve(count);
	for (uint32 i = 0; i < count; i++) {
		uint32 size;
		if (!cursor.TakeUInt32(&size))
			return B_BAD_DATA;
		const char* bytes = cursor.Take(size);
		if (bytes == nullptr)
			return B_BAD_DATA;
		field->values.push_back({bytes, size});
	}
	return B_OK;
}

status_t ReadField(Cursor& cursor, int depth, FieldView* field)
{
	uint32 type;
	uint32 flags;
	if (!cursor.TakeUInt32(&type) || !cursor.TakeUInt32(&flags))
		return B_BAD_DATA;
	if ((flags & ~kFixedSizeFlag) != 0)
		return B_BAD_DATA;
	field->type = type;
	field->fixedSize = (flags & kFixedSizeFlag) != 0;
	field->values.clear();
	status_t status = ReadName(cursor, &field->name);
	if (status != B_OK)
		return status;

	// The kit decides which types are fixed; a flag that disagrees is not
	// something this kit wrote.
	bool mustBeFixed = FixedSizeOf(type) != 0;
	if ((mustBeFixed && !field->fixedSize) || (IsVariableType(type) && field->fixedSize))
		return B_BAD_DATA;

	uint32 count;
	if (!cursor.TakeUInt32(&count) || count == 0)
		return B_BAD_DATA;
	status = field->fixedSize ? ReadFixedValues(cursor, count, field)
		: ReadVariableValues(cursor, count, field);
	if (status != B_OK)
		return status;
	for (const Value& value : field->values) {
		status = CheckValue(type, value.data, value.size, depth);
		if (status != B_OK)
			return status;
	}
	return B_OK;
}

status_t CheckRef(const char* data, size_t size)
{
	if (size <= kRefHeaderSize)
		return B_BAD_VALUE;
	return HasSingleNulAtEnd(data + kRefHeaderSize, size - kRefHeaderSize) ? B_OK : B_BAD_VALUE;
}

}	// namespace

size_t FixedSizeOf(type_code type)
{
	for (const TypeSize& entry : kFixedSizes) {
		if (entry.type == type)
			return entry.size;
	}
	return 0;
}

bool IsVariableType(type_code type)
{
	return type == B_STRING_TYPE || type == B_MIME_STRING_TYPE || type == B_REF_TYPE
		|| type == B_MESSAGE_TYPE;
}

status_t CheckValue(type_code type, const void* data, size_t size, int depth)
{
	if (data == nullptr && size > 0)
		return B_BAD_VALUE;
	const char* bytes = (const char*)data;
	size_t fixedSize = FixedSizeOf(type);
	if (fixedSize != 0)
		return size == fixedSize ? B_OK : B_BAD_VALUE;
	switch (type) {
		case B_STRING_TYPE:
		case B_MIME_STRING_TYPE:
			// A string ends with a NUL; what lies before it is the caller's.
			return size > 0 && bytes[size - 1] == '\0' ? B_OK : B_BAD_VALUE;
		case B_REF_TYPE:
			return CheckRef(bytes, size);
		case B_MESSAGE_TYPE: {
			status_t status = Parse(bytes, size, depth + 1, nullptr, nullptr);
			return status == B_OK || status == B_NO_MEMORY ? status : B_BAD_VALUE;
		}
		default:
			return B_OK;
	}
}

status_t ReadHeader(const void* data, size_t size, Header* header)
{
	if (data == nullptr || size < kHeaderSize)
		return B_BAD_DATA;
	const char* bytes = (const char*)data;
	uint32 magic;
	uint16 version;
	uint16 flags;
	memcpy(&magic, bytes, 4);
	memcpy(&version, bytes + 4, 2);
	memcpy(&flags, bytes + 6, 2);
	if (magic != kMagic || version != kVersion || flags != 0)
		return B_BAD_DATA;
	memcpy(&header->totalSize, bytes + 8, 4);
	memcpy(&header->what, bytes + 12, 4);
	memcpy(&header->fieldCount, bytes + 16, 4);
	if (header->totalSize < kHeaderSize || header->totalSize > kMaxFlatSize)
		return B_BAD_DATA;
	return B_OK;
}

void WriteHeader(char* into, const Header& header)
{
	uint16 version = kVersion;
	uint16 flags = 0;
	memcpy(into, &kMagic, 4);
	memcpy(into + 4, &version, 2);
	memcpy(into + 6, &flags, 2);
	memcpy(into + 8, &header.totalSize, 4);
	memcpy(into + 12, &header.what, 4);
	memcpy(into + 16, &header.fieldCount, 4);
}

namespace {

status_t ParseMessage(const char* data, size_t size, int depth, uint32* what,
	const std::function<status_t(const FieldView&)>& onField)
{
	if (depth > kMaxDepth)
		return B_BAD_DATA;
	Header header;
	status_t status = ReadHeader(data, size, &header);
	if (status != B_OK)
		return status;
	// The declared size must be exactly what was handed over: a nested
	// message cannot spill into its neighbours.
	if (header.totalSize != size)
		return B_BAD_DATA;
	Cursor cursor(data + kHeaderSize, size - kHeaderSize);
	// Names are checked for duplicates once all are read: a sorted array
	// costs one allocation where a set would cost one per field.
	std::vector<std::string_view> names;
	FieldView field;
	for (uint32 i = 0; i < header.fieldCount; i++) {
		status = ReadField(cursor, depth, &field);
		if (status != B_OK)
			return status == B_NO_MEMORY ? status : B_BAD_DATA;
		names.push_back(field.name);
		if (onField) {
			status = onField(field);
			if (status != B_OK)
				return status;
		}
	}
	if (cursor.Remaining() != 0)
		return B_BAD_DATA;
	std::sort(names.begin(), names.end());
	if (std::adjacent_find(names.begin(), names.end()) != names.end())
		return B_BAD_DATA;
	if (what != nullptr)
		*what = header.what;
	return B_OK;
}

}	// namespace

status_t Parse(const char* data, size_t size, int depth, uint32* what,
	const std::function<status_t(const FieldView&)>& onField)
{
	// Allocations on the way (the walk's own and those of onField) fail as a
	// status, never as an exception out of the kit.
	try {
		return ParseMessage(data, size, depth, what, onField);
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
}

status_t ReadFromStream(BDataIO* stream, std::vector<char>* bytes)
{
	if (stream == nullptr)
		return B_BAD_VALUE;
	bytes->clear();
	size_t wanted = kHeaderSize;
	while (bytes->size() < wanted) {
		size_t chunk = std::min(wanted - bytes->size(), kStreamChunk);
		size_t had = bytes->size();
		bytes->resize(had + chunk);
		ssize_t got = stream->Read(bytes->data() + had, chunk);
		if (got < 0)
			return (status_t)got;
		bytes->resize(had + (size_t)got);
		if (got == 0)
			return B_BAD_DATA;	// the stream ended inside the message
		if (wanted == kHeaderSize && bytes->size() == kHeaderSize) {
			Header header;
			status_t status = ReadHeader(bytes->data(), bytes->size(), &header);
			if (status != B_OK)
				return status;
			wanted = header.totalSize;
		}
	}
	return B_OK;
}

status_t WriteAll(BDataIO* stream, const void* data, size_t size)
{
	const char* bytes = (const char*)data;
	while (size > 0) {
		ssize_t written = stream->Write(bytes, size);
		if (written < 0)
			return (status_t)written;
		if (written == 0 || (size_t)written > size)
			return B_IO_ERROR;
		bytes += written;
		size -= (size_t)written;
	}
	return B_OK;
}

}	// namespace MessageFormat
