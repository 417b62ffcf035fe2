// BMimeType: names, validation, and each operation as one transaction of
// MimeDatabase's typed operations on the shared connection. Results are
// gathered inside the transaction and handed to the caller only after it
// committed, because a busy database runs the transaction again.
#include "MimeType.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Bitmap.h"
#include "ChoicePublisher.h"
#include "Entry.h"
#include "Message.h"
#include "MimeDatabase.h"
#include "MimeWatcher.h"
#include "Path.h"

namespace {

typedef MimeDatabase::InstalledType InstalledType;

bool IsNameCharacter(unsigned char c)
{
	if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
		return true;
	// strchr also finds the terminating NUL of its string, so without the first test '\0' would
	// count as a name character. Bytes of 0x80 and above match neither test, which keeps names to
	// ASCII.
	return c != '\0' && strchr("!#$%&'*+-.^_`{|}~", c) != nullptr;
}

// A name of name characters with at most `slashes` slashes, none of them
// first or last or doubled.
bool IsWellFormed(const char* name, int slashes)
{
	if (name == nullptr)
		return false;
	size_t length = strlen(name);
	// The limit leaves room for the NUL: an accepted name fits whole in a B_MIME_TYPE_LENGTH
	// buffer.
	if (length == 0 || length >= (size_t)B_MIME_TYPE_LENGTH)
		return false;
	int found = 0;
	for (size_t i = 0; i < length; i++) {
		if (name[i] == '/') {
			// With slashes 1, "text/" fails because the slash is last, and "a//b" fails at its
			// second slash, where found becomes 2. With slashes 0 the first slash already fails.
			if (++found > slashes || i == 0 || i == length - 1)
				return false;
		} else if (!IsNameCharacter(name[i])) {
			return false;
		}
	}
	// The number must match exactly, so "text" is refused when one slash is asked for.
	// GetSupertype and GetSupportingApps depend on this: they use the result of strchr without
	// testing it for null.
	return found == slashes;
}

bool IsValidSupertype(const char* name)
{
	return IsWellFormed(name, 0);
}

bool IsValidTypeOrSupertype(const char* name)
{
	return IsWellFormed(name, 1) || IsWellFormed(name, 0);
}

// Setters refuse a text that is too long, while getters cut one through CopyIntoBuffer. Null does
// not fit either.
bool FitsInBuffer(const char* text)
{
	return text != nullptr && strlen(text) < (size_t)B_MIME_TYPE_LENGTH;
}

// Copies text into a B_MIME_TYPE_LENGTH buffer; a longer text is cut before
// the character that would not fit whole.
void CopyIntoBuffer(char* buffer, const char* text)
{
	size_t length = strlen(text);
	if (length >= (size_t)B_MIME_TYPE_LENGTH) {
		length = B_MIME_TYPE_LENGTH - 1;
		// text[length] is the first byte to be dropped. While it is a UTF-8 continuation byte
		// (10xxxxxx), its character began earlier, so the cut moves back to the lead byte and
		// drops the character whole. If a two-byte character takes up bytes B_MIME_TYPE_LENGTH - 2
		// and - 1, the cut moves back by one and B_MIME_TYPE_LENGTH - 2 bytes are kept.
		while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xc0) == 0x80)
			length--;
	}
	memcpy(buffer, text, length);
	buffer[length] = '\0';
}

typedef std::function<status_t(MimeDatabase&, const InstalledType&)> TypeBody;

// Reads from an installed type; followDesktop for a call that lists
// applications (see MimeDatabase::Shared).
status_t ReadType(const char* type, const TypeBody& body, bool followDesktop = false)
{
	return MimeDatabase::Shared(false, [&](MimeDatabase& database) {
		InstalledType installed;
		status_t status = database.FindType(type, &installed);
		// For a type that is not found, body never runs and the caller gets FindType's status.
		// Bodies can therefore count on a filled-in installed.
		return status != B_OK ? status : body(database, installed);
	}, followDesktop);
}

