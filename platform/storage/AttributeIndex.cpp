// AttributeIndex: the SQLite side of queries. All SQL takes bound values;
// the only text spliced into a statement is a condition that QueryPredicate
// built from column names and placeholders.
#include "AttributeIndex.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <map>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Node.h"
#include "PathText.h"
#include "VolumeTable.h"

namespace {

struct IndexedAttribute {
	const char* attribute;
	const char* column;
	std::optional<std::string> IndexRow::* value;
};

// "name" comes first: it is the file's name, not an attribute it carries.
const IndexedAttribute kIndexed[] = {
	{"name", "name", &IndexRow::name},
	{"BEOS:APP_SIG", "app_sig", &IndexRow::appSignature},
	{"BEOS:TYPE", "type", &IndexRow::type},
};

const IndexedAttribute* FindIndexed(const char* attribute)
{
	if (attribute == nullptr)
		return nullptr;
	for (const IndexedAttribute& indexed : kIndexed) {
		if (strcmp(indexed.attribute, attribute) == 0)
			return &indexed;
	}
	return nullptr;
}

const char kTableIndexLeafPrefix[] = ".lw-index.sqlite";
const int kBusyTimeoutMilliseconds = 5000;

const char kUpsert[] =
	"INSERT INTO files (inode, directory, name, path, app_sig, type)"
	" VALUES (?1, ?2, ?3, ?4, ?5, ?6)"
	" ON CONFLICT (inode) DO UPDATE SET directory = excluded.directory,"
	" name = excluded.name, path = excluded.path, app_sig = excluded.app_sig,"
	" type = excluded.type";

status_t StatusOf(int result)
{
	switch (result & 0xff) {
		case SQLITE_OK:
		case SQLITE_DONE:
		case SQLITE_ROW:
			return B_OK;
		case SQLITE_BUSY:
		case SQLITE_LOCKED:
			return B_BUSY;
		case SQLITE_NOMEM:
			return B_NO_MEMORY;
		case SQLITE_READONLY:
			return B_READ_ONLY_DEVICE;
		case SQLITE_FULL:
			return B_DEVICE_FULL;
		case SQLITE_CORRUPT:
		case SQLITE_NOTADB:
			return B_BAD_DATA;
		case SQLITE_CANTOPEN:
			return B_ENTRY_NOT_FOUND;
		case SQLITE_PERM:
		case SQLITE_AUTH:
			return B_PERMISSION_DENIED;
	}
	return B_IO_ERROR;
}

class Statement {
public:
	Statement(sqlite3* database, const char* sql)
		: fStatement(nullptr)
	{
		fResult = sqlite3_prepare_v2(database, sql, -1, &fStatement, nullptr);
	}
	~Statement() { sqlite3_finalize(fStatement); }
	Statement(const Statement&) = delete;
	Statement& operator=(const Statement&) = delete;

	status_t InitCheck() const { return StatusOf(fResult); }
	sqlite3_stmt* Get() const { return fStatement; }

private:
	sqlite3_stmt* fStatement;
	int fResult;
};

void BindText(sqlite3_stmt* statement, int index, const std::string& text)
{
	sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()),
		SQLITE_TRANSIENT);
}

void BindAttribute(sqlite3_stmt* statement, int index, const BNode& node, const char* name)
{
	BString value;
	if (node.InitCheck() == B_OK && node.ReadAttrString(name, &value) == B_OK)
		BindText(statement, index, value.String());
	else
		sqlite3_bind_null(statement, index);
}

// A text column's value, absent for NULL.
std::optional<std::string> ColumnText(sqlite3_stmt* statement, int column)
{
	if (sqlite3_column_type(statement, column) == SQLITE_NULL)
		return std::nullopt;
	const unsigned char* text = sqlite3_column_text(statement, column);
	return std::string(reinterpret_cast<const char*>(text),
		static_cast<size_t>(sqlite3_column_bytes(statement, column)));
}

bool IsIndexFile(const std::string& leaf)
{
	return leaf.compare(0, sizeof(kTableIndexLeafPrefix) - 1, kTableIndexLeafPrefix) == 0;
}

bool IsOtherVolumeRoot(const std::string& path, const VolumeRecord& volume,
	const VolumeTable& table)
{
	for (const VolumeRecord& other : table.Volumes()) {
		if (other.device != volume.device && other.root == path)
			return true;
	}
	return false;
}

std::vector<std::string> SortedEntries(const std::string& folder)
{
	std::vector<std::string> names;
	DIR* directory = opendir(folder.c_str());
	if (directory == nullptr)
		return names;
	while (struct dirent* entry = readdir(directory)) {
		if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
			names.push_back(entry->d_name);
	}
	closedir(directory);
	std::sort(names.begin(), names.end());
	return names;
}

