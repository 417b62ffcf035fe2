// BFile: open modes, the positioned stream, never-truncating writes, the
// answers of an unopened file, and nodes that are not files.
#include <File.h>
#include <Message.h>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "SpecialNodes.h"
#include "StorageFixtures.h"

namespace {

using storagetest::ReadFile;
using storagetest::WriteFile;

// Each test works in a temporary folder that SetUp makes, and builds its paths from it with
// PathOf. A test opens a BFile there, checks the status or byte count each call returns, and then
// looks at the file through ReadFile or stat, so a call that reports success but leaves the wrong
// bytes still fails. OpenWithDeadline serves the last test, where an open could block, and
// DescriptorFile serves the one that needs a failing device behind an open file.
class FileTest : public testing::Test {
protected:
	void SetUp() override { fFolder = lwtest::MakeTemporaryFolder("file"); }
	std::string PathOf(const char* leaf) const { return fFolder + "/" + leaf; }

	std::string fFolder;
};

TEST_F(FileTest, OpenModesOnMissingAndExistingFiles)
{
	// A row is one open: when exists is set, the file holds "old" beforehand, and contentAfter is
	// what it must hold afterwards. Creating over an existing file therefore ends with "old",
	// erasing ends with an empty file, and a refused mode must leave "old" untouched.
	const struct {
		const char* label;
		uint32 mode;
		bool exists;
		status_t expected;
		const char* contentAfter;	// null: no file
	} kCases[] = {
		{"read missing", B_READ_ONLY, false, B_ENTRY_NOT_FOUND, nullptr},
		{"read-write missing", B_READ_WRITE, false, B_ENTRY_NOT_FOUND, nullptr},
		{"create missing", B_READ_WRITE | B_CREATE_FILE, false, B_OK, ""},
		{"create existing keeps content", B_READ_WRITE | B_CREATE_FILE, true, B_OK, "old"},
		{"erase existing", B_WRITE_ONLY | B_ERASE_FILE, true, B_OK, ""},
		{"fail if exists, existing", B_READ_WRITE | B_CREATE_FILE | B_FAIL_IF_EXISTS, true,
			B_FILE_EXISTS, "old"},
		{"fail if exists, missing", B_READ_WRITE | B_CREATE_FILE | B_FAIL_IF_EXISTS, false, B_OK,
			""},
		{"unknown mode bits", B_READ_WRITE | 0x40000, true, B_BAD_VALUE, "old"},
		{"access mode 3", 3, true, B_BAD_VALUE, "old"},
	};
	int number = 0;
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.label);
		// The running number gives each row its own path, case0 to case8, so a file created by one
		// row cannot turn up in a later row that needs it missing.
		std::string path = PathOf(("case" + std::to_string(number++)).c_str());
		if (test.exists)
			WriteFile(path, "old");
		BFile file;
		EXPECT_EQ(file.SetTo(path.c_str(), test.mode), test.expected);
		// InitCheck must keep the status SetTo returned, for refused opens as well as for good
		// ones.
		EXPECT_EQ(file.InitCheck(), test.expected);
		struct stat info;
		if (test.contentAfter == nullptr)
			EXPECT_NE(stat(path.c_str(), &info), 0);
		else
			EXPECT_EQ(ReadFile(path), test.contentAfter);
	}
}

TEST_F(FileTest, SettingsFileModeCreatesThenReopensWithContent)
{
	const std::string path = PathOf("Linkwright.bmsg");
	{
		// The inner block ends this object before the file is opened again below, so the second
		// open starts from what is stored under the path.
		BFile file(path.c_str(), B_READ_WRITE | B_CREATE_FILE);
		ASSERT_EQ(file.InitCheck(), B_OK);
		EXPECT_TRUE(file.IsReadable());
		EXPECT_TRUE(file.IsWritable());
		EXPECT_EQ(file.Write("frame", 5), 5);
	}
	// The mode is passed as a bare number here. The open must succeed, keep the five bytes written
	// above and start at position 0.
	BFile again(path.c_str(), 0x202);
	ASSERT_EQ(again.InitCheck(), B_OK);
	EXPECT_EQ(again.Position(), 0);
	// The zeroed buffer is larger than the content: 16 bytes are asked for, 5 arrive, and the zero
	// after them ends the string for the comparison.
	char buffer[16] = {};
	EXPECT_EQ(again.Read(buffer, sizeof(buffer)), 5);
	EXPECT_STREQ(buffer, "frame");
}

