// The lw commands of files and queries, run as a user runs them: attr,
// query, volumes and reindex over a volume table in the test's home; and how
// every command prints text that it did not write itself.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BuiltPrograms.h"
#include "QueryPredicate.h"
#include "StorageFixtures.h"

namespace {

using lwtest::CommandResult;
using lwtest::RunLw;
using storagetest::ReadFile;
using storagetest::VolumeTableFile;

// Whether the text holds a byte that a terminal acts on, other than the line
// ends (and tabs, where they separate fields).
bool HoldsControl(const std::string& text, bool tabsSeparate)
{
	// The byte has to be unsigned: as a signed char, anything from 0x80 up would be negative, fall
	// below 0x20 and make ordinary UTF-8 text count as a control.
	for (unsigned char byte : text) {
		if (byte == '\n' || (tabsSeparate && byte == '\t'))
			continue;
		// Bytes from 0x80 up pass here because UTF-8 text needs them. The C1 control among the
		// test texts is therefore checked by comparing the exact escaped output.
		if (byte < 0x20 || byte == 0x7f)
			return true;
	}
	return false;
}

// Gives each test two fresh folders, set up as volumes of one table. Both take attributes, but
// only Indexed asks for queries, and it starts with a single empty file, App. Tests that count
// files or entries rely on that one file.
class LwFilesCommandTest : public testing::Test {
protected:
	void SetUp() override
	{
		fIndexed = lwtest::MakeTemporaryFolder("indexed");
		fPlain = lwtest::MakeTemporaryFolder("plain");
		// A table line is the folder, the volume's name and its flags, separated by spaces. The
		// table is made here and not in a constructor because it needs the folder paths first.
		fTable = std::make_unique<VolumeTableFile>(std::vector<std::string>{
			fIndexed + " Indexed attr mime query", fPlain + " Plain attr"});
		fFile = fIndexed + "/App";
		storagetest::WriteFile(fFile, "");
	}

	std::string fIndexed;
	std::string fPlain;
	std::string fFile;
	std::unique_ptr<VolumeTableFile> fTable;
};

// Takes a value of each type through write, read and list. The size is that of the stored bytes: a
// string or mime value counts its closing NUL, so "hello" takes 6 and the 22 characters of the
// mime value take 23, while six hex digits of raw make 3 bytes.
TEST_F(LwFilesCommandTest, AttrWritesReadsListsAndRemoves)
{
	const struct {
		const char* type;
		const char* value;
		const char* printed;
		const char* code;
		const char* size;
	} kCases[] = {
		{"string", "hello", "hello", "CSTR", "6"},
		{"mime", "application/x-vnd.test", "application/x-vnd.test", "MIMS", "23"},
		{"int32", "-42", "-42", "LONG", "4"},
		{"int64", "0x100000000", "4294967296", "LLNG", "8"},
		{"int64", "010", "10", "LLNG", "8"},	// a leading zero is no octal prefix
		{"bool", "true", "true", "BOOL", "1"},
		{"raw", "00ff10", "00ff10", "RAWT", "3"},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.type);
		// The two int64 rows share the name value-int64, so the second write must also replace the
		// first value: the read has to give 10 and no longer 4294967296.
		std::string name = std::string("value-") + test.type;
		CommandResult write = RunLw({"attr", "write", fFile, name, test.value, "--type", test.type});
		ASSERT_EQ(write.exitStatus, 0) << write.errors;
		CommandResult read = RunLw({"attr", "read", fFile, name});
		ASSERT_EQ(read.exitStatus, 0) << read.errors;
		EXPECT_EQ(read.output, std::string(test.printed) + "\n");
		CommandResult list = RunLw({"attr", "list", fFile});
		// The tabs and the line end are part of the search, so a size of 6 can't be matched by the
		// start of 64.
		EXPECT_NE(list.output.find(name + "\t" + test.code + "\t" + test.size + "\n"),
			std::string::npos) << list.output;
	}
	ASSERT_EQ(RunLw({"attr", "remove", fFile, "value-string"}).exitStatus, 0);
	CommandResult gone = RunLw({"attr", "read", fFile, "value-string"});
	EXPECT_EQ(gone.exitStatus, 1);
	EXPECT_NE(gone.errors.find("has no attribute value-string"), std::string::npos);
}

