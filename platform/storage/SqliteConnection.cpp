// SqliteConnection: opening, the statement cache, transactions with retry on
// a busy database, and the one map from SQLite's result codes to statuses.
// Sections: statements, connection, transactions, result codes.
#include "SqliteConnection.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>

#include "CheckStamp.h"
#include "PercentEncoding.h"
#include "ReadSpan.h"
#include "SqliteLogFiles.h"

namespace {

// What a read-write open answers when the file can be read but not
// written: no room (not even for the WAL index), a read-only file or
// folder, or the I/O error SQLite gives for a side file it cannot make.
bool CannotWrite(status_t status)
{
	return status == B_DEVICE_FULL || status == B_READ_ONLY_DEVICE
		|| status == B_PERMISSION_DENIED || status == B_IO_ERROR;
}

// True when the database file alone holds all of the database: no
// write-ahead log or rollback journal with content lies beside it. A clean
// close checkpoints and removes the log.
bool HoldsWholeDatabase(const std::string& path)
{
	for (const char* suffix : {"-wal", "-journal"}) {
		struct stat info;
		if (stat((path + suffix).c_str(), &info) == 0 && info.st_size > 0)
			return false;
	}
	return true;
}

// What this process knows of each file's log: how many write transactions
// its connections have committed to it, and how many of the first of them
// a checkpoint has folded into the file since, entirely.
struct LogRecord {
	uint64 commits = 0;
	uint64 folded = 0;
};

// Kept for the life of the process: connections close at its exit, in
// any order with other static objects.
std::map<std::string, LogRecord>& LogRecords(std::unique_lock<std::mutex>* lock)
{
	static std::mutex* sLock = new std::mutex;
	static auto* sRecords = new std::map<std::string, LogRecord>;
	*lock = std::unique_lock<std::mutex>(*sLock);
	return *sRecords;
}

uint64 NoteCommit(const std::string& path)
{
	std::unique_lock<std::mutex> lock;
	return ++LogRecords(&lock)[path].commits;
}

uint64 CommitsSoFar(const std::string& path)
{
	std::unique_lock<std::mutex> lock;
	return LogRecords(&lock)[path].commits;
}

void NoteFolded(const std::string& path, uint64 commits)
{
	std::unique_lock<std::mutex> lock;
	LogRecord& record = LogRecords(&lock)[path];
	record.folded = std::max(record.folded, commits);
}

uint64 FoldedSoFar(const std::string& path)
{
	std::unique_lock<std::mutex> lock;
	return LogRecords(&lock)[path].folded;
}

bool IsPlainInUri(unsigned char c)
{
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
		|| c == '/' || c == '-' || c == '.' || c == '_' || c == '~';
}

// The file as an SQLite URI that opens it immutable: read without locks,
// without a WAL index and without any side file, so that it is read where
// nothing at all can be written.
std::string ImmutableUri(const std::string& path)
{
	return "file:" + PercentEncoding::Encode(path, IsPlainInUri) + "?immutable=1";
}

// Before the first connection of the process, as SQLite takes these only
// before it is initialised. Each connection's page cache grows page by
// page as it reads instead of allocating room for 20 pages when it opens,
// and its lookaside (the pool of small allocations) holds 64 slots, not
// 100 of 1,200 bytes that are all written when the connection opens: the
// program's connections read a few pages each, and every one of them cost
// about 0.2 MB resident from its opening.
void ConfigureLibrary()
{
	static std::once_flag sConfigured;
	std::call_once(sConfigured, [] {
		sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
		sqlite3_config(SQLITE_CONFIG_LOOKASIDE, 1200, 64);
	});
}

}	// namespace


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
	if (fStatement != nullptr && connection.fDepth == 0)
		connection.BeforeLoneStatement(fStatement);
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
		fStatus = fConnection.FailureFor(code);
}


// #pragma mark - connection


SqliteConnection::SqliteConnection()
	:
	fHandle(nullptr),
	fBusyTimeoutMs(0),
	fDepth(0),
	fWriting(false),
	fReadOnly(false),
	fKeepsStamp(false),
	fWriteFailure(B_OK),
	fLastCommit(0),
	fCommits(0),
	fOthersFolded(0),
	fKeptSpan(0)
{
}