// Changes a type (the database journals the change). Storing a value
// installs a type that is missing; clearing one needs the type installed.
status_t ChangeType(const char* type, bool installIfMissing, const TypeBody& body)
{
	return MimeDatabase::Shared(true, [&](MimeDatabase& database) {
		InstalledType installed;
		status_t status = installIfMissing
			? database.EnsureType(type, &installed)
			: database.FindType(type, &installed);
		return status != B_OK ? status : body(database, installed);
	});
}

// The two descriptions differ only in which of them the database reads.
// typeStatus is the object's CheckFullType().
status_t GetDescription(status_t typeStatus, const char* type,
	MimeDatabase::Description which, char* buffer)
{
	if (buffer == nullptr)
		return B_BAD_VALUE;
	// Emptied before the type is checked, so that every failure from here on leaves an empty
	// string and not the caller's old bytes.
	buffer[0] = '\0';
	if (typeStatus != B_OK)
		return typeStatus;
	std::string text;
	status_t status = ReadType(type, [&](MimeDatabase& database, const InstalledType& installed) {
		return database.GetDescription(installed, which, &text);
	});
	if (status == B_OK)
		CopyIntoBuffer(buffer, text.c_str());
	return status;
}

status_t SetDescription(status_t typeStatus, const char* type,
	MimeDatabase::Description which, const char* text)
{
	if (typeStatus != B_OK)
		return typeStatus;
	// A null text is refused here too: unlike the preferred application, app hint and icon, a
	// description is not cleared by passing null.
	if (!FitsInBuffer(text))
		return B_BAD_VALUE;
	return ChangeType(type, true, [&](MimeDatabase& database, const InstalledType& installed) {
		return database.SetDescription(installed, which, text);
	});
}

// Appends the texts in order. An empty list adds no field at all and still answers B_OK; a failure
// part way leaves the texts already added in the message.
status_t AddStrings(BMessage* message, const char* field, const std::vector<std::string>& texts)
{
	for (const std::string& text : texts) {
		status_t status = message->AddString(field, text.c_str());
		if (status != B_OK)
			return status;
	}
	return B_OK;
}

bool IsIconBitmap(const BBitmap* icon, icon_size size)
{
	if (icon == nullptr || icon->InitCheck() != B_OK || icon->ColorSpace() != B_CMAP8)
		return false;
	BRect bounds = icon->Bounds();
	// A BRect's integer width is the distance between its first and last pixel: a 32 pixel wide
	// bitmap has bounds from 0 to 31, a width of 31, hence the + 1.
	return bounds.IntegerWidth() + 1 == size && bounds.IntegerHeight() + 1 == size;
}

// IsIconBitmap only compares a bitmap with the size it is given, so a 20 x 20 bitmap with a size
// cast from 20 would pass there. This check restricts the size itself.
bool IsIconSize(icon_size size)
{
	return size == B_MINI_ICON || size == B_LARGE_ICON;
}

// Changes ASCII letters only, whatever the locale. The result serves as a key for finding
// duplicates; the spelling handed on stays the original one.
std::string ToLower(const std::string& text)
{
	std::string lower = text;
	for (char& c : lower) {
		if (c >= 'A' && c <= 'Z')
			c = c - 'A' + 'a';
	}
	return lower;
}

}	// namespace

BMimeType::BMimeType()
	:
	fStatus(B_NO_INIT),
	fSupertypeOnly(false)
{
}

BMimeType::BMimeType(const char* type)
	:
	fStatus(B_NO_INIT),
	fSupertypeOnly(false)
{
	SetTo(type);
}

BMimeType::~BMimeType()
{
}

status_t BMimeType::SetTo(const char* type)
{
	Unset();
	// A valid type has exactly one slash, so SetTo("text") is refused. An object that holds only a
	// supertype comes from GetSupertype alone.
	if (!IsValid(type)) {
		fStatus = B_BAD_VALUE;
		return fStatus;
	}
	fType.SetTo(type);
	fStatus = B_OK;
	return B_OK;
}

