// BString over std::string. Offsets past the end and negative lengths are
// clamped rather than trusted, so a caller's arithmetic slip never reads
// outside the string.
#include "String.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Independent of the locale; bytes outside A to Z, including those of multibyte UTF-8 characters,
// pass through unchanged.
char FoldCase(char c)
{
	return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c;
}

// Looks at no more than maxLength bytes, so the source needs no terminator within that limit.
// "abc" gives 2 for a limit of 2 and 3 for a limit of 10.
size_t BoundedLength(const char* string, int32 maxLength)
{
	if (string == nullptr || maxLength <= 0)
		return 0;
	const void* end = memchr(string, '\0', (size_t)maxLength);
	return end != nullptr ? (size_t)((const char*)end - string) : (size_t)maxLength;
}

// Offset of pattern in text at or after from, folding case when asked;
// std::string::npos when absent.
size_t Search(const std::string& text, const char* pattern, size_t from, bool foldCase)
{
	if (pattern == nullptr || from > text.size())
		return std::string::npos;
	if (!foldCase)
		return text.find(pattern, from);
	size_t patternLength = strlen(pattern);
	auto equal = [](char a, char b) { return FoldCase(a) == FoldCase(b); };
	auto start = text.begin() + (std::string::difference_type)from;
	auto found = std::search(start, text.end(), pattern, pattern + patternLength, equal);
	// An empty pattern makes std::search return start, which equals end() when from is the text's
	// size. The length test keeps that a match, in agreement with std::string::find in the other
	// branch.
	if (found == text.end() && patternLength > 0)
		return std::string::npos;
	return (size_t)(found - text.begin());
}

int32 OffsetOrError(size_t offset)
{
	return offset == std::string::npos ? B_ERROR : (int32)offset;
}

// Reduces a difference of whatever size to -1, 0 or 1: for 5 it is 1 - 0, for -5 it is 0 - 1.
int Sign(int value)
{
	return (value > 0) - (value < 0);
}

}	// namespace

BString::BString() = default;

BString::BString(const char* string)
{
	SetTo(string);
}

BString::BString(const char* string, int32 maxLength)
{
	SetTo(string, maxLength);
}

BString::BString(const BString& other) = default;

BString::BString(BString&& other) noexcept : fData(std::move(other.fData))
{
	// A moved-from std::string is valid but its contents are unspecified; clearing makes the
	// source reliably empty.
	other.fData.clear();
}

BString::~BString() = default;

const char* BString::String() const
{
	return fData.c_str();
}

int32 BString::Length() const
{
	return (int32)fData.size();
}

int32 BString::CountChars() const
{
	// UTF-8: every byte that is not a continuation byte starts a character.
	int32 count = 0;
	for (char c : fData) {
		// The top two bits mark a continuation byte. The pair C3 A9 counts once: C3 masks to C0,
		// A9 masks to 80.
		if (((unsigned char)c & 0xC0) != 0x80)
			count++;
	}
	return count;
}

BString& BString::operator=(const BString& other) = default;

BString& BString::operator=(BString&& other) noexcept
{
	// Without this test, moving a string onto itself would end with clear() wiping it.
	if (this != &other) {
		fData = std::move(other.fData);
		other.fData.clear();
	}
	return *this;
}

BString& BString::operator=(const char* string)
{
	return SetTo(string);
}

BString& BString::SetTo(const char* string)
{
	// Null makes the string empty, since std::string must not be given a null pointer.
	if (string == nullptr)
		fData.clear();
	else
		fData.assign(string);
	return *this;
}

BString& BString::SetTo(const char* string, int32 maxLength)
{
	// For null the length is already 0; the literal just gives assign a valid pointer.
	fData.assign(string != nullptr ? string : "", BoundedLength(string, maxLength));
	return *this;
}

BString& BString::operator+=(const BString& other)
{
	return Append(other);
}