SqliteConnection::~SqliteConnection()
{
	Close();
}


status_t
SqliteConnection::Open(const std::string& path, const Options& options)
{
	// It may make the file, which the volumes' records look at.
	ReadSpan::Renew();
	Close();
	std::error_code error;
	std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
	if (error)
		return status_from_errno(error.value());

	fPath = path;
	fBusyTimeoutMs = options.busyTimeoutMs;
	fKeepsStamp = options.checkFirst;
	status_t status = Connect(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, options);
	if (status != B_OK && CannotWrite(status) && OpenReadOnly(options) == B_OK) {
		fReadOnly = true;
		fWriteFailure = status;
		return B_OK;
	}
	if (status != B_OK)
		Close();
	return status;
}


// Where nothing can be written: the file alone, immutable, when it holds
// the whole database; else as SQLite reads a WAL, which needs its index in
// the side file -shm. When this fails too, the read-write failure says
// more.
status_t
SqliteConnection::OpenReadOnly(const Options& options)
{
	if (HoldsWholeDatabase(fPath))
		return Connect(ImmutableUri(fPath), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, options);
	return Connect(fPath, SQLITE_OPEN_READONLY, options);
}


// Opens the handle, in place of any handle before, and configures it.
status_t
SqliteConnection::Connect(const std::string& name, int flags, const Options& options)
{
	CloseHandle();
	ConfigureLibrary();
	int code = sqlite3_open_v2(name.c_str(), &fHandle, flags | SQLITE_OPEN_NOMUTEX,
		SqliteLogFiles::Name());
	if (code != SQLITE_OK)
		return FailureFor(code);
	// SQLite opens a file that it may not write read-only by itself. Read
	// so, the file would get side files of its own mode, which would refuse
	// every writer once the file may be written again.
	if ((flags & SQLITE_OPEN_READWRITE) != 0 && HandleIsReadOnly())
		return B_PERMISSION_DENIED;
	return Configure(options);
}