void BMimeType::Unset()
{
	fType.SetTo("");
	fStatus = B_NO_INIT;
	fSupertypeOnly = false;
}

status_t BMimeType::InitCheck() const
{
	return fStatus;
}

const char* BMimeType::Type() const
{
	return fStatus == B_OK ? fType.String() : nullptr;
}

bool BMimeType::IsValid() const
{
	return fStatus == B_OK;
}

bool BMimeType::IsValid(const char* type)
{
	return IsWellFormed(type, 1);
}

bool BMimeType::IsSupertypeOnly() const
{
	return fStatus == B_OK && fSupertypeOnly;
}

status_t BMimeType::GetSupertype(BMimeType* supertype) const
{
	if (supertype == nullptr)
		return B_BAD_VALUE;
	// Unset before the checks, so a failure does not leave an earlier name in the caller's object.
	supertype->Unset();
	if (fStatus != B_OK)
		return B_NO_INIT;
	if (fSupertypeOnly)
		return B_BAD_VALUE;
	// The slash is there: the object is set and not supertype-only, so its name passed IsValid.
	// For "text/plain" the difference is 4, which copies "text".
	const char* slash = strchr(fType.String(), '/');
	supertype->fType.SetTo(fType.String(), slash - fType.String());
	// The fields are set directly because SetTo would refuse a name without a slash.
	supertype->fStatus = B_OK;
	supertype->fSupertypeOnly = true;
	return B_OK;
}

// The check made before each database call. A refused SetTo leaves B_BAD_VALUE in fStatus, but
// here it answers B_NO_INIT like any unset object; B_BAD_VALUE means that the object holds only a
// supertype.
status_t BMimeType::CheckFullType() const
{
	if (fStatus != B_OK)
		return B_NO_INIT;
	return fSupertypeOnly ? B_BAD_VALUE : B_OK;
}

// #pragma mark - installation

bool BMimeType::IsInstalled() const
{
	if (CheckFullType() != B_OK)
		return false;
	// Finding the type is the whole test, so the body does nothing. Any failure of the read
	// answers false as well, not just a missing type.
	return ReadType(fType.String(), [](MimeDatabase&, const InstalledType&) { return B_OK; })
		== B_OK;
}

status_t BMimeType::Install()
{
	status_t status = CheckFullType();
	if (status != B_OK)
		return status;
	// Calls Shared directly, not through ChangeType, because it needs to know whether EnsureType
	// created the type or found it.
	return MimeDatabase::Shared(true, [this](MimeDatabase& database) {
		InstalledType installed;
		bool created;
		status_t status = database.EnsureType(fType.String(), &installed, &created);
		if (status != B_OK)
			return status;
		// The cast keeps this a status_t like the return above: the lambda's return type is
		// deduced, and both returns must agree.
		return created ? B_OK : (status_t)B_FILE_EXISTS;
	});
}

status_t BMimeType::Delete()
{
	status_t status = CheckFullType();
	if (status != B_OK)
		return status;
	// False, so that deleting a missing type fails in FindType and does not install it first.
	return ChangeType(fType.String(), false,
		[](MimeDatabase& database, const InstalledType& installed) {
			return database.DeleteType(installed);
		});
}

// #pragma mark - descriptions

status_t BMimeType::GetShortDescription(char* description) const
{
	return GetDescription(CheckFullType(), fType.String(), MimeDatabase::kShortDescription,
		description);
}

status_t BMimeType::SetShortDescription(const char* description)
{
	return SetDescription(CheckFullType(), fType.String(), MimeDatabase::kShortDescription,
		description);
}

status_t BMimeType::GetLongDescription(char* description) const
{
	return GetDescription(CheckFullType(), fType.String(), MimeDatabase::kLongDescription,
		description);
}

