// BMessage: fields in the order they were added, looked up by name. The
// flat form and its checks live in MessageFormat; the readable dump in
// MessageDump.cpp.
#include "Message.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "MessageField.h"
#include "MessageFormat.h"

using MessageFormat::CheckValue;
using MessageFormat::FixedSizeOf;
using MessageFormat::IsVariableType;

// Stores a message as a vector of owned fields, where each value is a plain byte vector, and
// converts it to and from one flat byte block. Typed adds and replaces turn their argument into
// bytes and end in AddData or ReplaceData, which check the value before changing anything; typed
// finds go through FindData and copy or decode the bytes. Refs and nested messages are encoded
// into bytes first, so a nested message is held in its flat form and parsed again on lookup. The
// rest of the code relies on a field having at least one value, and on the values of a fixed-size
// field sharing one length.
static_assert(sizeof(BRect) == 16 && sizeof(BPoint) == 8 && sizeof(bool) == 1,
	"geometry and bool values are stored as their in-memory bytes");

namespace {

const size_t kRefHeaderSize = 16;

// An entry_ref as a field value: device and directory as int64, then the
// leaf name and its NUL (an empty name stands for a ref without one).
status_t EncodeRef(const entry_ref& ref, std::vector<char>* bytes)
{
	// Widened to int64 so that the stored layout does not depend on how wide dev_t and ino_t are.
	int64 device = (int64)ref.device;
	int64 directory = (int64)ref.directory;
	const char* name = ref.name != nullptr ? ref.name : "";
	// The NUL is counted: the name "foo" gives 16 + 4 = 20 bytes, and a ref without a name gives
	// 17.
	size_t nameSize = strlen(name) + 1;
	try {
		bytes->resize(kRefHeaderSize + nameSize);
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	memcpy(bytes->data(), &device, 8);
	memcpy(bytes->data() + 8, &directory, 8);
	memcpy(bytes->data() + kRefHeaderSize, name, nameSize);
	return B_OK;
}

// Reverses EncodeRef. No size is passed in, so data must hold the 16 header bytes and a terminated
// name. The old ref->name is freed, which means it has to be null or come from malloc.
status_t DecodeRef(const void* data, entry_ref* ref)
{
	const char* bytes = (const char*)data;
	int64 device;
	int64 directory;
	memcpy(&device, bytes, 8);
	memcpy(&directory, bytes + 8, 8);
	const char* name = bytes + kRefHeaderSize;
	char* copy = nullptr;
	if (*name != '\0') {
		// The copy is made before anything in the ref changes, so running out of memory leaves the
		// caller's ref as it was.
		copy = strdup(name);
		if (copy == nullptr)
			return B_NO_MEMORY;
	}
	free(ref->name);
	ref->name = copy;
	ref->device = (dev_t)device;
	ref->directory = (ino_t)directory;
	return B_OK;
}

// Sizes the buffer exactly, so the size test in Flatten passes; Flatten can still refuse a message
// larger than kMaxFlatSize, and callers must not use the bytes unless the status is B_OK.
status_t FlattenToBytes(const BMessage& message, std::vector<char>* bytes)
{
	ssize_t size = message.FlattenedSize();
	try {
		bytes->resize((size_t)size);
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	return message.Flatten(bytes->data(), size);
}

// Appends to a buffer whose size FlattenedSize has already fixed.
class Writer {
public:
	// Keeps only a moving position and no end, so what is put must add up to exactly what
	// FlattenedSize counted.
	explicit Writer(char* into) : fAt(into) {}

	void Put(const void* data, size_t size)
	{
		// An empty vector may return null from data(), and memcpy must not be given a null pointer
		// even for zero bytes.
		if (size > 0)
			memcpy(fAt, data, size);
		fAt += size;
	}
	void PutUInt32(uint32 value) { Put(&value, sizeof(value)); }

private:
	char* fAt;
};

}	// namespace

BMessage::BMessage() : BMessage((uint32)0)
{
}

BMessage::BMessage(uint32 code) : what(code), fDelivered(false), fRemote(false)
{
}

// Delegating first gives operator= a fully built, empty message to fill, and lets the destructor
// clean up should the copying throw.
BMessage::BMessage(const BMessage& other) : BMessage(other.what)
{
	*this = other;
}

// Defined here and not in the header, where Field is only declared: destroying the unique_ptrs
// needs the complete type.
BMessage::~BMessage() = default;

// Clones each field, so the two messages share no values afterwards and changing one does not
// affect the other.
BMessage& BMessage::operator=(const BMessage& other)
{
	// Without this test, assigning a message to itself would clear the very fields it is about to
	// copy.
	if (this == &other)
		return *this;
	what = other.what;
	// A copy is a new message: it has not been delivered anywhere.
	fDelivered = false;
	fRemote = false;
	fFields.clear();
	fFields.reserve(other.fFields.size());
	for (const auto& field : other.fFields)
		fFields.push_back(std::make_unique<Field>(*field));
	return *this;
}

// #pragma mark - Fields

BMessage::Field* BMessage::FindField(const char* name) const
{
	if (name == nullptr)
		return nullptr;
	// Lengths first: most names differ in length, and it spares a strlen
	// per field.
	int32 length = (int32)strlen(name);
	// A linear search that compares bytes only when the lengths agree: looking for "size" passes
	// over "resize" without touching its text. The case of letters matters.
	for (const auto& field : fFields) {
		if (field->name.Length() == length && memcmp(field->name.String(), name, length) == 0)
			return field.get();
	}
	return nullptr;
}

// The lookup behind the typed calls. It sets *status on every path, and returns a field only
// together with B_OK, so callers can test the pointer and pass the status on. A missing name is
// told apart from a name that exists with another type; B_ANY_TYPE skips the type test.
BMessage::Field* BMessage::FindField(const char* name, type_code type, status_t* status) const
{
	if (name == nullptr) {
		*status = B_BAD_VALUE;
		return nullptr;
	}
	Field* field = FindField(name);
	if (field == nullptr) {
		*status = B_NAME_NOT_FOUND;
		return nullptr;
	}
	if (type != B_ANY_TYPE && field->type != type) {
		*status = B_BAD_TYPE;
		return nullptr;
	}
	*status = B_OK;
	return field;
}

// The index counts only fields of the requested type. With int32 "a", string "b" and int32 "c",
// asking for B_INT32_TYPE at index 1 yields "c". The name handed out points into the field itself,
// so it must not be used after the field is renamed or removed.
status_t BMessage::GetInfo(type_code type, int32 index, const char** nameFound,
	type_code* typeFound, int32* countFound) const
{
	if (index < 0)
		return B_BAD_INDEX;
	int32 seen = 0;
	for (const auto& field : fFields) {
		if (type != B_ANY_TYPE && field->type != type)
			continue;
		// The counter goes up for each matching field, including those passed over, which is what
		// lets the final return tell its two failures apart.
		if (seen++ != index)
			continue;
		if (nameFound != nullptr)
			*nameFound = field->name.String();
		if (typeFound != nullptr)
			*typeFound = field->type;
		if (countFound != nullptr)
			*countFound = field->Count();
		return B_OK;
	}
	// No match at all is B_BAD_TYPE, and too few matches is B_BAD_INDEX. An empty message
	// therefore reports B_BAD_TYPE even for B_ANY_TYPE.
	return seen == 0 ? B_BAD_TYPE : B_BAD_INDEX;
}

status_t BMessage::GetInfo(const char* name, type_code* typeFound, int32* countFound) const
{
	if (name == nullptr)
		return B_BAD_VALUE;
	Field* field = FindField(name);
	if (field == nullptr)
		return B_NAME_NOT_FOUND;
	if (typeFound != nullptr)
		*typeFound = field->type;
	if (countFound != nullptr)
		*countFound = field->Count();
	return B_OK;
}

int32 BMessage::CountNames(type_code type) const
{
	int32 count = 0;
	for (const auto& field : fFields) {
		if (type == B_ANY_TYPE || field->type == type)
			count++;
	}
	return count;
}

bool BMessage::IsEmpty() const
{
	return fFields.empty();
}

// Removes the fields only; the code and the delivery flags stay, so callers that want a blank
// message reset those themselves.
void BMessage::MakeEmpty()
{
	fFields.clear();
}

// The reason for a failure is dropped: a null name, an unknown name, a wrong type and a missing
// index all read as false.
bool BMessage::HasData(const char* name, type_code type, int32 index) const
{
	status_t status;
	Field* field = FindField(name, type, &status);
	return field != nullptr && field->HasIndex(index);
}

status_t BMessage::Rename(const char* oldName, const char* newName)
{
	if (oldName == nullptr || newName == nullptr)
		return B_BAD_VALUE;
	Field* field = FindField(oldName);
	if (field == nullptr)
		return B_NAME_NOT_FOUND;
	// Has to come before the check for a taken name, which would otherwise find the field itself
	// and answer B_NAME_IN_USE.
	if (strcmp(oldName, newName) == 0)
		return B_OK;
	if (FindField(newName) != nullptr)
		return B_NAME_IN_USE;
	// Only the name changes; the field keeps its place in the order, its type and its values.
	field->name = newName;
	return B_OK;
}

// #pragma mark - Flat form

ssize_t BMessage::FlattenedSize() const
{
	size_t size = MessageFormat::kHeaderSize;
	for (const auto& field : fFields) {
		// type, flags, name length, name and its NUL, count
		size += 4 + 4 + 4 + (size_t)field->name.Length() + 1 + 4;
		// Fixed-size values store their length once for the whole field, while others carry a
		// length before each value. Reading front() is valid because a field is never left without
		// values.
		if (field->fixedSize)
			size += 4 + field->values.size() * field->values.front().size();
		else {
			for (const auto& value : field->values)
				size += 4 + value.size();
		}
	}
	return (ssize_t)size;
}

status_t BMessage::Flatten(char* buffer, ssize_t size) const
{
	// Measured before the first write, because the Writer does not check bounds. A larger buffer
	// is accepted and its tail is left alone.
	ssize_t needed = FlattenedSize();
	if (buffer == nullptr || size < needed)
		return B_BAD_VALUE;
	// What could not be read back is not written.
	if ((size_t)needed > MessageFormat::kMaxFlatSize)
		return B_BAD_VALUE;

	MessageFormat::WriteHeader(buffer, {(uint32)needed, what, (uint32)fFields.size()});
	Writer writer(buffer + MessageFormat::kHeaderSize);
	for (const auto& field : fFields) {
		writer.PutUInt32(field->type);
		writer.PutUInt32(field->fixedSize ? MessageFormat::kFixedSizeFlag : 0);
		// The stored length includes the NUL, in line with the extra byte written with the name.
		writer.PutUInt32((uint32)field->name.Length() + 1);
		writer.Put(field->name.String(), (size_t)field->name.Length() + 1);
		writer.PutUInt32((uint32)field->values.size());
		// The item size follows the count and is written once; for other fields the loop below
		// writes a length in front of every value instead.
		if (field->fixedSize)
			writer.PutUInt32((uint32)field->values.front().size());
		for (const auto& value : field->values) {
			if (!field->fixedSize)
				writer.PutUInt32((uint32)value.size());
			writer.Put(value.data(), value.size());
		}
	}
	return B_OK;
}

// Builds the whole flat form in memory before writing, so a message that cannot be flattened puts
// nothing on the stream. The size is reported only after a complete write.
status_t BMessage::Flatten(BDataIO* stream, ssize_t* size) const
{
	if (stream == nullptr)
		return B_BAD_VALUE;
	std::vector<char> bytes;
	status_t status = FlattenToBytes(*this, &bytes);
	if (status != B_OK)
		return status;
	status = MessageFormat::WriteAll(stream, bytes.data(), bytes.size());
	if (status != B_OK)
		return status;
	if (size != nullptr)
		*size = (ssize_t)bytes.size();
	return B_OK;
}

status_t BMessage::Unflatten(const char* buffer, ssize_t size)
{
	// The old content goes first, so that every failure below leaves an empty message. The buffer
	// must therefore not point into this message's own values, which are freed here; FindMessage
	// parses into a separate message.
	MakeEmpty();
	what = 0;
	if (buffer == nullptr || size < 0)
		return B_BAD_VALUE;
	MessageFormat::Header header;
	status_t status = MessageFormat::ReadHeader(buffer, (size_t)size, &header);
	// A message that claims 64 bytes in a buffer of 40 is rejected here, before Parse is told to
	// read 64.
	if (status == B_OK && header.totalSize > (size_t)size)
		status = B_BAD_DATA;
	if (status != B_OK)
		return status;

	// Whatever follows the message in the buffer is not ours.
	uint32 code = 0;
	status = MessageFormat::Parse(buffer, header.totalSize, 0, &code,
		[this](const MessageFormat::FieldView& view) {
			// Called with a view of each parsed field; the name and values are copied out, so the
			// message does not depend on the buffer once parsing is over.
			auto field = std::make_unique<Field>();
			field->name = view.name;
			field->type = view.type;
			field->fixedSize = view.fixedSize;
			field->values.reserve(view.values.size());
			for (const MessageFormat::Value& value : view.values)
				field->values.emplace_back(value.data, value.data + value.size);
			fFields.push_back(std::move(field));
			return B_OK;
		});
	if (status != B_OK) {
		// Parse may already have handed over some fields before it met the error, and a partly
		// read message must not remain.
		MakeEmpty();
		return status;
	}
	// The code is taken over only now, so after a failure it is still the zero set at the top.
	what = code;
	return B_OK;
}

status_t BMessage::Unflatten(BDataIO* stream)
{
	std::vector<char> bytes;
	status_t status;
	try {
		// Memory needed for the incoming bytes can run out, so the exception is turned into a
		// status and handled like any other read failure.
		status = MessageFormat::ReadFromStream(stream, &bytes);
	} catch (const std::bad_alloc&) {
		status = B_NO_MEMORY;
	}
	if (status != B_OK) {
		MakeEmpty();
		what = 0;
		return status;
	}
	return Unflatten(bytes.data(), (ssize_t)bytes.size());
}

// #pragma mark - Adding

status_t BMessage::AddData(const char* name, type_code type, const void* data, ssize_t numBytes,
	bool isFixedSize, int32)
{
	if (name == nullptr || numBytes < 0 || (size_t)numBytes > MessageFormat::kMaxFlatSize)
		return B_BAD_VALUE;
	if (type == B_ANY_TYPE)
		return B_BAD_TYPE;
	// Checked before the lookup, so a value that does not fit its type is refused whether or not
	// the field exists, and the message is unchanged.
	status_t status = CheckValue(type, data, (size_t)numBytes, 0);
	if (status != B_OK)
		return status;

	Field* field = FindField(name);
	if (field != nullptr && field->type != type)
		return B_BAD_TYPE;
	// The field's own setting decides here, not the isFixedSize argument: once a field was created
	// with 8-byte items, a 12-byte value is refused even if the caller passes false.
	if (field != nullptr && field->fixedSize && field->values.front().size() != (size_t)numBytes)
		return B_BAD_VALUE;

	const char* bytes = (const char*)data;
	try {
		// Copied before the field is touched, so data may point at a value already held by this
		// message.
		std::vector<char> value(bytes, bytes + numBytes);
		if (field != nullptr) {
			field->values.push_back(std::move(value));
			return B_OK;
		}
		// A new field joins the message only once it is complete, so that a
		// failed allocation leaves no field without values behind.
		auto added = std::make_unique<Field>();
		added->name = name;
		// The caller's wish counts only for types that are neither fixed nor variable by nature. A
		// type with a size of its own is fixed even if false is passed, and a variable type is not
		// fixed even with the default of true.
		added->type = type;
		// An empty value cannot be an item of a fixed size.
		added->fixedSize = FixedSizeOf(type) != 0
			|| (!IsVariableType(type) && isFixedSize && numBytes > 0);
		added->values.push_back(std::move(value));
		fFields.push_back(std::move(added));
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	return B_OK;
}

// Stores the rect's in-memory bytes, which FindRect copies straight back; the assertion at the top
// pins their size to 16.
status_t BMessage::AddRect(const char* name, BRect rect)
{
	return AddData(name, B_RECT_TYPE, &rect, sizeof(rect));
}

status_t BMessage::AddPoint(const char* name, BPoint point)
{
	return AddData(name, B_POINT_TYPE, &point, sizeof(point));
}

status_t BMessage::AddString(const char* name, const char* string)
{
	if (string == nullptr)
		return B_BAD_VALUE;
	// The NUL is stored as part of the value, so "hi" takes 3 bytes. FindString depends on it,
	// since it returns the stored bytes directly.
	return AddData(name, B_STRING_TYPE, string, (ssize_t)strlen(string) + 1, false);
}

// Goes through the C string, so text after an embedded NUL is not stored.
status_t BMessage::AddString(const char* name, const BString& string)
{
	return AddString(name, string.String());
}

status_t BMessage::AddInt8(const char* name, int8 value)
{
	return AddData(name, B_INT8_TYPE, &value, sizeof(value));
}

status_t BMessage::AddInt16(const char* name, int16 value)
{
	return AddData(name, B_INT16_TYPE, &value, sizeof(value));
}

status_t BMessage::AddInt32(const char* name, int32 value)
{
	return AddData(name, B_INT32_TYPE, &value, sizeof(value));
}

status_t BMessage::AddInt64(const char* name, int64 value)
{
	return AddData(name, B_INT64_TYPE, &value, sizeof(value));
}

status_t BMessage::AddBool(const char* name, bool value)
{
	return AddData(name, B_BOOL_TYPE, &value, sizeof(value));
}

status_t BMessage::AddFloat(const char* name, float value)
{
	return AddData(name, B_FLOAT_TYPE, &value, sizeof(value));
}

status_t BMessage::AddDouble(const char* name, double value)
{
	return AddData(name, B_DOUBLE_TYPE, &value, sizeof(value));
}

// Stores an encoded copy; the caller keeps ownership of the ref and its name.
status_t BMessage::AddRef(const char* name, const entry_ref* ref)
{
	if (ref == nullptr)
		return B_BAD_VALUE;
	std::vector<char> bytes;
	status_t status = EncodeRef(*ref, &bytes);
	if (status != B_OK)
		return status;
	return AddData(name, B_REF_TYPE, bytes.data(), (ssize_t)bytes.size(), false);
}

// Stores a snapshot: later changes to the given message do not reach the stored one. Because it is
// flattened before the field is added, a message can even be added to itself. Delivery flags are
// not part of the flat form.
status_t BMessage::AddMessage(const char* name, const BMessage* message)
{
	if (message == nullptr)
		return B_BAD_VALUE;
	std::vector<char> bytes;
	status_t status = FlattenToBytes(*message, &bytes);
	if (status != B_OK)
		return status;
	return AddData(name, B_MESSAGE_TYPE, bytes.data(), (ssize_t)bytes.size(), false);
}

// #pragma mark - Removing

status_t BMessage::RemoveData(const char* name, int32 index)
{
	status_t status;
	Field* field = FindField(name, B_ANY_TYPE, &status);
	if (field == nullptr)
		return status;
	if (!field->HasIndex(index))
		return B_BAD_INDEX;
	// Later values move down by one: after removing index 1 of three, the former index 2 is found
	// at 1.
	field->values.erase(field->values.begin() + index);
	// A field without values does not exist.
	if (field->values.empty())
		return RemoveName(name);
	// When the last value goes, so does the field; adding the same name again puts a new field at
	// the end, and it may have another type.
	return B_OK;
}

status_t BMessage::RemoveName(const char* name)
{
	if (name == nullptr)
		return B_BAD_VALUE;
	for (auto it = fFields.begin(); it != fFields.end(); ++it) {
		if ((*it)->name == name) {
			// Erasing invalidates the iterator, so the loop has to end right here.
			fFields.erase(it);
			return B_OK;
		}
	}
	return B_NAME_NOT_FOUND;
}

// #pragma mark - Finding

status_t BMessage::FindData(const char* name, type_code type, const void** data,
	ssize_t* numBytes) const
{
	return FindData(name, type, 0, data, numBytes);
}

// Hands out a pointer into the message, not a copy. It must not be used once the value is replaced
// or removed, or the message is emptied or destroyed. An empty value reports size 0, and its
// pointer may be null.
status_t BMessage::FindData(const char* name, type_code type, int32 index, const void** data,
	ssize_t* numBytes) const
{
	if (data == nullptr)
		return B_BAD_VALUE;
	status_t status;
	Field* field = FindField(name, type, &status);
	if (field == nullptr)
		return status;
	if (!field->HasIndex(index))
		return B_BAD_INDEX;
	const std::vector<char>& value = field->values[(size_t)index];
	*data = value.data();
	if (numBytes != nullptr)
		*numBytes = (ssize_t)value.size();
	return B_OK;
}

namespace {

// Typed finds of fixed-size values share this: the size check has already
// been made when the value was added or unflattened.
template<typename T>
status_t FindValue(const BMessage& message, const char* name, type_code type, int32 index,
	T* value)
{
	if (value == nullptr)
		return B_BAD_VALUE;
	const void* data;
	// The type must match exactly, with no conversion between number types: FindInt64 on a field
	// of int32 values returns B_BAD_TYPE.
	status_t status = message.FindData(name, type, index, &data, nullptr);
	if (status == B_OK)
		memcpy((void*)value, data, sizeof(T));
	return status;
}

}	// namespace

status_t BMessage::FindRect(const char* name, BRect* rect) const
{
	return FindValue(*this, name, B_RECT_TYPE, 0, rect);
}

status_t BMessage::FindRect(const char* name, int32 index, BRect* rect) const
{
	return FindValue(*this, name, B_RECT_TYPE, index, rect);
}

status_t BMessage::FindPoint(const char* name, BPoint* point) const
{
	return FindValue(*this, name, B_POINT_TYPE, 0, point);
}

status_t BMessage::FindPoint(const char* name, int32 index, BPoint* point) const
{
	return FindValue(*this, name, B_POINT_TYPE, index, point);
}

status_t BMessage::FindString(const char* name, const char** string) const
{
	return FindString(name, 0, string);
}

// The returned text belongs to the message and lives only as long as the stored value; the BString
// overloads make a copy for callers that need it longer.
status_t BMessage::FindString(const char* name, int32 index, const char** string) const
{
	if (string == nullptr)
		return B_BAD_VALUE;
	const void* data;
	status_t status = FindData(name, B_STRING_TYPE, index, &data, nullptr);
	if (status == B_OK)
		*string = (const char*)data;
	return status;
}

status_t BMessage::FindString(const char* name, BString* string) const
{
	return FindString(name, 0, string);
}

status_t BMessage::FindString(const char* name, int32 index, BString* string) const
{
	if (string == nullptr)
		return B_BAD_VALUE;
	const char* found;
	status_t status = FindString(name, index, &found);
	if (status == B_OK)
		string->SetTo(found);
	return status;
}

status_t BMessage::FindInt8(const char* name, int8* value) const
{
	return FindValue(*this, name, B_INT8_TYPE, 0, value);
}

status_t BMessage::FindInt8(const char* name, int32 index, int8* value) const
{
	return FindValue(*this, name, B_INT8_TYPE, index, value);
}

status_t BMessage::FindInt16(const char* name, int16* value) const
{
	return FindValue(*this, name, B_INT16_TYPE, 0, value);
}

status_t BMessage::FindInt16(const char* name, int32 index, int16* value) const
{
	return FindValue(*this, name, B_INT16_TYPE, index, value);
}

status_t BMessage::FindInt32(const char* name, int32* value) const
{
	return FindValue(*this, name, B_INT32_TYPE, 0, value);
}

status_t BMessage::FindInt32(const char* name, int32 index, int32* value) const
{
	return FindValue(*this, name, B_INT32_TYPE, index, value);
}

status_t BMessage::FindInt64(const char* name, int64* value) const
{
	return FindValue(*this, name, B_INT64_TYPE, 0, value);
}

status_t BMessage::FindInt64(const char* name, int32 index, int64* value) const
{
	return FindValue(*this, name, B_INT64_TYPE, index, value);
}

status_t BMessage::FindBool(const char* name, bool* value) const
{
	return FindBool(name, 0, value);
}

status_t BMessage::FindBool(const char* name, int32 index, bool* value) const
{
	if (value == nullptr)
		return B_BAD_VALUE;
	// Any non-zero byte is true, whatever another writer put there.
	uint8 byte;
	// Read as a uint8 because a bool holding a byte other than 0 or 1 has no defined meaning. A
	// stored 2 becomes true.
	status_t status = FindValue(*this, name, B_BOOL_TYPE, index, &byte);
	if (status == B_OK)
		*value = byte != 0;
	return status;
}

status_t BMessage::FindFloat(const char* name, float* value) const
{
	return FindValue(*this, name, B_FLOAT_TYPE, 0, value);
}

status_t BMessage::FindFloat(const char* name, int32 index, float* value) const
{
	return FindValue(*this, name, B_FLOAT_TYPE, index, value);
}

status_t BMessage::FindDouble(const char* name, double* value) const
{
	return FindValue(*this, name, B_DOUBLE_TYPE, 0, value);
}

status_t BMessage::FindDouble(const char* name, int32 index, double* value) const
{
	return FindValue(*this, name, B_DOUBLE_TYPE, index, value);
}

status_t BMessage::FindRef(const char* name, entry_ref* ref) const
{
	return FindRef(name, 0, ref);
}

// On success the name already in ref is freed and replaced by a fresh copy, which the caller then
// owns through the ref.
status_t BMessage::FindRef(const char* name, int32 index, entry_ref* ref) const
{
	if (ref == nullptr)
		return B_BAD_VALUE;
	const void* data;
	status_t status = FindData(name, B_REF_TYPE, index, &data, nullptr);
	if (status != B_OK)
		return status;
	return DecodeRef(data, ref);
}

status_t BMessage::FindMessage(const char* name, BMessage* message) const
{
	return FindMessage(name, 0, message);
}

status_t BMessage::FindMessage(const char* name, int32 index, BMessage* message) const
{
	if (message == nullptr)
		return B_BAD_VALUE;
	const void* data;
	ssize_t size;
	status_t status = FindData(name, B_MESSAGE_TYPE, index, &data, &size);
	if (status != B_OK)
		return status;
	// Parsed into a local message, so malformed nested data leaves the caller's message intact.
	// This also lets the target be the message being searched, as its bytes are no longer needed
	// when the swap happens.
	BMessage found;
	status = found.Unflatten((const char*)data, size);
	if (status != B_OK)
		return status;
	// Swapped in rather than copied: nothing is allocated once the nested
	// message has been read.
	message->what = found.what;
	// The target's former fields end up in the local message and are destroyed with it on return.
	message->fFields.swap(found.fFields);
	message->fDelivered = false;
	message->fRemote = false;
	return B_OK;
}

// #pragma mark - Replacing

status_t BMessage::ReplaceData(const char* name, type_code type, int32 index, const void* data,
	ssize_t numBytes)
{
	if (numBytes < 0 || (size_t)numBytes > MessageFormat::kMaxFlatSize)
		return B_BAD_VALUE;
	status_t status;
	Field* field = FindField(name, type, &status);
	if (field == nullptr)
		return status;
	if (!field->HasIndex(index))
		return B_BAD_INDEX;
	// Checked against the field's own type, because the caller may have passed B_ANY_TYPE, which
	// says nothing about the value.
	status = CheckValue(field->type, data, (size_t)numBytes, 0);
	if (status != B_OK)
		return status;
	// This holds even for a field with a single value: items of 8 bytes cannot become 12. Such a
	// field has to be removed and added again.
	if (field->fixedSize && field->values.front().size() != (size_t)numBytes)
		return B_BAD_VALUE;
	const char* bytes = (const char*)data;
	try {
		field->values[(size_t)index].assign(bytes, bytes + numBytes);
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	return B_OK;
}

status_t BMessage::ReplaceRect(const char* name, BRect rect)
{
	return ReplaceRect(name, 0, rect);
}

status_t BMessage::ReplaceRect(const char* name, int32 index, BRect rect)
{
	return ReplaceData(name, B_RECT_TYPE, index, &rect, sizeof(rect));
}

status_t BMessage::ReplacePoint(const char* name, BPoint point)
{
	return ReplaceData(name, B_POINT_TYPE, 0, &point, sizeof(point));
}

status_t BMessage::ReplaceString(const char* name, const char* string)
{
	return ReplaceString(name, 0, string);
}

status_t BMessage::ReplaceString(const char* name, int32 index, const char* string)
{
	if (string == nullptr)
		return B_BAD_VALUE;
	// Counts the NUL just as AddString does, so a replaced string can still be returned as a C
	// string.
	return ReplaceData(name, B_STRING_TYPE, index, string, (ssize_t)strlen(string) + 1);
}

status_t BMessage::ReplaceInt8(const char* name, int8 value)
{
	return ReplaceData(name, B_INT8_TYPE, 0, &value, sizeof(value));
}

status_t BMessage::ReplaceInt16(const char* name, int16 value)
{
	return ReplaceData(name, B_INT16_TYPE, 0, &value, sizeof(value));
}

status_t BMessage::ReplaceInt32(const char* name, int32 value)
{
	return ReplaceInt32(name, 0, value);
}

status_t BMessage::ReplaceInt32(const char* name, int32 index, int32 value)
{
	return ReplaceData(name, B_INT32_TYPE, index, &value, sizeof(value));
}

status_t BMessage::ReplaceInt64(const char* name, int64 value)
{
	return ReplaceData(name, B_INT64_TYPE, 0, &value, sizeof(value));
}

status_t BMessage::ReplaceBool(const char* name, bool value)
{
	return ReplaceData(name, B_BOOL_TYPE, 0, &value, sizeof(value));
}

status_t BMessage::ReplaceFloat(const char* name, float value)
{
	return ReplaceData(name, B_FLOAT_TYPE, 0, &value, sizeof(value));
}

status_t BMessage::ReplaceDouble(const char* name, double value)
{
	return ReplaceData(name, B_DOUBLE_TYPE, 0, &value, sizeof(value));
}

// Uses the same encoding as AddRef, so FindRef reads added and replaced refs alike. Only the first
// value is replaced.
status_t BMessage::ReplaceRef(const char* name, const entry_ref* ref)
{
	if (ref == nullptr)
		return B_BAD_VALUE;
	std::vector<char> bytes;
	status_t status = EncodeRef(*ref, &bytes);
	if (status != B_OK)
		return status;
	return ReplaceData(name, B_REF_TYPE, 0, bytes.data(), (ssize_t)bytes.size());
}

// Like AddMessage, stores a flat snapshot made before the field is touched; only the first value
// is replaced.
status_t BMessage::ReplaceMessage(const char* name, const BMessage* message)
{
	if (message == nullptr)
		return B_BAD_VALUE;
	std::vector<char> bytes;
	status_t status = FlattenToBytes(*message, &bytes);
	if (status != B_OK)
		return status;
	return ReplaceData(name, B_MESSAGE_TYPE, 0, bytes.data(), (ssize_t)bytes.size());
}

// #pragma mark - Delivery

bool BMessage::WasDelivered() const
{
	return fDelivered;
}

bool BMessage::IsSourceRemote() const
{
	return fRemote;
}
