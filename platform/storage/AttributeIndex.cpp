// AttributeIndex: the SQLite side of queries. All SQL takes bound values;
// the only text spliced into a statement is a condition that QueryPredicate
// built from column names and placeholders.
#include "AttributeIndex.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include "Node.h"
#include "PathText.h"
#include "ReadSpan.h"
#include "SqliteConnection.h"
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

// ?7 and ?8: keep the row's app_sig and type (their attribute could not be
// read).
const char kUpsert[] =
	"INSERT INTO files (inode, directory, name, path, app_sig, type)"
	" VALUES (?1, ?2, ?3, ?4, ?5, ?6)"
	" ON CONFLICT (inode) DO UPDATE SET directory = excluded.directory,"
	" name = excluded.name, path = excluded.path,"
	" app_sig = CASE WHEN ?7 THEN files.app_sig ELSE excluded.app_sig END,"
	" type = CASE WHEN ?8 THEN files.type ELSE excluded.type END";

typedef SqliteConnection::Statement Statement;

// Binds the column of an indexed attribute (and whether the row keeps its
// value instead): the value just written, else the file's, else NULL when
// the file has none or one too short to be a value.
void BindAttribute(Statement& upsert, int column, int keep, const BNode& node, const char* name,
	const WrittenAttribute* written)
{
	if (written != nullptr && strcmp(written->name, name) == 0) {
		upsert.Bind(column, written->value).Bind(keep, (int64)false);
		return;
	}
	BString value;
	status_t status = node.InitCheck();
	if (status == B_OK)
		status = node.ReadAttrString(name, &value);
	bool absent = status == B_ENTRY_NOT_FOUND || status == B_BAD_DATA;
	upsert.Bind(column, status == B_OK ? value.String() : nullptr)
		.Bind(keep, (int64)(status != B_OK && !absent));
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

// The volume's index file exists, and its stat.
bool IndexFileStat(const VolumeRecord& volume, struct stat* info)
{
	return !volume.indexPath.empty() && stat(volume.indexPath.c_str(), info) == 0
		&& S_ISREG(info->st_mode);
}

// The index files looked at in a looper's message (ReadSpan), each once:
// without a volume table's watch, KnowsQuery and each fetch would look at
// the index again for every volume and application.
struct LookedAtIndex {
	std::string path;
	bool exists;
	ino_t inode;
};

thread_local uint64 tLookedSpan = 0;
thread_local std::vector<LookedAtIndex> tLooked;

bool IndexFileOnce(const VolumeRecord& volume, ino_t* inode)
{
	uint64 span = ReadSpan::Current();
	if (span != tLookedSpan) {
		tLooked.clear();
		tLookedSpan = span;
	}
	for (const LookedAtIndex& looked : tLooked) {
		if (looked.path == volume.indexPath) {
			*inode = looked.inode;
			return looked.exists;
		}
	}
	struct stat info;
	bool exists = IndexFileStat(volume, &info);
	*inode = exists ? info.st_ino : 0;
	if (span != 0)
		tLooked.push_back(LookedAtIndex{volume.indexPath, exists, *inode});
	return exists;
}

std::mutex sConnectionsLock;
std::map<std::string, std::shared_ptr<AttributeIndex>> sConnections;

}	// namespace

AttributeIndex::AttributeIndex()
	: fFileInode(0)
{
}