status_t BMimeType::SetLongDescription(const char* description)
{
	return SetDescription(CheckFullType(), fType.String(), MimeDatabase::kLongDescription,
		description);
}

// #pragma mark - preferred application and app hint

status_t BMimeType::GetPreferredApp(char* signature, app_verb verb) const
{
	if (signature == nullptr)
		return B_BAD_VALUE;
	signature[0] = '\0';
	status_t status = CheckFullType();
	if (status != B_OK)
		return status;
	if (verb != B_OPEN)
		return B_BAD_VALUE;
	// A URL type's choice may have been changed in the association files
	// by another program: read back first when the desktop's files changed.
	std::string scheme;
	// This has to come before ReadType, as the choices cannot be read back inside a transaction.
	// SchemeOf's answer is what matters here; the scheme itself is not used further.
	if (ChoicePublisher::SchemeOf(fType.String(), &scheme))
		MimeDatabase::FollowUserChoices();
	std::string found;
	status = ReadType(fType.String(), [&](MimeDatabase& database, const InstalledType& installed) {
		return database.GetPreferredApp(installed, verb, &found);
	});
	if (status == B_OK)
		CopyIntoBuffer(signature, found.c_str());
	return status;
}

status_t BMimeType::SetPreferredApp(const char* signature, app_verb verb)
{
	status_t status = CheckFullType();
	if (status != B_OK)
		return status;
	// Tested before the two ways part, so both ChoicePublisher and the database get either null,
	// which clears, or a well-formed signature.
	if (verb != B_OPEN || (signature != nullptr && !IsValid(signature)))
		return B_BAD_VALUE;
	std::string scheme;
	// For a URL type the whole change is left to ChoicePublisher, and ChangeType below is not
	// reached.
	if (ChoicePublisher::SchemeOf(fType.String(), &scheme))
		return ChoicePublisher::SetPreferredApp(fType.String(), scheme, signature);
	return ChangeType(fType.String(), signature != nullptr,
		[&](MimeDatabase& database, const InstalledType& installed) {
			return database.SetPreferredApp(installed, verb, signature);
		});
}

status_t BMimeType::GetAppHint(entry_ref* ref) const
{
	if (ref == nullptr)
		return B_BAD_VALUE;
	status_t status = CheckFullType();
	if (status != B_OK)
		return status;
	entry_ref stored;
	std::string path;
	status = ReadType(fType.String(), [&](MimeDatabase& database, const InstalledType& installed) {
		return database.GetAppHint(installed, &stored, &path);
	});
	if (status != B_OK)
		return status;
	// The path makes a ref whose directory this process knows, so BPath
	// can name it; a file that moved away keeps the ref that was stored.
	entry_ref fromPath;
	if (!path.empty() && BEntry(path.c_str()).GetRef(&fromPath) == B_OK)
		*ref = fromPath;
	else
		*ref = stored;
	return B_OK;
}

status_t BMimeType::SetAppHint(const entry_ref* ref)
{
	status_t status = CheckFullType();
	if (status != B_OK)
		return status;
	if (ref != nullptr && (ref->name == nullptr || ref->name[0] == '\0'))
		return B_BAD_VALUE;
	// Worked out before the transaction, so a repeated run of the body uses the same path. For a
	// null ref it stays unset. GetAppHint gets a path back along with the ref and tries it first.
	BPath path;
	if (ref != nullptr)
		path.SetTo(ref);
	return ChangeType(fType.String(), ref != nullptr,
		[&](MimeDatabase& database, const InstalledType& installed) {
			return database.SetAppHint(installed, ref, path.Path());
		});
}

// #pragma mark - icons