BString& BString::operator+=(const char* string)
{
	return Append(string);
}

BString& BString::operator+=(char c)
{
	fData.push_back(c);
	return *this;
}

BString& BString::Append(const BString& other)
{
	// Copies the other string by its stored length, whereas the pointer forms stop at the first
	// NUL.
	fData.append(other.fData);
	return *this;
}

BString& BString::Append(const char* string)
{
	if (string != nullptr)
		fData.append(string);
	return *this;
}

BString& BString::Append(const char* string, int32 length)
{
	if (string != nullptr)
		fData.append(string, BoundedLength(string, length));
	return *this;
}

BString& BString::Prepend(const char* string)
{
	if (string != nullptr)
		fData.insert(0, string);
	return *this;
}

BString& BString::operator<<(const char* string)
{
	return Append(string);
}

BString& BString::operator<<(const BString& other)
{
	return Append(other);
}

BString& BString::operator<<(char c)
{
	return *this += c;
}

BString& BString::operator<<(int32 value)
{
	fData.append(std::to_string(value));
	return *this;
}

BString& BString::operator<<(uint32 value)
{
	fData.append(std::to_string(value));
	return *this;
}

BString& BString::operator<<(int64 value)
{
	fData.append(std::to_string(value));
	return *this;
}

BString& BString::operator<<(float value)
{
	char buffer[64];
	// Two decimals, rounded: 1.5 becomes 1.50. The largest float has 39 digits before the point,
	// so with sign, point, decimals and terminator it still fits in 64 bytes.
	snprintf(buffer, sizeof(buffer), "%.2f", (double)value);
	fData.append(buffer);
	return *this;
}

BString& BString::Truncate(int32 newLength)
{
	if (newLength < 0)
		newLength = 0;
	// Shortens only; a length beyond the end changes nothing, and a negative one has become 0 and
	// empties the string.
	if ((size_t)newLength < fData.size())
		fData.resize((size_t)newLength);
	return *this;
}

BString& BString::Remove(int32 from, int32 length)
{
	if (from < 0 || length <= 0 || (size_t)from >= fData.size())
		return *this;
	// erase clips the length at the end: removing 10 bytes from offset 3 of "hello" leaves "hel".
	// The test above keeps the offset in range, since erase throws for one past the end.
	fData.erase((size_t)from, (size_t)length);
	return *this;
}

BString& BString::CopyInto(BString& into, int32 fromOffset, int32 length) const
{
	// Taken apart before assigning, so that a string may copy into itself.
	bool inside = fromOffset >= 0 && length >= 0 && (size_t)fromOffset <= fData.size();
	// substr clips a length that runs past the end: "hello" from 1 for 10 gives "ello". A bad
	// offset or a negative length empties the destination instead of leaving its old text.
	std::string part = inside ? fData.substr((size_t)fromOffset, (size_t)length) : std::string();
	into.fData = std::move(part);
	return into;
}

int BString::Compare(const BString& other) const
{
	return Sign(fData.compare(other.fData));
}

int BString::Compare(const char* string) const
{
	// Null compares as the empty string, so operator== with null is true for an empty BString.
	return Sign(fData.compare(string != nullptr ? string : ""));
}

int BString::ICompare(const BString& other) const
{
	return ICompare(other.String());
}

int BString::ICompare(const char* string) const
{
	const char* mine = String();
	if (string == nullptr)
		string = "";
	for (;; mine++, string++) {
		// Going through unsigned char orders bytes above 0x7F after ASCII whether or not plain
		// char is signed. "abc" against "ABD" folds to 'c' and 'd', 99 - 100, and gives -1.
		unsigned char a = (unsigned char)FoldCase(*mine);
		unsigned char b = (unsigned char)FoldCase(*string);
		// If one string ends first, its terminator differs from the other's byte, so the loop
		// stops there and the shorter string sorts first.
		if (a != b || a == '\0')
			return Sign((int)a - (int)b);
	}
}

