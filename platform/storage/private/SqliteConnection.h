// SqliteConnection: the storage kit's one way into SQLite, shared by the type
// database (MimeDatabase) and the attribute index (AttributeIndex).
//
// A connection opens its file in WAL mode (readers never wait for the
// writer) with a busy timeout, keeps every statement it prepares for the
// next use of the same text, and runs transactions again while the database
// answers busy. Where the file can be read but nothing can be written (a
// full disk, a read-only file or folder) it opens read-only, so that reads
// still work. Every SQLite result code becomes a status through StatusFor,
// so the same fault reads the same wherever it happens.
//
// A connection is not locked: its owner uses it from one thread at a time
// (the type database under its mutex, the index under its own lock).
//
// On a looper's thread, while it handles a message (ReadSpan), the reads of
// a connection whose owner takes part in spans join one read transaction,
// begun at the first read and kept until the message ends, instead of a
// transaction each: a message reads one state of the file. Any write
// through the connection, and any use of it by another thread or outside
// the span, first ends the kept transaction, so a writer never writes from
// an old snapshot and every other user reads fresh, as without spans.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <unordered_map>

#include "SupportDefs.h"

struct sqlite3;
struct sqlite3_stmt;

class SqliteConnection {
public:
	// What a statement is for: one of the few texts that run again and
	// again is kept by the connection for good; one whose text a caller
	// makes (a query's condition) is kept while it is among the last
	// kRecentStatements such texts used, as the same query tends to come
	// back with other values while the texts themselves have no bound.
	enum StatementUse {
		kReused,
		kRecent,
	};
	static const size_t kRecentStatements = 16;

	// A prepared statement with bound parameters. Step() answers true while
	// a row is ready; Status() then tells an end from a failure.
	class Statement {
	public:
		Statement(SqliteConnection& connection, const char* sql, StatementUse use = kReused);
		~Statement();
		Statement(const Statement&) = delete;
		Statement& operator=(const Statement&) = delete;

		// Parameters count from 1. A null text binds NULL.
		Statement& Bind(int index, const char* text);
		Statement& Bind(int index, const std::string& text);
		Statement& Bind(int index, int64 value);
		Statement& BindBlob(int index, const void* data, size_t size);

		bool Step();
		// Runs a statement that returns no rows.
		status_t Execute();
		status_t Status() const;
		// Steps to the first row: B_OK when it is ready, the failure, or
		// `none` when the statement has no row.
		status_t FirstRow(status_t none);

		bool IsNull(int column) const;
		// Never null: "" for a NULL column.
		const char* Text(int column) const;
		int64 Int64(int column) const;
		const void* Blob(int column, size_t* size) const;

	private:
		void Fail(int code);

		SqliteConnection& fConnection;
		sqlite3_stmt* fStatement;
		status_t fStatus;
	};

	struct Options {
		int busyTimeoutMs;
		// Runs PRAGMA quick_check before anything is written, unless the
		// file's stamp vouches for it (CheckStamp): a file that is damaged
		// or not a database is then left exactly as found.
		bool checkFirst;
	};

	SqliteConnection();
	~SqliteConnection();
	SqliteConnection(const SqliteConnection&) = delete;
	SqliteConnection& operator=(const SqliteConnection&) = delete;

	// Opens, creating the file and its folders when missing, and switches
	// to WAL with synchronous=NORMAL: a process killed at any moment loses
	// nothing that committed, only a power cut can lose the last
	// transactions. B_BAD_DATA for a file that is not a sound database.
	// When the file can be read but not opened for writing (a full disk,
	// a read-only file or folder), it is opened read-only: immutable when
	// it holds the whole database (no WAL or journal with content beside
	// it), so read without locks and without side files, as it was when
	// opened. Reopen a read-only connection before relying on what others
	// wrote since.
	status_t Open(const std::string& path, const Options& options);
	void Close();
	// Forgets the handle without closing it: after fork, closing the
	// parent's connection in the child could disturb the parent's WAL.
	void Abandon();
	bool IsOpen() const;
	// Opened read-only, as nothing could be written.
	bool IsReadOnly() const;
	const std::string& Path() const;