// The path with its folder made canonical (the entry itself may be a link
// or gone); empty when the folder does not exist.
std::string CanonicalEntry(const std::string& path)
{
	std::string folder = PathText::Canonical(PathText::Parent(path));
	return folder.empty() ? "" : PathText::Join(folder, PathText::Leaf(path));
}

// The volume that holds the canonical path when platform writes keep an
// index of it, else null.
const VolumeRecord* IndexedVolumeOf(const VolumeTable& table, const std::string& canonical)
{
	struct stat info;
	if (stat(PathText::Parent(canonical).c_str(), &info) != 0)
		return nullptr;
	const VolumeRecord* volume = table.FindForPath(canonical, info.st_dev);
	if (volume == nullptr || !volume->allowsQuery || !volume->knowsAttr)
		return nullptr;
	return volume;
}

std::mutex sConnectionsLock;
std::map<std::string, std::shared_ptr<AttributeIndex>> sConnections;

}	// namespace

AttributeIndex::AttributeIndex(sqlite3* database, const std::string& path, ino_t inode)
	: fDatabase(database), fPath(path), fFileInode(inode)
{
}

AttributeIndex::~AttributeIndex()
{
	sqlite3_close_v2(fDatabase);
}

const char* AttributeIndex::ColumnOf(const char* attribute)
{
	const IndexedAttribute* indexed = FindIndexed(attribute);
	return indexed != nullptr ? indexed->column : nullptr;
}

const std::optional<std::string>* AttributeIndex::ValueIn(const IndexRow& row,
	const char* attribute)
{
	const IndexedAttribute* indexed = FindIndexed(attribute);
	return indexed != nullptr ? &(row.*(indexed->value)) : nullptr;
}

bool AttributeIndex::IsIndexed(const char* attribute)
{
	return ColumnOf(attribute) != nullptr && strcmp(attribute, "name") != 0;
}

bool AttributeIndex::Exists(const VolumeRecord& volume)
{
	struct stat info;
	return !volume.indexPath.empty() && stat(volume.indexPath.c_str(), &info) == 0
		&& S_ISREG(info.st_mode);
}

