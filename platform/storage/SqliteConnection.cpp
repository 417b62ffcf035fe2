// SqliteConnection: opening, the statement cache, transactions with retry on
// a busy database, and the one map from SQLite's result codes to statuses.
// Sections: statements, connection, transactions, result codes.
#include "SqliteConnection.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <sqlite3.h>
#include <thread>


// #pragma mark - statements


SqliteConnection::Statement::Statement(SqliteConnection& connection, const char* sql,
	StatementUse use)
	:
	fConnection(connection),
	fStatement(nullptr),
	fStatus(B_OK)
{
	if (connection.fHandle == nullptr) {
		fStatus = B_NO_INIT;
		return;
	}
	fStatement = connection.TakeStatement(sql, use, &fStatus);
}


SqliteConnection::Statement::~Statement()
{
	fConnection.GiveBack(fStatement);
}


SqliteConnection::Statement&
SqliteConnection::Statement::Bind(int index, const char* text)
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


SqliteConnection::Statement&
SqliteConnection::Statement::Bind(int index, const std::string& text)
{
	if (fStatus != B_OK)
		return *this;
	int code = sqlite3_bind_text64(fStatement, index, text.data(), text.size(),
		SQLITE_TRANSIENT, SQLITE_UTF8);
	if (code != SQLITE_OK)
		Fail(code);
	return *this;
}


SqliteConnection::Statement&
SqliteConnection::Statement::Bind(int index, int64 value)
{
	if (fStatus != B_OK)
		return *this;
	int code = sqlite3_bind_int64(fStatement, index, value);
	if (code != SQLITE_OK)
		Fail(code);
	return *this;
}


SqliteConnection::Statement&
SqliteConnection::Statement::BindBlob(int index, const void* data, size_t size)
{
	if (fStatus != B_OK)
		return *this;
	int code = sqlite3_bind_blob64(fStatement, index, data, size, SQLITE_TRANSIENT);
	if (code != SQLITE_OK)
		Fail(code);
	return *this;
}


bool
SqliteConnection::Statement::Step()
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


status_t
SqliteConnection::Statement::Execute()
{
	while (Step()) {
	}
	return fStatus;
}


status_t
SqliteConnection::Statement::Status() const
{
	return fStatus;
}


status_t
SqliteConnection::Statement::FirstRow(status_t none)
{
	if (Step())
		return B_OK;
	return fStatus != B_OK ? fStatus : none;
}


bool
SqliteConnection::Statement::IsNull(int column) const
{
	return sqlite3_column_type(fStatement, column) == SQLITE_NULL;
}


const char*
SqliteConnection::Statement::Text(int column) const
{
	const unsigned char* text = sqlite3_column_text(fStatement, column);
	return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}


int64
SqliteConnection::Statement::Int64(int column) const
{
	return sqlite3_column_int64(fStatement, column);
}


const void*
SqliteConnection::Statement::Blob(int column, size_t* size) const
{
	const void* data = sqlite3_column_blob(fStatement, column);
	*size = static_cast<size_t>(sqlite3_column_bytes(fStatement, column));
	return data;
}


void
SqliteConnection::Statement::Fail(int code)
{
	if (fStatus == B_OK)
		fStatus = SqliteConnection::StatusFor(code);
}


// #pragma mark - connection


SqliteConnection::SqliteConnection()
	:
	fHandle(nullptr),
	fBusyTimeoutMs(0),
	fDepth(0),
	fWriting(false)
{
}


SqliteConnection::~SqliteConnection()
{
	Close();
}