AttributeIndex::~AttributeIndex()
{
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

bool AttributeIndex::Exists(const VolumeRecord& volume, ino_t* inode)
{
	ino_t looked = 0;
	bool exists = volume.indexWatched ? volume.indexExists : IndexFileOnce(volume, &looked);
	if (inode != nullptr)
		*inode = !exists ? 0 : volume.indexWatched ? volume.indexInode : looked;
	return exists;
}

status_t AttributeIndex::Open(const VolumeRecord& volume, bool create,
	std::shared_ptr<AttributeIndex>* index)
{
	if (index == nullptr || volume.indexPath.empty())
		return B_BAD_VALUE;
	struct stat info = {};
	ino_t inode = 0;
	bool exists = create ? IndexFileStat(volume, &info) : Exists(volume, &inode);
	if (create)
		inode = info.st_ino;
	if (!exists && !create)
		return B_ENTRY_NOT_FOUND;

	std::lock_guard<std::mutex> guard(sConnectionsLock);
	// A connection that could only be opened read-only is not kept: the
	// next use tries again to open the index for writing, and reads what
	// was written since.
	auto cached = sConnections.find(volume.indexPath);
	if (cached != sConnections.end() && exists && cached->second->fFileInode == inode
		&& !cached->second->fConnection.IsReadOnly()) {
		*index = cached->second;
		return B_OK;
	}

	// The index can always be rebuilt from the files, so it is opened
	// without the check that guards the type database.
	std::shared_ptr<AttributeIndex> opened(new AttributeIndex());
	status_t status = opened->fConnection.Open(volume.indexPath,
		SqliteConnection::Options{kBusyTimeoutMilliseconds, false});
	if (status != B_OK)
		return status;
	if (stat(volume.indexPath.c_str(), &info) != 0)
		return B_ENTRY_NOT_FOUND;
	opened->fFileInode = info.st_ino;
	if ((status = opened->CreateSchema()) != B_OK)
		return status;
	// A span's release may come after the table let go of the index.
	opened->fConnection.TakePartInSpans([weak = std::weak_ptr<AttributeIndex>(opened)](
		uint64 span) {
		if (std::shared_ptr<AttributeIndex> index = weak.lock())
			index->EndSpan(span);
	});
	sConnections[volume.indexPath] = opened;
	*index = opened;
	return B_OK;
}

status_t AttributeIndex::CreateSchema()
{
	return fConnection.ExecuteScript(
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

status_t AttributeIndex::WriteRow(const std::string& path, const struct stat& info,
	const WrittenAttribute* written)
{
	struct stat folder;
	if (stat(PathText::Parent(path).c_str(), &folder) != 0)
		return B_ENTRY_NOT_FOUND;
	BNode node(path.c_str());
	Statement upsert(fConnection, kUpsert);
	upsert.Bind(1, static_cast<int64>(info.st_ino)).Bind(2, static_cast<int64>(folder.st_ino))
		.Bind(3, PathText::Leaf(path)).Bind(4, path);
	BindAttribute(upsert, 5, 7, node, "BEOS:APP_SIG", written);
	BindAttribute(upsert, 6, 8, node, "BEOS:TYPE", written);
	return upsert.Execute();
}

status_t AttributeIndex::Update(const std::string& path, const WrittenAttribute* written)
{
	struct stat info;
	if (lstat(path.c_str(), &info) != 0)
		return B_ENTRY_NOT_FOUND;

	std::lock_guard<std::mutex> guard(fLock);
	return fConnection.Transact(true, [&]() { return WriteRowReplacing(path, info, written); });
}

status_t AttributeIndex::WriteRowReplacing(const std::string& path, const struct stat& info,
	const WrittenAttribute* written)
{
	status_t status = WriteRow(path, info, written);
	if (status != B_OK)
		return status;
	// A file that replaced another under the same name takes its place.
	return Statement(fConnection, "DELETE FROM files WHERE path = ?1 AND inode <> ?2")
		.Bind(1, path).Bind(2, static_cast<int64>(info.st_ino)).Execute();
}

void AttributeIndex::FileChanged(const std::string& path, const WrittenAttribute* written)
{
	// The file may lie in a folder just made, which a volume table kept
	// for a looper's message would not know yet.
	ReadSpan::Renew();
	std::string canonical = CanonicalEntry(path);
	if (canonical.empty())
		return;
	std::shared_ptr<const VolumeTable> table = VolumeTable::Current();
	const VolumeRecord* volume = IndexedVolumeOf(*table, canonical);
	std::shared_ptr<AttributeIndex> index;
	if (volume == nullptr || Open(*volume, true, &index) != B_OK)
		return;
	index->Update(canonical, written);
}

void AttributeIndex::FileMoved(const std::string& from, const std::string& to)
{
	ReadSpan::Renew();
	std::string oldPath = CanonicalEntry(from);
	std::string newPath = CanonicalEntry(to);
	std::shared_ptr<const VolumeTable> table = VolumeTable::Current();
	const VolumeRecord* volume = oldPath.empty() ? nullptr : IndexedVolumeOf(*table, oldPath);
	// Rows moved onto another volume would not be its hits; an index that
	// does not exist yet has no rows to move.
	std::shared_ptr<AttributeIndex> index;
	if (volume != nullptr && !newPath.empty() && IndexedVolumeOf(*table, newPath) == volume
		&& Open(*volume, false, &index) == B_OK) {
		index->Move(oldPath, newPath);
		return;
	}
	FileChanged(to);
}

status_t AttributeIndex::Move(const std::string& from, const std::string& to)
{
	struct stat info;
	if (lstat(to.c_str(), &info) != 0)
		return B_ENTRY_NOT_FOUND;
	std::lock_guard<std::mutex> guard(fLock);
	return fConnection.Transact(true, [&]() {
		status_t status = MoveRowsBelow(from, to);
		return status != B_OK ? status : WriteRowReplacing(to, info, nullptr);
	});
}

status_t AttributeIndex::MoveRowsBelow(const std::string& from, const std::string& to)
{
	// The paths below from are those from "from/" up to "from0" ('0' follows
	// '/'), a range the path index answers.
	return Statement(fConnection, "UPDATE files SET path = ?2 || substr(path, length(?1) + 1)"
		" WHERE path >= ?1 || '/' AND path < ?1 || '0'").Bind(1, from).Bind(2, to).Execute();
}

status_t AttributeIndex::Reindex(dev_t device, int64* count)
{
	ReadSpan::Renew();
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
	int64 rows = 0;
	status_t status = fConnection.Transact(true, [&]() {
		rows = 0;
		status_t status = fConnection.ExecuteScript("DELETE FROM files");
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
				status = WriteRow(path, info, nullptr);
				if (status != B_OK)
					break;
				rows++;
				if (S_ISDIR(info.st_mode))
					subfolders.push_back(path);
			}
			// Depth first in name order: the last pushed is taken first.
			folders.insert(folders.end(), subfolders.rbegin(), subfolders.rend());
		}
		return status;
	});
	if (status != B_OK)
		return status;
	// Fresh statistics let the planner choose the narrowest index.
	fConnection.ExecuteScript("ANALYZE");
	if (count != nullptr)
		*count = rows;
	return B_OK;
}

status_t AttributeIndex::Select(const std::string& condition,
	const std::vector<std::string>& values, const RowFilter& keep, std::vector<IndexRow>* rows)
{
	if (rows == nullptr)
		return B_BAD_VALUE;
	std::string sql = "SELECT id, inode, directory, path";
	for (const IndexedAttribute& indexed : kIndexed)
		sql += std::string(", ") + indexed.column;
	// In index order, sorted here: the few rows that a lookup finds come
	// in the order of the index it used, and SQLite's sorter would set up
	// its buffers for each query (a fifth of the statement's time).
	sql += " FROM files WHERE " + condition;
	std::lock_guard<std::mutex> guard(fLock);
	rows->clear();
	status_t status = fConnection.Read([&]() { return SelectRows(sql, values, keep, rows); });
	std::sort(rows->begin(), rows->end(),
		[](const IndexRow& a, const IndexRow& b) { return a.id < b.id; });
	return status;
}

void AttributeIndex::EndSpan(uint64 span)
{
	std::unique_lock<std::mutex> guard(fLock, std::try_to_lock);
	if (guard.owns_lock())
		fConnection.EndSpan(span);
}

status_t AttributeIndex::SelectRows(const std::string& sql, const std::vector<std::string>& values,
	const RowFilter& keep, std::vector<IndexRow>* rows)
{
	// Each predicate makes its own text, and the same one comes back with
	// other values (the program asks for one application after another).
	Statement select(fConnection, sql.c_str(), SqliteConnection::kRecent);
	for (size_t i = 0; i < values.size(); i++)
		select.Bind(static_cast<int>(i + 1), values[i]);
	while (select.Step()) {
		IndexRow row;
		row.id = select.Int64(0);
		row.inode = static_cast<ino_t>(select.Int64(1));
		row.directory = static_cast<ino_t>(select.Int64(2));
		row.path = select.Text(3);
		int column = 4;
		for (const IndexedAttribute& indexed : kIndexed) {
			if (select.IsNull(column))
				row.*(indexed.value) = std::nullopt;
			else
				row.*(indexed.value) = std::string(select.Text(column));
			column++;
		}
		if (keep(row))
			rows->push_back(std::move(row));
	}
	return select.Status();
}