// Arguments that can't be understood, such as a value that doesn't fit its type, give status 2. A
// file or an attribute that isn't there gives status 1.
TEST_F(LwFilesCommandTest, AttrMistakesSayWhatIsWrong)
{
	const struct {
		std::vector<std::string> arguments;
		int exitCode;
		const char* message;
	} kCases[] = {
		{{"attr"}, 2, "usage"},
		{{"attr", "frobnicate", "x"}, 2, "usage"},
		{{"attr", "read", "/no/such/file", "a"}, 1, "cannot open /no/such/file"},
		{{"attr", "write", "FILE", "n", "twelve", "--type", "int32"}, 2, "not a value of type"},
		{{"attr", "write", "FILE", "n", "1", "--type", "float128"}, 2, "unknown type"},
		{{"attr", "write", "FILE", "n", "abc", "--type", "raw"}, 2, "not a value of type"},
		{{"attr", "remove", "FILE", "never"}, 1, "has no attribute never"},
	};
	// Each row is copied because the table is const and the word FILE is replaced in place by the
	// path of the test's own file.
	for (auto test : kCases) {
		for (std::string& argument : test.arguments) {
			if (argument == "FILE")
				argument = fFile;
		}
		SCOPED_TRACE(test.arguments.back());
		CommandResult outcome = RunLw(test.arguments);
		EXPECT_EQ(outcome.exitStatus, test.exitCode);
		EXPECT_NE(outcome.errors.find(test.message), std::string::npos) << outcome.errors;
	}
}

// Both volumes hold a file App with the same signature, so a search that wrongly covered Plain
// would print a second line and fail the exact comparison.
TEST_F(LwFilesCommandTest, QueryFindsWhatAttrWroteOnlyWhereIndexed)
{
	const std::string plainFile = fPlain + "/App";
	storagetest::WriteFile(plainFile, "");
	for (const std::string& file : {fFile, plainFile}) {
		ASSERT_EQ(RunLw({"attr", "write", file, "BEOS:APP_SIG", "application/x-vnd.a\"b", "--type",
			"mime"}).exitStatus, 0);
	}
	// The signature contains a double quote. Inside the predicate it is written with a backslash
	// before it, or it would end the quoted value early.
	CommandResult all = RunLw({"query", "BEOS:APP_SIG == \"application/x-vnd.a\\\"b\""});
	ASSERT_EQ(all.exitStatus, 0) << all.errors;
	EXPECT_EQ(all.output, fFile + "\n");

	CommandResult one = RunLw({"query", "name == \"App\"", "--volume", fIndexed});
	EXPECT_EQ(one.output, fFile + "\n");
	// A search over the volumes at large passes over Plain in silence, but naming Plain with
	// --volume is an error with status 1.
	CommandResult plain = RunLw({"query", "name == \"App\"", "--volume", fPlain});
	EXPECT_EQ(plain.exitStatus, 1);
	EXPECT_NE(plain.errors.find("no index"), std::string::npos) << plain.errors;

	// A predicate that doesn't parse counts as a usage mistake, so it gives 2 and not the 1 of a
	// volume without an index.
	CommandResult bad = RunLw({"query", "BEOS:APP_SIG == unquoted"});
	EXPECT_EQ(bad.exitStatus, 2);
	EXPECT_NE(bad.errors.find("does not parse"), std::string::npos);
	EXPECT_EQ(RunLw({"query"}).exitStatus, 2);
}

// A predicate that the index cannot narrow is refused before any volume is
// searched; with --scan it runs and shows its progress on standard error.
TEST_F(LwFilesCommandTest, QueryReadsEveryFileOnlyWithScanAndThenShowsProgress)
{
	ASSERT_EQ(RunLw({"attr", "write", fFile, "BEOS:APP_SIG", "application/x-vnd.a", "--type",
		"mime"}).exitStatus, 0);
	ASSERT_EQ(RunLw({"attr", "write", fFile, "color", "red"}).exitStatus, 0);
	const std::string unbounded = "color == \"red\"";

	// The second row names Plain, which has no index, and still expects status 2 and not the 1
	// that a bounded query gets there: the predicate is judged before the volume. The third row
	// shows that negating an indexed comparison leaves nothing to narrow the search by.
	for (const std::vector<std::string>& arguments : {std::vector<std::string>{"query", unbounded},
			{"query", unbounded, "--volume", fPlain}, {"query", "!(name == \"x\")"}}) {
		SCOPED_TRACE(arguments[1]);
		CommandResult refused = RunLw(arguments);
		EXPECT_EQ(refused.exitStatus, 2);
		EXPECT_EQ(refused.output, "");
		EXPECT_NE(refused.errors.find("would read every file"), std::string::npos)
			<< refused.errors;
		EXPECT_NE(refused.errors.find("--scan"), std::string::npos);
	}

	CommandResult scan = RunLw({"query", unbounded, "--scan"});
	ASSERT_EQ(scan.exitStatus, 0) << scan.errors;
	EXPECT_EQ(scan.output, fFile + "\n");
	// App is the only file on Indexed, hence 1 of 1. Plain gets no progress line, as it takes no
	// queries. Progress stays out of standard output, which holds nothing but the hits.
	EXPECT_EQ(scan.errors, "lw query: Indexed: checked 1 of 1 files\n");

	// Bounded, it needs no --scan, and with it counts only its candidates.
	const std::string bounded = "BEOS:APP_SIG == \"application/x-vnd.a\" && color == \"red\"";
	CommandResult plain = RunLw({"query", bounded});
	ASSERT_EQ(plain.exitStatus, 0) << plain.errors;
	EXPECT_EQ(plain.output, fFile + "\n");
	EXPECT_EQ(plain.errors, "");
	// No file is called "none", so the index yields no candidates and the count is 0 of 0. Finding
	// nothing is a success with status 0.
	CommandResult counted = RunLw({"query", "name == \"none\"", "--scan", "--volume", fIndexed});
	EXPECT_EQ(counted.exitStatus, 0);
	EXPECT_EQ(counted.output, "");
	EXPECT_EQ(counted.errors, "lw query: Indexed: checked 0 of 0 files\n");
	// Giving --scan twice is refused as a usage mistake.
	EXPECT_EQ(RunLw({"query", unbounded, "--scan", "--scan"}).exitStatus, 2);
}

