// The type database: schema, types and their values, the whole database,
// the journal, the shared connection; see MimeDatabase.h for the design.
#include "MimeDatabase.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <map>
#include <mutex>
#include <unistd.h>

#include "DesktopSync.h"
#include "FindDirectory.h"
#include "ForkCount.h"
#include "Path.h"
#include "ReadSpan.h"

namespace {

// Version 2 added the desktop's own applications and the state of the
// desktop they were read from, version 3 the user's choices as published
// in the association files; every statement of the schema creates only
// what is missing, so running it again upgrades an older file.
const int kSchemaVersion = 3;
const int kBusyTimeoutMs = 10000;

// The journal keeps at least this many recent rows, and more while a live
// watcher has not read them; the check runs once every kPruneInterval rows.
const int64 kJournalRowsKept = 4096;
const int64 kPruneInterval = 256;

// Applications that declare supported types belong to a source: "types" for
// application types of this database; another source (say, the host's
// desktop entries) adds its own rows without a type behind them.
const char* const kSchema = R"sql(
CREATE TABLE IF NOT EXISTS types (
	id INTEGER PRIMARY KEY,
	name TEXT NOT NULL UNIQUE COLLATE NOCASE,
	supertype TEXT NOT NULL COLLATE NOCASE,
	short_description TEXT,
	long_description TEXT,
	hint_device INTEGER,
	hint_directory INTEGER,
	hint_name TEXT,
	hint_path TEXT);
CREATE INDEX IF NOT EXISTS types_by_supertype ON types(supertype);
CREATE TABLE IF NOT EXISTS preferred_apps (
	type_id INTEGER NOT NULL REFERENCES types(id) ON DELETE CASCADE,
	verb INTEGER NOT NULL,
	signature TEXT NOT NULL,
	PRIMARY KEY (type_id, verb));
CREATE TABLE IF NOT EXISTS icons (
	type_id INTEGER NOT NULL REFERENCES types(id) ON DELETE CASCADE,
	size INTEGER NOT NULL,
	bits BLOB NOT NULL,
	PRIMARY KEY (type_id, size));
CREATE TABLE IF NOT EXISTS applications (
	id INTEGER PRIMARY KEY,
	signature TEXT NOT NULL COLLATE NOCASE,
	source TEXT NOT NULL,
	type_id INTEGER REFERENCES types(id) ON DELETE CASCADE,
	UNIQUE (signature, source));
CREATE TABLE IF NOT EXISTS supported_types (
	application_id INTEGER NOT NULL REFERENCES applications(id) ON DELETE CASCADE,
	position INTEGER NOT NULL,
	type TEXT NOT NULL COLLATE NOCASE,
	PRIMARY KEY (application_id, position));
CREATE INDEX IF NOT EXISTS supported_by_type ON supported_types(type);
CREATE TABLE IF NOT EXISTS changes (
	id INTEGER PRIMARY KEY AUTOINCREMENT,
	which INTEGER NOT NULL,
	type TEXT NOT NULL,
	extra_type TEXT);
CREATE TABLE IF NOT EXISTS journal_readers (
	pid INTEGER NOT NULL,
	token INTEGER NOT NULL,
	position INTEGER NOT NULL,
	PRIMARY KEY (pid, token));
CREATE TABLE IF NOT EXISTS desktop_applications (
	application_id INTEGER PRIMARY KEY REFERENCES applications(id) ON DELETE CASCADE,
	desktop_id TEXT NOT NULL UNIQUE,
	entry_path TEXT NOT NULL,
	file_name TEXT NOT NULL,
	icons TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS desktop_state (
	name TEXT PRIMARY KEY,
	value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS published_choices (
	scheme TEXT PRIMARY KEY COLLATE NOCASE,
	desktop_id TEXT NOT NULL);
)sql";

// The source of the applications that this database registers itself, and
// that of the desktop's entries (DesktopSync).
const char* const kTypesSource = "types";
const char* const kDesktopSource = "desktop";

std::string Supertype(const char* type)
{
	const char* slash = strchr(type, '/');
	return slash != nullptr ? std::string(type, slash - type) : std::string(type);
}

bool ProcessIsGone(int64 pid)
{
	return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// The two descriptions differ only in their column and change bit.
struct DescriptionColumn {
	const char* select;
	const char* update;
	int32 which;
};

const DescriptionColumn kDescriptions[] = {
	{"SELECT short_description FROM types WHERE id = ?1",
		"UPDATE types SET short_description = ?1 WHERE id = ?2", B_SHORT_DESCRIPTION_CHANGED},
	{"SELECT long_description FROM types WHERE id = ?1",
		"UPDATE types SET long_description = ?1 WHERE id = ?2", B_LONG_DESCRIPTION_CHANGED},
};

// Runs a query whose first column is text and keeps every row. Outputs
// start empty, as a busy database may run a transaction's body again.
status_t CollectTexts(SqliteConnection::Statement& query, std::vector<std::string>* texts)
{
	texts->clear();
	while (query.Step())
		texts->push_back(query.Text(0));
	return query.Status();
}

}	// namespace

// #pragma mark - connection

MimeDatabase::MimeDatabase()
{
}

MimeDatabase::~MimeDatabase()
{
}

status_t MimeDatabase::Open(const std::string& path)
{
	status_t status = fConnection.Open(path, SqliteConnection::Options{kBusyTimeoutMs, true});
	if (status == B_OK)
		status = Statement(fConnection, "PRAGMA foreign_keys=ON").Execute();
	if (status == B_OK)
		status = CreateSchema();
	if (status != B_OK)
		fConnection.Close();
	return status;
}

void MimeDatabase::Close()
{
	fConnection.Close();
}

bool MimeDatabase::IsOpen() const
{
	return fConnection.IsOpen();
}

const std::string& MimeDatabase::Path() const
{
	return fConnection.Path();
}

bool MimeDatabase::IsReadOnly() const
{
	return fConnection.IsReadOnly();
}

status_t MimeDatabase::Transact(bool write, const std::function<status_t()>& body)
{
	return fConnection.Transact(write, body);
}

status_t MimeDatabase::Checkpoint()
{
	return fConnection.Checkpoint();
}

status_t MimeDatabase::CreateSchema()
{
	// Read first: a database that has its schema opens without a write, and
	// so where nothing can be written.
	int64 found = 0;
	status_t status = Transact(false, [this, &found]() { return SchemaVersion(&found); });
	if (status != B_OK || found == kSchemaVersion)
		return status;
	return Transact(true, [this]() {
		int64 found = 0;
		status_t status = SchemaVersion(&found);
		if (status != B_OK || found == kSchemaVersion)
			return status;
		if ((status = fConnection.ExecuteScript(kSchema)) != B_OK)
			return status;
		std::string setVersion = "PRAGMA user_version=" + std::to_string(kSchemaVersion);
		return Statement(fConnection, setVersion.c_str()).Execute();
	});
}

// B_NOT_SUPPORTED for a schema newer than this code knows.
status_t MimeDatabase::SchemaVersion(int64* found)
{
	Statement version(fConnection, "PRAGMA user_version");
	status_t status = version.FirstRow(B_BAD_DATA);
	if (status != B_OK)
		return status;
	*found = version.Int64(0);
	return *found > kSchemaVersion ? B_NOT_SUPPORTED : B_OK;
}

// #pragma mark - types

status_t MimeDatabase::FindType(const char* type, InstalledType* found)
{
	Statement find(fConnection, "SELECT id, name FROM types WHERE name = ?1");
	status_t status = find.Bind(1, type).FirstRow(B_ENTRY_NOT_FOUND);
	if (status != B_OK)
		return status;
	found->id = find.Int64(0);
	found->name.SetTo(find.Text(1));
	return B_OK;
}

status_t MimeDatabase::EnsureType(const char* type, InstalledType* found, bool* created)
{
	if (created != nullptr)
		*created = false;
	status_t status = FindType(type, found);
	if (status != B_ENTRY_NOT_FOUND)
		return status;

	std::string supertype = Supertype(type);
	status = Statement(fConnection, "INSERT INTO types (name, supertype) VALUES (?1, ?2)")
		.Bind(1, type).Bind(2, supertype).Execute();
	if (status != B_OK)
		return status;
	found->id = fConnection.LastInsertId();
	found->name.SetTo(type);
	if (created != nullptr)
		*created = true;
	return AddChange(B_MIME_TYPE_CREATED, type);
}

status_t MimeDatabase::DeleteType(const InstalledType& type)
{
	// Everything of the type goes with it: foreign keys cascade.
	status_t status = Statement(fConnection, "DELETE FROM types WHERE id = ?1")
		.Bind(1, type.id).Execute();
	return status != B_OK ? status : AddChange(B_MIME_TYPE_DELETED, type.name.String());
}

// #pragma mark - the values of a type

status_t MimeDatabase::GetDescription(const InstalledType& type, Description which, std::string* text)
{
	Statement query(fConnection, kDescriptions[which].select);
	status_t status = query.Bind(1, type.id).FirstRow(B_ENTRY_NOT_FOUND);
	if (status != B_OK)
		return status;
	if (query.IsNull(0))
		return B_ENTRY_NOT_FOUND;
	*text = query.Text(0);
	return B_OK;
}

status_t MimeDatabase::SetDescription(const InstalledType& type, Description which, const char* text)
{
	status_t status = Statement(fConnection, kDescriptions[which].update)
		.Bind(1, text).Bind(2, type.id).Execute();
	return status != B_OK ? status : AddChange(kDescriptions[which].which, type.name.String());
}

status_t MimeDatabase::GetPreferredApp(const InstalledType& type, app_verb verb, std::string* signature)
{
	Statement query(fConnection,
		"SELECT signature FROM preferred_apps WHERE type_id = ?1 AND verb = ?2");
	status_t status = query.Bind(1, type.id).Bind(2, (int64)verb).FirstRow(B_ENTRY_NOT_FOUND);
	if (status != B_OK)
		return status;
	*signature = query.Text(0);
	return B_OK;
}

status_t MimeDatabase::SetPreferredApp(const InstalledType& type, app_verb verb, const char* signature)
{
	status_t status;
	if (signature == nullptr) {
		status = Statement(fConnection,
			"DELETE FROM preferred_apps WHERE type_id = ?1 AND verb = ?2")
			.Bind(1, type.id).Bind(2, (int64)verb).Execute();
	} else {
		status = Statement(fConnection, "INSERT OR REPLACE INTO preferred_apps"
			" (type_id, verb, signature) VALUES (?1, ?2, ?3)")
			.Bind(1, type.id).Bind(2, (int64)verb).Bind(3, signature).Execute();
	}
	return status != B_OK ? status : AddChange(B_PREFERRED_APP_CHANGED, type.name.String());
}

status_t MimeDatabase::JournalPreferredApp(const InstalledType& type)
{
	return AddChange(B_PREFERRED_APP_CHANGED, type.name.String());
}

status_t MimeDatabase::GetTypesPreferring(const char* signature, app_verb verb,
	std::vector<std::string>* types)
{
	Statement query(fConnection, "SELECT t.name FROM preferred_apps p"
		" JOIN types t ON t.id = p.type_id WHERE p.signature = ?1 COLLATE NOCASE"
		" AND p.verb = ?2 ORDER BY t.id");
	query.Bind(1, signature).Bind(2, (int64)verb);
	return CollectTexts(query, types);
}

status_t MimeDatabase::GetAppHint(const InstalledType& type, entry_ref* ref, std::string* path)
{
	Statement query(fConnection, "SELECT hint_device, hint_directory, hint_name, hint_path"
		" FROM types WHERE id = ?1 AND hint_name IS NOT NULL");
	status_t status = query.Bind(1, type.id).FirstRow(B_ENTRY_NOT_FOUND);
	if (status != B_OK)
		return status;
	*ref = entry_ref(query.Int64(0), query.Int64(1), query.Text(2));
	*path = query.Text(3);
	return B_OK;
}

status_t MimeDatabase::SetAppHint(const InstalledType& type, const entry_ref* ref, const char* path)
{
	Statement update(fConnection, "UPDATE types SET hint_device = ?1, hint_directory = ?2,"
		" hint_name = ?3, hint_path = ?4 WHERE id = ?5");
	if (ref == nullptr)
		update.Bind(1, nullptr).Bind(2, nullptr).Bind(3, nullptr).Bind(4, nullptr);
	else
		update.Bind(1, (int64)ref->device).Bind(2, (int64)ref->directory)
			.Bind(3, ref->name).Bind(4, path);
	status_t status = update.Bind(5, type.id).Execute();
	return status != B_OK ? status : AddChange(B_APP_HINT_CHANGED, type.name.String());
}

status_t MimeDatabase::GetIcon(const InstalledType& type, icon_size size, std::vector<uint8>* bits)
{
	Statement query(fConnection, "SELECT bits FROM icons WHERE type_id = ?1 AND size = ?2");
	status_t status = query.Bind(1, type.id).Bind(2, (int64)size).FirstRow(B_ENTRY_NOT_FOUND);
	if (status != B_OK)
		return status;
	size_t length;
	const uint8* data = static_cast<const uint8*>(query.Blob(0, &length));
	if (length != (size_t)size * size)
		return B_BAD_DATA;
	bits->assign(data, data + length);
	return B_OK;
}

status_t MimeDatabase::GetFirstIcon(const std::vector<std::string>& types, icon_size size,
	std::vector<uint8>* bits)
{
	// Two names at most (an application's type and a file's own), so one
	// text serves every call: a missing second name binds NULL. Each name
	// is one lookup of its own; an IN list would build a table of the
	// names at every call.
	if (types.empty() || types.size() > 2)
		return B_BAD_VALUE;
	return fConnection.Read([&]() { return FirstIconRow(types, size, bits); });
}

status_t MimeDatabase::FirstIconRow(const std::vector<std::string>& types, icon_size size,
	std::vector<uint8>* bits)
{
	Statement query(fConnection, "SELECT bits, 1 FROM icons JOIN types ON types.id = icons.type_id"
		" WHERE types.name = ?1 AND icons.size = ?3"
		" UNION ALL SELECT bits, 2 FROM icons JOIN types ON types.id = icons.type_id"
		" WHERE types.name = ?2 AND icons.size = ?3 ORDER BY 2");
	query.Bind(1, types[0]).Bind(2, types.size() > 1 ? types[1].c_str() : nullptr)
		.Bind(3, (int64)size);
	// A stored icon of another size is passed over, as for a type alone.
	while (query.Step()) {
		size_t length;
		const uint8* data = static_cast<const uint8*>(query.Blob(0, &length));
		if (length == (size_t)size * size) {
			bits->assign(data, data + length);
			return B_OK;
		}
	}
	return query.Status() != B_OK ? query.Status() : B_ENTRY_NOT_FOUND;
}

status_t MimeDatabase::SetIcon(const InstalledType& type, icon_size size, const std::vector<uint8>* bits)
{
	status_t status;
	if (bits == nullptr) {
		status = Statement(fConnection, "DELETE FROM icons WHERE type_id = ?1 AND size = ?2")
			.Bind(1, type.id).Bind(2, (int64)size).Execute();
	} else {
		status = Statement(fConnection,
			"INSERT OR REPLACE INTO icons (type_id, size, bits) VALUES (?1, ?2, ?3)")
			.Bind(1, type.id).Bind(2, (int64)size).BindBlob(3, bits->data(), bits->size())
			.Execute();
	}
	return status != B_OK ? status : AddChange(B_ICON_CHANGED, type.name.String());
}

status_t MimeDatabase::GetSupportedTypes(const InstalledType& type, std::vector<std::string>* types)
{
	Statement query(fConnection, "SELECT s.type FROM supported_types s"
		" JOIN applications a ON a.id = s.application_id"
		" WHERE a.type_id = ?1 AND a.source = ?2 ORDER BY s.position");
	query.Bind(1, type.id).Bind(2, kTypesSource);
	return CollectTexts(query, types);
}

status_t MimeDatabase::SetSupportedTypes(const InstalledType& type, const std::vector<std::string>& types)
{
	// The application keeps its row, and so its place among the supporting
	// applications, when it declares a new list.
	status_t status = Statement(fConnection, "INSERT OR IGNORE INTO applications"
		" (signature, source, type_id) VALUES (?1, ?2, ?3)")
		.Bind(1, type.name.String()).Bind(2, kTypesSource).Bind(3, type.id).Execute();
	if (status != B_OK)
		return status;
	Statement find(fConnection, "SELECT id FROM applications WHERE type_id = ?1 AND source = ?2");
	if ((status = find.Bind(1, type.id).Bind(2, kTypesSource).FirstRow(B_BAD_DATA)) != B_OK)
		return status;
	status = ReplaceSupportedTypes(find.Int64(0), types);
	return status != B_OK ? status : AddChange(B_SUPPORTED_TYPES_CHANGED, type.name.String());
}

status_t MimeDatabase::ReplaceSupportedTypes(int64 application, const std::vector<std::string>& types)
{
	status_t status = Statement(fConnection, "DELETE FROM supported_types WHERE application_id = ?1")
		.Bind(1, application).Execute();
	for (size_t i = 0; i < types.size() && status == B_OK; i++) {
		status = Statement(fConnection, "INSERT INTO supported_types"
			" (application_id, position, type) VALUES (?1, ?2, ?3)")
			.Bind(1, application).Bind(2, (int64)i).Bind(3, types[i]).Execute();
	}
	return status;
}

// #pragma mark - the whole database

status_t MimeDatabase::GetSupportingApps(const char* type, const char* supertype,
	std::vector<std::string>* full, std::vector<std::string>* superOnly)
{
	// Applications registered with the platform come first, in order of
	// registration, then the desktop's entries by desktop ID (in byte
	// order, as IDs compare), so the order stays the same whatever order
	// the desktop's files were read in. The applications are looked up
	// from the types' index: a subquery for each application would read
	// every row of the type once per application.
	Statement sub(fConnection, "SELECT a.signature FROM applications a"
		" LEFT JOIN desktop_applications d ON d.application_id = a.id"
		" WHERE a.id IN (SELECT application_id FROM supported_types WHERE type = ?1)"
		" ORDER BY d.desktop_id IS NOT NULL, d.desktop_id, a.id");
	sub.Bind(1, type);
	status_t status = CollectTexts(sub, full);
	if (status != B_OK)
		return status;
	Statement super(fConnection, "SELECT a.signature FROM applications a"
		" LEFT JOIN desktop_applications d ON d.application_id = a.id"
		" WHERE a.id IN (SELECT application_id FROM supported_types WHERE type = ?2)"
		" AND a.id NOT IN (SELECT application_id FROM supported_types WHERE type = ?1)"
		" ORDER BY d.desktop_id IS NOT NULL, d.desktop_id, a.id");
	super.Bind(1, type).Bind(2, supertype);
	return CollectTexts(super, superOnly);
}

status_t MimeDatabase::GetInstalledTypes(const char* supertype, std::vector<std::string>* names)
{
	if (supertype == nullptr) {
		Statement query(fConnection, "SELECT name FROM types ORDER BY id");
		return CollectTexts(query, names);
	}
	Statement query(fConnection, "SELECT name FROM types WHERE supertype = ?1 ORDER BY id");
	query.Bind(1, supertype);
	return CollectTexts(query, names);
}

status_t MimeDatabase::GetInstalledSupertypes(std::vector<std::string>* names)
{
	// The bare column of a MIN() aggregate comes from the row holding the
	// minimum: the supertype as the first type of it spelled it.
	Statement query(fConnection,
		"SELECT supertype, MIN(id) AS first FROM types GROUP BY supertype ORDER BY first");
	return CollectTexts(query, names);
}

// #pragma mark - the desktop's own applications

status_t MimeDatabase::GetDesktopApplications(std::vector<DesktopApplication>* applications)
{
	applications->clear();
	Statement query(fConnection, "SELECT a.id, a.signature, d.desktop_id, d.entry_path,"
		" d.file_name, d.icons FROM desktop_applications d"
		" JOIN applications a ON a.id = d.application_id ORDER BY d.desktop_id");
	while (query.Step()) {
		applications->push_back(DesktopApplication{query.Int64(0), query.Text(1), query.Text(2),
			query.Text(3), query.Text(4), query.Text(5), {}});
	}
	if (query.Status() != B_OK)
		return query.Status();
	std::map<int64, DesktopApplication*> byID;
	for (DesktopApplication& application : *applications)
		byID[application.id] = &application;
	Statement types(fConnection, "SELECT s.application_id, s.type FROM supported_types s"
		" JOIN desktop_applications d ON d.application_id = s.application_id"
		" ORDER BY s.application_id, s.position");
	while (types.Step()) {
		auto found = byID.find(types.Int64(0));
		if (found != byID.end())
			found->second->types.push_back(types.Text(1));
	}
	return types.Status();
}

status_t MimeDatabase::AddDesktopApplication(const DesktopApplication& application)
{
	status_t status = Statement(fConnection, "INSERT INTO applications"
		" (signature, source, type_id) VALUES (?1, ?2, NULL)")
		.Bind(1, application.signature).Bind(2, kDesktopSource).Execute();
	if (status != B_OK)
		return status;
	int64 id = fConnection.LastInsertId();
	status = Statement(fConnection, "INSERT INTO desktop_applications"
		" (application_id, desktop_id, entry_path, file_name, icons) VALUES (?1, ?2, ?3, ?4, ?5)")
		.Bind(1, id).Bind(2, application.desktopID).Bind(3, application.entryPath)
		.Bind(4, application.fileName).Bind(5, application.icons).Execute();
	if (status == B_OK)
		status = ReplaceSupportedTypes(id, application.types);
	return status != B_OK ? status
		: AddChange(B_SUPPORTED_TYPES_CHANGED, application.signature.c_str());
}

status_t MimeDatabase::RemoveDesktopApplication(const DesktopApplication& application)
{
	// Its desktop row and supported types go with it: foreign keys cascade.
	status_t status = Statement(fConnection, "DELETE FROM applications WHERE id = ?1")
		.Bind(1, application.id).Execute();
	return status != B_OK ? status
		: AddChange(B_SUPPORTED_TYPES_CHANGED, application.signature.c_str());
}

status_t MimeDatabase::SetDesktopSupportedTypes(const DesktopApplication& application)
{
	status_t status = ReplaceSupportedTypes(application.id, application.types);
	return status != B_OK ? status
		: AddChange(B_SUPPORTED_TYPES_CHANGED, application.signature.c_str());
}

status_t MimeDatabase::SetDesktopFile(const DesktopApplication& application, bool iconsChanged)
{
	status_t status = Statement(fConnection, "UPDATE desktop_applications"
		" SET entry_path = ?1, file_name = ?2, icons = ?3 WHERE application_id = ?4")
		.Bind(1, application.entryPath).Bind(2, application.fileName).Bind(3, application.icons)
		.Bind(4, application.id).Execute();
	if (status != B_OK || !iconsChanged)
		return status;
	return AddChange(B_ICON_CHANGED, application.signature.c_str());
}

status_t MimeDatabase::GetDesktopEntryPath(const std::string& desktopID, std::string* path)
{
	Statement query(fConnection,
		"SELECT entry_path FROM desktop_applications WHERE desktop_id = ?1");
	status_t status = query.Bind(1, desktopID).FirstRow(B_ENTRY_NOT_FOUND);
	if (status == B_OK)
		*path = query.Text(0);
	return status;
}

status_t MimeDatabase::GetDesktopState(const char* name, std::string* value)
{
	Statement query(fConnection, "SELECT value FROM desktop_state WHERE name = ?1");
	status_t status = query.Bind(1, name).FirstRow(B_ENTRY_NOT_FOUND);
	value->clear();
	if (status == B_OK)
		*value = query.Text(0);
	return status == B_ENTRY_NOT_FOUND ? (status_t)B_OK : status;
}

status_t MimeDatabase::SetDesktopState(const char* name, const std::string& value)
{
	return Statement(fConnection,
		"INSERT OR REPLACE INTO desktop_state (name, value) VALUES (?1, ?2)")
		.Bind(1, name).Bind(2, value).Execute();
}

status_t MimeDatabase::GetPublishedChoices(std::map<std::string, std::string>* choices)
{
	choices->clear();
	Statement query(fConnection, "SELECT scheme, desktop_id FROM published_choices");
	while (query.Step())
		(*choices)[query.Text(0)] = query.Text(1);
	return query.Status();
}

status_t MimeDatabase::SetPublishedChoice(const std::string& scheme, const std::string& desktopID)
{
	return Statement(fConnection,
		"INSERT OR REPLACE INTO published_choices (scheme, desktop_id) VALUES (?1, ?2)")
		.Bind(1, scheme).Bind(2, desktopID).Execute();
}

// #pragma mark - journal

status_t MimeDatabase::LastChange(int64* id)
{
	// The journal's AUTOINCREMENT counter survives pruning to an empty
	// table, so a new watcher never mistakes old ids for new rows.
	Statement last(fConnection, "SELECT COALESCE((SELECT seq FROM sqlite_sequence"
		" WHERE name = 'changes'), (SELECT MAX(id) FROM changes), 0)");
	status_t status = last.FirstRow(B_BAD_DATA);
	if (status != B_OK)
		return status;
	*id = last.Int64(0);
	return B_OK;
}

status_t MimeDatabase::ReadChanges(int64 after, int64 limit, std::vector<Change>* changes)
{
	Statement query(fConnection, "SELECT id, which, type, extra_type FROM changes"
		" WHERE id > ?1 ORDER BY id LIMIT ?2");
	query.Bind(1, after).Bind(2, limit);
	changes->clear();
	while (query.Step()) {
		changes->push_back(Change{query.Int64(0), (int32)query.Int64(1), query.Text(2),
			query.Text(3), !query.IsNull(3)});
	}
	return query.Status();
}

status_t MimeDatabase::RecordReader(int64 token, int64 position)
{
	return Statement(fConnection, "INSERT OR REPLACE INTO journal_readers"
		" (pid, token, position) VALUES (?1, ?2, ?3)")
		.Bind(1, (int64)getpid()).Bind(2, token).Bind(3, position).Execute();
}

status_t MimeDatabase::RemoveReader(int64 token)
{
	return Statement(fConnection, "DELETE FROM journal_readers WHERE pid = ?1 AND token = ?2")
		.Bind(1, (int64)getpid()).Bind(2, token).Execute();
}

status_t MimeDatabase::AddChange(int32 which, const char* type)
{
	Statement insert(fConnection, "INSERT INTO changes (which, type) VALUES (?1, ?2)");
	status_t status = insert.Bind(1, (int64)which).Bind(2, type).Execute();
	if (status != B_OK)
		return status;
	int64 id = fConnection.LastInsertId();
	if (id % kPruneInterval != 0)
		return B_OK;
	return PruneJournal(id);
}

status_t MimeDatabase::PruneJournal(int64 lastId)
{
	// Readers of processes that died without saying goodbye hold no rows.
	// A pid that was reused only keeps rows longer, which is safe.
	Statement readers(fConnection, "SELECT DISTINCT pid FROM journal_readers");
	std::vector<int64> gone;
	while (readers.Step()) {
		if (ProcessIsGone(readers.Int64(0)))
			gone.push_back(readers.Int64(0));
	}
	if (readers.Status() != B_OK)
		return readers.Status();
	for (int64 pid : gone) {
		status_t status = Statement(fConnection, "DELETE FROM journal_readers WHERE pid = ?1")
			.Bind(1, pid).Execute();
		if (status != B_OK)
			return status;
	}

	Statement oldest(fConnection, "SELECT MIN(position) FROM journal_readers");
	status_t status = oldest.FirstRow(B_BAD_DATA);
	if (status != B_OK)
		return status;
	int64 limit = lastId - kJournalRowsKept;
	if (!oldest.IsNull(0) && oldest.Int64(0) < limit)
		limit = oldest.Int64(0);
	return Statement(fConnection, "DELETE FROM changes WHERE id <= ?1").Bind(1, limit).Execute();
}

// #pragma mark - the shared connection

std::string MimeDatabase::DefaultPath()
{
	BPath folder;
	if (find_directory(B_USER_DATA_DIRECTORY, &folder) != B_OK)
		return std::string();
	return std::string(folder.Path()) + "/linkwright/types.sqlite";
}

status_t MimeDatabase::Shared(bool write, const std::function<status_t(MimeDatabase&)>& body,
	bool followDesktop)
{
	return WithShared([write, &body](MimeDatabase& database) {
		return database.Transact(write, [&database, &body]() { return body(database); });
	}, followDesktop);
}

status_t MimeDatabase::WithShared(const std::function<status_t(MimeDatabase&)>& body,
	bool followDesktop)
{
	// Recursive, so that a call inside a transaction of this thread joins it.
	static std::recursive_mutex sLock;
	static MimeDatabase sDatabase;
	static pid_t sOwner = 0;
	static unsigned long sForks = 0;
	// The path as a looper's message first worked it out: the folders'
	// variables are read again at the next message.
	static uint64 sPathSpan = 0;
	static std::string sPath;
	// The database whose desktop this process has followed.
	static std::string sFollowed;
	// A looper's message reads through one transaction (ReadSpan); when
	// another thread holds the lock as the message ends, its use of the
	// connection ends the transaction.
	static const bool sInSpans = [] {
		sDatabase.fConnection.TakePartInSpans([](uint64 span) {
			std::unique_lock<std::recursive_mutex> guard(sLock, std::try_to_lock);
			if (guard.owns_lock())
				sDatabase.fConnection.EndSpan(span);
		});
		return true;
	}();
	(void)sInSpans;

	std::lock_guard<std::recursive_mutex> lock(sLock);
	if (sDatabase.fConnection.InTransaction())
		return body(sDatabase);
	// A connection must not cross a fork: the child drops the handle it
	// inherited and opens its own.
	unsigned long forks = 0;
	bool crossed = ForkCount(&forks) ? forks != sForks : sOwner != getpid();
	if (crossed) {
		sDatabase.fConnection.Abandon();
		sOwner = getpid();
		sForks = forks;
		sFollowed.clear();
		sPathSpan = 0;
	}
	uint64 span = ReadSpan::Current();
	if (span == 0 || span != sPathSpan) {
		sPath = DefaultPath();
		sPathSpan = span;
	}
	const std::string& path = sPath;
	if (path.empty())
		return B_ENTRY_NOT_FOUND;
	// A connection that could only be opened read-only is opened again at
	// each call: a write then finds the room freed meanwhile, and a read
	// what others wrote since.
	if (!sDatabase.IsOpen() || sDatabase.Path() != path || sDatabase.IsReadOnly()) {
		status_t status = sDatabase.Open(path);
		if (status != B_OK)
			return status;
	}
	if (followDesktop && sFollowed != path) {
		// A failure leaves the desktop's applications as they were, for the
		// next process to try again; it is no reason to refuse this call.
		sFollowed = path;
		DesktopSync::SynchronizeIfChanged(sDatabase);
	}
	return body(sDatabase);
}

void MimeDatabase::FollowUserChoices()
{
	WithShared([](MimeDatabase& database) {
		if (!database.fConnection.InTransaction())
			DesktopSync::SynchronizeChoicesIfChanged(database);
		return B_OK;
	});
}
