// AtomicFileWriter: the file is replaced whole, with its mode, through its
// symbolic links; refusals and faults of the host at every call leave the
// old bytes or the new ones and no temporary file; another writer between
// the read and the rename keeps its change. Each check compares whole
// folders, so a stray file or a changed mode shows too.
#include <AtomicFileWriter.h>

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "FolderSnapshot.h"
#include "ScriptedCalls.h"
#include "SpecialNodes.h"
#include "StorageFixtures.h"

using storagetest::FolderSnapshot;
using storagetest::HostCall;
using storagetest::ScriptedCalls;
using storagetest::SnapshotOf;

namespace {

const char* const kOld = "[Default Applications]\ntext/html=a.desktop\n";
const char* const kNew = "[Default Applications]\ntext/html=b.desktop\n";

// An edit that makes kNew of anything, counting its calls.
struct CountingEdit {
	int calls = 0;
	std::string suffix;

	AtomicFileWriter::Edit Function()
	{
		return [this](const std::optional<std::string>& current) {
			calls++;
			return std::optional<std::string>(current.value_or("") + suffix);
		};
	}
};

ino_t InodeOf(const std::string& path)
{
	struct stat info;
	return lstat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// What another program does to the file behind the kit: it replaces the
// file by a rename, as the desktop's tools do.
void ReplaceBehind(const std::string& path, const std::string& content)
{
	storagetest::WriteFile(path + ".other", content);
	ASSERT_EQ(0, rename((path + ".other").c_str(), path.c_str()));
}

class AtomicFileWriterTest : public testing::Test {
protected:
	void SetUp() override
	{
		fFolder = lwtest::MakeTemporaryFolder("writer");
		fOtherFolder = lwtest::MakeTemporaryFolder("elsewhere");
	}

	// Empties both folders, for the next case of a table.
	void Reset()
	{
		for (const std::string& folder : {fFolder, fOtherFolder}) {
			for (const auto& entry : std::filesystem::directory_iterator(folder))
				std::filesystem::remove_all(entry.path());
		}
	}

	std::string PathOf(const std::string& leaf) const { return fFolder + "/" + leaf; }
	std::string OtherPathOf(const std::string& leaf) const { return fOtherFolder + "/" + leaf; }

	void WriteFile(const std::string& path, const std::string& content, mode_t mode)
	{
		storagetest::WriteFile(path, content);
		ASSERT_EQ(0, chmod(path.c_str(), mode));
	}

	void Link(const std::string& path, const std::string& text)
	{
		ASSERT_EQ(0, symlink(text.c_str(), path.c_str()));
	}

	// Both folders, as one map with the folder in each name.
	FolderSnapshot Snapshot() const
	{
		FolderSnapshot both;
		for (const auto& [name, entry] : SnapshotOf(fFolder))
			both["here/" + name] = entry;
		for (const auto& [name, entry] : SnapshotOf(fOtherFolder))
			both["elsewhere/" + name] = entry;
		return both;
	}

	std::string fFolder;
	std::string fOtherFolder;
	ScriptedCalls fCalls;
};

}	// namespace


// The file is a new one (another inode) with the same permission bits, and
// nothing else is left in the folder.
TEST_F(AtomicFileWriterTest, TheFileIsReplacedWholeAndKeepsItsMode)
{
	for (mode_t mode : {0600, 0604, 0640, 0644, 0664, 0755}) {
		SCOPED_TRACE(std::to_string(mode));
		std::string path = PathOf("mimeapps.list");
		WriteFile(path, kOld, mode);
		ino_t before = InodeOf(path);
		EXPECT_EQ(B_OK, AtomicFileWriter::Update(path,
			[](const std::optional<std::string>&) { return std::optional<std::string>(kNew); }));
		EXPECT_EQ((FolderSnapshot{{"mimeapps.list", storagetest::File(kNew, mode)}}),
			SnapshotOf(fFolder));
		EXPECT_NE(before, InodeOf(path));
		unlink(path.c_str());
	}
}

TEST_F(AtomicFileWriterTest, ANewFileTakes0644LessTheUmask)
{
	const struct {
		mode_t umask;
		mode_t mode;
	} kCases[] = {
		{022, 0644},
		{002, 0644},
		{027, 0640},
		{077, 0600},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(std::to_string(test.umask));
		std::string path = PathOf("new.list");
		mode_t previous = umask(test.umask);
		status_t status = AtomicFileWriter::Update(path,
			[](const std::optional<std::string>& current) {
				return current ? current : std::optional<std::string>(kNew);
			});
		umask(previous);
		EXPECT_EQ(B_OK, status);
		EXPECT_EQ((FolderSnapshot{{"new.list", storagetest::File(kNew, test.mode)}}),
			SnapshotOf(fFolder));
		unlink(path.c_str());
	}
}

// The link (or each link of a chain) stays as it was; the file that it
// finally names gets the bytes, in its own folder, with its own mode.
TEST_F(AtomicFileWriterTest, ASymbolicLinkIsWrittenThroughAndStaysALink)
{
	// A link's text names the other folder as "{other}", and its leaf as
	// "{other-leaf}".
	struct LinkSpec {
		bool inOtherFolder;
		std::string leaf;
		std::string text;
	};
	const struct {
		const char* name;
		std::vector<LinkSpec> links;
		bool targetExists;	// the target is the other folder's real.list
	} kCases[] = {
		{"an absolute link", {{false, "mimeapps.list", "{other}/real.list"}}, true},
		{"a relative link", {{false, "mimeapps.list", "../{other-leaf}/real.list"}}, true},
		{"a chain: absolute, then relative from the other folder",
			{{false, "mimeapps.list", "{other}/hop"}, {true, "hop", "real.list"}}, true},
		{"a chain within the folder",
			{{false, "mimeapps.list", "one"}, {false, "one", "./two"},
				{false, "two", "{other}/real.list"}},
			true},
		{"a link to a file that is not there yet",
			{{false, "mimeapps.list", "{other}/real.list"}}, false},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.name);
		Reset();
		FolderSnapshot expected;
		for (const LinkSpec& link : test.links) {
			std::string text = link.text;
			if (text.rfind("{other}", 0) == 0)
				text.replace(0, 7, fOtherFolder);
			else if (text.rfind("../{other-leaf}", 0) == 0)
				text.replace(3, 12, fOtherFolder.substr(fOtherFolder.rfind('/') + 1));
			Link(link.inOtherFolder ? OtherPathOf(link.leaf) : PathOf(link.leaf), text);
			expected[(link.inOtherFolder ? "elsewhere/" : "here/") + link.leaf] =
				storagetest::Link(text);
		}
		if (test.targetExists)
			WriteFile(OtherPathOf("real.list"), kOld, 0640);
		expected["elsewhere/real.list"] = test.targetExists
			? storagetest::File(std::string(kOld) + "x=y\n", 0640)
			: storagetest::File("x=y\n", 0644);

		mode_t previous = umask(022);
		CountingEdit edit{0, "x=y\n"};
		EXPECT_EQ(B_OK, AtomicFileWriter::Update(PathOf("mimeapps.list"), edit.Function()));
		umask(previous);
		EXPECT_EQ(expected, Snapshot());
	}
}