// The bounds that the parser enforces are the ones the help states.
TEST_F(LwFilesCommandTest, QueryHelpStatesTheBoundsOfAPredicate)
{
	// The numbers are built from the parser's own constants, so changing a bound without the help
	// text following makes this test fail.
	CommandResult help = RunLw({"query", "--help"});
	ASSERT_EQ(help.exitStatus, 0);
	EXPECT_NE(help.output.find(std::to_string(QueryPredicate::kMaxComparisons) + " comparisons"),
		std::string::npos) << help.output;
	EXPECT_NE(help.output.find(std::to_string(QueryPredicate::kMaxNesting) + " levels of nesting"),
		std::string::npos) << help.output;
	EXPECT_NE(help.output.find("--scan"), std::string::npos);
}

TEST_F(LwFilesCommandTest, VolumesAndReindex)
{
	// The third line has a relative path. It must be reported by its line number while the two
	// sound lines are still listed and the status stays 0.
	fTable->Rewrite({fIndexed + " Indexed attr mime query", fPlain + " Plain attr",
		"not/absolute Broken"});
	CommandResult before = RunLw({"volumes"});
	ASSERT_EQ(before.exitStatus, 0);
	// The table asks for query on Indexed, yet the listing leaves it out until reindex has run;
	// the second listing below then shows attr,mime,query.
	EXPECT_NE(before.output.find("\tIndexed\t" + fIndexed + "\tattr,mime\n"), std::string::npos)
		<< before.output;
	EXPECT_NE(before.output.find("\tPlain\t" + fPlain + "\tattr\n"), std::string::npos);
	EXPECT_NE(before.errors.find("line 3"), std::string::npos);

	CommandResult reindex = RunLw({"reindex", fIndexed});
	ASSERT_EQ(reindex.exitStatus, 0) << reindex.errors;
	// The one entry is App, which carries no attributes in this test and is counted all the same.
	EXPECT_EQ(reindex.output, "indexed 1 entries on Indexed (" + fIndexed + ")\n");
	CommandResult after = RunLw({"volumes"});
	EXPECT_NE(after.output.find("\tIndexed\t" + fIndexed + "\tattr,mime,query\n"),
		std::string::npos) << after.output;

	// A volume that doesn't ask for queries and a path on no volume both fail with status 1;
	// leaving out the path is a usage mistake with status 2.
	CommandResult refused = RunLw({"reindex", fPlain});
	EXPECT_EQ(refused.exitStatus, 1);
	EXPECT_NE(refused.errors.find("takes no queries"), std::string::npos);
	CommandResult nowhere = RunLw({"reindex", "/no/such/folder"});
	EXPECT_EQ(nowhere.exitStatus, 1);
	EXPECT_NE(nowhere.errors.find("no volume holds"), std::string::npos);
	EXPECT_EQ(RunLw({"reindex"}).exitStatus, 2);
}