status_t
SqliteConnection::Open(const std::string& path, const Options& options)
{
	Close();
	std::error_code error;
	std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
	if (error)
		return status_from_errno(error.value());

	int code = sqlite3_open_v2(path.c_str(), &fHandle,
		SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
	if (code != SQLITE_OK) {
		Close();
		return StatusFor(code);
	}
	fPath = path;
	fBusyTimeoutMs = options.busyTimeoutMs;
	status_t status = Configure(options);
	if (status != B_OK)
		Close();
	return status;
}


void
SqliteConnection::Close()
{
	for (auto& [sql, cached] : fStatements)
		sqlite3_finalize(cached.statement);
	fStatements.clear();
	sqlite3_close_v2(fHandle);
	fHandle = nullptr;
	fPath.clear();
}


void
SqliteConnection::Abandon()
{
	fStatements.clear();
	fHandle = nullptr;
	fPath.clear();
}


bool
SqliteConnection::IsOpen() const
{
	return fHandle != nullptr;
}


const std::string&
SqliteConnection::Path() const
{
	return fPath;
}


sqlite3_stmt*
SqliteConnection::TakeStatement(const char* sql, StatementUse use, status_t* status)
{
	auto found = use == kReused ? fStatements.find(sql) : fStatements.end();
	if (found != fStatements.end() && !found->second.inUse) {
		found->second.inUse = true;
		return found->second.statement;
	}
	sqlite3_stmt* statement = nullptr;
	int code = sqlite3_prepare_v3(fHandle, sql, -1,
		use == kReused ? SQLITE_PREPARE_PERSISTENT : 0, &statement, nullptr);
	if (code != SQLITE_OK) {
		*status = StatusFor(code);
		return nullptr;
	}
	if (use == kReused && found == fStatements.end())
		fStatements.emplace(sql, CachedStatement{statement, true});
	return statement;
}


void
SqliteConnection::GiveBack(sqlite3_stmt* statement)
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


status_t
SqliteConnection::Configure(const Options& options)
{
	sqlite3_busy_timeout(fHandle, options.busyTimeoutMs);
	sqlite3_extended_result_codes(fHandle, 0);

	status_t status = B_OK;
	if (options.checkFirst)
		status = RetryWhileBusy([this]() { return CheckIntegrity(); });
	if (status != B_OK)
		return status;
	status = RetryWhileBusy([this]() {
		return Statement(*this, "PRAGMA journal_mode=WAL").Execute();
	});
	if (status != B_OK)
		return status;
	return Statement(*this, "PRAGMA synchronous=NORMAL").Execute();
}


status_t
SqliteConnection::CheckIntegrity()
{
	Statement check(*this, "PRAGMA quick_check(1)");
	status_t status = check.FirstRow(B_BAD_DATA);
	if (status != B_OK)
		return status;
	return strcmp(check.Text(0), "ok") == 0 ? B_OK : B_BAD_DATA;
}


status_t
SqliteConnection::ExecuteScript(const char* sql)
{
	if (fHandle == nullptr)
		return B_NO_INIT;
	return StatusFor(sqlite3_exec(fHandle, sql, nullptr, nullptr, nullptr));
}


int64
SqliteConnection::LastInsertId() const
{
	return sqlite3_last_insert_rowid(fHandle);
}


// #pragma mark - transactions


// Runs attempt until it answers something other than B_BUSY or the busy
// timeout has passed. SQLite's own busy handler covers most waits, but not
// all: switching a new file to WAL, for one, fails at once while another
// connection holds it.
status_t
SqliteConnection::RetryWhileBusy(const std::function<status_t()>& attempt) const
{
	auto deadline = std::chrono::steady_clock::now()
		+ std::chrono::milliseconds(fBusyTimeoutMs);
	auto pause = std::chrono::milliseconds(1);
	status_t status = attempt();
	while (status == B_BUSY && std::chrono::steady_clock::now() < deadline) {
		std::this_thread::sleep_for(pause);
		pause = std::min(pause * 2, std::chrono::milliseconds(50));
		status = attempt();
	}
	return status;
}


status_t
SqliteConnection::Transact(bool write, const std::function<status_t()>& body)
{
	if (fHandle == nullptr)
		return B_NO_INIT;
	if (fDepth > 0)
		return TransactNested(write, body);
	return RetryWhileBusy([&]() {
		status_t status = Statement(*this, write ? "BEGIN IMMEDIATE" : "BEGIN").Execute();
		if (status != B_OK)
			return status;
		status = RunBody(write, body);
		if (status == B_OK)
			status = Statement(*this, "COMMIT").Execute();
		if (status != B_OK && !sqlite3_get_autocommit(fHandle))
			sqlite3_exec(fHandle, "ROLLBACK", nullptr, nullptr, nullptr);
		return status;
	});
}


// A busy database inside a transaction is the outer transaction's to
// retry: it rolls back, and runs the whole body again.
status_t
SqliteConnection::TransactNested(bool write, const std::function<status_t()>& body)
{
	if (write && !fWriting)
		return B_NOT_ALLOWED;
	status_t status = Statement(*this, "SAVEPOINT nested").Execute();
	if (status != B_OK)
		return status;
	status = RunBody(fWriting, body);
	if (status == B_OK)
		return Statement(*this, "RELEASE nested").Execute();
	ExecuteScript("ROLLBACK TO nested; RELEASE nested");
	return status;
}


status_t
SqliteConnection::RunBody(bool write, const std::function<status_t()>& body)
{
	bool wasWriting = fWriting;
	fWriting = write;
	fDepth++;
	status_t status = body();
	fDepth--;
	fWriting = wasWriting;
	return status;
}


bool
SqliteConnection::InTransaction() const
{
	return fDepth > 0;
}


// #pragma mark - result codes


status_t
SqliteConnection::StatusFor(int code)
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
		// What the caller is told when the file cannot be changed: the
		// same as for a file it may not write.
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