TEST_F(AtomicFileWriterTest, WhatCannotBeReadAsAFileIsLeftAlone)
{
	Link(PathOf("loop-a"), "loop-b");
	Link(PathOf("loop-b"), "loop-a");
	ASSERT_EQ(0, mkdir(PathOf("folder").c_str(), 0755));
	lwtest::SpecialNode pipe = lwtest::SpecialNode::NamedPipe(PathOf("pipe"));
	WriteFile(PathOf("huge"), std::string(AtomicFileWriter::kMaximumSize + 1, '#'), 0644);
	WriteFile(PathOf("just-fits"), std::string(AtomicFileWriter::kMaximumSize, '#'), 0644);
	const FolderSnapshot before = SnapshotOf(fFolder);

	const struct {
		const char* leaf;
		status_t status;
	} kCases[] = {
		{"loop-a", B_LINK_LIMIT},
		{"folder", B_IS_A_DIRECTORY},
		{"pipe", B_BAD_TYPE},
		{"huge", B_BAD_DATA},
		{"missing-folder/file", B_ENTRY_NOT_FOUND},
		{"just-fits/file", B_NOT_A_DIRECTORY},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.leaf);
		CountingEdit edit{0, "x=y\n"};
		EXPECT_EQ(test.status, AtomicFileWriter::Update(PathOf(test.leaf), edit.Function()));
		EXPECT_EQ(before, SnapshotOf(fFolder));
	}
	CountingEdit edit{0, "\n"};
	EXPECT_EQ(B_OK, AtomicFileWriter::Update(PathOf("just-fits"), edit.Function()));
}

