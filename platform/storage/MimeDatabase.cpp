// The type database's connection, schema, transactions and journal; see
// MimeDatabase.h for the design. Sections: schema, statements, connection,
// transactions, journal, types, the shared connection.
#include "MimeDatabase.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <sqlite3.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "FindDirectory.h"
#include "Mime.h"
#include "Path.h"

namespace {

const int kSchemaVersion = 1;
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
)sql";

std::string Supertype(const char* type)
{
	const char* slash = strchr(type, '/');
	return slash != nullptr ? std::string(type, slash - type) : std::string(type);
}

// Runs attempt until it answers something other than B_BUSY or the busy
// timeout has passed. SQLite's own busy handler covers most waits, but not
// all: switching a new file to WAL, for one, fails at once while another
// connection holds it.
status_t RetryWhileBusy(const std::function<status_t()>& attempt)
{
	auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
	auto pause = std::chrono::milliseconds(1);
	status_t status = attempt();
	while (status == B_BUSY && std::chrono::steady_clock::now() < deadline) {
		std::this_thread::sleep_for(pause);
		pause = std::min(pause * 2, std::chrono::milliseconds(50));
		status = attempt();
	}
	return status;
}

bool ProcessIsGone(int64 pid)
{
	return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}	// namespace

// #pragma mark - statements

MimeDatabase::Statement::Statement(MimeDatabase& database, const char* sql)
	:
	fDatabase(database),
	fStatement(nullptr),
	fStatus(B_OK)
{
	if (database.fHandle == nullptr) {
		fStatus = B_NO_INIT;
		return;
	}
	fStatement = database.TakeStatement(sql, &fStatus);
}

MimeDatabase::Statement::~Statement()
{
	fDatabase.GiveBack(fStatement);
}

MimeDatabase::Statement& MimeDatabase::Statement::Bind(int index, const char* text)
{
	if (fStatus != B_OK)
		return *this;
	int code = text != nullptr
		? sqlite3_bind_text(fStatement, index, text, -1, SQLITE_TRANSIENT)
		: sqlite3_bind_null(fStatement, index);
	if (code != SQLITE_OK)
		Fail(code);
	return *this;
}

MimeDatabase::Statement& MimeDatabase::Statement::Bind(int index, int64 value)
{
	if (fStatus != B_OK)
		return *this;
	int code = sqlite3_bind_int64(fStatement, index, value);
	if (code != SQLITE_OK)
		Fail(code);
	return *this;
}

MimeDatabase::Statement& MimeDatabase::Statement::BindBlob(int index, const void* data, size_t size)
{
	if (fStatus != B_OK)
		return *this;
	int code = sqlite3_bind_blob64(fStatement, index, data, size, SQLITE_TRANSIENT);
	if (code != SQLITE_OK)
		Fail(code);
	return *this;
}

bool MimeDatabase::Statement::Step()
{
	if (fStatus != B_OK)
		return false;
	int code = sqlite3_step(fStatement);
	if (code == SQLITE_ROW)
		return true;
	if (code != SQLITE_DONE)
		Fail(code);
	return false;
}

status_t MimeDatabase::Statement::Execute()
{
	while (Step()) {
	}
	return fStatus;
}

status_t MimeDatabase::Statement::Status() const
{
	return fStatus;
}

bool MimeDatabase::Statement::IsNull(int column) const
{
	return sqlite3_column_type(fStatement, column) == SQLITE_NULL;
}