TEST_F(FileTest, ShorterWriteAtStartLeavesTheTail)
{
	const std::string path = PathOf("settings");
	BFile file(path.c_str(), B_READ_WRITE | B_CREATE_FILE);
	ASSERT_EQ(file.InitCheck(), B_OK);
	const std::string longer = "0123456789abcdef";
	ASSERT_EQ(file.Write(longer.data(), longer.size()), static_cast<ssize_t>(longer.size()));

	EXPECT_EQ(file.Seek(0, SEEK_SET), 0);
	EXPECT_EQ(file.Position(), 0);
	// Three bytes go over the first three of sixteen. Bytes 3 to 15 stay, so the size is still 16
	// and the position is 3.
	ASSERT_EQ(file.Write("XYZ", 3), 3);
	EXPECT_EQ(file.Position(), 3);

	off_t size = 0;
	ASSERT_EQ(file.GetSize(&size), B_OK);
	EXPECT_EQ(size, 16);
	EXPECT_EQ(ReadFile(path), "XYZ3456789abcdef");
}

TEST_F(FileTest, SettingsMessageRewrittenInPlaceReadsBackWithTheOldTailBehind)
{
	const std::string path = PathOf("Linkwright.bmsg");
	BFile file(path.c_str(), B_READ_WRITE | B_CREATE_FILE);
	ASSERT_EQ(file.InitCheck(), B_OK);

	// An older, longer content, then the frame written from the start.
	BMessage older('sett');
	// The 200-character string makes this message longer than the one written over it, which holds
	// just the rectangle. Without that difference there would be no old tail to test.
	older.AddRect("winframe", BRect(1, 2, 3, 4));
	older.AddString("padding", std::string(200, 'p').c_str());
	ASSERT_EQ(older.Flatten(&file), B_OK);
	off_t oldSize = 0;
	ASSERT_EQ(file.GetSize(&oldSize), B_OK);

	BMessage settings('sett');
	settings.AddRect("winframe", BRect(100, 100, 500, 400));
	// Without going back to the start, the new message would land behind the older one, and the
	// reopened file would yield the older rectangle.
	file.Seek(0, SEEK_SET);
	ASSERT_EQ(file.Position(), 0);
	ASSERT_EQ(settings.Flatten(&file), B_OK);
	off_t newSize = 0;
	ASSERT_EQ(file.GetSize(&newSize), B_OK);
	EXPECT_EQ(newSize, oldSize);

	BFile reopened(path.c_str(), B_READ_WRITE | B_CREATE_FILE);
	BMessage read;
	// Reading must stop where the new message ends, although bytes of the older one follow. The
	// checks below show it: no padding string is found, and the position equals the new message's
	// flattened size.
	ASSERT_EQ(read.Unflatten(&reopened), B_OK);
	BRect frame;
	ASSERT_EQ(read.FindRect("winframe", &frame), B_OK);
	EXPECT_EQ(frame, BRect(100, 100, 500, 400));
	const char* padding = nullptr;
	EXPECT_NE(read.FindString("padding", &padding), B_OK);
	EXPECT_EQ(reopened.Position(), settings.FlattenedSize());
}

TEST_F(FileTest, SeekModesAndPositionedCalls)
{
	const std::string path = PathOf("data");
	WriteFile(path, "abcdefghij");
	BFile file(path.c_str(), B_READ_WRITE);
	ASSERT_EQ(file.InitCheck(), B_OK);

	// On ten bytes the position goes to 4, then 4 + 2 = 6, then 10 - 1 = 9. The two refused seeks
	// that follow must leave it at 9.
	EXPECT_EQ(file.Seek(4, SEEK_SET), 4);
	EXPECT_EQ(file.Seek(2, SEEK_CUR), 6);
	EXPECT_EQ(file.Seek(-1, SEEK_END), 9);
	EXPECT_EQ(file.Seek(-100, SEEK_SET), B_BAD_VALUE);
	EXPECT_EQ(file.Seek(0, 77), B_BAD_VALUE);
	EXPECT_EQ(file.Position(), 9);

	char buffer[4] = {};
	EXPECT_EQ(file.ReadAt(2, buffer, 3), 3);
	EXPECT_STREQ(buffer, "cde");
	EXPECT_EQ(file.WriteAt(0, "AB", 2), 2);
	EXPECT_EQ(file.Position(), 9);	// positioned calls leave the position
	// Reading beyond the end is no error and gives 0 bytes, while a negative offset is refused.
	EXPECT_EQ(file.ReadAt(20, buffer, 3), 0);
	EXPECT_EQ(file.ReadAt(-1, buffer, 3), B_BAD_VALUE);

	// The content is "ABcdefghij" after the positioned write, so cutting it to four bytes leaves
	// "ABcd".
	ASSERT_EQ(file.SetSize(4), B_OK);
	EXPECT_EQ(ReadFile(path), "ABcd");
	EXPECT_EQ(file.SetSize(-1), B_BAD_VALUE);
}

