// Failing host calls under the storage kit: the kit's table of calls
// (StorageCalls.h) is replaced by one that fails the Nth call, for every N
// until the operation runs through without a fault, and each end state is
// checked. A registration is whole or leaves nothing behind; a rename has
// moved the entry and its index rows, or neither; and the attribute index
// agrees with the files throughout.
#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <type_traits>

#include <AppRegistration.h>
#include <Entry.h>
#include <StorageCalls.h>

#include "MimeTestSupport.h"
#include "StorageFixtures.h"

using mimetest::RawDatabase;
using storagetest::VolumeTableFile;

namespace {

// Which calls a fault may hit.
enum CallKind : uint32 {
	kOpen = 1 << 0,
	kReadWrite = 1 << 1,
	kAttributeRead = 1 << 2,
	kAttributeWrite = 1 << 3,
	kRename = 1 << 4,
	kEveryCall = 0xff,
};

// How long a fault lasts: the Nth call alone (a passing fault), or every
// call from the Nth on (a disk gone bad).
enum FaultLength {
	kOneCall,
	kFromThenOn,
};

struct FaultPlan {
	uint32 kinds;
	FaultLength length;
	int failAt;	// 0: no fault
	int calls;	// of the kinds, since the plan was made
	int faults;
};

FaultPlan sPlan{0, kOneCall, 0, 0, 0};
StorageCalls sHost;

bool Fails(uint32 kind)
{
	if (sPlan.failAt == 0 || (sPlan.kinds & kind) == 0)
		return false;
	int call = ++sPlan.calls;
	bool fails = sPlan.length == kOneCall ? call == sPlan.failAt : call >= sPlan.failAt;
	if (fails)
		sPlan.faults++;
	return fails;
}

template<auto Entry, uint32 Kind, typename Pointer>
struct Faulty;

template<auto Entry, uint32 Kind, typename Result, typename... Arguments>
struct Faulty<Entry, Kind, Result (*)(Arguments...)> {
	static Result Call(Arguments... arguments)
	{
		if (Fails(Kind)) {
			errno = EIO;
			return -1;
		}
		return (sHost.*Entry)(arguments...);
	}
};

template<auto Entry, uint32 Kind>
void Replace(StorageCalls& calls)
{
	typedef std::remove_reference_t<decltype(calls.*Entry)> Pointer;
	calls.*Entry = &Faulty<Entry, Kind, Pointer>::Call;
}

// Puts calls that can fail in the table for its life; none fails until
// Arm says which.
class FaultyCalls {
public:
	FaultyCalls()
	{
		sHost = storage_calls();
		StorageCalls& calls = storage_calls();
		Replace<&StorageCalls::open, kOpen>(calls);
		Replace<&StorageCalls::read, kReadWrite>(calls);
		Replace<&StorageCalls::write, kReadWrite>(calls);
		Replace<&StorageCalls::pread, kReadWrite>(calls);
		Replace<&StorageCalls::pwrite, kReadWrite>(calls);
		Replace<&StorageCalls::getxattr, kAttributeRead>(calls);
		Replace<&StorageCalls::fgetxattr, kAttributeRead>(calls);
		Replace<&StorageCalls::flistxattr, kAttributeRead>(calls);
		Replace<&StorageCalls::fsetxattr, kAttributeWrite>(calls);
		Replace<&StorageCalls::fremovexattr, kAttributeWrite>(calls);
		Replace<&StorageCalls::renameat2, kRename>(calls);
	}

	~FaultyCalls()
	{
		storage_calls() = sHost;
		sPlan = FaultPlan{0, kOneCall, 0, 0, 0};
	}

	void Arm(uint32 kinds, FaultLength length, int failAt)
	{
		sPlan = FaultPlan{kinds, length, failAt, 0, 0};
	}