// The last connection to close folds the log into the file and removes the
// log and its index. One that changed nothing, or whose changes a
// checkpoint has folded in already, leaves both as it found them: a reader
// neither flushes nor makes and removes side files, a program whose
// watcher folded its changes in at idle closes without a flush, and a log
// with content is folded in by the next writer to close, which then stamps
// the file as it left it.
void
SqliteConnection::CloseHandle()
{
	for (auto& [sql, cached] : fStatements)
		sqlite3_finalize(cached.statement);
	fStatements.clear();
	fRecent.clear();
	bool wrote = fHandle != nullptr && sqlite3_total_changes64(fHandle) > 0;
	if (fHandle != nullptr && (!wrote || ChangesAreFolded()))
		sqlite3_db_config(fHandle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
	bool vouched = wrote && KnowsSound();
	sqlite3_close_v2(fHandle);
	fHandle = nullptr;
	fKeptSpan = 0;
	if (vouched)
		CheckStamp::Record(fPath);
	fLastCommit = 0;
	fCommits = 0;
	fOthersFolded = 0;
}


bool
SqliteConnection::ChangesAreFolded() const
{
	return fLastCommit != 0 && fLastCommit <= FoldedSoFar(fPath);
}


void
SqliteConnection::Close()
{
	CloseHandle();
	fPath.clear();
	fReadOnly = false;
}


void
SqliteConnection::Abandon()
{
	fStatements.clear();
	fRecent.clear();
	fHandle = nullptr;
	fKeptSpan = 0;
	fPath.clear();
}


bool
SqliteConnection::IsOpen() const
{
	return fHandle != nullptr;
}


bool
SqliteConnection::IsReadOnly() const
{
	return fReadOnly;
}


bool
SqliteConnection::HandleIsReadOnly() const
{
	return fHandle != nullptr && sqlite3_db_readonly(fHandle, "main") == 1;
}


const std::string&
SqliteConnection::Path() const
{
	return fPath;
}


sqlite3_stmt*
SqliteConnection::TakeStatement(const char* sql, StatementUse use, status_t* status)
{
	if (use == kRecent)
		KeepRecent(sql);
	auto found = fStatements.find(sql);
	if (found != fStatements.end() && !found->second.inUse) {
		found->second.inUse = true;
		return found->second.statement;
	}
	sqlite3_stmt* statement = nullptr;
	int code = sqlite3_prepare_v3(fHandle, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement,
		nullptr);
	if (code != SQLITE_OK) {
		*status = FailureFor(code);
		return nullptr;
	}
	if (found == fStatements.end())
		fStatements.emplace(sql, CachedStatement{statement, true});
	return statement;
}


void
SqliteConnection::KeepRecent(const std::string& sql)
{
	auto place = std::find(fRecent.begin(), fRecent.end(), sql);
	if (place != fRecent.end())
		fRecent.erase(place);
	fRecent.push_back(sql);
	if (fRecent.size() <= kRecentStatements)
		return;
	// The text just used, at the back, stays.
	for (auto oldest = fRecent.begin(); oldest + 1 != fRecent.end(); ++oldest) {
		auto cached = fStatements.find(*oldest);
		if (cached != fStatements.end() && cached->second.inUse)
			continue;
		if (cached != fStatements.end()) {
			sqlite3_finalize(cached->second.statement);
			fStatements.erase(cached);
		}
		fRecent.erase(oldest);
		return;
	}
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


// The whole-file check reads every page, which at a large file costs more
// than all the rest of a lookup: it runs only when the file's stamp does
// not vouch for it as it is now, and a file that passes gets a new stamp,
// taken after the switch to WAL, which may write the file's header.
status_t
SqliteConnection::Configure(const Options& options)
{
	sqlite3_busy_timeout(fHandle, options.busyTimeoutMs);
	sqlite3_extended_result_codes(fHandle, 0);

	bool check = options.checkFirst && !CheckStamp::Vouches(fPath);
	status_t status = B_OK;
	if (check)
		status = RetryWhileBusy([this]() { return CheckIntegrity(); });
	if (status != B_OK)
		return status;
	// A handle that cannot write leaves the journal mode as it found it.
	if (!HandleIsReadOnly()) {
		status = RetryWhileBusy([this]() {
			return Statement(*this, "PRAGMA journal_mode=WAL").Execute();
		});
	}
	if (status == B_OK)
		status = Statement(*this, "PRAGMA synchronous=NORMAL").Execute();
	if (status == B_OK && check)
		CheckStamp::Record(fPath);
	return status;
}


// A connection that checks its file knows it sound while its stamp still
// matches: every change since was one of the platform's own, each stamped
// when made. Anything else (another program's write, or a process killed
// before it stamped its commit) leaves the stamp as it was, and the next
// opening checks the whole file.
bool
SqliteConnection::KnowsSound() const
{
	return fKeepsStamp && CheckStamp::Matches(fPath);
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
	// Scripts make the schema and keep the index: writes.
	if (fDepth == 0) {
		ReadSpan::Renew();
		EndKeptRead();
	}
	return FailureFor(sqlite3_exec(fHandle, sql, nullptr, nullptr, nullptr));
}


status_t
SqliteConnection::Checkpoint()
{
	if (fHandle == nullptr || fReadOnly)
		return B_OK;
	// A fold goes no further than this connection's own snapshot.
	EndKeptRead();
	uint64 commits = CommitsSoFar(fPath);
	if (commits - fCommits == fOthersFolded)
		return B_OK;
	// The fold is the platform's own write: a file known sound before it
	// is still known sound after it, and its stamp follows, as after a
	// commit; else the next opening would read every page again.
	bool vouched = KnowsSound();
	int logFrames = 0;
	int foldedFrames = 0;
	int code = sqlite3_wal_checkpoint_v2(fHandle, nullptr, SQLITE_CHECKPOINT_PASSIVE,
		&logFrames, &foldedFrames);
	if (code != SQLITE_OK)
		return FailureFor(code);
	// A file not in WAL mode answers -1 for both.
	if (logFrames >= 0 && foldedFrames == logFrames) {
		NoteFolded(fPath, commits);
		fOthersFolded = commits - fCommits;
		EmptyFoldedLog();
	}
	if (vouched)
		CheckStamp::Record(fPath);
	return B_OK;
}


// A log folded in whole is emptied as well, where no other connection uses
// it at the moment (no waiting: else a later fold empties it). The next
// write then begins a new log in an empty file, whose header needs no flush
// of its own (SqliteLogFiles), where a header over the old frames does: a
// program's last write, as its watcher leaves the journal's readers, would
// wait for that flush at the program's end.
void
SqliteConnection::EmptyFoldedLog()
{
	sqlite3_busy_timeout(fHandle, 0);
	sqlite3_wal_checkpoint_v2(fHandle, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
	sqlite3_busy_timeout(fHandle, fBusyTimeoutMs);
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
	if (write) {
		ReadSpan::Renew();
		EndKeptRead();
	}
	if (!write && JoinSpan()) {
		status_t status = RunBody(false, body);
		if (status != B_BUSY)
			return status;
		// Busy even for a read (a log being recovered): run again alone.
		EndKeptRead();
	}
	if (write && fReadOnly)
		return fWriteFailure;
	return RetryWhileBusy([&]() {
		status_t status = Statement(*this, write ? "BEGIN IMMEDIATE" : "BEGIN").Execute();
		if (status != B_OK)
			return status;
		// Asked while no other writer can commit: a stamp that matches now
		// stays true of the file up to this commit.
		bool vouched = write && KnowsSound();
		status = RunBody(write, body);
		if (status == B_OK)
			status = Statement(*this, "COMMIT").Execute();
		if (status == B_OK && write) {
			fLastCommit = NoteCommit(fPath);
			fCommits++;
		}
		// Kept as the other two are: a read that finds nothing ends here.
		if (status != B_OK && !sqlite3_get_autocommit(fHandle))
			Statement(*this, "ROLLBACK").Execute();
		if (status == B_OK && vouched)
			CheckStamp::Record(fPath);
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


status_t
SqliteConnection::Read(const std::function<status_t()>& body)
{
	if (fHandle == nullptr)
		return B_NO_INIT;
	if (fDepth > 0 || !JoinSpan())
		return body();
	return RunBody(false, body);
}


// #pragma mark - read spans


void
SqliteConnection::TakePartInSpans(std::function<void(uint64 span)> release)
{
	fSpanRelease = std::move(release);
}


void
SqliteConnection::EndSpan(uint64 span)
{
	if (fKeptSpan == span && fDepth == 0)
		EndKeptRead();
}


bool
SqliteConnection::JoinSpan()
{
	uint64 span = fSpanRelease ? ReadSpan::Current() : 0;
	if (span != 0 && fKeptSpan == span && !sqlite3_get_autocommit(fHandle))
		return true;
	EndKeptRead();
	if (span == 0 || !sqlite3_get_autocommit(fHandle)
		|| Statement(*this, "BEGIN").Execute() != B_OK)
		return false;
	fKeptSpan = span;
	ReadSpan::AtEnd([release = fSpanRelease, span]() { release(span); });
	return true;
}


void
SqliteConnection::BeforeLoneStatement(sqlite3_stmt* statement)
{
	if (fKeptSpan == 0)
		return;
	bool reads = sqlite3_stmt_readonly(statement) != 0;
	if (!reads)
		ReadSpan::Renew();
	if (!reads || fKeptSpan != ReadSpan::Current())
		EndKeptRead();
}


// A read changed nothing to keep, but a commit keeps whatever a write might
// have added; failing that, the transaction is not left open.
void
SqliteConnection::EndKeptRead()
{
	if (fKeptSpan == 0)
		return;
	fKeptSpan = 0;
	if (fHandle == nullptr || sqlite3_get_autocommit(fHandle))
		return;
	if (Statement(*this, "COMMIT").Execute() != B_OK && !sqlite3_get_autocommit(fHandle))
		Statement(*this, "ROLLBACK").Execute();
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


// SQLite reports a full disk as such only for writes of the files' pages;
// when the WAL index cannot grow it answers an I/O error, and the host's
// errno, kept by the handle, tells the full disk apart.
status_t
SqliteConnection::FailureFor(int code) const
{
	status_t status = StatusFor(code);
	if (status != B_IO_ERROR || fHandle == nullptr)
		return status;
	int error = sqlite3_system_errno(fHandle);
	return error == ENOSPC || error == EDQUOT ? B_DEVICE_FULL : status;
}