status_t BMimeType::GetIcon(BBitmap* icon, icon_size size) const
{
	status_t status = CheckFullType();
	if (status != B_OK)
		return status;
	// IsIconBitmap makes sure of one byte per pixel and of the exact dimensions, so each row of
	// the bitmap has room for the size bytes copied below.
	if (!IsIconSize(size) || !IsIconBitmap(icon, size))
		return B_BAD_VALUE;
	std::vector<uint8> bits;
	status = ReadType(fType.String(), [&](MimeDatabase& database, const InstalledType& installed) {
		return database.GetIcon(installed, size, &bits);
	});
	if (status != B_OK)
		return status;
	uint8* rows = static_cast<uint8*>(icon->Bits());
	// The two sides step differently: the bitmap by BytesPerRow, which may include padding, the
	// stored bits by size. With size 16 and rows of 20 bytes, row 2 goes from offset 32 to offset
	// 40.
	for (int32 y = 0; y < size; y++)
		memcpy(rows + y * icon->BytesPerRow(), bits.data() + y * size, size);
	return B_OK;
}

status_t BMimeType::SetIcon(const BBitmap* icon, icon_size size)
{
	status_t status = CheckFullType();
	if (status != B_OK)
		return status;
	if (!IsIconSize(size) || (icon != nullptr && !IsIconBitmap(icon, size)))
		return B_BAD_VALUE;
	// Stored without row padding: size * size palette indexes.
	std::vector<uint8> bits;
	if (icon != nullptr) {
		const uint8* rows = static_cast<const uint8*>(icon->Bits());
		for (int32 y = 0; y < size; y++)
			bits.insert(bits.end(), rows + y * icon->BytesPerRow(),
				rows + y * icon->BytesPerRow() + size);
	}
	return ChangeType(fType.String(), icon != nullptr,
		[&](MimeDatabase& database, const InstalledType& installed) {
			// Clearing is told apart by the null pointer, not by an empty vector.
			return database.SetIcon(installed, size, icon != nullptr ? &bits : nullptr);
		});
}

// #pragma mark - supported types and supporting applications

status_t BMimeType::SetSupportedTypes(const BMessage* types)
{
	status_t status = CheckFullType();
	if (status != B_OK)
		return status;
	// Each type once, in the order given, the first spelling kept.
	std::vector<std::string> supported;
	std::vector<std::string> seen;
	const char* type;
	// A null message ends the loop at once and leaves the list empty, just like a message without
	// the field.
	for (int32 i = 0; types != nullptr && types->FindString("types", i, &type) == B_OK; i++) {
		// A bare supertype such as "text" is accepted beside full types. One bad name refuses the
		// whole list before any transaction starts, so nothing of it is stored.
		if (!IsValidTypeOrSupertype(type))
			return B_BAD_VALUE;
		std::string lower = ToLower(type);
		// Given "text/plain", "TEXT/Plain" and "image", the second is skipped and "text/plain" and
		// "image" are stored.
		if (std::find(seen.begin(), seen.end(), lower) != seen.end())
			continue;
		seen.push_back(lower);
		supported.push_back(type);
	}
	// An empty list counts as clearing, so it does not install a missing type.
	return ChangeType(fType.String(), !supported.empty(),
		[&](MimeDatabase& database, const InstalledType& installed) {
			return database.SetSupportedTypes(installed, supported);
		});
}

status_t BMimeType::GetSupportedTypes(BMessage* types) const
{
	if (types == nullptr)
		return B_BAD_VALUE;
	status_t status = CheckFullType();
	if (status != B_OK)
		return status;
	std::vector<std::string> supported;
	status = ReadType(fType.String(), [&](MimeDatabase& database, const InstalledType& installed) {
		return database.GetSupportedTypes(installed, &supported);
	});
	if (status != B_OK)
		return status;
	return AddStrings(types, "types", supported);
}