// An edit that gives back what it got makes no call that writes: the file
// keeps its inode, and a missing one stays missing.
TEST_F(AtomicFileWriterTest, AnEditThatChangesNothingWritesNothing)
{
	WriteFile(PathOf("mimeapps.list"), kOld, 0640);
	ino_t inode = InodeOf(PathOf("mimeapps.list"));
	const FolderSnapshot before = SnapshotOf(fFolder);
	std::vector<HostCall> made;
	fCalls.SetHook([&](HostCall call, const std::string&) {
		made.push_back(call);
		return 0;
	});
	for (const char* leaf : {"mimeapps.list", "missing.list"}) {
		SCOPED_TRACE(leaf);
		int edits = 0;
		EXPECT_EQ(B_OK, AtomicFileWriter::Update(PathOf(leaf),
			[&](const std::optional<std::string>& current) {
				edits++;
				return current;
			}));
		EXPECT_EQ(1, edits);
	}
	EXPECT_EQ(before, SnapshotOf(fFolder));
	EXPECT_EQ(inode, InodeOf(PathOf("mimeapps.list")));
	for (HostCall call : made) {
		EXPECT_TRUE(call == HostCall::kReadlink || call == HostCall::kOpen
			|| call == HostCall::kFstat || call == HostCall::kRead)
			<< "call " << (int)call;
	}
}

TEST_F(AtomicFileWriterTest, AnEditCanRemoveTheFileAndKeepTheLink)
{
	WriteFile(OtherPathOf("real.list"), kOld, 0644);
	Link(PathOf("mimeapps.list"), OtherPathOf("real.list"));
	auto remove = [](const std::optional<std::string>&) { return std::optional<std::string>(); };
	EXPECT_EQ(B_OK, AtomicFileWriter::Update(PathOf("mimeapps.list"), remove));
	EXPECT_EQ((FolderSnapshot{{"here/mimeapps.list", storagetest::Link(OtherPathOf("real.list"))}}),
		Snapshot());
}

// The host's refusals, made through the table (the tests run as root, whom
// the host's permissions do not stop): the file and its folder are as they
// were, and the status says why.
TEST_F(AtomicFileWriterTest, ARefusalOfTheHostLeavesEverythingAsItWas)
{
	const struct {
		const char* name;
		HostCall call;
		const char* pathPart;	// the call fails when its path holds this
		int error;
		status_t status;
	} kCases[] = {
		{"a read-only file", HostCall::kAccess, "mimeapps.list", EACCES, B_PERMISSION_DENIED},
		{"a read-only folder", HostCall::kOpen, ".lw-", EACCES, B_PERMISSION_DENIED},
		{"a read-only disk", HostCall::kOpen, ".lw-", EROFS, B_READ_ONLY_DEVICE},
		{"a full disk", HostCall::kWrite, "", ENOSPC, B_DEVICE_FULL},
		{"a quota reached on the flush", HostCall::kFsync, "", EDQUOT, B_DEVICE_FULL},
		{"a mode that may not be given", HostCall::kFchmod, "", EPERM, B_NOT_ALLOWED},
		{"a rename refused", HostCall::kRename, "mimeapps.list", EACCES, B_PERMISSION_DENIED},
		{"an unreadable file", HostCall::kOpen, "mimeapps.list", EACCES, B_PERMISSION_DENIED},
		{"a failing link lookup", HostCall::kReadlink, "mimeapps.list", EIO, B_IO_ERROR},
	};
	for (bool exists : {true, false}) {
		for (const auto& test : kCases) {
			SCOPED_TRACE(std::string(test.name) + (exists ? "" : ", a new file"));
			unlink(PathOf("mimeapps.list").c_str());
			if (exists)
				WriteFile(PathOf("mimeapps.list"), kOld, 0640);
			const FolderSnapshot before = SnapshotOf(fFolder);
			int failed = 0;
			fCalls.SetHook([&](HostCall call, const std::string& path) {
				bool fails = call == test.call && path.find(test.pathPart) != std::string::npos;
				failed += fails;
				return fails ? test.error : 0;
			});
			CountingEdit edit{0, "x=y\n"};
			status_t status = AtomicFileWriter::Update(PathOf("mimeapps.list"), edit.Function());
			fCalls.SetHook(nullptr);
			if (failed == 0) {
				// A new file is not checked for writing, nor given a mode.
				EXPECT_FALSE(exists);
				EXPECT_EQ(B_OK, status);
				continue;
			}
			EXPECT_EQ(test.status, status);
			EXPECT_EQ(before, SnapshotOf(fFolder));
		}
	}
}