status_t AttributeIndex::Open(const VolumeRecord& volume, bool create,
	std::shared_ptr<AttributeIndex>* index)
{
	if (index == nullptr || volume.indexPath.empty())
		return B_BAD_VALUE;
	if (!Exists(volume) && !create)
		return B_ENTRY_NOT_FOUND;

	std::lock_guard<std::mutex> guard(sConnectionsLock);
	struct stat info;
	bool exists = stat(volume.indexPath.c_str(), &info) == 0;
	auto cached = sConnections.find(volume.indexPath);
	if (cached != sConnections.end() && exists && cached->second->fFileInode == info.st_ino) {
		*index = cached->second;
		return B_OK;
	}

	if (!exists) {
		std::error_code ignored;
		std::filesystem::create_directories(PathText::Parent(volume.indexPath), ignored);
	}
	sqlite3* database = nullptr;
	int result = sqlite3_open_v2(volume.indexPath.c_str(), &database,
		SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
	if (result != SQLITE_OK) {
		sqlite3_close_v2(database);
		return StatusOf(result);
	}
	sqlite3_busy_timeout(database, kBusyTimeoutMilliseconds);
	if (stat(volume.indexPath.c_str(), &info) != 0) {
		sqlite3_close_v2(database);
		return B_ENTRY_NOT_FOUND;
	}
	std::shared_ptr<AttributeIndex> opened(
		new AttributeIndex(database, volume.indexPath, info.st_ino));
	status_t status = opened->CreateSchema();
	if (status != B_OK)
		return status;
	sConnections[volume.indexPath] = opened;
	*index = opened;
	return B_OK;
}

status_t AttributeIndex::Execute(const char* sql)
{
	return StatusOf(sqlite3_exec(fDatabase, sql, nullptr, nullptr, nullptr));
}

status_t AttributeIndex::CreateSchema()
{
	// WAL lets queries read while another process writes. The index can
	// always be rebuilt from the files, so a commit need not wait for the
	// disk (a crash may lose the last changes, never the database).
	status_t status = Execute("PRAGMA journal_mode = WAL");
	if (status == B_OK)
		status = Execute("PRAGMA synchronous = NORMAL");
	if (status != B_OK)
		return status;
	return Execute(
		"CREATE TABLE IF NOT EXISTS files ("
		" id INTEGER PRIMARY KEY,"
		" inode INTEGER NOT NULL UNIQUE,"
		" directory INTEGER NOT NULL,"
		" name TEXT NOT NULL,"
		" path TEXT NOT NULL,"
		" app_sig TEXT,"
		" type TEXT);"
		// An application's executables are asked for by signature and type
		// together; one index on both answers that without a scan.
		"CREATE INDEX IF NOT EXISTS files_app_sig ON files (app_sig, type);"
		"CREATE INDEX IF NOT EXISTS files_type ON files (type);"
		"CREATE INDEX IF NOT EXISTS files_name ON files (name);"
		"CREATE INDEX IF NOT EXISTS files_path ON files (path);");
}

status_t AttributeIndex::WriteRow(sqlite3_stmt* upsert, const std::string& path,
	const struct stat& info)
{
	struct stat folder;
	if (stat(PathText::Parent(path).c_str(), &folder) != 0)
		return B_ENTRY_NOT_FOUND;
	BNode node(path.c_str());
	sqlite3_reset(upsert);
	sqlite3_clear_bindings(upsert);
	sqlite3_bind_int64(upsert, 1, static_cast<sqlite3_int64>(info.st_ino));
	sqlite3_bind_int64(upsert, 2, static_cast<sqlite3_int64>(folder.st_ino));
	BindText(upsert, 3, PathText::Leaf(path));
	BindText(upsert, 4, path);
	BindAttribute(upsert, 5, node, "BEOS:APP_SIG");
	BindAttribute(upsert, 6, node, "BEOS:TYPE");
	return StatusOf(sqlite3_step(upsert));
}

status_t AttributeIndex::Update(const std::string& path)
{
	struct stat info;
	if (lstat(path.c_str(), &info) != 0)
		return B_ENTRY_NOT_FOUND;

	std::lock_guard<std::mutex> guard(fLock);
	status_t status = Execute("BEGIN IMMEDIATE");
	if (status != B_OK)
		return status;
	status = WriteRowReplacing(path, info);
	if (status != B_OK) {
		Execute("ROLLBACK");
		return status;
	}
	return Execute("COMMIT");
}

status_t AttributeIndex::WriteRowReplacing(const std::string& path, const struct stat& info)
{
	Statement upsert(fDatabase, kUpsert);
	if (upsert.InitCheck() != B_OK)
		return upsert.InitCheck();
	status_t status = WriteRow(upsert.Get(), path, info);
	if (status != B_OK)
		return status;
	// A file that replaced another under the same name takes its place.
	Statement stale(fDatabase, "DELETE FROM files WHERE path = ?1 AND inode <> ?2");
	if (stale.InitCheck() != B_OK)
		return stale.InitCheck();
	BindText(stale.Get(), 1, path);
	sqlite3_bind_int64(stale.Get(), 2, static_cast<sqlite3_int64>(info.st_ino));
	return StatusOf(sqlite3_step(stale.Get()));
}

void AttributeIndex::FileChanged(const std::string& path)
{
	std::string canonical = CanonicalEntry(path);
	if (canonical.empty())
		return;
	std::shared_ptr<const VolumeTable> table = VolumeTable::Current();
	const VolumeRecord* volume = IndexedVolumeOf(*table, canonical);
	std::shared_ptr<AttributeIndex> index;
	if (volume == nullptr || Open(*volume, true, &index) != B_OK)
		return;
	index->Update(canonical);
}

void AttributeIndex::FileMoved(const std::string& from, const std::string& to)
{
	std::string oldPath = CanonicalEntry(from);
	std::string newPath = CanonicalEntry(to);
	std::shared_ptr<const VolumeTable> table = VolumeTable::Current();
	const VolumeRecord* volume = oldPath.empty() ? nullptr : IndexedVolumeOf(*table, oldPath);
	// Rows moved onto another volume would not be its hits; an index that
	// does not exist yet has no rows to move.
	std::shared_ptr<AttributeIndex> index;
	if (volume != nullptr && !newPath.empty() && IndexedVolumeOf(*table, newPath) == volume
		&& Open(*volume, false, &index) == B_OK)
		index->MoveRowsBelow(oldPath, newPath);
	FileChanged(to);
}

status_t AttributeIndex::MoveRowsBelow(const std::string& from, const std::string& to)
{
	// The paths below from are those from "from/" up to "from0" ('0' follows
	// '/'), a range the path index answers.
	std::lock_guard<std::mutex> guard(fLock);
	Statement move(fDatabase, "UPDATE files SET path = ?2 || substr(path, length(?1) + 1)"
		" WHERE path >= ?1 || '/' AND path < ?1 || '0'");
	if (move.InitCheck() != B_OK)
		return move.InitCheck();
	BindText(move.Get(), 1, from);
	BindText(move.Get(), 2, to);
	return StatusOf(sqlite3_step(move.Get()));
}

status_t AttributeIndex::Reindex(dev_t device, int64* count)
{
	std::shared_ptr<const VolumeTable> table = VolumeTable::Current();
	const VolumeRecord* volume = table->FindByDevice(device);
	if (volume == nullptr)
		return B_BAD_VALUE;
	if (!volume->knowsAttr || !volume->allowsQuery)
		return B_NOT_SUPPORTED;
	std::shared_ptr<AttributeIndex> index;
	status_t status = Open(*volume, true, &index);
	if (status == B_BAD_DATA) {
		// Nothing in a damaged index is worth keeping: the walk below
		// rebuilds all of it.
		Discard(volume->indexPath);
		status = Open(*volume, true, &index);
	}
	if (status != B_OK)
		return status;
	return index->Rebuild(*volume, *table, count);
}

void AttributeIndex::Discard(const std::string& indexPath)
{
	std::lock_guard<std::mutex> guard(sConnectionsLock);
	sConnections.erase(indexPath);
	for (const char* suffix : {"", "-wal", "-shm"})
		unlink((indexPath + suffix).c_str());
}

status_t AttributeIndex::Rebuild(const VolumeRecord& volume, const VolumeTable& table,
	int64* count)
{
	struct stat rootInfo;
	if (stat(volume.root.c_str(), &rootInfo) != 0 || !S_ISDIR(rootInfo.st_mode))
		return B_ENTRY_NOT_FOUND;

	std::lock_guard<std::mutex> guard(fLock);
	status_t status = Execute("BEGIN IMMEDIATE");
	if (status != B_OK)
		return status;
	Statement upsert(fDatabase, kUpsert);
	status = upsert.InitCheck();
	if (status == B_OK)
		status = Execute("DELETE FROM files");

	int64 rows = 0;
	std::vector<std::string> folders = {volume.root};
	while (status == B_OK && !folders.empty()) {
		std::string folder = folders.back();
		folders.pop_back();
		std::vector<std::string> subfolders;
		for (const std::string& leaf : SortedEntries(folder)) {
			std::string path = PathText::Join(folder, leaf);
			struct stat info;
			if (IsIndexFile(leaf) || lstat(path.c_str(), &info) != 0
				|| info.st_dev != rootInfo.st_dev)
				continue;
			if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode))
				continue;
			if (S_ISDIR(info.st_mode) && IsOtherVolumeRoot(path, volume, table))
				continue;
			status = WriteRow(upsert.Get(), path, info);
			if (status != B_OK)
				break;
			rows++;
			if (S_ISDIR(info.st_mode))
				subfolders.push_back(path);
		}
		// Depth first in name order: the last pushed is taken first.
		folders.insert(folders.end(), subfolders.rbegin(), subfolders.rend());
	}

	if (status != B_OK) {
		Execute("ROLLBACK");
		return status;
	}
	status = Execute("COMMIT");
	if (status != B_OK)
		return status;
	// Fresh statistics let the planner choose the narrowest index.
	Execute("ANALYZE");
	if (count != nullptr)
		*count = rows;
	return B_OK;
}

