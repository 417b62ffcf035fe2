// The byte streams: positioned and sequential access, the bounds of a fixed
// buffer, growth of an allocated one.
#include <DataIO.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace {

// Drives one stream object through each test, so every expectation depends on the position and
// size that the calls before it left. Read, Write and Seek move the position, while ReadAt,
// WriteAt and SetSize leave it alone.
TEST(DataIOTest, MemoryIOStaysInsideItsBuffer)
{
	char buffer[8] = {};
	BMemoryIO io(buffer, sizeof(buffer));
	EXPECT_EQ(io.Write("abcdef", 6), 6);
	EXPECT_EQ(io.Position(), 6);
	EXPECT_EQ(io.Write("ghijk", 5), 2);	// cut short at the end
	EXPECT_EQ(io.Write("z", 1), 0);
	EXPECT_EQ(memcmp(buffer, "abcdefgh", 8), 0);

	char read[16] = {};
	// Three back from the end of 8 is 5, so the 16-byte read returns just "fgh"; the zeroed array
	// supplies the terminator.
	EXPECT_EQ(io.Seek(-3, SEEK_END), 5);
	EXPECT_EQ(io.Read(read, sizeof(read)), 3);
	EXPECT_STREQ(read, "fgh");
	EXPECT_EQ(io.Read(read, 1), 0);
	EXPECT_EQ(io.ReadAt(2, read, 2), 2);
	EXPECT_EQ(io.ReadAt(-1, read, 2), B_BAD_VALUE);
	EXPECT_EQ(io.Seek(-1, SEEK_SET), B_BAD_VALUE);
	EXPECT_EQ(io.Seek(2, 99), B_BAD_VALUE);
	EXPECT_EQ(io.Position(), 8);

	off_t size = 0;
	EXPECT_EQ(io.SetSize(4), B_OK);
	EXPECT_EQ(io.GetSize(&size), B_OK);
	EXPECT_EQ(size, 4);
	// Shrinking to 4 does not pull the position back: it stays at 8, past the new end.
	EXPECT_EQ(io.Position(), 8);
	EXPECT_EQ(io.SetSize(9), B_BAD_VALUE);
}

TEST(DataIOTest, ReadOnlyMemoryIORefusesWrites)
{
	const char text[] = "fixed";
	BMemoryIO io((const void*)text, 5);
	EXPECT_EQ(io.Write("x", 1), B_NOT_ALLOWED);
	EXPECT_EQ(io.WriteAt(0, "x", 1), B_NOT_ALLOWED);
	EXPECT_EQ(io.SetSize(1), B_NOT_ALLOWED);
	char read[6] = {};
	EXPECT_EQ(io.Read(read, 5), 5);
	EXPECT_STREQ(read, "fixed");
}

TEST(DataIOTest, MallocIOGrowsAndZeroFillsGaps)
{
	BMallocIO io;
	EXPECT_EQ(io.BufferLength(), 0u);
	EXPECT_EQ(io.Write("head", 4), 4);
	EXPECT_EQ(io.WriteAt(10, "tail", 4), 4);
	ASSERT_EQ(io.BufferLength(), 14u);
	const char* data = (const char*)io.Buffer();
	// The explicit length 14 (4 + 6 zeros + 4) keeps std::string from stopping at the first zero
	// byte.
	EXPECT_EQ(std::string(data, 14), std::string("head\0\0\0\0\0\0tail", 14));
	EXPECT_EQ(io.Position(), 4);

	// Shrinking and growing again must not bring the old bytes back.
	EXPECT_EQ(io.SetSize(2), B_OK);
	EXPECT_EQ(io.SetSize(4), B_OK);
	EXPECT_EQ(std::string((const char*)io.Buffer(), 4), std::string("he\0\0", 4));

	std::string big(100000, 'x');
	EXPECT_EQ(io.Seek(0, SEEK_END), 4);
	EXPECT_EQ(io.Write(big.data(), big.size()), (ssize_t)big.size());
	EXPECT_EQ(io.BufferLength(), 100004u);
	EXPECT_EQ(io.SetSize(-1), B_BAD_VALUE);
	EXPECT_EQ(io.WriteAt(-1, "x", 1), B_BAD_VALUE);
	// The position is 100004 here, so adding INT64_MAX would overflow off_t.
	EXPECT_EQ(io.Seek(INT64_MAX, SEEK_CUR), B_BAD_VALUE);
}

}	// namespace
