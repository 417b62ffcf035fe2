// SqliteLogFiles: a file layer over the host's that passes every call on,
// and skips the flush of a write-ahead log's header written into an empty
// log; see SqliteLogFiles.h.
#include "SqliteLogFiles.h"

#include <sqlite3.h>

namespace {

// The size of a log's header (SQLite's WAL format): the write at offset 0
// of exactly this many bytes is the header's.
const int kLogHeaderSize = 32;

// A log opened through this layer: the host's file follows the struct.
struct LogFile {
	sqlite3_file base;
	// The header went into an empty log and its flush is still to come.
	bool headerOfEmptyLog;

	sqlite3_file* Host() { return reinterpret_cast<sqlite3_file*>(this + 1); }
	const sqlite3_io_methods* HostMethods() { return Host()->pMethods; }
};

LogFile* Log(sqlite3_file* file)
{
	return reinterpret_cast<LogFile*>(file);
}

int Close(sqlite3_file* file)
{
	return Log(file)->HostMethods()->xClose(Log(file)->Host());
}

int Read(sqlite3_file* file, void* data, int size, sqlite3_int64 offset)
{
	return Log(file)->HostMethods()->xRead(Log(file)->Host(), data, size, offset);
}

// The header is written into an empty log only when the log is new or
// emptied: no frame of an earlier life lies behind it.
int Write(sqlite3_file* file, const void* data, int size, sqlite3_int64 offset)
{
	LogFile* log = Log(file);
	bool header = offset == 0 && size == kLogHeaderSize;
	sqlite3_int64 length = -1;
	if (header && log->HostMethods()->xFileSize(log->Host(), &length) != SQLITE_OK)
		length = -1;
	int code = log->HostMethods()->xWrite(log->Host(), data, size, offset);
	log->headerOfEmptyLog = code == SQLITE_OK && header && length == 0;
	return code;
}

int Truncate(sqlite3_file* file, sqlite3_int64 size)
{
	Log(file)->headerOfEmptyLog = false;
	return Log(file)->HostMethods()->xTruncate(Log(file)->Host(), size);
}

// The flush that follows the header of an empty log at once is skipped;
// any write between them (the frames) ends the exception, so a later flush
// (a commit's, a checkpoint's) always reaches the disk.
int Sync(sqlite3_file* file, int flags)
{
	LogFile* log = Log(file);
	if (log->headerOfEmptyLog) {
		log->headerOfEmptyLog = false;
		return SQLITE_OK;
	}
	return log->HostMethods()->xSync(log->Host(), flags);
}

int FileSize(sqlite3_file* file, sqlite3_int64* size)
{
	return Log(file)->HostMethods()->xFileSize(Log(file)->Host(), size);
}

int Lock(sqlite3_file* file, int level)
{
	return Log(file)->HostMethods()->xLock(Log(file)->Host(), level);
}

int Unlock(sqlite3_file* file, int level)
{
	return Log(file)->HostMethods()->xUnlock(Log(file)->Host(), level);
}

int CheckReservedLock(sqlite3_file* file, int* reserved)
{
	return Log(file)->HostMethods()->xCheckReservedLock(Log(file)->Host(), reserved);
}

int FileControl(sqlite3_file* file, int operation, void* argument)
{
	return Log(file)->HostMethods()->xFileControl(Log(file)->Host(), operation, argument);
}

int SectorSize(sqlite3_file* file)
{
	return Log(file)->HostMethods()->xSectorSize(Log(file)->Host());
}

int DeviceCharacteristics(sqlite3_file* file)
{
	return Log(file)->HostMethods()->xDeviceCharacteristics(Log(file)->Host());
}

int ShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** memory)
{
	return Log(file)->HostMethods()->xShmMap(Log(file)->Host(), region, size, extend, memory);
}

int ShmLock(sqlite3_file* file, int offset, int count, int flags)
{
	return Log(file)->HostMethods()->xShmLock(Log(file)->Host(), offset, count, flags);
}

void ShmBarrier(sqlite3_file* file)
{
	Log(file)->HostMethods()->xShmBarrier(Log(file)->Host());
}

int ShmUnmap(sqlite3_file* file, int deleteFlag)
{
	return Log(file)->HostMethods()->xShmUnmap(Log(file)->Host(), deleteFlag);
}

int Fetch(sqlite3_file* file, sqlite3_int64 offset, int size, void** memory)
{
	return Log(file)->HostMethods()->xFetch(Log(file)->Host(), offset, size, memory);
}

int Unfetch(sqlite3_file* file, sqlite3_int64 offset, void* memory)
{
	return Log(file)->HostMethods()->xUnfetch(Log(file)->Host(), offset, memory);
}

// Of version 3, as the host's own (an SQLite with write-ahead logs and
// memory mapping), so every call a log may get is passed on.
const sqlite3_io_methods kLogMethods = {
	3, Close, Read, Write, Truncate, Sync, FileSize, Lock, Unlock, CheckReservedLock,
	FileControl, SectorSize, DeviceCharacteristics, ShmMap, ShmLock, ShmBarrier, ShmUnmap,
	Fetch, Unfetch,
};

sqlite3_vfs* HostOf(sqlite3_vfs* layer)
{
	return static_cast<sqlite3_vfs*>(layer->pAppData);
}

// The database, its index and journals open as the host opens them; only a
// log is wrapped.
int Open(sqlite3_vfs* layer, sqlite3_filename name, sqlite3_file* file, int flags,
	int* outFlags)
{
	sqlite3_vfs* host = HostOf(layer);
	if ((flags & SQLITE_OPEN_WAL) == 0)
		return host->xOpen(host, name, file, flags, outFlags);
	LogFile* log = Log(file);
	log->base.pMethods = nullptr;
	log->headerOfEmptyLog = false;
	log->Host()->pMethods = nullptr;
	int code = host->xOpen(host, name, log->Host(), flags, outFlags);
	// SQLite closes a file whose methods are set, even after a failure.
	if (log->HostMethods() != nullptr)
		log->base.pMethods = &kLogMethods;
	return code;
}

sqlite3_vfs* Register()
{
	static sqlite3_vfs sLayer;
	sqlite3_vfs* host = sqlite3_vfs_find(nullptr);
	if (host == nullptr || host->iVersion < 3)
		return nullptr;
	// Every call but opening is the host's own, given this layer in place
	// of the host: the host's functions other than xOpen look only at
	// their other arguments.
	sLayer = *host;
	sLayer.szOsFile = static_cast<int>(sizeof(LogFile)) + host->szOsFile;
	sLayer.zName = "linkwright-log";
	sLayer.pAppData = host;
	sLayer.pNext = nullptr;
	sLayer.xOpen = Open;
	return sqlite3_vfs_register(&sLayer, 0) == SQLITE_OK ? &sLayer : nullptr;
}

}	// namespace

const char* SqliteLogFiles::Name()
{
	static sqlite3_vfs* sLayer = Register();
	return sLayer != nullptr ? sLayer->zName : nullptr;
}