const char* MimeDatabase::Statement::Text(int column) const
{
	const unsigned char* text = sqlite3_column_text(fStatement, column);
	return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

int64 MimeDatabase::Statement::Int64(int column) const
{
	return sqlite3_column_int64(fStatement, column);
}

const void* MimeDatabase::Statement::Blob(int column, size_t* size) const
{
	const void* data = sqlite3_column_blob(fStatement, column);
	*size = static_cast<size_t>(sqlite3_column_bytes(fStatement, column));
	return data;
}

void MimeDatabase::Statement::Fail(int code)
{
	if (fStatus == B_OK)
		fStatus = MimeDatabase::StatusFor(code);
}

// #pragma mark - connection

MimeDatabase::MimeDatabase()
	:
	fHandle(nullptr)
{
}

MimeDatabase::~MimeDatabase()
{
	Close();
}

status_t MimeDatabase::Open(const std::string& path)
{
	Close();
	std::error_code error;
	std::filesystem::path folder = std::filesystem::path(path).parent_path();
	std::filesystem::create_directories(folder, error);
	if (error)
		return status_from_errno(error.value());

	int code = sqlite3_open_v2(path.c_str(), &fHandle,
		SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
	if (code != SQLITE_OK) {
		Close();
		return StatusFor(code);
	}
	fPath = path;
	status_t status = Configure();
	if (status != B_OK)
		Close();
	return status;
}

void MimeDatabase::Close()
{
	for (auto& [sql, cached] : fStatements)
		sqlite3_finalize(cached.statement);
	fStatements.clear();
	sqlite3_close_v2(fHandle);
	fHandle = nullptr;
	fPath.clear();
}

sqlite3_stmt* MimeDatabase::TakeStatement(const char* sql, status_t* status)
{
	auto found = fStatements.find(sql);
	if (found != fStatements.end() && !found->second.inUse) {
		found->second.inUse = true;
		return found->second.statement;
	}
	sqlite3_stmt* statement = nullptr;
	int code = sqlite3_prepare_v3(fHandle, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement,
		nullptr);
	if (code != SQLITE_OK) {
		*status = StatusFor(code);
		return nullptr;
	}
	// A statement that is already in use (the same text in a nested
	// call) is prepared anew and finalized after its use.
	if (found == fStatements.end())
		fStatements.emplace(sql, CachedStatement{statement, true});
	return statement;
}

void MimeDatabase::GiveBack(sqlite3_stmt* statement)
{
	if (statement == nullptr)
		return;
	for (auto& [sql, cached] : fStatements) {
		if (cached.statement == statement) {
			sqlite3_reset(statement);
			sqlite3_clear_bindings(statement);
			cached.inUse = false;
			return;
		}
	}
	sqlite3_finalize(statement);
}

bool MimeDatabase::IsOpen() const
{
	return fHandle != nullptr;
}

const std::string& MimeDatabase::Path() const
{
	return fPath;
}

status_t MimeDatabase::Configure()
{
	sqlite3_busy_timeout(fHandle, kBusyTimeoutMs);
	sqlite3_extended_result_codes(fHandle, 0);

	// A file that is not a database, or a damaged one, is refused before
	// anything is written to it: the user's data stays as it was found.
	status_t status = RetryWhileBusy([this]() { return CheckIntegrity(); });
	if (status != B_OK)
		return status;
	status = RetryWhileBusy([this]() {
		return Statement(*this, "PRAGMA journal_mode=WAL").Execute();
	});
	if (status != B_OK)
		return status;
	// NORMAL is enough in WAL mode: a killed process loses nothing that
	// committed, only a power cut can lose the last transactions.
	if ((status = Statement(*this, "PRAGMA synchronous=NORMAL").Execute()) != B_OK)
		return status;
	if ((status = Statement(*this, "PRAGMA foreign_keys=ON").Execute()) != B_OK)
		return status;

	return Transact(true, [this]() {
		Statement version(*this, "PRAGMA user_version");
		if (!version.Step())
			return version.Status() != B_OK ? version.Status() : B_BAD_DATA;
		int64 found = version.Int64(0);
		if (found > kSchemaVersion)
			return (status_t)B_NOT_SUPPORTED;
		if (found == kSchemaVersion)
			return (status_t)B_OK;
		int code = sqlite3_exec(fHandle, kSchema, nullptr, nullptr, nullptr);
		if (code != SQLITE_OK)
			return StatusFor(code);
		std::string setVersion = "PRAGMA user_version=" + std::to_string(kSchemaVersion);
		return Statement(*this, setVersion.c_str()).Execute();
	});
}

status_t MimeDatabase::CheckIntegrity()
{
	Statement check(*this, "PRAGMA quick_check(1)");
	if (!check.Step())
		return check.Status() != B_OK ? check.Status() : B_BAD_DATA;
	return strcmp(check.Text(0), "ok") == 0 ? B_OK : B_BAD_DATA;
}

status_t MimeDatabase::StatusFor(int code)
{
	switch (code & 0xff) {
		case SQLITE_OK:
		case SQLITE_ROW:
		case SQLITE_DONE:
			return B_OK;
		case SQLITE_BUSY:
		case SQLITE_LOCKED:
			return B_BUSY;
		case SQLITE_NOMEM:
			return B_NO_MEMORY;
		case SQLITE_NOTADB:
		case SQLITE_CORRUPT:
		case SQLITE_FORMAT:
			return B_BAD_DATA;
		case SQLITE_READONLY:
		case SQLITE_PERM:
		case SQLITE_AUTH:
			return B_PERMISSION_DENIED;
		case SQLITE_FULL:
			return B_DEVICE_FULL;
		case SQLITE_CONSTRAINT:
		case SQLITE_MISMATCH:
		case SQLITE_TOOBIG:
		case SQLITE_RANGE:
			return B_BAD_VALUE;
		case SQLITE_IOERR:
		case SQLITE_CANTOPEN:
		case SQLITE_PROTOCOL:
			return B_IO_ERROR;
		default:
			return B_ERROR;
	}
}

// #pragma mark - transactions

status_t MimeDatabase::Transact(bool write, const std::function<status_t()>& body)
{
	if (fHandle == nullptr)
		return B_NO_INIT;
	return RetryWhileBusy([&]() {
		status_t status = Statement(*this, write ? "BEGIN IMMEDIATE" : "BEGIN").Execute();
		if (status != B_OK)
			return status;
		status = body();
		if (status == B_OK)
			status = Statement(*this, "COMMIT").Execute();
		if (status != B_OK && !sqlite3_get_autocommit(fHandle))
			sqlite3_exec(fHandle, "ROLLBACK", nullptr, nullptr, nullptr);
		return status;
	});
}

// #pragma mark - journal

status_t MimeDatabase::LastChange(int64* id)
{
	// The journal's AUTOINCREMENT counter survives pruning to an empty
	// table, so a new watcher never mistakes old ids for new rows.
	Statement last(*this, "SELECT COALESCE((SELECT seq FROM sqlite_sequence WHERE name = 'changes'),"
		" (SELECT MAX(id) FROM changes), 0)");
	if (!last.Step())
		return last.Status() != B_OK ? last.Status() : B_BAD_DATA;
	*id = last.Int64(0);
	return B_OK;
}

status_t MimeDatabase::AddChange(int32 which, const char* type, const char* extraType)
{
	Statement insert(*this, "INSERT INTO changes (which, type, extra_type) VALUES (?1, ?2, ?3)");
	status_t status = insert.Bind(1, (int64)which).Bind(2, type).Bind(3, extraType).Execute();
	if (status != B_OK)
		return status;
	int64 id = sqlite3_last_insert_rowid(fHandle);
	if (id % kPruneInterval != 0)
		return B_OK;
	return PruneJournal(id);
}

status_t MimeDatabase::PruneJournal(int64 lastId)
{
	// Readers of processes that died without saying goodbye hold no rows.
	// A pid that was reused only keeps rows longer, which is safe.
	Statement readers(*this, "SELECT DISTINCT pid FROM journal_readers");
	std::vector<int64> gone;
	while (readers.Step()) {
		if (ProcessIsGone(readers.Int64(0)))
			gone.push_back(readers.Int64(0));
	}
	if (readers.Status() != B_OK)
		return readers.Status();
	for (int64 pid : gone) {
		status_t status = Statement(*this, "DELETE FROM journal_readers WHERE pid = ?1")
			.Bind(1, pid).Execute();
		if (status != B_OK)
			return status;
	}

	Statement oldest(*this, "SELECT MIN(position) FROM journal_readers");
	if (!oldest.Step())
		return oldest.Status() != B_OK ? oldest.Status() : B_BAD_DATA;
	int64 limit = lastId - kJournalRowsKept;
	if (!oldest.IsNull(0) && oldest.Int64(0) < limit)
		limit = oldest.Int64(0);
	return Statement(*this, "DELETE FROM changes WHERE id <= ?1").Bind(1, limit).Execute();
}

// #pragma mark - types

status_t MimeDatabase::FindType(const char* type, int64* id, BString* spelling)
{
	Statement find(*this, "SELECT id, name FROM types WHERE name = ?1");
	find.Bind(1, type);
	if (!find.Step())
		return find.Status() != B_OK ? find.Status() : B_ENTRY_NOT_FOUND;
	*id = find.Int64(0);
	if (spelling != nullptr)
		spelling->SetTo(find.Text(1));
	return B_OK;
}

status_t MimeDatabase::EnsureType(const char* type, int64* id, BString* spelling, bool* created)
{
	if (created != nullptr)
		*created = false;
	status_t status = FindType(type, id, spelling);
	if (status != B_ENTRY_NOT_FOUND)
		return status;

	std::string supertype = Supertype(type);
	status = Statement(*this, "INSERT INTO types (name, supertype) VALUES (?1, ?2)")
		.Bind(1, type).Bind(2, supertype.c_str()).Execute();
	if (status != B_OK)
		return status;
	*id = sqlite3_last_insert_rowid(fHandle);
	if (spelling != nullptr)
		spelling->SetTo(type);
	if (created != nullptr)
		*created = true;
	return AddChange(B_MIME_TYPE_CREATED, type);
}

// #pragma mark - the shared connection

std::string MimeDatabase::DefaultPath()
{
	BPath folder;
	if (find_directory(B_USER_DATA_DIRECTORY, &folder) != B_OK)
		return std::string();
	return std::string(folder.Path()) + "/linkwright/types.sqlite";
}

status_t MimeDatabase::Shared(bool write, const std::function<status_t(MimeDatabase&)>& body)
{
	static std::mutex sLock;
	static MimeDatabase sDatabase;
	static pid_t sOwner = 0;

	std::lock_guard<std::mutex> lock(sLock);
	// A connection must not cross a fork: the child drops the handle it
	// inherited (without closing, which could disturb the parent's WAL)
	// and opens its own.
	if (sOwner != getpid()) {
		sDatabase.fStatements.clear();
		sDatabase.fHandle = nullptr;
		sOwner = getpid();
	}
	std::string path = DefaultPath();
	if (path.empty())
		return B_ENTRY_NOT_FOUND;
	if (!sDatabase.IsOpen() || sDatabase.Path() != path) {
		status_t status = sDatabase.Open(path);
		if (status != B_OK)
			return status;
	}
	return sDatabase.Transact(write, [&body]() { return body(sDatabase); });
}
