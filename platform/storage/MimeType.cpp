// BMimeType: names, validation, and each operation as one transaction on the
// shared connection (MimeDatabase). Results are gathered inside the
// transaction and handed to the caller only after it committed, because a
// busy database runs the transaction again.
#include "MimeType.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Bitmap.h"
#include "Entry.h"
#include "Message.h"
#include "MimeDatabase.h"
#include "MimeWatcher.h"
#include "Path.h"

namespace {

typedef MimeDatabase::Statement Statement;

// The source of the applications that this database registers itself.
const char* const kTypesSource = "types";

bool IsNameCharacter(unsigned char c)
{
	if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
		return true;
	return c != '\0' && strchr("!#$%&'*+-.^_`{|}~", c) != nullptr;
}

// A name of name characters with at most `slashes` slashes, none of them
// first or last or doubled.
bool IsWellFormed(const char* name, int slashes)
{
	if (name == nullptr)
		return false;
	size_t length = strlen(name);
	if (length == 0 || length >= (size_t)B_MIME_TYPE_LENGTH)
		return false;
	int found = 0;
	for (size_t i = 0; i < length; i++) {
		if (name[i] == '/') {
			if (++found > slashes || i == 0 || i == length - 1)
				return false;
		} else if (!IsNameCharacter(name[i])) {
			return false;
		}
	}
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
		while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xc0) == 0x80)
			length--;
	}
	memcpy(buffer, text, length);
	buffer[length] = '\0';
}

typedef std::function<status_t(MimeDatabase&, int64 typeId)> TypeBody;
typedef std::function<status_t(MimeDatabase&, int64 typeId, const char* spelling)> ChangeBody;

// Reads from an installed type.
status_t ReadType(const char* type, const TypeBody& body)
{
	return MimeDatabase::Shared(false, [&](MimeDatabase& database) {
		int64 id;
		status_t status = database.FindType(type, &id);
		return status != B_OK ? status : body(database, id);
	});
}

// Changes a type and journals the change under the type's installed
// spelling. Storing a value installs a type that is missing; clearing one
// needs the type installed.
status_t ChangeType(const char* type, bool installIfMissing, int32 which,
	const ChangeBody& body)
{
	return MimeDatabase::Shared(true, [&](MimeDatabase& database) {
		int64 id;
		BString spelling;
		status_t status = installIfMissing
			? database.EnsureType(type, &id, &spelling, nullptr)
			: database.FindType(type, &id, &spelling);
		if (status != B_OK)
			return status;
		if ((status = body(database, id, spelling.String())) != B_OK)
			return status;
		return database.AddChange(which, spelling.String());
	});
}

// Runs a query whose first column is text and keeps every row.
status_t CollectTexts(Statement& query, std::vector<std::string>* texts)
{
	while (query.Step())
		texts->push_back(query.Text(0));
	return query.Status();
}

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
	return bounds.IntegerWidth() + 1 == size && bounds.IntegerHeight() + 1 == size;
}

bool IsIconSize(icon_size size)
{
	return size == B_MINI_ICON || size == B_LARGE_ICON;
}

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
	supertype->Unset();
	if (fStatus != B_OK)
		return B_NO_INIT;
	if (fSupertypeOnly)
		return B_BAD_VALUE;
	const char* slash = strchr(fType.String(), '/');
	supertype->fType.SetTo(fType.String(), slash - fType.String());
	supertype->fStatus = B_OK;
	supertype->fSupertypeOnly = true;
	return B_OK;
}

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
	return ReadType(fType.String(), [](MimeDatabase&, int64) { return B_OK; }) == B_OK;
}

status_t BMimeType::Install()
{
	status_t status = CheckFullType();
	if (status != B_OK)
		return status;
	return MimeDatabase::Shared(true, [this](MimeDatabase& database) {
		int64 id;
		bool created;
		status_t status = database.EnsureType(fType.String(), &id, nullptr, &created);
		if (status != B_OK)
			return status;
		return created ? B_OK : (status_t)B_FILE_EXISTS;
	});
}

status_t BMimeType::Delete()
{
	status_t status = CheckFullType();
	if (status != B_OK)
		return status;
	return ChangeType(fType.String(), false, B_MIME_TYPE_DELETED,
		[](MimeDatabase& database, int64 id, const char*) {
			return Statement(database, "DELETE FROM types WHERE id = ?1").Bind(1, id).Execute();
		});
}

// #pragma mark - descriptions

status_t BMimeType::GetShortDescription(char* description) const
{
	return GetText("short_description", description);
}

status_t BMimeType::SetShortDescription(const char* description)
{
	return SetText("short_description", B_SHORT_DESCRIPTION_CHANGED, description);
}

status_t BMimeType::GetLongDescription(char* description) const
{
	return GetText("long_description", description);
}

status_t BMimeType::SetLongDescription(const char* description)
{
	return SetText("long_description", B_LONG_DESCRIPTION_CHANGED, description);
}

