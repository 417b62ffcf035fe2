// Reads where nothing can be written: a full disk, a read-only file system
// and a read-only file, made by SQLite's calls failing as they would there
// (any user) and, for the first two, made real on a small file system of
// the test's own (as root). Every read of the type database, a query and a
// watcher work with the data intact; a write is refused with the reason
// and changes nothing; once writing is possible again, writes work and the
// watcher hears of them. The lw commands on such a disk are tested in
// tests/tools.
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include <Entry.h>
#include <Messenger.h>
#include <MimeType.h>
#include <Path.h>
#include <Query.h>
#include <Volume.h>
#include <VolumeRoster.h>

#include "MimeTestSupport.h"
#include "StorageFixtures.h"
#include "WaitFor.h"

using mimetest::Notice;
using mimetest::NoticeLooper;
using mimetest::RawDatabase;
using mimetest::RunHelper;
using storagetest::Canonical;
using storagetest::VolumeTableFile;

namespace {

const char kType[] = "text/x-note";
const char kApp[] = "application/x-vnd.test-editor";
const char kVolumeName[] = "Unwritable";

// A way for a disk to refuse writes, and what a write is told meanwhile.
struct Refusal {
	const char* name;
	int error;	// the host's errno for what is refused
	bool refusesWrites;
	// Opening for writing fails too: of every file whose name ends so ("":
	// of every file), or of none (null).
	const char* refusedOpening;
	status_t writeStatus;
};

const Refusal kFullDisk = {"FullDisk", ENOSPC, true, nullptr, B_DEVICE_FULL};
const Refusal kReadOnlyFileSystem = {"ReadOnlyFileSystem", EROFS, false, "",
	B_PERMISSION_DENIED};
// As the database's mode makes it for its owner (root writes it all the same).
const Refusal kReadOnlyFile = {"ReadOnlyFile", EACCES, false, "/types.sqlite",
	B_PERMISSION_DENIED};

std::string NameOf(const testing::TestParamInfo<Refusal>& info)
{
	return info.param.name;
}

void PrintTo(const Refusal& refusal, std::ostream* out)
{
	*out << refusal.name;
}

std::string Failure(status_t status)
{
	return std::string("failed: ") + status_text(status);
}

std::string Joined(const BMessage& message, const char* field)
{
	std::string joined;
	const char* text;
	for (int32 i = 0; message.FindString(field, i, &text) == B_OK; i++)
		joined += std::string(joined.empty() ? "" : " ") + text;
	return joined;
}

// #pragma mark - SQLite's calls refused

// While armed, SQLite's writes or its opens for writing fail with the
// refusal's errno, through the system-call table of SQLite's unix file
// layer; the storage kit's own calls are untouched.
std::atomic<const Refusal*> sRefusal{nullptr};
sqlite3_syscall_ptr sHostOpen;
sqlite3_syscall_ptr sHostWrite;
sqlite3_syscall_ptr sHostPwrite;

bool EndsWith(const char* text, const char* end)
{
	size_t length = strlen(text);
	size_t endLength = strlen(end);
	return length >= endLength && strcmp(text + length - endLength, end) == 0;
}

int Refuse(const Refusal& refusal)
{
	errno = refusal.error;
	return -1;
}

int RefusingOpen(const char* path, int flags, int mode)
{
	const Refusal* refusal = sRefusal.load();
	if (refusal != nullptr && refusal->refusedOpening != nullptr
		&& (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0
		&& EndsWith(path, refusal->refusedOpening))
		return Refuse(*refusal);
	return reinterpret_cast<int (*)(const char*, int, int)>(sHostOpen)(path, flags, mode);
}

ssize_t RefusingWrite(int fd, const void* data, size_t size)
{
	const Refusal* refusal = sRefusal.load();
	if (refusal != nullptr && refusal->refusesWrites)
		return Refuse(*refusal);
	return reinterpret_cast<ssize_t (*)(int, const void*, size_t)>(sHostWrite)(fd, data, size);
}

ssize_t RefusingPwrite(int fd, const void* data, size_t size, off64_t offset)
{
	const Refusal* refusal = sRefusal.load();
	if (refusal != nullptr && refusal->refusesWrites)
		return Refuse(*refusal);
	return reinterpret_cast<ssize_t (*)(int, const void*, size_t, off64_t)>(sHostPwrite)(fd,
		data, size, offset);
}

// Puts the refusing calls in place for the life of the object, before any
// thread of the test uses SQLite, and the host's back after.
class RefusingSqliteCalls {
public:
	RefusingSqliteCalls()
		:
		fVfs(sqlite3_vfs_find("unix"))
	{
		sHostOpen = Swap("open", reinterpret_cast<sqlite3_syscall_ptr>(RefusingOpen));
		sHostWrite = Swap("write", reinterpret_cast<sqlite3_syscall_ptr>(RefusingWrite));
		sHostPwrite = Swap("pwrite64", reinterpret_cast<sqlite3_syscall_ptr>(RefusingPwrite));
	}

	~RefusingSqliteCalls()
	{
		Allow();
		fVfs->xSetSystemCall(fVfs, "open", sHostOpen);
		fVfs->xSetSystemCall(fVfs, "write", sHostWrite);
		fVfs->xSetSystemCall(fVfs, "pwrite64", sHostPwrite);
	}

	bool Installed() const
	{
		return sHostOpen != nullptr && sHostWrite != nullptr && sHostPwrite != nullptr;
	}

	void Refuse(const Refusal& refusal) { sRefusal = &refusal; }
	void Allow() { sRefusal = nullptr; }

private:
	sqlite3_syscall_ptr Swap(const char* name, sqlite3_syscall_ptr replacement)
	{
		sqlite3_syscall_ptr host = fVfs->xGetSystemCall(fVfs, name);
		if (host != nullptr && fVfs->xSetSystemCall(fVfs, name, replacement) != SQLITE_OK)
			return nullptr;
		return host;
	}

	sqlite3_vfs* fVfs;
};

// #pragma mark - what is read and written

// A type with a description and a preferred application, the application
// type supporting it, and an executable of the application on an indexed
// volume, all written by another process, which leaves the database closed
// as a program that ended does.
void Seed(const std::string& volumeRoot)
{
	const std::vector<std::vector<std::string>> commands = {
		{"install", kType, "A note"},
		{"set-preferred", kType, kApp},
		{"set-supported", kApp, kType},
		{"write-attr", volumeRoot + "/Editor", "BEOS:APP_SIG", kApp},
	};
	storagetest::WriteFile(volumeRoot + "/Editor", "#!/bin/true\n");
	for (const std::vector<std::string>& command : commands)
		ASSERT_EQ(0, RunHelper(command)) << command[0];
}

std::string LongDescription()
{
	char text[B_MIME_TYPE_LENGTH];
	status_t status = BMimeType(kType).GetLongDescription(text);
	return status == B_OK ? text : Failure(status);
}

std::string QueryHits()
{
	BVolumeRoster roster;
	BVolume volume;
	char name[B_FILE_NAME_LENGTH];
	while (roster.GetNextVolume(&volume) == B_OK
		&& (volume.GetName(name) != B_OK || strcmp(name, kVolumeName) != 0)) {
	}
	BQuery query;
	query.SetVolume(&volume);
	query.SetPredicate((std::string("BEOS:APP_SIG == \"") + kApp + "\"").c_str());
	status_t status = query.Fetch();
	if (status != B_OK)
		return Failure(status);
	std::string hits;
	entry_ref ref;
	while (query.GetNextRef(&ref) == B_OK)
		hits += BPath(&ref).Path();
	return hits;
}

// Each read, through this process's connections, against what Seed wrote.
void ExpectReadsWork(const std::string& volumeRoot, const std::string& description)
{
	const struct {
		const char* what;
		std::function<std::string()> read;
		std::string expected;
	} kReads[] = {
		{"list", [] {
			BMessage types;
			status_t status = BMimeType::GetInstalledTypes(&types);
			return status == B_OK ? Joined(types, "types") : Failure(status);
		}, std::string(kType) + " " + kApp},
		{"show", [] {
			return std::string(BMimeType(kType).IsInstalled() ? "installed " : "missing ")
				+ LongDescription();
		}, "installed " + description},
		{"get-preferred", [] {
			char signature[B_MIME_TYPE_LENGTH];
			status_t status = BMimeType(kType).GetPreferredApp(signature);
			return status == B_OK ? std::string(signature) : Failure(status);
		}, kApp},
		{"supported types", [] {
			BMessage types;
			status_t status = BMimeType(kApp).GetSupportedTypes(&types);
			return status == B_OK ? Joined(types, "types") : Failure(status);
		}, kType},
		{"supporting apps", [] {
			BMessage apps;
			status_t status = BMimeType(kType).GetSupportingApps(&apps);
			return status == B_OK ? Joined(apps, "applications") : Failure(status);
		}, kApp},
		{"query", QueryHits, Canonical(volumeRoot) + "/Editor"},
	};
	for (const auto& read : kReads)
		EXPECT_EQ(read.expected, read.read()) << read.what;
}

// Registered for notices for the life of the object.
class Watching {
public:
	Watching()
		:
		fLooper(new NoticeLooper)
	{
		fLooper->Run();
		fMessenger = BMessenger(nullptr, fLooper);
		fStarted = BMimeType::StartWatching(fMessenger);
	}

	~Watching()
	{
		BMimeType::StopWatching(fMessenger);
		fLooper->Lock();
		fLooper->Quit();
	}

	status_t Started() const { return fStarted; }
	NoticeLooper& Looper() { return *fLooper; }

private:
	NoticeLooper* fLooper;
	BMessenger fMessenger;
	status_t fStarted;
};

int64 RecordedReaders()
{
	RawDatabase raw;
	return raw.Integer("SELECT COUNT(*) FROM journal_readers WHERE pid = "
		+ std::to_string(getpid()));
}

// What holds once nothing can be written: the reads, a watcher that
// starts, writes refused with the reason, and the reads again unchanged.
void ExpectReadsWithoutWrites(const std::string& volumeRoot, status_t writeStatus)
{
	{
		SCOPED_TRACE("before any write");
		ExpectReadsWork(volumeRoot, "A note");
	}
	EXPECT_EQ(writeStatus, BMimeType(kType).SetLongDescription("Lost"));
	EXPECT_EQ(writeStatus, BMimeType("text/x-new").Install());
	SCOPED_TRACE("after refused writes");
	ExpectReadsWork(volumeRoot, "A note");
	EXPECT_FALSE(BMimeType("text/x-new").IsInstalled());
}

// Once writing is possible again: a change of another process reaches the
// watcher started meanwhile, which records its read position; this
// process writes, and the file is sound.
void ExpectWritesAgain(const std::string& volumeRoot, Watching& watching)
{
	EXPECT_EQ(0, RunHelper({"install", kType, "Changed"}));
	ASSERT_TRUE(watching.Looper().WaitFor(1)) << "no notice at the deadline";
	Notice notice = watching.Looper().Notices().front();
	EXPECT_EQ(B_LONG_DESCRIPTION_CHANGED, notice.which);
	EXPECT_EQ(kType, notice.type);
	EXPECT_TRUE(lwtest::WaitFor([] { return RecordedReaders() == 1; }, lwtest::kDeadline,
		std::chrono::milliseconds(20))) << "the watcher never recorded its position";

	ExpectReadsWork(volumeRoot, "Changed");
	EXPECT_EQ(B_OK, BMimeType(kType).SetLongDescription("Kept"));
	EXPECT_EQ("Kept", LongDescription());
	EXPECT_EQ("ok", RawDatabase().Text("PRAGMA integrity_check"));
}

// #pragma mark - refused by SQLite's calls

class InjectedRefusalTest : public mimetest::DatabaseTest,
	public testing::WithParamInterface<Refusal> {
protected:
	void SetUp() override
	{
		DatabaseTest::SetUp();
		// Characters that an SQLite URI of the file must escape.
		setenv("XDG_DATA_HOME", (fDataHome + "/a ?#%20 b").c_str(), 1);
		fVolumeRoot = lwtest::MakeTemporaryFolder("volume");
		ASSERT_TRUE(storagetest::FolderTakesUserAttributes(fVolumeRoot));
		fTable = std::make_unique<VolumeTableFile>(std::vector<std::string>{
			fVolumeRoot + " " + kVolumeName + " attr mime query"});
	}

	std::string fVolumeRoot;
	std::unique_ptr<VolumeTableFile> fTable;
};

TEST_P(InjectedRefusalTest, ReadsWorkAndWritesAreRefusedUntilAllowed)
{
	RefusingSqliteCalls calls;
	ASSERT_TRUE(calls.Installed());
	Seed(fVolumeRoot);
	calls.Refuse(GetParam());
	Watching watching;
	EXPECT_EQ(B_OK, watching.Started());
	ExpectReadsWithoutWrites(fVolumeRoot, GetParam().writeStatus);
	// Side files made beside a file that may not be written would take its
	// mode, and refuse writers once it may be written again.
	if (GetParam().refusedOpening != nullptr) {
		struct stat info;
		EXPECT_NE(0, stat((MimeDatabase::DefaultPath() + "-shm").c_str(), &info));
	}
	calls.Allow();
	ExpectWritesAgain(fVolumeRoot, watching);
}

INSTANTIATE_TEST_SUITE_P(Refusals, InjectedRefusalTest,
	testing::Values(kFullDisk, kReadOnlyFileSystem, kReadOnlyFile), NameOf);

// #pragma mark - refused by a small file system

// The database and the volume lie on the small file system.
class SmallFileSystemTest : public testing::TestWithParam<Refusal> {
protected:
	void SetUp() override
	{
		if (!fSetting.Unavailable().empty())
			GTEST_SKIP() << fSetting.Unavailable() << ": InjectedRefusalTest covers the same reads";
	}

	storagetest::DatabaseOnSmallDisk fSetting{kVolumeName};
};

TEST_P(SmallFileSystemTest, ReadsWorkAndWritesAreRefusedUntilAllowed)
{
	const std::string& volumeRoot = fSetting.VolumeRoot();
	Seed(volumeRoot);
	ASSERT_EQ(0, fSetting.Disk().RefuseWrites(GetParam().error));
	Watching watching;
	EXPECT_EQ(B_OK, watching.Started());
	ExpectReadsWithoutWrites(volumeRoot, GetParam().writeStatus);
	ASSERT_EQ(0, fSetting.Disk().AllowWrites(GetParam().error));
	ExpectWritesAgain(volumeRoot, watching);
}

INSTANTIATE_TEST_SUITE_P(Refusals, SmallFileSystemTest,
	testing::Values(kFullDisk, kReadOnlyFileSystem), NameOf);

}	// namespace
