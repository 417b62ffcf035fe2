// BMessage: a code ('what') and named fields. Each field has one type code
// and one or more values; fields keep the order in which they were added.
// Find... leaves its output untouched on failure. The flat form (Flatten,
// Unflatten) is self-delimiting, so a reader takes exactly one message from
// a stream and leaves the stream right behind it; Unflatten of anything
// malformed fails with a status and leaves the message empty.
#pragma once

#include <memory>
#include <vector>

#include "DataIO.h"
#include "EntryRef.h"
#include "Rect.h"
#include "String.h"
#include "TypeConstants.h"

class BMessenger;

class BMessage {
public:
	uint32 what;

	BMessage();
	BMessage(uint32 what);
	BMessage(const BMessage& other);
	~BMessage();
	BMessage& operator=(const BMessage& other);

	// Field information by type and index (B_ANY_TYPE matches all), or by name.
	status_t GetInfo(type_code type, int32 index, const char** nameFound, type_code* typeFound,
		int32* countFound = nullptr) const;
	status_t GetInfo(const char* name, type_code* typeFound, int32* countFound = nullptr) const;
	int32 CountNames(type_code type) const;
	bool IsEmpty() const;
	void MakeEmpty();
	bool HasData(const char* name, type_code type, int32 index = 0) const;
	status_t Rename(const char* oldName, const char* newName);

	// A readable dump of the code and of every field, its type and values,
	// on standard output (through stdio, so it interleaves with printf).
	void PrintToStream() const;
	BString ToString() const;

	ssize_t FlattenedSize() const;
	status_t Flatten(char* buffer, ssize_t size) const;
	status_t Flatten(BDataIO* stream, ssize_t* size = nullptr) const;
	status_t Unflatten(const char* buffer, ssize_t size);
	status_t Unflatten(BDataIO* stream);

	status_t AddData(const char* name, type_code type, const void* data, ssize_t numBytes,
		bool isFixedSize = true, int32 count = 1);
	status_t AddRect(const char* name, BRect rect);
	status_t AddPoint(const char* name, BPoint point);
	status_t AddString(const char* name, const char* string);
	status_t AddString(const char* name, const BString& string);
	status_t AddInt8(const char* name, int8 value);
	status_t AddInt16(const char* name, int16 value);
	status_t AddInt32(const char* name, int32 value);
	status_t AddInt64(const char* name, int64 value);
	status_t AddBool(const char* name, bool value);
	status_t AddFloat(const char* name, float value);
	status_t AddDouble(const char* name, double value);
	status_t AddRef(const char* name, const entry_ref* ref);
	status_t AddMessage(const char* name, const BMessage* message);

	status_t RemoveData(const char* name, int32 index = 0);
	status_t RemoveName(const char* name);

	status_t FindData(const char* name, type_code type, const void** data, ssize_t* numBytes) const;
	status_t FindData(const char* name, type_code type, int32 index, const void** data,
		ssize_t* numBytes) const;
	status_t FindRect(const char* name, BRect* rect) const;
	status_t FindRect(const char* name, int32 index, BRect* rect) const;
	status_t FindPoint(const char* name, BPoint* point) const;
	status_t FindPoint(const char* name, int32 index, BPoint* point) const;
	status_t FindString(const char* name, const char** string) const;
	status_t FindString(const char* name, int32 index, const char** string) const;
	status_t FindString(const char* name, BString* string) const;
	status_t FindString(const char* name, int32 index, BString* string) const;
	status_t FindInt8(const char* name, int8* value) const;
	status_t FindInt8(const char* name, int32 index, int8* value) const;
	status_t FindInt16(const char* name, int16* value) const;
	status_t FindInt16(const char* name, int32 index, int16* value) const;
	status_t FindInt32(const char* name, int32* value) const;
	status_t FindInt32(const char* name, int32 index, int32* value) const;
	status_t FindInt64(const char* name, int64* value) const;
	status_t FindInt64(const char* name, int32 index, int64* value) const;
	status_t FindBool(const char* name, bool* value) const;
	status_t FindBool(const char* name, int32 index, bool* value) const;
	status_t FindFloat(const char* name, float* value) const;
	status_t FindFloat(const char* name, int32 index, float* value) const;
	status_t FindDouble(const char* name, double* value) const;
	status_t FindDouble(const char* name, int32 index, double* value) const;
	status_t FindRef(const char* name, entry_ref* ref) const;
	status_t FindRef(const char* name, int32 index, entry_ref* ref) const;
	status_t FindMessage(const char* name, BMessage* message) const;
	status_t FindMessage(const char* name, int32 index, BMessage* message) const;

	status_t ReplaceData(const char* name, type_code type, int32 index, const void* data,
		ssize_t numBytes);
	status_t ReplaceRect(const char* name, BRect rect);
	status_t ReplaceRect(const char* name, int32 index, BRect rect);
	status_t ReplacePoint(const char* name, BPoint point);
	status_t ReplaceString(const char* name, const char* string);
	status_t ReplaceString(const char* name, int32 index, const char* string);
	status_t ReplaceInt8(const char* name, int8 value);
	status_t ReplaceInt16(const char* name, int16 value);
	status_t ReplaceInt32(const char* name, int32 value);
	status_t ReplaceInt32(const char* name, int32 index, int32 value);
	status_t ReplaceInt64(const char* name, int64 value);
	status_t ReplaceBool(const char* name, bool value);
	status_t ReplaceFloat(const char* name, float value);
	status_t ReplaceDouble(const char* name, double value);
	status_t ReplaceRef(const char* name, const entry_ref* ref);
	status_t ReplaceMessage(const char* name, const BMessage* message);

	// Delivery: set by the looper that dispatches the message.
	bool WasDelivered() const;
	bool IsSourceRemote() const;

private:
	struct Field;
	struct Delivery;
	friend class BLooper;

	Field* FindField(const char* name) const;
	Field* FindField(const char* name, type_code type, status_t* status) const;

	std::vector<std::unique_ptr<Field>> fFields;
	bool fDelivered;
	bool fRemote;
};