// Another program changes the file after the edit read it and before the
// rename: the edit is made again on its bytes, so its change stays.
TEST_F(AtomicFileWriterTest, AnotherWriterBetweenReadAndRenameKeepsItsChange)
{
	const std::string path = PathOf("mimeapps.list");
	const std::string other = "[Added Associations]\ntext/plain=c.desktop;\n";
	const struct {
		const char* name;
		bool linked;
		std::function<void()> change;
		FolderSnapshot expected;
	} kCases[] = {
		{"it replaces the file", false, [&] { ReplaceBehind(path, other); },
			{{"here/mimeapps.list", storagetest::File(other + "x=y\n", 0644)}}},
		{"it writes the file in place, to the same size", false,
			[&] { storagetest::WriteFile(path, std::string(kOld).replace(0, 1, "#")); },
			{{"here/mimeapps.list",
				storagetest::File(std::string(kOld).replace(0, 1, "#") + "x=y\n", 0640)}}},
		{"it changes the file's mode", false, [&] { chmod(path.c_str(), 0600); },
			{{"here/mimeapps.list", storagetest::File(std::string(kOld) + "x=y\n", 0600)}}},
		{"it puts a file in place of the link", true, [&] { ReplaceBehind(path, other); },
			{{"here/mimeapps.list", storagetest::File(other + "x=y\n", 0644)},
				{"elsewhere/real.list", storagetest::File(kOld, 0640)}}},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.name);
		Reset();
		if (test.linked) {
			WriteFile(OtherPathOf("real.list"), kOld, 0640);
			Link(path, OtherPathOf("real.list"));
		} else {
			WriteFile(path, kOld, 0640);
		}
		mode_t previous = umask(022);
		bool changed = false;
		fCalls.SetHook([&](HostCall call, const std::string&) {
			if (call == HostCall::kFsync && !changed) {
				changed = true;
				test.change();
			}
			return 0;
		});
		CountingEdit edit{0, "x=y\n"};
		EXPECT_EQ(B_OK, AtomicFileWriter::Update(path, edit.Function()));
		fCalls.SetHook(nullptr);
		umask(previous);
		EXPECT_TRUE(changed);
		EXPECT_EQ(2, edit.calls);
		EXPECT_EQ(test.expected, Snapshot());
	}
}

// A file system with coarse times (or a write within one tick of the clock)
// shows no change of time for a write in place; a change of size or inode
// need not come either. The bytes tell.
TEST_F(AtomicFileWriterTest, OnCoarseTimesAWriteInPlaceIsNoticedByItsBytes)
{
	const std::string path = PathOf("mimeapps.list");
	WriteFile(path, kOld, 0640);
	storage_calls().fstat = [](int fd, struct stat* info) {
		int result = ScriptedCalls::Host().fstat(fd, info);
		info->st_mtim = timespec{1000000000, 0};
		info->st_ctim = timespec{1000000000, 0};
		return result;
	};
	const std::string other = std::string(kOld).replace(0, 1, "#");
	bool changed = false;
	fCalls.SetHook([&](HostCall call, const std::string&) {
		if (call == HostCall::kFsync && !changed) {
			changed = true;
			storagetest::WriteFile(path, other);
		}
		return 0;
	});
	CountingEdit edit{0, "x=y\n"};
	EXPECT_EQ(B_OK, AtomicFileWriter::Update(path, edit.Function()));
	fCalls.SetHook(nullptr);
	EXPECT_EQ(2, edit.calls);
	EXPECT_EQ((FolderSnapshot{{"mimeapps.list", storagetest::File(other + "x=y\n", 0640)}}),
		SnapshotOf(fFolder));
}

