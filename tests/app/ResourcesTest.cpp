// Resources: the fixture program's resources read back by path and from
// the running executable, files that are not what they claim, and the
// resource compiler's language, good and bad.
#include <Message.h>
#include <Resources.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <future>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "BuiltPrograms.h"
#include "ChildProcess.h"
#include "TestEnvironment.h"

namespace {

// The fixture is a program of its own, so it must have been built before these tests can run.
std::string FixturePath()
{
	return lwtest::BuildDirectory() + "/tests/app/resource_fixture";
}

using lwtest::CommandResult;
using lwtest::ReadFile;
using lwtest::RunCommand;
using lwtest::WriteFile;

const void* Load(const BResources& resources, type_code type, int32 id, size_t* size)
{
	*size = 0;
	// The size was set to 0 first, so a resource that is not found cannot pass a size check with
	// the number left by an earlier load.
	return resources.LoadResource(type, id, size);
}

TEST(ResourcesTest, FixtureResourcesReadBackByPath)
{
	BResources resources;
	EXPECT_EQ(resources.InitCheck(), B_NO_INIT);
	ASSERT_EQ(resources.SetTo(FixturePath().c_str()), B_OK);
	EXPECT_EQ(resources.InitCheck(), B_OK);
	// The checks below touch all eight: two of type 'MIMS' and one each of 'APPF', 'APPV', 'ICON',
	// 'MICN', 'MSGG' and 'CSTR'.
	EXPECT_EQ(resources.CountResources(), 8);

	size_t size;
	const char* signature = (const char*)Load(resources, 'MIMS', 1, &size);
	ASSERT_NE(signature, nullptr);
	// The explicit length of 38 takes in the 37 characters and the zero after them, so the stored
	// size has to include that zero.
	EXPECT_EQ(std::string(signature, size), std::string("application/x-vnd.lw-resource-fixture\0", 38));
	// The same pointer is expected, not just equal bytes: finding a resource by name or by id
	// leads to the same data.
	EXPECT_EQ(resources.LoadResource('MIMS', "BEOS:APP_SIG", &size), signature);
	const char* fileType = (const char*)resources.LoadResource('MIMS', "BEOS:TYPE", &size);
	ASSERT_NE(fileType, nullptr);
	EXPECT_STREQ(fileType, "application/x-vnd.Be-elfexecutable");

	const void* flags = Load(resources, 'APPF', 1, &size);
	ASSERT_EQ(size, 4u);
	int32 flagValue;
	// The bytes are copied out because nothing promises that a resource lies at an address aligned
	// for an int32. The version records below are copied for the same reason.
	memcpy(&flagValue, flags, 4);
	EXPECT_EQ(flagValue, 2);

	const void* version = Load(resources, 'APPV', 1, &size);
	// The resource holds two version records. The fixture's version is in the first, and the
	// second has to be all zeros, which is checked further down.
	ASSERT_EQ(size, 2 * sizeof(version_info));
	version_info records[2];
	memcpy(records, version, size);
	EXPECT_EQ(records[0].major, 1u);
	EXPECT_EQ(records[0].middle, 2u);
	EXPECT_EQ(records[0].minor, 3u);
	EXPECT_EQ(records[0].variety, (uint32)B_APPV_FINAL);
	EXPECT_EQ(records[0].internal, 4u);
	EXPECT_STREQ(records[0].short_info, "Fixture");
	EXPECT_STREQ(records[0].long_info, "A program that only carries resources");
	EXPECT_EQ(records[0].short_info[63], '\0');
	version_info zero;
	memset(&zero, 0, sizeof(zero));
	EXPECT_EQ(memcmp(&records[1], &zero, sizeof(zero)), 0);

	const uint8* large = (const uint8*)Load(resources, 'ICON', 101, &size);
	ASSERT_EQ(size, 1024u);
	EXPECT_EQ(large[0], 0xff);
	// Pixels lie row by row, 32 bytes to a row, so this is row 1, column 1, at byte 33. The small
	// icon has 16 to a row, which makes its byte 15 the end of the first row.
	EXPECT_EQ(large[1 * 32 + 1], 0);
	EXPECT_EQ(large[2 * 32 + 2], 63);
	EXPECT_EQ(large[3 * 32 + 3], 0x23);
	EXPECT_EQ(resources.LoadResource('ICON', "BEOS:L:STD_ICON", &size), large);
	const uint8* mini = (const uint8*)Load(resources, 'MICN', 101, &size);
	ASSERT_EQ(size, 256u);
	EXPECT_EQ(mini[15], 0xff);
	EXPECT_EQ(mini[16 + 1], 0);

	const void* fileTypes = Load(resources, 'MSGG', 1, &size);
	ASSERT_NE(fileTypes, nullptr);
	// The message starts with another what code, so the 0 found below has to come from the
	// flattened data.
	BMessage types('xxxx');
	ASSERT_EQ(types.Unflatten((const char*)fileTypes, (ssize_t)size), B_OK);
	EXPECT_EQ(types.what, 0u);
	EXPECT_TRUE(types.IsEmpty());

	const char* greeting = (const char*)resources.LoadResource('CSTR', "greeting", &size);
	ASSERT_NE(greeting, nullptr);
	EXPECT_STREQ(greeting, "hello, resources");

	EXPECT_TRUE(resources.HasResource('CSTR', 10));
	EXPECT_FALSE(resources.HasResource('CSTR', 11));
	EXPECT_EQ(resources.LoadResource('CSTR', 11, &size), nullptr);
	EXPECT_EQ(resources.LoadResource('CSTR', "nothing", &size), nullptr);
	EXPECT_EQ(resources.LoadResource('CSTR', (const char*)nullptr, &size), nullptr);
	type_code type;
	// Eight resources have the indexes 0 to 7, so 8 is the first one past the end.
	EXPECT_EQ(resources.GetResourceInfo(8, &type, nullptr, nullptr, nullptr), B_BAD_INDEX);
	EXPECT_EQ(resources.GetResourceInfo(-1, &type, nullptr, nullptr, nullptr), B_BAD_INDEX);
}

TEST(ResourcesTest, RunningExecutableSeesTheSameResources)
{
	BResources resources;
	ASSERT_EQ(resources.SetTo(FixturePath().c_str()), B_OK);
	std::string expected;
	for (int32 index = 0; index < resources.CountResources(); index++) {
		type_code type;
		int32 id;
		const char* name;
		size_t size;
		ASSERT_EQ(resources.GetResourceInfo(index, &type, &id, &name, &size), B_OK);
		char line[256];
		// This format has to stay the same as the one in the fixture program, since the two
		// outputs are compared as text. That also compares the order of the resources, as both
		// sides go by index.
		snprintf(line, sizeof(line), "%08x %d %s %zu\n", type, id, name, size);
		expected += line;
	}
	CommandResult run = RunCommand({FixturePath()});
	EXPECT_EQ(run.exitStatus, 0);
	EXPECT_EQ(run.output, expected);

	// The test program itself carries no resources.
	BResources own;
	// A program without resources is a sound executable, so the answer is that the name was not
	// found and not that the data is bad.
	EXPECT_EQ(own.SetToRunningExecutable(), B_NAME_NOT_FOUND);
}

// Offsets in the fixture's file of things that the damaged copies change.
struct FixtureLayout {
	Elf64_Ehdr header;
	uint64 sectionHeaderOffset;	// the resource section's entry in the table
	Elf64_Shdr section;
};

// Finds the resource section by name, as ELF stores it: the header tells where the section table
// is and which section holds the names, and each entry's sh_name is an offset into those names.
// Nothing is checked against the file's size, so this takes only the intact fixture and never a
// damaged copy.
FixtureLayout Layout(const std::string& file)
{
	FixtureLayout layout;
	memcpy(&layout.header, file.data(), sizeof(layout.header));
	const Elf64_Ehdr& header = layout.header;
	Elf64_Shdr strings;
	memcpy(&strings, file.data() + header.e_shoff + header.e_shstrndx * sizeof(Elf64_Shdr),
		sizeof(strings));
	for (uint32 i = 0; i < header.e_shnum; i++) {
		// Entries follow each other without gaps, 64 bytes each, so entry 2 starts 128 bytes after
		// e_shoff. The offset is kept because the damaged copies change fields inside this entry.
		uint64 offset = header.e_shoff + i * sizeof(Elf64_Shdr);
		Elf64_Shdr section;
		memcpy(&section, file.data() + offset, sizeof(section));
		if (strcmp(file.data() + strings.sh_offset + section.sh_name, ".lw_resources") == 0) {
			layout.sectionHeaderOffset = offset;
			layout.section = section;
			return layout;
		}
	}
	ADD_FAILURE() << "the fixture has no resource section";
	return layout;
}

// Returns a copy with the bytes at offset overwritten; the file comes by value, so each case
// starts from the intact fixture. The type of value decides how many bytes change, which is why
// callers cast. A plain 0 for the two-byte e_shnum would write four bytes and wipe e_shstrndx
// behind it. The value has to fit inside the file.
template<typename T>
std::string Patched(std::string file, uint64 offset, T value)
{
	memcpy(&file[offset], &value, sizeof(value));
	return file;
}

TEST(ResourcesTest, DamagedOrForeignFilesFail)
{
	std::string fixture = ReadFile(FixturePath());
	// The cuts and patches below, and Layout itself, need a real file to work on, so a missing or
	// tiny fixture ends the test here.
	ASSERT_GT(fixture.size(), 4096u);
	FixtureLayout layout = Layout(fixture);
	uint64 sectionEntry = layout.sectionHeaderOffset;
	std::string folder = lwtest::MakeTemporaryFolder("resources");

	// Files that are broken give B_BAD_DATA; files that are whole but have no resource section
	// give B_NAME_NOT_FOUND. EI_CLASS and EI_DATA serve as file offsets because the identification
	// bytes open the file. In the overflow case a plain sum would wrap: offset 4096 plus the
	// largest uint64 gives 4095, which looks as if it were inside the file.
	const struct {
		const char* what;
		std::string bytes;
		status_t expected;
	} cases[] = {
		{"empty file", "", B_BAD_DATA},
		{"text file", "#!/bin/sh\necho not an executable\n", B_BAD_DATA},
		{"ELF header only", fixture.substr(0, sizeof(Elf64_Ehdr)), B_BAD_DATA},
		{"cut inside the header", fixture.substr(0, 40), B_BAD_DATA},
		{"cut before the section table", fixture.substr(0, layout.header.e_shoff), B_BAD_DATA},
		{"cut inside the section table", fixture.substr(0, fixture.size() - 10), B_BAD_DATA},
		{"cut inside the resources",
			fixture.substr(0, layout.section.sh_offset + layout.section.sh_size / 2), B_BAD_DATA},
		{"32-bit class", Patched(fixture, EI_CLASS, (uint8)ELFCLASS32), B_BAD_DATA},
		{"big-endian", Patched(fixture, EI_DATA, (uint8)ELFDATA2MSB), B_BAD_DATA},
		{"no section table", Patched(fixture, offsetof(Elf64_Ehdr, e_shoff), (uint64)0),
			B_NAME_NOT_FOUND},
		{"section table beyond the file",
			Patched(fixture, offsetof(Elf64_Ehdr, e_shoff), (uint64)fixture.size()), B_BAD_DATA},
		{"no sections counted anywhere",
			Patched(fixture, offsetof(Elf64_Ehdr, e_shnum), (uint16)0), B_BAD_DATA},
		{"odd section entry size",
			Patched(fixture, offsetof(Elf64_Ehdr, e_shentsize), (uint16)40), B_BAD_DATA},
		{"string table index out of range",
			Patched(fixture, offsetof(Elf64_Ehdr, e_shstrndx), (uint16)0xfeff), B_BAD_DATA},
		{"section data beyond the file",
			Patched(fixture, sectionEntry + offsetof(Elf64_Shdr, sh_offset),
				(uint64)fixture.size() - 8), B_BAD_DATA},
		{"section size overflowing",
			Patched(fixture, sectionEntry + offsetof(Elf64_Shdr, sh_size), (uint64)-1), B_BAD_DATA},
		{"section without data",
			Patched(fixture, sectionEntry + offsetof(Elf64_Shdr, sh_type), (uint32)SHT_NOBITS),
			B_BAD_DATA},
		{"section renamed",
			Patched(fixture, sectionEntry + offsetof(Elf64_Shdr, sh_name), (uint32)0),
			B_NAME_NOT_FOUND},
		{"resources damaged", Patched(fixture, layout.section.sh_offset, (uint8)'X'), B_BAD_DATA},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		std::string path = folder + "/file";
		// Each case overwrites the same file, and a fresh BResources reads it, so no case sees
		// what the one before left.
		WriteFile(path, c.bytes);
		BResources resources;
		EXPECT_EQ(resources.SetTo(path.c_str()), c.expected) << status_text(resources.InitCheck());
		EXPECT_EQ(resources.InitCheck(), c.expected);
		EXPECT_EQ(resources.CountResources(), 0);
	}

	// Large section counts and the string table's index may live in the
	// first section entry instead of the header.
	std::string extended = Patched(fixture, offsetof(Elf64_Ehdr, e_shnum), (uint16)0);
	// SHN_XINDEX in the header says that the real index is in the first section entry. That entry
	// begins at e_shoff itself, so the field offsets are simply added to it. With the count, 0
	// plays this part, which is why the case above with 0 in both places fails.
	extended = Patched(extended, offsetof(Elf64_Ehdr, e_shstrndx), (uint16)SHN_XINDEX);
	extended = Patched(extended, layout.header.e_shoff + offsetof(Elf64_Shdr, sh_size),
		(uint64)layout.header.e_shnum);
	extended = Patched(extended, layout.header.e_shoff + offsetof(Elf64_Shdr, sh_link),
		(uint32)layout.header.e_shstrndx);
	WriteFile(folder + "/extended", extended);
	BResources resources;
	EXPECT_EQ(resources.SetTo((folder + "/extended").c_str()), B_OK);
	EXPECT_EQ(resources.CountResources(), 8);

	EXPECT_EQ(resources.SetTo((folder + "/missing").c_str()), B_ENTRY_NOT_FOUND);
	// A folder exists, so it is reported as bad data, unlike the missing file before it.
	EXPECT_EQ(resources.SetTo(folder.c_str()), B_BAD_DATA);
	EXPECT_EQ(resources.SetTo(nullptr), B_BAD_VALUE);
	// A failed SetTo forgets what an earlier one found.
	ASSERT_EQ(resources.SetTo(FixturePath().c_str()), B_OK);
	EXPECT_EQ(resources.SetTo((folder + "/missing").c_str()), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(resources.CountResources(), 0);
}

// A named pipe in place of an executable is refused at once: opening it for
// reading must not wait for a writer that never comes.
TEST(ResourcesTest, ANamedPipeIsRefusedWithoutWaiting)
{
	std::string pipe = lwtest::MakeTemporaryFolder("resources-pipe") + "/executable";
	// The mode lets the owner read the pipe, so a refusal cannot come from its permissions.
	ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
	// The call runs in a thread of its own so that the test can give up on it. The future's
	// destructor waits for that thread, so leaving while the call was still blocked would hang the
	// test.
	auto opening = std::async(std::launch::async, [&] {
		BResources resources;
		return resources.SetTo(pipe.c_str());
	});
	if (opening.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
		// Let the waiting open through, so the test fails instead of hanging.
		int writer = open(pipe.c_str(), O_WRONLY);
		opening.wait();
		close(writer);
		FAIL() << "opening a named pipe waited for a writer";
	}
	EXPECT_EQ(opening.get(), B_BAD_DATA);
}

// Compiles a description to the flat message, returning lwrc's status.
int Compile(const std::string& description, BMessage* resources, std::string* errors)
{
	// The name test.rdef matters: CompilerReportsFaultsWithTheirLine looks for it in the error
	// text, followed by the line number.
	std::string folder = lwtest::MakeTemporaryFolder("rc");
	WriteFile(folder + "/test.rdef", description);
	CommandResult run = RunCommand({lwtest::BuiltResourceCompiler(), "--flat",
		folder + "/test.rdef", folder + "/out"});
	*errors = run.errors;
	// Only a successful run fills resources; after a failure the message is as the caller left it.
	// The error text is handed over in both cases.
	if (run.exitStatus == 0) {
		std::string flat = ReadFile(folder + "/out");
		EXPECT_EQ(resources->Unflatten(flat.data(), (ssize_t)flat.size()), B_OK);
	}
	return run.exitStatus;
}

// The item of a compiled description with that type and id, by the same
// route as BResources reads them.
bool FindItem(const BMessage& resources, type_code type, int32 id, std::string* data,
	std::string* name = nullptr)
{
	BMessage entry;
	// The loop ends when no "resource" message is left at index i, as a find past the last value
	// fails.
	for (int32 i = 0; resources.FindMessage("resource", i, &entry) == B_OK; i++) {
		int32 itemType;
		int32 itemId;
		// An entry without a type or an id is malformed, so the whole search fails here and does
		// not skip it.
		if (entry.FindInt32("type", &itemType) != B_OK || entry.FindInt32("id", &itemId) != B_OK)
			return false;
		// The type is stored as an int32 and cast back, so that both sides of the comparison have
		// the same type.
		if ((type_code)itemType != type || itemId != id)
			continue;
		const void* bytes;
		ssize_t size;
		entry.FindData("data", B_RAW_TYPE, &bytes, &size);
		// The bytes are copied with their size, since they belong to entry, which is gone on
		// return, and may contain zeros.
		data->assign((const char*)bytes, (size_t)size);
		if (name != nullptr) {
			const char* itemName;
			entry.FindString("name", &itemName);
			*name = itemName;
		}
		return true;
	}
	return false;
}

TEST(ResourcesTest, CompilerLanguage)
{
	BMessage resources;
	std::string errors;
	std::string rows;
	// Each row is 16 pixels after two spaces of indentation, which must not count as pixels. The
	// first eight are '#'; the rest are '-' in row 0 and '.' in the others, so each of the three
	// color lines is used.
	for (int i = 0; i < 16; i++)
		rows += "  " + std::string(8, '#') + std::string(8, i == 0 ? '-' : '.') + "\n";
	// The '#' in the color line is quoted because it would otherwise start a comment, yet in the
	// icon's rows it is an ordinary pixel.
	ASSERT_EQ(Compile("# a comment line\n"
				  "signature \"application/x-vnd.test\"  # trailing comment\n"
				  "flags B_BACKGROUND_APP|B_ARGV_ONLY | 0x10\n"
				  "version 2 0 1 beta 7 \"short \\\"q\\\"\"\n"
				  "supports \"text/plain\"\n"
				  "supports \"text/html\"\n"
				  "resource 'RAWT' 5 \"blob\" hex \"00 01 fF\"\n"
				  "resource 0x41424344 6 \"n\" int32 0xffffffff\n"
				  "resource 'CSTR' 7 \"s\" string \"tab\\there\\x21\"\n"
				  "color \"#\" 5\n"
				  "color . 1\n"
				  "color - transparent\n"
				  "mini_icon\n"
				  + rows + "end\n",
				  &resources, &errors),
		0)
		<< errors;
	EXPECT_EQ(resources.what, B_RESOURCES_MESSAGE);

	std::string data;
	std::string name;
	ASSERT_TRUE(FindItem(resources, 'APPF', 1, &data, &name));
	EXPECT_EQ(name, "BEOS:APP_FLAGS");
	// The two named flags are 4 and 8, and with 0x10 they make 0x1c. The number is stored with its
	// low byte first.
	EXPECT_EQ(data, std::string("\x1c\0\0\0", 4));
	ASSERT_TRUE(FindItem(resources, 'APPV', 1, &data));
	// One version record takes 340 bytes: five 4-byte numbers, 64 bytes of short text and 256 of
	// long text. Two of them make 680.
	ASSERT_EQ(data.size(), 680u);
	version_info version;
	memcpy(&version, data.data(), sizeof(version));
	EXPECT_EQ(version.major, 2u);
	EXPECT_EQ(version.minor, 1u);
	EXPECT_EQ(version.variety, (uint32)B_APPV_BETA);
	EXPECT_EQ(version.internal, 7u);
	EXPECT_STREQ(version.short_info, "short \"q\"");
	EXPECT_STREQ(version.long_info, "");
	ASSERT_TRUE(FindItem(resources, 'RAWT', 5, &data));
	// Spaces between the digits are skipped and letters may be of either case. The length is given
	// because the data starts with a zero byte.
	EXPECT_EQ(data, std::string("\x00\x01\xff", 3));
	// The type was written as the number 0x41424344, which is the same type as 'ABCD'.
	ASSERT_TRUE(FindItem(resources, 'ABCD', 6, &data));
	EXPECT_EQ(data, std::string("\xff\xff\xff\xff", 4));
	ASSERT_TRUE(FindItem(resources, 'CSTR', 7, &data));
	// The compiler itself resolves the escapes: \t becomes a tab and \x21 an exclamation mark.
	// That makes nine characters, and the zero it adds is the tenth.
	EXPECT_EQ(data, std::string("tab\there!\0", 10));
	ASSERT_TRUE(FindItem(resources, 'MICN', 101, &data, &name));
	EXPECT_EQ(name, "BEOS:M:STD_ICON");
	ASSERT_EQ(data.size(), 256u);
	// Byte 0 is a '#' with color 5. Byte 8 is the first '-' in row 0, and byte 24, in row 1, is
	// the first '.'.
	EXPECT_EQ((uint8)data[0], 5);
	EXPECT_EQ((uint8)data[8], 0xff);	// '-' on the first row
	EXPECT_EQ((uint8)data[16 + 8], 1);	// '.' redefined

	ASSERT_TRUE(FindItem(resources, 'MSGG', 1, &data));
	BMessage types;
	ASSERT_EQ(types.Unflatten(data.data(), (ssize_t)data.size()), B_OK);
	const char* type;
	// Index 1 is the second "supports" line, so the types keep the order of the description.
	EXPECT_EQ(types.FindString("types", 1, &type), B_OK);
	EXPECT_STREQ(type, "text/html");

	// Without a signature or supported types there is no file types item.
	ASSERT_EQ(Compile("resource 'CSTR' 1 \"x\" string \"y\"\n", &resources, &errors), 0) << errors;
	EXPECT_FALSE(FindItem(resources, 'MSGG', 1, &data));
}

// Numbers are decimal or 0x hexadecimal: a leading zero is no octal prefix.
TEST(ResourcesTest, CompilerNumbersWithALeadingZeroAreDecimal)
{
	BMessage resources;
	std::string errors;
	// Read as octal, 010 would be 8 and 09 would be no number at all. The ids 010 and 0x10 have to
	// come out as 10 and 16, two separate items, and the prefix may also be a capital 0X.
	ASSERT_EQ(Compile("version 1 0 09 final 010 \"s\"\n"
				  "resource 'LONG' 010 \"ten\" int32 010\n"
				  "resource 'LONG' 0x10 \"sixteen\" int32 0X10\n",
				  &resources, &errors),
		0)
		<< errors;
	std::string data;
	ASSERT_TRUE(FindItem(resources, 'APPV', 1, &data));
	version_info version;
	memcpy(&version, data.data(), sizeof(version));
	EXPECT_EQ(version.minor, 9u);
	EXPECT_EQ(version.internal, 10u);
	ASSERT_TRUE(FindItem(resources, 'LONG', 10, &data));
	EXPECT_EQ(data, std::string("\x0a\0\0\0", 4));
	ASSERT_TRUE(FindItem(resources, 'LONG', 16, &data));
	EXPECT_EQ(data, std::string("\x10\0\0\0", 4));
}

TEST(ResourcesTest, CompilerReportsFaultsWithTheirLine)
{
	const struct {
		std::string description;
		const char* where;
		const char* says;
	} cases[] = {
		{"frobnicate 1\n", ":1:", "unknown keyword"},
		{"\n\nsignature application/x\n", ":3:", "quoted MIME type"},
		{"signature \"a/b\nflags\n", ":1:", "unterminated string"},
		{"signature \"a/b\"\nsignature \"c/d\"\n", ":2:", "exists already"},
		{"flags B_NO_SUCH_FLAG\n", ":1:", "not a number"},
		{"version 1 0 0 nightly 0 \"s\"\n", ":1:", "not a number"},
		{"version 1 0 0 6 0 \"s\"\n", ":1:", "larger than 5"},
		{"version 1 0 0 final 0\n", ":1:", "version takes"},
		{("version 1 0 0 final 0 \"" + std::string(64, 's') + "\"\n"), ":1:", "63 bytes"},
		{"resource 'ABC' 1 \"n\" string \"v\"\n", ":1:", "four characters"},
		{"resource 'ABCD' -1 \"n\" string \"v\"\n", ":1:", "not a number"},
		{"resource 'ABCD' 1 \"n\" float 1.5\n", ":1:", "unknown value kind"},
		{"resource 'ABCD' 1 \"n\" hex \"abc\"\n", ":1:", "even count"},
		{"resource 'ABCD' 1 \"n\" hex \"zz\"\n", ":1:", "even count"},
		{"resource 'ABCD' 1 \"n\" string \"bad \\q\"\n", ":1:", "unknown escape"},
		{"color xy 1\n", ":1:", "one pixel character"},
		{"color x 256\n", ":1:", "larger than 255"},
		{"mini_icon\n................\n", ":3:", "16 rows"},
		{"mini_icon\n...............\n", ":2:", "16 pixels, not 15"},
		{("mini_icon\n" + std::string(16 * 17, '.') + "\n"), ":2:", "not 272"},
		{"large_icon extra\n", ":1:", "stands alone"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.description);
		BMessage resources;
		std::string errors;
		// Status 1 means a fault in the description or its file; a call without arguments gives 2,
		// as checked at the end.
		EXPECT_EQ(Compile(c.description, &resources, &errors), 1);
		EXPECT_NE(errors.find(std::string("test.rdef") + c.where), std::string::npos) << errors;
		EXPECT_NE(errors.find(c.says), std::string::npos) << errors;
	}

	// A pixel without a color, and rows that do not end with "end".
	std::string rows;
	for (int i = 0; i < 16; i++)
		rows += std::string(16, i == 4 ? 'q' : '.') + "\n";
	BMessage resources;
	std::string errors;
	EXPECT_EQ(Compile("mini_icon\n" + rows + "end\n", &resources, &errors), 1);
	EXPECT_NE(errors.find(":6: pixel 'q' has no color"), std::string::npos) << errors;
	EXPECT_EQ(Compile("color q 1\nmini_icon\n" + rows + "done\n", &resources, &errors), 1);
	EXPECT_NE(errors.find(":19:"), std::string::npos) << errors;
	EXPECT_NE(errors.find("end"), std::string::npos) << errors;

	const std::string compiler = lwtest::BuiltResourceCompiler();
	EXPECT_EQ(RunCommand({compiler}).exitStatus, 2);
	EXPECT_EQ(RunCommand({compiler, "/nonexistent/file.rdef", "/tmp/x"}).exitStatus, 1);
}

}	// namespace
