// Disk faults under the type database: an SQLite file layer that fails
// every write, sync and truncation from the Nth on, for every N, and checks
// that each change (a registration's several changes among them) is whole
// or absent, that the caller is told, and that the database is sound
// afterwards.
#include <atomic>
#include <cstring>
#include <sys/xattr.h>

#include <AppRegistration.h>
#include <MimeType.h>

#include "MimeTestSupport.h"
#include "StorageFixtures.h"

using mimetest::DatabaseTest;
using mimetest::RawDatabase;

namespace {

// From the armed count on, every write-side call of every file fails,
// as a disk that went bad would.
std::atomic<int> sCountdown{-1};
std::atomic<int> sFaults{0};

bool Fails()
{
	int left = sCountdown.load();
	if (left < 0)
		return false;
	if (left > 0) {
		sCountdown.compare_exchange_strong(left, left - 1);
		return false;
	}
	sFaults++;
	return true;
}

struct FaultFile {
	sqlite3_file base;
	sqlite3_file* real;
};

sqlite3_file* Real(sqlite3_file* file)
{
	return reinterpret_cast<FaultFile*>(file)->real;
}

int Close(sqlite3_file* file)
{
	sqlite3_file* real = Real(file);
	int code = real->pMethods->xClose(real);
	sqlite3_free(real);
	return code;
}

int Read(sqlite3_file* f, void* data, int amount, sqlite3_int64 offset)
{
	return Real(f)->pMethods->xRead(Real(f), data, amount, offset);
}

int Write(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset)
{
	if (Fails())
		return SQLITE_IOERR_WRITE;
	return Real(f)->pMethods->xWrite(Real(f), data, amount, offset);
}

int Truncate(sqlite3_file* f, sqlite3_int64 size)
{
	if (Fails())
		return SQLITE_IOERR_TRUNCATE;
	return Real(f)->pMethods->xTruncate(Real(f), size);
}

int Sync(sqlite3_file* f, int flags)
{
	if (Fails())
		return SQLITE_IOERR_FSYNC;
	return Real(f)->pMethods->xSync(Real(f), flags);
}

int FileSize(sqlite3_file* f, sqlite3_int64* size)
{
	return Real(f)->pMethods->xFileSize(Real(f), size);
}

int Lock(sqlite3_file* f, int level)
{
	return Real(f)->pMethods->xLock(Real(f), level);
}

int Unlock(sqlite3_file* f, int level)
{
	return Real(f)->pMethods->xUnlock(Real(f), level);
}

int CheckReservedLock(sqlite3_file* f, int* out)
{
	return Real(f)->pMethods->xCheckReservedLock(Real(f), out);
}

int FileControl(sqlite3_file* f, int op, void* argument)
{
	return Real(f)->pMethods->xFileControl(Real(f), op, argument);
}

int SectorSize(sqlite3_file* f)
{
	return Real(f)->pMethods->xSectorSize(Real(f));
}

int DeviceCharacteristics(sqlite3_file* f)
{
	return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
}

int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** memory)
{
	return Real(f)->pMethods->xShmMap(Real(f), region, size, extend, memory);
}

int ShmLock(sqlite3_file* f, int offset, int count, int flags)
{
	return Real(f)->pMethods->xShmLock(Real(f), offset, count, flags);
}

void ShmBarrier(sqlite3_file* f)
{
	Real(f)->pMethods->xShmBarrier(Real(f));
}

int ShmUnmap(sqlite3_file* f, int deleteFlag)
{
	return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag);
}

// Memory-mapped reads would bypass the layer; declining them is allowed.
int Fetch(sqlite3_file*, sqlite3_int64, int, void** pointer)
{
	*pointer = nullptr;
	return SQLITE_OK;
}

int Unfetch(sqlite3_file*, sqlite3_int64, void*)
{
	return SQLITE_OK;
}

const sqlite3_io_methods kMethods = {3, Close, Read, Write, Truncate, Sync, FileSize, Lock,
	Unlock, CheckReservedLock, FileControl, SectorSize, DeviceCharacteristics, ShmMap, ShmLock,
	ShmBarrier, ShmUnmap, Fetch, Unfetch};

sqlite3_vfs* sRealVfs = nullptr;
sqlite3_vfs sFaultVfs;

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
	FaultFile* wrapper = reinterpret_cast<FaultFile*>(file);
	wrapper->base.pMethods = nullptr;
	wrapper->real = static_cast<sqlite3_file*>(sqlite3_malloc(sRealVfs->szOsFile));
	if (wrapper->real == nullptr)
		return SQLITE_NOMEM;
	memset(wrapper->real, 0, sRealVfs->szOsFile);
	int code = sRealVfs->xOpen(sRealVfs, name, wrapper->real, flags, outFlags);
	if (code != SQLITE_OK || wrapper->real->pMethods == nullptr) {
		sqlite3_free(wrapper->real);
		wrapper->real = nullptr;
		return code != SQLITE_OK ? code : SQLITE_CANTOPEN;
	}
	wrapper->base.pMethods = &kMethods;
	return SQLITE_OK;
}

// Makes the fault layer the default for the life of the test.
class FaultyDisk {
public:
	FaultyDisk()
	{
		sRealVfs = sqlite3_vfs_find(nullptr);
		sFaultVfs = *sRealVfs;
		sFaultVfs.zName = "lw-faulty";
		sFaultVfs.szOsFile = sizeof(FaultFile);
		sFaultVfs.xOpen = Open;
		sFaultVfs.pNext = nullptr;
		sqlite3_vfs_register(&sFaultVfs, 1);
	}