TEST_F(AtomicFileWriterTest, AFileThatKeepsChangingGivesBusy)
{
	const std::string path = PathOf("mimeapps.list");
	WriteFile(path, kOld, 0640);
	int changes = 0;
	fCalls.SetHook([&](HostCall call, const std::string&) {
		if (call == HostCall::kFsync)
			ReplaceBehind(path, "change " + std::to_string(++changes) + "\n");
		return 0;
	});
	CountingEdit edit{0, "x=y\n"};
	EXPECT_EQ(B_BUSY, AtomicFileWriter::Update(path, edit.Function()));
	fCalls.SetHook(nullptr);
	EXPECT_EQ(AtomicFileWriter::kAttempts, edit.calls);
	EXPECT_EQ(AtomicFileWriter::kAttempts, changes);
	EXPECT_EQ((FolderSnapshot{{"mimeapps.list",
		storagetest::File("change " + std::to_string(changes) + "\n", 0644)}}),
		SnapshotOf(fFolder));
}

// For every N, the Nth host call fails: the update either fails with the
// fault's status and leaves both folders as they were, or succeeds whole;
// never a torn file, another mode, a replaced link or a temporary file.
TEST_F(AtomicFileWriterTest, AFaultAtAnyCallLeavesTheOldBytesOrTheNew)
{
	const struct {
		const char* name;
		bool exists;
		bool linked;
		bool removes;
	} kCases[] = {
		{"a file", true, false, false},
		{"a new file", false, false, false},
		{"a file through a chain of links", true, true, false},
		{"a new file through a link", false, true, false},
		{"a file removed", true, false, true},
	};
	for (const auto& test : kCases) {
		FolderSnapshot whole;
		int faulted = 0;
		for (int failAt = 1; failAt < 100; failAt++) {
			SCOPED_TRACE(std::string(test.name) + ", call " + std::to_string(failAt));
			Reset();
			std::string path = PathOf("mimeapps.list");
			std::string target = test.linked ? OtherPathOf("real.list") : path;
			if (test.linked) {
				Link(OtherPathOf("hop"), "real.list");
				Link(path, OtherPathOf("hop"));
			}
			if (test.exists)
				WriteFile(target, kOld, 0640);
			const FolderSnapshot before = Snapshot();

			auto edit = [&](const std::optional<std::string>&) {
				return test.removes ? std::nullopt : std::optional<std::string>(kNew);
			};
			storagetest::NthCallFault fault(failAt, EIO);
			fCalls.SetHook(std::ref(fault));
			status_t status = AtomicFileWriter::Update(path, edit);
			fCalls.SetHook(nullptr);
			FolderSnapshot after = Snapshot();

			if (!fault.Struck()) {
				EXPECT_EQ(B_OK, status);
				EXPECT_EQ(whole, after) << "the update without a fault differs";
				break;
			}
			faulted++;
			if (status == B_OK) {
				ADD_FAILURE() << "a fault at a call that the update needs went unnoticed";
			} else {
				EXPECT_EQ(B_IO_ERROR, status) << status_text(status);
				EXPECT_EQ(before, after);
			}
			// What the update makes once the host is sound again.
			EXPECT_EQ(B_OK, AtomicFileWriter::Update(path, edit));
			whole = Snapshot();
		}
		EXPECT_GT(faulted, 4) << test.name << ": the fault never struck";
	}
}

// A disk gone bad: every call from the Nth on fails. A temporary file may
// then stay (its removal fails too), but the file itself is never torn.
TEST_F(AtomicFileWriterTest, FaultsFromAnyCallOnNeverTearTheFile)
{
	for (int failAt = 1; failAt < 100; failAt++) {
		SCOPED_TRACE("from call " + std::to_string(failAt));
		Reset();
		std::string path = PathOf("mimeapps.list");
		WriteFile(path, kOld, 0640);
		int calls = 0;
		fCalls.SetHook([&](HostCall, const std::string&) { return ++calls >= failAt ? EIO : 0; });
		status_t status = AtomicFileWriter::Update(path,
			[](const std::optional<std::string>&) { return std::optional<std::string>(kNew); });
		fCalls.SetHook(nullptr);
		EXPECT_EQ(storagetest::File(status == B_OK ? kNew : kOld, 0640),
			storagetest::EntryOf(path));
		if (calls < failAt) {
			EXPECT_EQ(B_OK, status);
			break;
		}
		EXPECT_EQ(B_IO_ERROR, status);
	}
}