status_t BMimeType::GetText(const char* column, char* buffer) const
{
	if (buffer == nullptr)
		return B_BAD_VALUE;
	buffer[0] = '\0';
	status_t status = CheckFullType();
	if (status != B_OK)
		return status;
	// The column name is one of two constants, never caller input.
	std::string sql = std::string("SELECT ") + column + " FROM types WHERE id = ?1";
	std::string text;
	status = ReadType(fType.String(), [&](MimeDatabase& database, int64 id) {
		Statement query(database, sql.c_str());
		query.Bind(1, id);
		if (!query.Step())
			return query.Status() != B_OK ? query.Status() : B_ENTRY_NOT_FOUND;
		if (query.IsNull(0))
			return (status_t)B_ENTRY_NOT_FOUND;
		text = query.Text(0);
		return (status_t)B_OK;
	});
	if (status == B_OK)
		CopyIntoBuffer(buffer, text.c_str());
	return status;
}

status_t BMimeType::SetText(const char* column, int32 which, const char* text)
{
	status_t status = CheckFullType();
	if (status != B_OK)
		return status;
	if (!FitsInBuffer(text))
		return B_BAD_VALUE;
	std::string sql = std::string("UPDATE types SET ") + column + " = ?1 WHERE id = ?2";
	return ChangeType(fType.String(), true, which,
		[&](MimeDatabase& database, int64 id, const char*) {
		return Statement(database, sql.c_str()).Bind(1, text).Bind(2, id).Execute();
	});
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
	std::string found;
	status = ReadType(fType.String(), [&](MimeDatabase& database, int64 id) {
		Statement query(database,
			"SELECT signature FROM preferred_apps WHERE type_id = ?1 AND verb = ?2");
		query.Bind(1, id).Bind(2, (int64)verb);
		if (!query.Step())
			return query.Status() != B_OK ? query.Status() : B_ENTRY_NOT_FOUND;
		found = query.Text(0);
		return (status_t)B_OK;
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
	if (verb != B_OPEN || (signature != nullptr && !IsValid(signature)))
		return B_BAD_VALUE;
	return ChangeType(fType.String(), signature != nullptr, B_PREFERRED_APP_CHANGED,
		[&](MimeDatabase& database, int64 id, const char*) {
			if (signature == nullptr) {
				return Statement(database,
					"DELETE FROM preferred_apps WHERE type_id = ?1 AND verb = ?2")
					.Bind(1, id).Bind(2, (int64)verb).Execute();
			}
			return Statement(database, "INSERT OR REPLACE INTO preferred_apps"
				" (type_id, verb, signature) VALUES (?1, ?2, ?3)")
				.Bind(1, id).Bind(2, (int64)verb).Bind(3, signature).Execute();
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
	status = ReadType(fType.String(), [&](MimeDatabase& database, int64 id) {
		Statement query(database, "SELECT hint_device, hint_directory, hint_name, hint_path"
			" FROM types WHERE id = ?1 AND hint_name IS NOT NULL");
		query.Bind(1, id);
		if (!query.Step())
			return query.Status() != B_OK ? query.Status() : B_ENTRY_NOT_FOUND;
		stored = entry_ref(query.Int64(0), query.Int64(1), query.Text(2));
		path = query.Text(3);
		return (status_t)B_OK;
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
	BPath path;
	if (ref != nullptr)
		path.SetTo(ref);
	return ChangeType(fType.String(), ref != nullptr, B_APP_HINT_CHANGED,
		[&](MimeDatabase& database, int64 id, const char*) {
			Statement update(database, "UPDATE types SET hint_device = ?1, hint_directory = ?2,"
				" hint_name = ?3, hint_path = ?4 WHERE id = ?5");
			if (ref == nullptr)
				update.Bind(1, nullptr).Bind(2, nullptr).Bind(3, nullptr).Bind(4, nullptr);
			else
				update.Bind(1, (int64)ref->device).Bind(2, (int64)ref->directory)
					.Bind(3, ref->name).Bind(4, path.Path());
			return update.Bind(5, id).Execute();
		});
}

// #pragma mark - icons

status_t BMimeType::GetIcon(BBitmap* icon, icon_size size) const
{
	status_t status = CheckFullType();
	if (status != B_OK)
		return status;
	if (!IsIconSize(size) || !IsIconBitmap(icon, size))
		return B_BAD_VALUE;
	std::vector<uint8> bits;
	status = ReadType(fType.String(), [&](MimeDatabase& database, int64 id) {
		Statement query(database, "SELECT bits FROM icons WHERE type_id = ?1 AND size = ?2");
		query.Bind(1, id).Bind(2, (int64)size);
		if (!query.Step())
			return query.Status() != B_OK ? query.Status() : B_ENTRY_NOT_FOUND;
		size_t length;
		const uint8* data = static_cast<const uint8*>(query.Blob(0, &length));
		if (length != (size_t)size * size)
			return (status_t)B_BAD_DATA;
		bits.assign(data, data + length);
		return (status_t)B_OK;
	});
	if (status != B_OK)
		return status;
	uint8* rows = static_cast<uint8*>(icon->Bits());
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
	return ChangeType(fType.String(), icon != nullptr, B_ICON_CHANGED,
		[&](MimeDatabase& database, int64 id, const char*) {
			if (icon == nullptr) {
				return Statement(database, "DELETE FROM icons WHERE type_id = ?1 AND size = ?2")
					.Bind(1, id).Bind(2, (int64)size).Execute();
			}
			return Statement(database,
				"INSERT OR REPLACE INTO icons (type_id, size, bits) VALUES (?1, ?2, ?3)")
				.Bind(1, id).Bind(2, (int64)size).BindBlob(3, bits.data(), bits.size())
				.Execute();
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
	for (int32 i = 0; types != nullptr && types->FindString("types", i, &type) == B_OK; i++) {
		if (!IsValidTypeOrSupertype(type))
			return B_BAD_VALUE;
		std::string lower = ToLower(type);
		if (std::find(seen.begin(), seen.end(), lower) != seen.end())
			continue;
		seen.push_back(lower);
		supported.push_back(type);
	}
	return ChangeType(fType.String(), !supported.empty(), B_SUPPORTED_TYPES_CHANGED,
		[&](MimeDatabase& database, int64 id, const char* spelling) {
			status_t status = Statement(database, "INSERT OR IGNORE INTO applications"
				" (signature, source, type_id) VALUES (?1, ?2, ?3)")
				.Bind(1, spelling).Bind(2, kTypesSource).Bind(3, id).Execute();
			if (status != B_OK)
				return status;
			Statement find(database,
				"SELECT id FROM applications WHERE type_id = ?1 AND source = ?2");
			find.Bind(1, id).Bind(2, kTypesSource);
			if (!find.Step())
				return find.Status() != B_OK ? find.Status() : B_BAD_DATA;
			int64 application = find.Int64(0);
			status = Statement(database, "DELETE FROM supported_types WHERE application_id = ?1")
				.Bind(1, application).Execute();
			for (size_t i = 0; i < supported.size() && status == B_OK; i++) {
				status = Statement(database, "INSERT INTO supported_types"
					" (application_id, position, type) VALUES (?1, ?2, ?3)")
					.Bind(1, application).Bind(2, (int64)i).Bind(3, supported[i].c_str())
					.Execute();
			}
			return status;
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
	status = ReadType(fType.String(), [&](MimeDatabase& database, int64 id) {
		Statement query(database, "SELECT s.type FROM supported_types s"
			" JOIN applications a ON a.id = s.application_id"
			" WHERE a.type_id = ?1 AND a.source = ?2 ORDER BY s.position");
		query.Bind(1, id).Bind(2, kTypesSource);
		return CollectTexts(query, &supported);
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
	status = ReadType(fType.String(), [&](MimeDatabase& database, int64) {
		full.clear();
		superOnly.clear();
		Statement sub(database, "SELECT a.signature FROM applications a WHERE EXISTS"
			" (SELECT 1 FROM supported_types s WHERE s.application_id = a.id AND s.type = ?1)"
			" ORDER BY a.id");
		sub.Bind(1, fType.String());
		status_t status = CollectTexts(sub, &full);
		if (status != B_OK)
			return status;
		Statement super(database, "SELECT a.signature FROM applications a WHERE EXISTS"
			" (SELECT 1 FROM supported_types s WHERE s.application_id = a.id AND s.type = ?2)"
			" AND NOT EXISTS (SELECT 1 FROM supported_types s"
			" WHERE s.application_id = a.id AND s.type = ?1) ORDER BY a.id");
		super.Bind(1, fType.String()).Bind(2, supertype.c_str());
		return CollectTexts(super, &superOnly);
	});
	if (status != B_OK)
		return status;

	std::vector<std::string> seen;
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
		names.clear();
		Statement query(database, "SELECT name FROM types ORDER BY id");
		return CollectTexts(query, &names);
	});
	if (status != B_OK)
		return status;
	return AddStrings(types, "types", names);
}

status_t BMimeType::GetInstalledTypes(const char* supertype, BMessage* types)
{
	if (types == nullptr || !IsValidSupertype(supertype))
		return B_BAD_VALUE;
	std::vector<std::string> names;
	status_t status = MimeDatabase::Shared(false, [&](MimeDatabase& database) {
		names.clear();
		Statement query(database, "SELECT name FROM types WHERE supertype = ?1 ORDER BY id");
		query.Bind(1, supertype);
		return CollectTexts(query, &names);
	});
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
		names.clear();
		// The bare column of a MIN() aggregate comes from the row holding
		// the minimum: the supertype as the first type of it spelled it.
		Statement query(database,
			"SELECT supertype, MIN(id) AS first FROM types GROUP BY supertype ORDER BY first");
		return CollectTexts(query, &names);
	});
	if (status != B_OK)
		return status;
	return AddStrings(supertypes, "super_types", names);
}

// #pragma mark - watching

status_t BMimeType::StartWatching(BMessenger target)
{
	return MimeWatcher::Default().Add(target);
}

status_t BMimeType::StopWatching(BMessenger target)
{
	return MimeWatcher::Default().Remove(target);
}