// Outside text (arguments, names, values) reaches the terminal escaped, in
// messages and in listings (attributes, query hits) alike, so that it can neither send the terminal a
// command nor split a line or a field.
TEST_F(LwFilesCommandTest, OutsideTextIsPrintedEscaped)
{
	// Valid UTF-8 passes unchanged, except for C1 controls; bytes that are not valid UTF-8 appear
	// one by one as \x and two hex digits. A backslash is doubled so that a typed backslash and n
	// can't be mistaken for an escaped line end. The raw C1 literal is split before "2J" because a
	// hex escape would otherwise take in the 2 as a further digit.
	const struct {
		const char* label;
		std::string raw;
		std::string shown;
	} kTexts[] = {
		{"escape", "\x1b[31mred", "\\e[31mred"},
		{"newline", "two\nlines", "two\\nlines"},
		{"tab", "a\tb", "a\\tb"},
		{"delete", "rub\x7f", "rub\\x7f"},
		{"utf-8", "caf\xc3\xa9-\xe2\x82\xac", "caf\xc3\xa9-\xe2\x82\xac"},
		{"c1 control", "csi\xc2\x9b" "2J", "csi\\xc2\\x9b" "2J"},
		{"not utf-8", "byte\xff", "byte\\xff"},
		{"overlong, surrogate", "\xc0\xaf\xed\xa0\x80", "\\xc0\\xaf\\xed\\xa0\\x80"},
		{"cut sequence", "cut\xe2\x82", "cut\\xe2\\x82"},
		{"backslash", "back\\slash", "back\\\\slash"},
	};
	for (const auto& text : kTexts) {
		SCOPED_TRACE(text.label);
		// Each row sends the text in through a different argument, so that the commands' separate
		// error messages are covered. Most expected messages run on past the text to a quote,
		// colon or line end, which proves that nothing was added or cut there.
		const struct {
			const char* what;
			std::vector<std::string> arguments;
			std::string message;
		} kMessages[] = {
			{"command", {text.raw}, "unknown command \"" + text.shown + "\""},
			{"attribute", {"attr", "read", fFile, text.raw},
				"has no attribute " + text.shown + "\n"},
			{"file", {"attr", "read", fIndexed + "/" + text.raw, "n"},
				"cannot open " + fIndexed + "/" + text.shown + ":"},
			{"type", {"types", "show", "text/" + text.raw}, "text/" + text.shown},
			{"field", {"send", "application/x-vnd.test-nobody", "abcd", "--string", text.raw},
				"not a field: " + text.shown + "\n"},
			{"volume", {"reindex", "/no/such/" + text.raw},
				"no volume holds /no/such/" + text.shown + ":"},
		};
		for (const auto& message : kMessages) {
			SCOPED_TRACE(message.what);
			CommandResult outcome = RunLw(message.arguments);
			EXPECT_NE(outcome.exitStatus, 0);
			EXPECT_NE(outcome.errors.find(message.message), std::string::npos) << outcome.errors;
			// Messages have no fields, so here even a tab counts as a control; the attribute
			// listing below allows tabs.
			EXPECT_FALSE(HoldsControl(outcome.errors, false)) << outcome.errors;
		}

		const std::string name = "name-" + text.raw;
		// Without --type the value is stored as a string, which is why the listing is expected to
		// show CSTR.
		ASSERT_EQ(RunLw({"attr", "write", fFile, name, "value-" + text.raw}).exitStatus, 0);
		CommandResult list = RunLw({"attr", "list", fFile});
		ASSERT_EQ(list.exitStatus, 0) << list.errors;
		EXPECT_NE(list.output.find("name-" + text.shown + "\tCSTR\t"), std::string::npos)
			<< list.output;
		EXPECT_FALSE(HoldsControl(list.output, true)) << list.output;
		size_t lines = 0;
		// Walks the listing line by line and requires a line end after the last one too. Two tabs
		// make the three fields name, code and size, so a raw tab in the name would show up as a
		// third tab and a raw line end as a second line.
		for (size_t start = 0; start < list.output.size(); lines++) {
			size_t end = list.output.find('\n', start);
			ASSERT_NE(end, std::string::npos) << list.output;
			std::string line = list.output.substr(start, end - start);
			EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 2) << line;
			start = end + 1;
		}
		EXPECT_EQ(lines, 1u) << list.output;
		CommandResult read = RunLw({"attr", "read", fFile, name});
		ASSERT_EQ(read.exitStatus, 0) << read.errors;
		EXPECT_EQ(read.output, "value-" + text.shown + "\n");
		// Has to go before the next text, because the listing is expected to hold exactly one
		// line.
		ASSERT_EQ(RunLw({"attr", "remove", fFile, name}).exitStatus, 0);

		// None of the texts contains a '/' byte, not even the overlong form c0 af, so each one
		// makes a single file name inside the folder.
		const std::string file = fIndexed + "/file-" + text.raw;
		storagetest::WriteFile(file, "");
		// The signature is built from the plain label and not from the raw text, so the predicate
		// needs no escaping. Files of earlier rounds stay in the folder, and the differing labels
		// keep them out of this round's hits.
		const std::string mark = std::string("application/x-vnd.test-") + text.label;
		ASSERT_EQ(RunLw({"attr", "write", file, "BEOS:APP_SIG", mark, "--type", "mime"}).exitStatus,
			0);
		CommandResult query = RunLw({"query", "BEOS:APP_SIG == \"" + mark + "\"", "--volume", fIndexed});
		ASSERT_EQ(query.exitStatus, 0) << query.errors;
		EXPECT_EQ(query.output, fIndexed + "/file-" + text.shown + "\n");
	}
}

}	// namespace
