// AttributeIndex: one volume's index of the attributes that queries ask for.
//
// An SQLite database per volume (VolumeRecord::indexPath) with one row per
// file: its inode (the key), folder inode, name and path, and the string
// values of the indexed attributes, NULL where a file lacks one. Rows keep
// the order in which files were first indexed, which is the order of query
// hits. The index only narrows a search: BQuery checks every row against the
// file before it answers, so a row that went stale does no harm beyond
// costing a look.
//
// Writers: every write or removal of an indexed attribute through BNode
// (FileChanged), and Rebuild (the reindex tool), which walks the volume.
// Connections are shared within the process and reopened when the file was
// replaced; SQLite's locking and a busy timeout serialise processes. On a
// looper's thread the selects of one message read one state of the index
// (SqliteConnection, ReadSpan).
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "SqliteConnection.h"
#include "SupportDefs.h"

struct stat;
struct VolumeRecord;
class VolumeTable;

struct IndexRow {
	int64 id;
	ino_t inode;
	ino_t directory;	// the inode of the folder that held the file when indexed
	std::string path;
	// The values of the indexed attributes (AttributeIndex::ValueIn), absent
	// where the file has none.
	std::optional<std::string> name;
	std::optional<std::string> appSignature;
	std::optional<std::string> type;
};

// An indexed attribute as it was just written through the platform: its
// name and its text (null: removed). The index takes it as it is instead of
// reading it back from the file.
struct WrittenAttribute {
	const char* name;
	const char* value;
};

class AttributeIndex {
public:
	~AttributeIndex();
	AttributeIndex(const AttributeIndex&) = delete;
	AttributeIndex& operator=(const AttributeIndex&) = delete;

	// The attribute names the index holds, and the column of each; "name"
	// is the file's own name. Null for an attribute that is not indexed.
	static const char* ColumnOf(const char* attribute);
	// The value of an indexed attribute in a row; null for an attribute
	// that is not indexed.
	static const std::optional<std::string>* ValueIn(const IndexRow& row, const char* attribute);
	// True for the attributes whose writes update the index ("name" is not
	// an attribute a file carries).
	static bool IsIndexed(const char* attribute);

	// After an indexed attribute of the file at path changed (written, when
	// known): updates its row in the index of its volume. A volume that
	// takes attributes and allows queries gets its index made on the first
	// such write, so that an application registered through the platform is
	// found at once; the reindex tool adds the files written before.
	// Failures leave the index as it was; the attribute itself is already
	// written.
	static void FileChanged(const std::string& path, const WrittenAttribute* written = nullptr);
	// After the file or folder at from was renamed to to: in one
	// transaction, the rows of what lies below a folder follow it to its new
	// path and its own row is updated as FileChanged does.
	static void FileMoved(const std::string& from, const std::string& to);

	// Makes or rebuilds the index of the volume with this device (what the
	// reindex tool does); a damaged index file is replaced. B_BAD_VALUE for
	// no such volume, B_NOT_SUPPORTED for one without attributes or, in a
	// volume table, without queries.
	static status_t Reindex(dev_t device, int64* count);

	// The index file exists (a regular file), and its inode: as the
	// volume's record saw it when the table watches the file, else as a
	// look at it finds it now (once for a looper's message).
	static bool Exists(const VolumeRecord& volume, ino_t* inode = nullptr);
	// B_ENTRY_NOT_FOUND when the index does not exist and create is false.
	// A reader (create false) finds the file as Exists does, a writer looks
	// at it now.
	static status_t Open(const VolumeRecord& volume, bool create,
		std::shared_ptr<AttributeIndex>* index);

	// Re-reads the file's indexed attributes into its row (but the one
	// just written); path is canonical and the file exists.
	status_t Update(const std::string& path, const WrittenAttribute* written);
	// Empties the index and walks the volume from its root: every file and
	// folder on the volume's device, not following links, not entering the
	// root of another volume, skipping the index's own files.
	status_t Rebuild(const VolumeRecord& volume, const VolumeTable& table, int64* count);
	// Rows matching an SQL condition over the columns, with ? placeholders
	// bound in order to values, in index order; of those only the rows that
	// keep accepts, so that a search of every row holds no more in memory
	// than its candidates.
	using RowFilter = std::function<bool(const IndexRow& row)>;
	status_t Select(const std::string& condition, const std::vector<std::string>& values,
		const RowFilter& keep, std::vector<IndexRow>* rows);

private:
	AttributeIndex();
	// Forgets the connection to an index file and removes the file.
	static void Discard(const std::string& indexPath);
	status_t CreateSchema();
	// Writes the row of one file. An attribute that cannot be read now
	// keeps the value the row had: a failing read tells nothing of it.
	status_t WriteRow(const std::string& path, const struct stat& info,
		const WrittenAttribute* written);
	// The row of one file, and no other row under its path.
	status_t WriteRowReplacing(const std::string& path, const struct stat& info,
		const WrittenAttribute* written);
	// The rows below the folder from and its own row take the new path to
	// (both canonical), in one transaction.
	status_t Move(const std::string& from, const std::string& to);
	// Gives the rows below the folder from the same paths below to.
	status_t MoveRowsBelow(const std::string& from, const std::string& to);
	// Select's statement, under fLock.
	status_t SelectRows(const std::string& sql, const std::vector<std::string>& values,
		const RowFilter& keep, std::vector<IndexRow>* rows);
	// Ends the read transaction a looper's message kept (ReadSpan), unless
	// another thread uses the index now: its use ends it.
	void EndSpan(uint64 span);

	SqliteConnection fConnection;	// used under fLock
	ino_t fFileInode;	// of the database file, to notice a replaced one
	std::mutex fLock;
};