	// Ends the faults; true when one was made.
	bool Disarm()
	{
		sPlan.failAt = 0;
		return sPlan.faults > 0;
	}
};

// Each user attribute of a file and its stored bytes, read behind the kit.
typedef std::map<std::string, std::string> Attributes;

Attributes AttributesOf(const std::string& path)
{
	Attributes attributes;
	std::string names(65536, '\0');
	ssize_t size = listxattr(path.c_str(), names.data(), names.size());
	for (ssize_t start = 0; start < size;) {
		std::string name = names.c_str() + start;
		start += name.size() + 1;
		std::string value(65536, '\0');
		ssize_t length = getxattr(path.c_str(), name.c_str(), value.data(), value.size());
		if (length >= 0)
			attributes[name] = value.substr(0, length);
	}
	return attributes;
}

// What the index must hold for an attribute: the stored text after the type
// code, up to its NUL, or "(none)".
std::string IndexedText(const Attributes& attributes, const char* name)
{
	auto found = attributes.find(std::string("user.") + name);
	if (found == attributes.end() || found->second.size() < 4)
		return "(none)";
	return found->second.c_str() + 4;
}

struct IndexRow {
	std::string path;
	int64 inode;
	std::string appSignature;
	std::string type;
};

// The rows of a table volume's index, read behind the kit.
std::vector<IndexRow> IndexRows(const std::string& root)
{
	std::vector<IndexRow> rows;
	sqlite3* handle = nullptr;
	if (sqlite3_open_v2((root + "/.lw-index.sqlite").c_str(), &handle, SQLITE_OPEN_READONLY,
		nullptr) != SQLITE_OK) {
		sqlite3_close(handle);
		return rows;
	}
	sqlite3_stmt* statement = nullptr;
	sqlite3_prepare_v2(handle, "SELECT path, inode, IFNULL(app_sig, '(none)'),"
		" IFNULL(type, '(none)') FROM files ORDER BY path", -1, &statement, nullptr);
	while (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW) {
		rows.push_back(IndexRow{
			reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)),
			sqlite3_column_int64(statement, 1),
			reinterpret_cast<const char*>(sqlite3_column_text(statement, 2)),
			reinterpret_cast<const char*>(sqlite3_column_text(statement, 3))});
	}
	sqlite3_finalize(statement);
	sqlite3_close(handle);
	return rows;
}

// The index agrees with the files: every row names a file that is there,
// with the row's inode and attributes, and each of the given files that
// carries an indexed attribute has its row.
void ExpectIndexAgrees(const std::string& root, const std::vector<std::string>& files)
{
	std::vector<IndexRow> rows = IndexRows(root);
	for (const IndexRow& row : rows) {
		SCOPED_TRACE(row.path);
		struct stat info;
		ASSERT_EQ(0, lstat(row.path.c_str(), &info)) << "a row of a file that is not there";
		EXPECT_EQ(row.inode, (int64)info.st_ino);
		Attributes attributes = AttributesOf(row.path);
		EXPECT_EQ(IndexedText(attributes, "BEOS:APP_SIG"), row.appSignature);
		EXPECT_EQ(IndexedText(attributes, "BEOS:TYPE"), row.type);
	}
	for (const std::string& file : files) {
		Attributes attributes = AttributesOf(file);
		if (IndexedText(attributes, "BEOS:APP_SIG") == "(none)"
			&& IndexedText(attributes, "BEOS:TYPE") == "(none)")
			continue;
		bool found = false;
		for (const IndexRow& row : rows)
			found = found || row.path == file;
		EXPECT_TRUE(found) << file << " carries indexed attributes but has no row";
	}
}

// Everything of the type database that a registration touches, as text.
std::string DatabaseState()
{
	RawDatabase raw;
	return raw.Text("SELECT IFNULL((SELECT group_concat(name || ' ' || IFNULL(hint_path, '-'), ';')"
		" FROM types), '') || '|' || IFNULL((SELECT group_concat(a.signature || ' ' || s.type, ';')"
		" FROM supported_types s JOIN applications a ON a.id = s.application_id), '')"
		" || '|' || IFNULL((SELECT group_concat(size || ' ' || hex(bits), ';') FROM icons), '')"
		" || '|' || (SELECT COUNT(*) FROM changes)");
}

struct FileState {
	Attributes attributes;
	std::string database;

	bool operator==(const FileState& other) const = default;
};

std::vector<char> Bytes(size_t count, char value)
{
	return std::vector<char>(count, value);
}