	// Runs body in a transaction (BEGIN IMMEDIATE when writing), commits
	// when it answers B_OK, rolls back otherwise, and runs it again while
	// the database answers busy, up to the busy timeout: body must be safe
	// to run more than once, and keep its results for after the commit.
	// Called from inside a body, it runs the inner body as a savepoint of
	// the transaction under way: its changes are undone when it fails, and
	// kept or lost with the outer transaction. A write inside a reading
	// transaction is B_NOT_ALLOWED. A write on a read-only connection
	// answers why the file could not be opened for writing (B_DEVICE_FULL,
	// B_PERMISSION_DENIED...).
	// In a read span, a reading transaction joins the span's (see above).
	status_t Transact(bool write, const std::function<status_t()>& body);
	bool InTransaction() const;
	// Runs body, whose statements only read: in a read span inside the
	// span's transaction, elsewhere each statement a transaction of its own
	// (no BEGIN and COMMIT around a lone statement).
	status_t Read(const std::function<status_t()>& body);

	// Lets reads on a looper's thread join the transaction of its message.
	// release(span), run on the span's thread as it ends, must take the
	// owner's lock without waiting (when another thread holds it, that
	// thread's use ends the transaction) and then call EndSpan(span).
	void TakePartInSpans(std::function<void(uint64 span)> release);
	// Ends the read transaction kept for the span, when it still is.
	void EndSpan(uint64 span);

	// Folds the log into the file as far as no reader still needs it,
	// waiting for nobody (a passive checkpoint), when another connection
	// of this process has committed since this one last folded it all in:
	// what this connection writes alone is no reason for the flushes. Once
	// the whole log is folded in, every connection of this process to the
	// file whose last commit came before closes without a checkpoint of
	// its own: its changes are in the file already. Nothing to do where
	// nothing can be written.
	status_t Checkpoint();

	// Runs SQL text of one or more statements without parameters (schema).
	status_t ExecuteScript(const char* sql);
	// The rowid of the last row this connection inserted.
	int64 LastInsertId() const;

	// The status for an SQLite result code.
	static status_t StatusFor(int code);

private:
	struct CachedStatement {
		sqlite3_stmt* statement;
		bool inUse;
	};

	// Statements are prepared once per connection and kept: the same few
	// texts run over and over, and preparing costs more than running. A
	// text already in use (a nested call) is prepared afresh, and
	// finalized after its use.
	sqlite3_stmt* TakeStatement(const char* sql, StatementUse use, status_t* status);
	void GiveBack(sqlite3_stmt* statement);
	// A lone statement about to run: a write, or a read of another span or
	// of none, first ends the transaction kept for a span.
	void BeforeLoneStatement(sqlite3_stmt* statement);
	// The read transaction of the calling thread's span, begun when there
	// is none yet: true when the connection is in it.
	bool JoinSpan();
	void EndKeptRead();
	// Marks a recent text as the last used, and finalizes the least
	// recently used one not in use beyond kRecentStatements.
	void KeepRecent(const std::string& sql);
	status_t OpenReadOnly(const Options& options);
	status_t Connect(const std::string& name, int flags, const Options& options);
	void CloseHandle();
	bool HandleIsReadOnly() const;
	status_t Configure(const Options& options);
	// StatusFor, told by the host's error where SQLite's code says only
	// that a host call failed: a full disk is B_DEVICE_FULL.
	status_t FailureFor(int code) const;
	status_t CheckIntegrity();
	bool KnowsSound() const;
	status_t RetryWhileBusy(const std::function<status_t()>& attempt) const;
	status_t RunBody(bool write, const std::function<status_t()>& body);
	status_t TransactNested(bool write, const std::function<status_t()>& body);
	// Whether every change of this connection has been folded into the file.
	bool ChangesAreFolded() const;
	void EmptyFoldedLog();

	sqlite3* fHandle;
	std::string fPath;
	int fBusyTimeoutMs;
	int fDepth;	// of the transaction and its savepoints under way
	bool fWriting;	// the transaction under way began to write
	bool fReadOnly;	// opened read-only: nothing could be written
	bool fKeepsStamp;	// checks its file, and stamps it (CheckStamp)
	status_t fWriteFailure;	// why, answered to every write
	// This process's count of commits to the file when this connection
	// last committed (0: never), see Checkpoint.
	uint64 fLastCommit;
	uint64 fCommits;	// of this connection
	// The commits of the process's other connections when this one last
	// folded the whole log in.
	uint64 fOthersFolded;
	std::function<void(uint64 span)> fSpanRelease;	// empty: no spans
	uint64 fKeptSpan;	// whose read transaction is open between calls (0: none)
	std::unordered_map<std::string, CachedStatement> fStatements;
	std::deque<std::string> fRecent;	// the recent texts, least recently used first
};