	~FaultyDisk()
	{
		Disarm();
		sqlite3_vfs_register(sRealVfs, 1);
	}

	// Fails every write-side call after the next `calls` of them.
	void Arm(int calls)
	{
		sFaults = 0;
		sCountdown = calls;
	}

	// Disarms and tells whether a fault was made.
	bool Disarm()
	{
		sCountdown = -1;
		return sFaults > 0;
	}
};

std::string LongDescription(const char* type)
{
	char buffer[B_MIME_TYPE_LENGTH];
	BMimeType(type).GetLongDescription(buffer);
	return buffer;
}

class MimeFaultTest : public DatabaseTest {};

}	// namespace


TEST_F(MimeFaultTest, EveryChangeIsWholeOrAbsentWhenTheDiskFails)
{
	FaultyDisk disk;
	int faulted = 0;
	for (int calls = 0; calls < 500; calls++) {
		SCOPED_TRACE("fault after " + std::to_string(calls) + " writes");
		SetUp();
		ASSERT_EQ(B_OK, BMimeType("text/existing").SetLongDescription("old"));

		disk.Arm(calls);
		status_t created = BMimeType("text/new").SetLongDescription("new");
		status_t preferred = BMimeType("text/existing").SetPreferredApp("application/x-a");
		bool tripped = disk.Disarm();
		for (status_t status : {created, preferred})
			EXPECT_TRUE(status == B_OK || status == B_IO_ERROR) << status_text(status);

		// What this process sees, and what a fresh connection finds on disk.
		EXPECT_EQ(created == B_OK, BMimeType("text/new").IsInstalled());
		EXPECT_EQ(created == B_OK ? "new" : "", LongDescription("text/new"));
		EXPECT_EQ("old", LongDescription("text/existing"));
		char signature[B_MIME_TYPE_LENGTH];
		EXPECT_EQ(preferred == B_OK, BMimeType("text/existing").GetPreferredApp(signature) == B_OK);
		RawDatabase raw;
		EXPECT_EQ("ok", raw.Text("PRAGMA integrity_check"));
		EXPECT_EQ(created == B_OK ? 1 : 0,
			raw.Integer("SELECT COUNT(*) FROM types WHERE name = 'text/new'"));
		EXPECT_EQ(created == B_OK ? 2 : 0,
			raw.Integer("SELECT COUNT(*) FROM changes WHERE type = 'text/new'"));
		EXPECT_EQ(preferred == B_OK ? 1 : 0, raw.Integer("SELECT COUNT(*) FROM changes"
			" WHERE type = 'text/existing' AND which = 2"));

		// After the fault the database takes changes again.
		EXPECT_EQ(B_OK, BMimeType("text/after").Install());
		if (!tripped) {
			EXPECT_EQ(B_OK, created);
			EXPECT_EQ(B_OK, preferred);
			break;
		}
		faulted++;
	}
	EXPECT_GT(faulted, 2) << "the fault layer never failed a write";
}


// A registration's changes to the database are one transaction: a disk that
// fails at any write leaves the type with its supported types, icon and app
// hint, or nothing of it, and the file's attributes as they were.
TEST_F(MimeFaultTest, ARegistrationIsWholeOrAbsentWhenTheDiskFails)
{
	FaultyDisk disk;
	AppIdentity identity;
	identity.signature = "application/x-vnd.test-registered";
	identity.miniIcon.assign(B_MINI_ICON * B_MINI_ICON, 7);
	identity.supported = {"text/plain", "image"};
	int faulted = 0;
	for (int calls = 0; calls < 500; calls++) {
		SCOPED_TRACE("fault after " + std::to_string(calls) + " writes");
		SetUp();
		std::string executable = fDataHome + "/Tool";
		storagetest::WriteFile(executable, "#!/bin/sh\n");
		ASSERT_EQ(B_OK, BMimeType("text/existing").Install());

		disk.Arm(calls);
		status_t status = AppRegistration::Register(executable.c_str(), identity);
		bool tripped = disk.Disarm();
		EXPECT_TRUE(status == B_OK || status == B_IO_ERROR) << status_text(status);

		RawDatabase raw;
		EXPECT_EQ("ok", raw.Text("PRAGMA integrity_check"));
		EXPECT_EQ(status == B_OK ? "1 2 1 " + executable : "0 0 0 ",
			raw.Text("SELECT (SELECT COUNT(*) FROM types WHERE name = '" + identity.signature
				+ "') || ' ' || (SELECT COUNT(*) FROM supported_types) || ' '"
				" || (SELECT COUNT(*) FROM icons) || ' '"
				" || IFNULL((SELECT hint_path FROM types WHERE hint_path IS NOT NULL), '')"));
		EXPECT_EQ(status == B_OK ? 4 : 0, raw.Integer("SELECT COUNT(*) FROM changes"
			" WHERE type = '" + identity.signature + "'"));
		char value[B_MIME_TYPE_LENGTH];
		EXPECT_EQ(status == B_OK,
			getxattr(executable.c_str(), "user.BEOS:APP_SIG", value, sizeof(value)) > 0);
		if (!tripped) {
			EXPECT_EQ(B_OK, status);
			break;
		}
		faulted++;
	}
	EXPECT_GT(faulted, 2) << "the fault layer never failed a write";
}