// An earlier registration of the file, under another signature, and the
// one the tests make.
AppIdentity EarlierIdentity()
{
	AppIdentity identity;
	identity.signature = "application/x-vnd.test-earlier";
	identity.flags = {1, 0, 0, 0};
	identity.miniIcon = Bytes(B_MINI_ICON * B_MINI_ICON, 5);
	identity.supported = {"text/plain"};
	return identity;
}

AppIdentity NewIdentity()
{
	AppIdentity identity;
	identity.signature = "application/x-vnd.test-tool";
	identity.flags = {2, 0, 0, 0};
	identity.version = Bytes(340, 3);
	identity.miniIcon = Bytes(B_MINI_ICON * B_MINI_ICON, 7);
	identity.largeIcon = Bytes(B_LARGE_ICON * B_LARGE_ICON, 9);
	identity.supported = {"text/html", "image"};
	return identity;
}

// A volume with an index, whose files are made anew (with a database of
// their own) for each round of a fault loop.
class StorageFaultTest : public testing::Test {
protected:
	void SetUp() override
	{
		fRoot = lwtest::MakeTemporaryFolder("faults") + "/volume";
		ASSERT_EQ(0, mkdir(fRoot.c_str(), 0700));
		ASSERT_TRUE(storagetest::FolderTakesUserAttributes(fRoot));
		fTable = std::make_unique<VolumeTableFile>(
			std::vector<std::string>{fRoot + " Faults attr mime query"});
	}

	// Empties the volume and the database.
	void Renew()
	{
		std::filesystem::remove_all(fRoot);
		ASSERT_EQ(0, mkdir(fRoot.c_str(), 0700));
		setenv("XDG_DATA_HOME", lwtest::MakeTemporaryFolder("data").c_str(), 1);
	}

	std::string PathOf(const std::string& relative) const { return fRoot + "/" + relative; }

	FileState StateOf(const std::string& file) const
	{
		return FileState{AttributesOf(file), DatabaseState()};
	}

	// A fresh volume with the executable, registered before when asked.
	FileState Prepare(bool registeredBefore)
	{
		Renew();
		storagetest::WriteFile(Executable(), "#!/bin/sh\n");
		if (registeredBefore) {
			EXPECT_EQ(B_OK, AppRegistration::Register(Executable().c_str(), EarlierIdentity()));
		}
		return StateOf(Executable());
	}

	std::string Executable() const { return PathOf("Tool"); }

	std::string fRoot;
	std::unique_ptr<VolumeTableFile> fTable;
	FaultyCalls fCalls;
};

}	// namespace


// For each kind of fault and each N: a registration that fails leaves the
// database as it was and the file's attributes as they were (or, when the
// disk refuses every write from then on, each attribute either as it was or
// as registration writes it, which the next registration completes); one
// that succeeds is whole. A failure of the database itself is the subject
// of MimeFaultTest.
TEST_F(StorageFaultTest, ARegistrationIsWholeOrLeavesNothingBehind)
{
	const struct {
		const char* name;
		uint32 kinds;
		FaultLength length;
	} kPlans[] = {
		{"an attribute write fails", kAttributeWrite, kOneCall},
		{"every attribute write fails from then on", kAttributeWrite, kFromThenOn},
		{"any call fails", kEveryCall, kOneCall},
		{"every call fails from then on", kEveryCall, kFromThenOn},
	};
	for (bool registeredBefore : {false, true}) {
		Prepare(registeredBefore);
		ASSERT_EQ(B_OK, AppRegistration::Register(Executable().c_str(), NewIdentity()));
		const FileState whole = StateOf(Executable());

		for (const auto& plan : kPlans) {
			int faulted = 0;
			for (int failAt = 1; failAt < 200; failAt++) {
				SCOPED_TRACE(std::string(plan.name) + " at call " + std::to_string(failAt)
					+ (registeredBefore ? ", registered before" : ", a new file"));
				const FileState before = Prepare(registeredBefore);
				fCalls.Arm(plan.kinds, plan.length, failAt);
				status_t status = AppRegistration::Register(Executable().c_str(), NewIdentity());
				bool faultMade = fCalls.Disarm();
				const FileState after = StateOf(Executable());
				ExpectIndexAgrees(fRoot, {Executable()});

				if (status == B_OK) {
					EXPECT_EQ(whole, after);
				} else {
					EXPECT_EQ(B_IO_ERROR, status) << status_text(status);
					EXPECT_EQ(before.database, after.database);
					if (plan.length == kOneCall) {
						EXPECT_EQ(before.attributes, after.attributes);
					}
					for (const auto& [name, value] : after.attributes) {
						auto old = before.attributes.find(name);
						EXPECT_TRUE(value == whole.attributes.at(name)
							|| (old != before.attributes.end() && old->second == value))
							<< name << " is neither as it was nor as registration writes it";
					}
					// Once the disk is sound again, registering completes.
					EXPECT_EQ(B_OK, AppRegistration::Register(Executable().c_str(),
						NewIdentity()));
					EXPECT_EQ(whole, StateOf(Executable()));
					ExpectIndexAgrees(fRoot, {Executable()});
				}
				if (!faultMade) {
					EXPECT_EQ(B_OK, status);
					break;
				}
				faulted++;
			}
			EXPECT_GT(faulted, 3) << plan.name << ": the fault never struck";
		}
	}
}