status_t AttributeIndex::Select(const std::string& condition,
	const std::vector<std::string>& values, const RowFilter& keep, std::vector<IndexRow>* rows)
{
	if (rows == nullptr)
		return B_BAD_VALUE;
	std::string sql = "SELECT id, inode, path";
	for (const IndexedAttribute& indexed : kIndexed)
		sql += std::string(", ") + indexed.column;
	sql += " FROM files WHERE " + condition + " ORDER BY id";
	std::lock_guard<std::mutex> guard(fLock);
	Statement select(fDatabase, sql.c_str());
	if (select.InitCheck() != B_OK)
		return select.InitCheck();
	for (size_t i = 0; i < values.size(); i++)
		BindText(select.Get(), static_cast<int>(i + 1), values[i]);
	rows->clear();
	int result;
	while ((result = sqlite3_step(select.Get())) == SQLITE_ROW) {
		IndexRow row;
		row.id = sqlite3_column_int64(select.Get(), 0);
		row.inode = static_cast<ino_t>(sqlite3_column_int64(select.Get(), 1));
		const unsigned char* path = sqlite3_column_text(select.Get(), 2);
		row.path = path != nullptr ? reinterpret_cast<const char*>(path) : "";
		int column = 3;
		for (const IndexedAttribute& indexed : kIndexed)
			row.*(indexed.value) = ColumnText(select.Get(), column++);
		if (keep(row))
			rows->push_back(std::move(row));
	}
	return StatusOf(result);
}