status_t BMimeType::GetSupportingApps(BMessage* signatures) const
{
	if (signatures == nullptr)
		return B_BAD_VALUE;
	status_t status = CheckFullType();
	if (status != B_OK)
		return status;
	const char* slash = strchr(fType.String(), '/');
	std::string supertype(fType.String(), slash - fType.String());

	// Applications of every source, each signature once: an application
	// that several sources know counts where it first appears.
	std::vector<std::string> full;
	std::vector<std::string> superOnly;
	// The query goes by the two names and ignores the installed type; ReadType still makes the
	// call fail when the type is not installed.
	status = ReadType(fType.String(), [&](MimeDatabase& database, const InstalledType&) {
		return database.GetSupportingApps(fType.String(), supertype.c_str(), &full, &superOnly);
	}, true);
	if (status != B_OK)
		return status;

	std::vector<std::string> seen;
	// seen is shared by both calls, so the order matters: full goes first, and superOnly then
	// loses what full already has. With full A, a, B and superOnly b, C, what remains is A, B and
	// C, counted as 2 and 1. The parameter hides the message of the same name.
	auto keepFirst = [&seen](std::vector<std::string>& signatures) {
		std::vector<std::string> kept;
		for (const std::string& signature : signatures) {
			std::string lower = ToLower(signature);
			if (std::find(seen.begin(), seen.end(), lower) != seen.end())
				continue;
			seen.push_back(lower);
			kept.push_back(signature);
		}
		signatures.swap(kept);
	};
	keepFirst(full);
	keepFirst(superOnly);

	// Both groups go into one field, so their order and the counts, taken after duplicates are
	// dropped, are what tells a reader where the second group starts.
	if ((status = AddStrings(signatures, "applications", full)) != B_OK
		|| (status = AddStrings(signatures, "applications", superOnly)) != B_OK
		|| (status = signatures->AddInt32("be:sub", (int32)full.size())) != B_OK)
		return status;
	return signatures->AddInt32("be:super", (int32)superOnly.size());
}

// #pragma mark - the whole database

status_t BMimeType::GetInstalledTypes(BMessage* types)
{
	if (types == nullptr)
		return B_BAD_VALUE;
	std::vector<std::string> names;
	status_t status = MimeDatabase::Shared(false, [&](MimeDatabase& database) {
		// A null supertype lists all types. The other overload cannot pass one on by accident,
		// since IsValidSupertype refuses null.
		return database.GetInstalledTypes(nullptr, &names);
	}, true);
	if (status != B_OK)
		return status;
	return AddStrings(types, "types", names);
}

status_t BMimeType::GetInstalledTypes(const char* supertype, BMessage* types)
{
	// The supertype must come without a slash: "text" is accepted, "text/" and "text/plain" are
	// not.
	if (types == nullptr || !IsValidSupertype(supertype))
		return B_BAD_VALUE;
	std::vector<std::string> names;
	status_t status = MimeDatabase::Shared(false, [&](MimeDatabase& database) {
		return database.GetInstalledTypes(supertype, &names);
	}, true);
	if (status != B_OK)
		return status;
	return AddStrings(types, "types", names);
}

status_t BMimeType::GetInstalledSupertypes(BMessage* supertypes)
{
	if (supertypes == nullptr)
		return B_BAD_VALUE;
	std::vector<std::string> names;
	status_t status = MimeDatabase::Shared(false, [&](MimeDatabase& database) {
		return database.GetInstalledSupertypes(&names);
	}, true);
	if (status != B_OK)
		return status;
	return AddStrings(supertypes, "super_types", names);
}

// #pragma mark - watching

status_t BMimeType::StartWatching(BMessenger target)
{
	// Adding a target twice answers B_OK and registers it once. The first target starts the
	// watcher thread, whose failure to start is returned here. Changes made before the call are
	// not reported.
	return MimeWatcher::Default().Add(target);
}

status_t BMimeType::StopWatching(BMessenger target)
{
	// Waits for a notice already being sent to this target, so the call can block for a while.
	// Removing the last target also stops the thread; a target that is not registered gives
	// B_BAD_VALUE.
	return MimeWatcher::Default().Remove(target);
}