TEST_F(FileTest, AccessModeIsEnforced)
{
	const std::string path = PathOf("modes");
	WriteFile(path, "content");
	char buffer[8];

	BFile reader(path.c_str(), B_READ_ONLY);
	ASSERT_EQ(reader.InitCheck(), B_OK);
	EXPECT_FALSE(reader.IsWritable());
	EXPECT_LT(reader.Write("x", 1), 0);
	EXPECT_EQ(ReadFile(path), "content");

	BFile writer(path.c_str(), B_WRITE_ONLY);
	ASSERT_EQ(writer.InitCheck(), B_OK);
	EXPECT_FALSE(writer.IsReadable());
	EXPECT_LT(writer.Read(buffer, sizeof(buffer)), 0);

	// The write lands behind the seven bytes already there without a seek, since the mode opens at
	// the end.
	BFile appender(path.c_str(), B_WRITE_ONLY | B_OPEN_AT_END);
	ASSERT_EQ(appender.Write("!", 1), 1);
	EXPECT_EQ(ReadFile(path), "content!");
}

TEST_F(FileTest, UnopenedFileFailsEveryCall)
{
	BFile file;
	char buffer[4];
	off_t size;
	// Two statuses are told apart here: InitCheck and GetSize answer B_NO_INIT, while reading,
	// writing, seeking and resizing answer B_FILE_ERROR. Position needs only to be negative.
	EXPECT_EQ(file.InitCheck(), B_NO_INIT);
	EXPECT_EQ(file.Read(buffer, 4), B_FILE_ERROR);
	EXPECT_EQ(file.Write("x", 1), B_FILE_ERROR);
	EXPECT_EQ(file.ReadAt(0, buffer, 4), B_FILE_ERROR);
	EXPECT_EQ(file.WriteAt(0, "x", 1), B_FILE_ERROR);
	EXPECT_EQ(file.Seek(0, SEEK_SET), B_FILE_ERROR);
	EXPECT_LT(file.Position(), 0);
	EXPECT_EQ(file.SetSize(0), B_FILE_ERROR);
	EXPECT_EQ(file.GetSize(&size), B_NO_INIT);
	EXPECT_FALSE(file.IsReadable());
	EXPECT_FALSE(file.IsWritable());

	// A failed open leaves it just as unopened.
	BFile failed(PathOf("no/such/folder/file").c_str(), B_READ_WRITE | B_CREATE_FILE);
	EXPECT_EQ(failed.InitCheck(), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(failed.Seek(0, SEEK_SET), B_FILE_ERROR);
	EXPECT_LT(failed.Position(), 0);
}

// A file whose descriptor a test may swap for another one.
class DescriptorFile : public BFile {
public:
	using BFile::BFile;
	int HostDescriptor() const { return Descriptor(); }
};

TEST_F(FileTest, HostErrorsBecomeStatuses)
{
	// A file's descriptor swapped for /dev/full, which refuses every write
	// as a full disk would.
	const std::string path = PathOf("on-a-full-disk");
	DescriptorFile full(path.c_str(), B_WRITE_ONLY | B_CREATE_FILE);
	ASSERT_EQ(full.InitCheck(), B_OK);
	int device = open("/dev/full", O_WRONLY | O_CLOEXEC);
	ASSERT_GE(device, 0);
	// dup2 keeps the descriptor's number and changes what it refers to, so the BFile goes on using
	// it unaware. The extra descriptor can be closed afterwards.
	ASSERT_GE(dup2(device, full.HostDescriptor()), 0);
	close(device);
	EXPECT_EQ(full.Write("x", 1), B_DEVICE_FULL);
	EXPECT_EQ(full.WriteAt(0, "x", 1), B_DEVICE_FULL);

	const std::string plain = PathOf("plain");
	WriteFile(plain, "");
	// The parent in this path is a regular file, which must be told apart from a missing folder,
	// reported as B_ENTRY_NOT_FOUND.
	BFile notFolder((plain + "/below").c_str(), B_READ_WRITE | B_CREATE_FILE);
	EXPECT_EQ(notFolder.InitCheck(), B_NOT_A_DIRECTORY);
}

TEST_F(FileTest, UnreadableFileIsPermissionDenied)
{
	// Permission bits do not stop root, so the open below would succeed and the test would fail
	// for no fault of BFile.
	if (geteuid() == 0)
		GTEST_SKIP() << "root reads every file";
	const std::string locked = PathOf("locked");
	WriteFile(locked, "secret");
	chmod(locked.c_str(), 0);
	BFile denied(locked.c_str(), B_READ_ONLY);
	EXPECT_EQ(denied.InitCheck(), B_PERMISSION_DENIED);
}

TEST_F(FileTest, FoldersAreNotFiles)
{
	// The host's open accepts a folder for reading, so the read-only case shows that BFile itself
	// has to refuse it.
	BFile file(fFolder.c_str(), B_READ_ONLY);
	EXPECT_EQ(file.InitCheck(), B_IS_A_DIRECTORY);
	BFile writable(fFolder.c_str(), B_READ_WRITE);
	EXPECT_EQ(writable.InitCheck(), B_IS_A_DIRECTORY);
	EXPECT_EQ(file.SetTo(static_cast<const char*>(nullptr), B_READ_ONLY), B_BAD_VALUE);
}

// Opens in a thread of its own, so that an open that waits fails the test
// instead of hanging it: past the deadline the test opens the pipe itself,
// both ends, which lets a waiting open through.
status_t OpenWithDeadline(const std::string& path, uint32 mode, bool* waited)
{
	// The thread is detached and may outlive this function after a timeout. It therefore shares
	// ownership of the file, copies the path and takes the promise with it, and refers to nothing
	// on this stack.
	auto file = std::make_shared<BFile>();
	std::promise<status_t> opened;
	std::future<status_t> result = opened.get_future();
	std::thread([file, path, mode, promise = std::move(opened)]() mutable {
		promise.set_value(file->SetTo(path.c_str(), mode));
	}).detach();
	*waited = result.wait_for(std::chrono::seconds(5)) != std::future_status::ready;
	if (*waited) {
		// Opening for both reading and writing gives a waiting reader or writer its peer, and
		// O_NONBLOCK keeps this open from waiting too. It can fail, on a socket for example, hence
		// the check before closing. The peer stays open until the second wait is over.
		int peer = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
		bool released = result.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
		if (peer >= 0)
			close(peer);
		// Returning here avoids result.get(), which would block for as long as the open does.
		if (!released)
			return B_TIMED_OUT;
	}
	status_t status = result.get();
	// The result is ready, so the thread has finished SetTo and the file can be used from here.
	EXPECT_EQ(file->InitCheck(), status);
	if (status != B_OK) {
		char byte;
		EXPECT_EQ(file->Read(&byte, 1), B_FILE_ERROR);
		EXPECT_EQ(file->Write("x", 1), B_FILE_ERROR);
	}
	return status;
}

// Only regular files open: a named pipe, a socket, a device or a folder is
// refused at once in every mode, without waiting for a peer, and stays as
// it was.
TEST_F(FileTest, NodesThatAreNotFilesAreRefusedWithoutWaiting)
{
	const std::string pipe = PathOf("pipe");
	ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
	const std::string folder = PathOf("folder");
	ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
	const std::string socketPath = PathOf("socket");
	lwtest::SpecialNode bound = lwtest::SpecialNode::BoundSocket(socketPath);
	const std::string link = PathOf("link-to-pipe");
	ASSERT_EQ(symlink(pipe.c_str(), link.c_str()), 0);

	const struct {
		const char* label;
		std::string path;
		mode_t kind;
		status_t expected;
	} kNodes[] = {
		{"named pipe", pipe, S_IFIFO, B_BAD_TYPE},
		{"link to a named pipe", link, S_IFIFO, B_BAD_TYPE},
		{"folder", folder, S_IFDIR, B_IS_A_DIRECTORY},
		{"socket", socketPath, S_IFSOCK, B_BAD_TYPE},
		{"device", "/dev/zero", S_IFCHR, B_BAD_TYPE},
	};
	// The creating and erasing modes are included because they must not replace or change the node
	// either. Five nodes in five modes make 25 opens.
	const uint32 kModes[] = {B_READ_ONLY, B_WRITE_ONLY, B_READ_WRITE,
		B_READ_WRITE | B_CREATE_FILE, B_WRITE_ONLY | B_CREATE_FILE | B_ERASE_FILE};
	for (const auto& node : kNodes) {
		for (uint32 mode : kModes) {
			SCOPED_TRACE(std::string(node.label) + ", mode " + std::to_string(mode));
			bool waited = false;
			EXPECT_EQ(OpenWithDeadline(node.path, mode, &waited), node.expected);
			EXPECT_FALSE(waited) << "the open waited";
			struct stat info;
			// stat follows links, so the row for the link reports the pipe behind it, which is why
			// its kind is S_IFIFO.
			ASSERT_EQ(stat(node.path.c_str(), &info), 0);
			EXPECT_EQ(info.st_mode & S_IFMT, node.kind);
		}
	}
}

}	// namespace