// For each N, a rename fails whole or succeeds whole: the entry is at its
// old place with its index rows (and those of everything below a folder)
// unmoved, or at its new place with them moved; the index agrees with the
// files either way.
TEST_F(StorageFaultTest, ARenameMovesTheEntryAndItsIndexRowsOrNeither)
{
	const struct {
		const char* name;
		const char* from;
		const char* to;
		bool clobber;
	} kRenames[] = {
		{"a file", "Apps/Tool", "Apps/Renamed", false},
		{"a folder", "Apps", "Programs", false},
		{"a file over an indexed one", "Apps/Tool", "Apps/more/Other", true},
	};
	for (const auto& rename : kRenames) {
		int faulted = 0;
		for (int failAt = 1; failAt < 200; failAt++) {
			SCOPED_TRACE(std::string(rename.name) + ", call " + std::to_string(failAt));
			Renew();
			ASSERT_EQ(0, mkdir(PathOf("Apps").c_str(), 0700));
			ASSERT_EQ(0, mkdir(PathOf("Apps/more").c_str(), 0700));
			for (const char* leaf : {"Apps/Tool", "Apps/more/Other"}) {
				storagetest::WriteFile(PathOf(leaf), "#!/bin/sh\n");
				AppIdentity identity;
				identity.signature = std::string("application/x-vnd.test-")
					+ std::filesystem::path(leaf).filename().string();
				ASSERT_EQ(B_OK, AppRegistration::Register(PathOf(leaf).c_str(), identity));
			}
			const std::vector<IndexRow> rowsBefore = IndexRows(fRoot);

			BEntry entry(PathOf(rename.from).c_str());
			fCalls.Arm(kEveryCall, kOneCall, failAt);
			status_t status = entry.Rename(PathOf(rename.to).c_str(), rename.clobber);
			bool faultMade = fCalls.Disarm();

			struct stat info;
			bool moved = stat(PathOf(rename.to).c_str(), &info) == 0
				&& stat(PathOf(rename.from).c_str(), &info) != 0;
			EXPECT_EQ(status == B_OK, moved) << status_text(status);
			std::vector<std::string> files;
			for (const char* leaf : {"Apps/Tool", "Apps/more/Other", "Apps/Renamed",
					"Programs/Tool", "Programs/more/Other"}) {
				if (stat(PathOf(leaf).c_str(), &info) == 0)
					files.push_back(PathOf(leaf));
			}
			ExpectIndexAgrees(fRoot, files);
			if (status != B_OK) {
				EXPECT_EQ(B_IO_ERROR, status) << status_text(status);
				std::vector<IndexRow> rowsAfter = IndexRows(fRoot);
				ASSERT_EQ(rowsBefore.size(), rowsAfter.size());
				for (size_t i = 0; i < rowsBefore.size(); i++)
					EXPECT_EQ(rowsBefore[i].path, rowsAfter[i].path);
			}
			if (!faultMade) {
				EXPECT_EQ(B_OK, status);
				break;
			}
			faulted++;
		}
		EXPECT_GT(faulted, 0) << rename.name << ": the fault never struck";
	}
}