bool BString::operator==(const BString& other) const
{
	return fData == other.fData;
}

bool BString::operator==(const char* string) const
{
	return Compare(string) == 0;
}

bool BString::operator!=(const BString& other) const
{
	return !(*this == other);
}

bool BString::operator!=(const char* string) const
{
	return !(*this == string);
}

bool BString::operator<(const BString& other) const
{
	return fData < other.fData;
}

bool BString::operator>(const BString& other) const
{
	return fData > other.fData;
}

int32 BString::FindFirst(const BString& string) const
{
	return FindFirst(string.String(), 0);
}

int32 BString::FindFirst(const char* string) const
{
	return FindFirst(string, 0);
}

int32 BString::FindFirst(const char* string, int32 fromOffset) const
{
	// Tested before the cast, which would turn a negative offset into a huge one. An offset past
	// the end is left to Search, which reports it as absent.
	if (fromOffset < 0)
		return B_ERROR;
	return OffsetOrError(Search(fData, string, (size_t)fromOffset, false));
}

int32 BString::FindFirst(char c) const
{
	return OffsetOrError(fData.find(c));
}

int32 BString::FindLast(const char* string) const
{
	if (string == nullptr)
		return B_ERROR;
	return OffsetOrError(fData.rfind(string));
}

int32 BString::FindLast(char c) const
{
	return OffsetOrError(fData.rfind(c));
}

int32 BString::IFindFirst(const BString& string) const
{
	return IFindFirst(string.String(), 0);
}

int32 BString::IFindFirst(const char* string) const
{
	return IFindFirst(string, 0);
}

int32 BString::IFindFirst(const char* string, int32 fromOffset) const
{
	if (fromOffset < 0)
		return B_ERROR;
	return OffsetOrError(Search(fData, string, (size_t)fromOffset, true));
}

BString& BString::ReplaceAll(const char* pattern, const char* replacement, int32 fromOffset)
{
	return ReplaceEvery(pattern, replacement, fromOffset, false);
}

BString& BString::IReplaceAll(const char* pattern, const char* replacement, int32 fromOffset)
{
	return ReplaceEvery(pattern, replacement, fromOffset, true);
}

BString& BString::ReplaceEvery(const char* pattern, const char* replacement, int32 fromOffset,
	bool foldCase)
{
	// An empty pattern would match everywhere and never advance.
	if (pattern == nullptr || *pattern == '\0' || fromOffset < 0)
		return *this;
	// A null replacement deletes the matches.
	if (replacement == nullptr)
		replacement = "";
	size_t patternLength = strlen(pattern);
	size_t replacementLength = strlen(replacement);
	size_t at = Search(fData, pattern, (size_t)fromOffset, foldCase);
	while (at != std::string::npos) {
		fData.replace(at, patternLength, replacement);
		// Resumes behind the inserted text, so a replacement that contains the pattern is not
		// searched again. Replacing "a" with "aa" in "aba" gives "aaba", goes on at 2, gives
		// "aabaa" and ends at 5.
		at = Search(fData, pattern, at + replacementLength, foldCase);
	}
	return *this;
}

BString& BString::ToLower()
{
	for (char& c : fData)
		c = FoldCase(c);
	return *this;
}

BString& BString::ToUpper()
{
	for (char& c : fData) {
		if (c >= 'a' && c <= 'z')
			c = (char)(c - 'a' + 'A');
	}
	return *this;
}

char BString::operator[](int32 index) const
{
	return ByteAt(index);
}

char BString::ByteAt(int32 index) const
{
	// Out of range reads as NUL, so a loop that stops at NUL also ends correctly at Length().
	if (index < 0 || (size_t)index >= fData.size())
		return '\0';
	return fData[(size_t)index];
}

bool operator==(const char* string, const BString& other)
{
	return other == string;
}

bool operator!=(const char* string, const BString& other)
{
	return other != string;
}
