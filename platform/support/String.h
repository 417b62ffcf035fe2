// BString: an owned, NUL-terminated byte string. Offsets and lengths are in
// bytes. Case-insensitive operations (the I... forms) fold ASCII letters
// only, which is what type names and signatures need.
#pragma once

#include <string>

#include "SupportDefs.h"

// The editing methods return *this, so calls can be chained, as in s.SetTo("a").Append("b"). The
// bytes live in one std::string member, which does the allocation and copying.
class BString {
public:
	BString();
	// Not explicit, so a C string converts by itself where a BString is expected; null gives an
	// empty string.
	BString(const char* string);
	// Takes at most maxLength bytes and stops early at a NUL.
	BString(const char* string, int32 maxLength);
	BString(const BString& other);
	BString(BString&& other) noexcept;
	~BString();

	// The pointer holds until the string is next changed or destroyed.
	const char* String() const;
	int32 Length() const;
	// Counts UTF-8 characters, so it can be smaller than Length().
	int32 CountChars() const;

	BString& operator=(const BString& other);
	BString& operator=(BString&& other) noexcept;
	BString& operator=(const char* string);
	BString& SetTo(const char* string);
	BString& SetTo(const char* string, int32 maxLength);

	BString& operator+=(const BString& other);
	BString& operator+=(const char* string);
	BString& operator+=(char c);
	BString& Append(const BString& other);
	BString& Append(const char* string);
	BString& Append(const char* string, int32 length);
	BString& Prepend(const char* string);
	BString& operator<<(const char* string);
	BString& operator<<(const BString& other);
	BString& operator<<(char c);
	BString& operator<<(int32 value);
	BString& operator<<(uint32 value);
	BString& operator<<(int64 value);
	BString& operator<<(float value);

	BString& Truncate(int32 newLength);
	BString& Remove(int32 from, int32 length);
	// Replaces the contents of into and returns into, not this string.
	BString& CopyInto(BString& into, int32 fromOffset, int32 length) const;

	// Compare and ICompare return exactly -1, 0 or 1.
	int Compare(const BString& other) const;
	int Compare(const char* string) const;
	int ICompare(const BString& other) const;
	int ICompare(const char* string) const;
	bool operator==(const BString& other) const;
	bool operator==(const char* string) const;
	bool operator!=(const BString& other) const;
	bool operator!=(const char* string) const;
	bool operator<(const BString& other) const;
	bool operator>(const BString& other) const;

	// Offsets of the first or last occurrence, or B_ERROR when absent.
	int32 FindFirst(const BString& string) const;
	int32 FindFirst(const char* string) const;
	int32 FindFirst(const char* string, int32 fromOffset) const;
	int32 FindFirst(char c) const;
	int32 FindLast(const char* string) const;
	int32 FindLast(char c) const;
	int32 IFindFirst(const BString& string) const;
	int32 IFindFirst(const char* string) const;
	int32 IFindFirst(const char* string, int32 fromOffset) const;

	// Matches that start before fromOffset stay; a negative offset or an empty pattern changes
	// nothing.
	BString& ReplaceAll(const char* pattern, const char* replacement, int32 fromOffset = 0);
	BString& IReplaceAll(const char* pattern, const char* replacement, int32 fromOffset = 0);

	BString& ToLower();
	BString& ToUpper();

	// Returns a copy of the byte, so the string cannot be modified through it.
	char operator[](int32 index) const;
	char ByteAt(int32 index) const;

private:
	// Shared body of ReplaceAll and IReplaceAll; foldCase affects the search, while the
	// replacement goes in as given.
	BString& ReplaceEvery(const char* pattern, const char* replacement, int32 fromOffset,
		bool foldCase);

	std::string fData;
};

bool operator==(const char* string, const BString& other);
bool operator!=(const char* string, const BString& other);
