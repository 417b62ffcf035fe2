// MimeDatabase: one SQLite connection to the user's type database, its
// schema, transactions with retry on a busy database, and the change journal.
//
// Every process of the user shares one file, types.sqlite in the linkwright
// folder of the XDG data home. It runs in WAL mode, so readers never wait for
// a writer and a writer killed mid-transaction leaves every change whole or
// absent. Each process writes through one shared connection (Shared), under
// a lock; the watcher thread reads through a connection of its own.
//
// Every change writes a journal row in the transaction of the change; rows
// get increasing ids in commit order because writers are serialised by
// BEGIN IMMEDIATE. Watchers record how far they have read in the table
// journal_readers, so pruning never takes a row a live watcher still needs.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>

#include "String.h"
#include "SupportDefs.h"

struct sqlite3;
struct sqlite3_stmt;

class MimeDatabase {
public:
	// A prepared statement with bound parameters. Step() answers true while
	// a row is ready; Status() then tells an end from a failure.
	class Statement {
	public:
		Statement(MimeDatabase& database, const char* sql);
		~Statement();
		Statement(const Statement&) = delete;
		Statement& operator=(const Statement&) = delete;

		// Parameters count from 1. A null text binds NULL.
		Statement& Bind(int index, const char* text);
		Statement& Bind(int index, int64 value);
		Statement& BindBlob(int index, const void* data, size_t size);

		bool Step();
		// Runs a statement that returns no rows.
		status_t Execute();
		status_t Status() const;

		bool IsNull(int column) const;
		// Never null: "" for a NULL column.
		const char* Text(int column) const;
		int64 Int64(int column) const;
		const void* Blob(int column, size_t* size) const;

	private:
		void Fail(int code);

		MimeDatabase& fDatabase;
		sqlite3_stmt* fStatement;
		status_t fStatus;
	};

	MimeDatabase();
	~MimeDatabase();
	MimeDatabase(const MimeDatabase&) = delete;
	MimeDatabase& operator=(const MimeDatabase&) = delete;

	// Opens (creating the folder and the schema when missing) the file at
	// path. A file that is not a database is left as it is: B_BAD_DATA.
	status_t Open(const std::string& path);
	void Close();
	bool IsOpen() const;
	const std::string& Path() const;

	// Runs body in a transaction (BEGIN IMMEDIATE when writing), commits
	// when it answers B_OK, rolls back otherwise, and runs it again while
	// the database answers busy, for up to the busy timeout.
	status_t Transact(bool write, const std::function<status_t()>& body);

	// Inside a transaction: the journal's last row id (0 when empty), and a
	// new row; pruning of rows every watcher has read rides along.
	status_t LastChange(int64* id);
	status_t AddChange(int32 which, const char* type, const char* extraType = nullptr);

	// Inside a transaction: the id and the installed spelling of a type,
	// B_ENTRY_NOT_FOUND when it is not installed; EnsureType installs it.
	status_t FindType(const char* type, int64* id, BString* spelling = nullptr);
	status_t EnsureType(const char* type, int64* id, BString* spelling, bool* created);

	// The status for an SQLite result code.
	static status_t StatusFor(int code);

	// Where the user's database lives, from the environment of the moment.
	static std::string DefaultPath();

	// Runs body with this process's connection to the database at
	// DefaultPath(), under the connection's lock, inside a transaction.
	static status_t Shared(bool write, const std::function<status_t(MimeDatabase&)>& body);

private:
	struct CachedStatement {
		sqlite3_stmt* statement;
		bool inUse;
	};

	// Statements are prepared once per connection and kept: the same few
	// texts run over and over, and preparing costs more than running.
	sqlite3_stmt* TakeStatement(const char* sql, status_t* status);
	void GiveBack(sqlite3_stmt* statement);
	status_t Configure();
	status_t CheckIntegrity();
	status_t PruneJournal(int64 lastId);

	sqlite3* fHandle;
	std::string fPath;
	std::unordered_map<std::string, CachedStatement> fStatements;
};
