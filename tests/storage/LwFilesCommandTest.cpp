// The lw commands of files and queries, run as a user runs them: attr,
// query, volumes and reindex over a volume table in the test's home; and how
// every command prints text that it did not write itself.
#include <algorithm>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "QueryPredicate.h"
#include "StorageFixtures.h"

// Runs the built lw program as a child process and judges it by its exit code, standard output and
// standard error. RunLw starts the child with this process's environment, waits for it and returns
// an Outcome. The fixture first sets up a volume table with two folders, of which Indexed takes
// queries and Plain does not. Separate runs share state through the disk alone: an attribute
// written by one is read, listed or queried by the next. In the cases here exit code 1 means that
// the operation failed and 2 that the command line was wrong.
extern char** environ;

namespace {

using storagetest::ReadFile;
using storagetest::VolumeTableFile;

// The exit code stays -1 when the child could not be started, was ended by a signal or ran too
// long, so it matches no code that a test expects.
struct Outcome {
	int exitCode = -1;
	std::string out;
	std::string error;
};

// Runs lw with the arguments and the test's environment; a run that takes
// longer than the deadline is killed and fails the test.
Outcome RunLw(const std::vector<std::string>& arguments)
{
	// Each run gets its own folder, since the output files are opened without truncation and text
	// from an earlier run would remain in them.
	const std::string folder = lwtest::MakeTemporaryFolder("run");
	const std::string outPath = folder + "/out", errorPath = folder + "/err";
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	// Files are used and not pipes, because the parent reads nothing until the child has ended and
	// a full pipe would block the child.
	posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT, 0600);
	posix_spawn_file_actions_addopen(&actions, 2, errorPath.c_str(), O_WRONLY | O_CREAT, 0600);

	const std::string program = lwtest::BuildDirectory() + "/tools/lw/lw";
	// The array borrows its pointers from program and arguments, which must therefore outlive the
	// spawn. The casts are there because posix_spawn takes pointers to non-const characters.
	std::vector<char*> argv = {const_cast<char*>(program.c_str())};
	for (const std::string& argument : arguments)
		argv.push_back(const_cast<char*>(argument.c_str()));
	argv.push_back(nullptr);

	Outcome outcome;
	pid_t child;
	int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
	posix_spawn_file_actions_destroy(&actions);
	EXPECT_EQ(spawned, 0) << "cannot run " << program;
	// Without a child the pid is not set, so waiting for it must not be tried.
	if (spawned != 0)
		return outcome;

	int status = 0;
	// With WNOHANG waitpid returns 0 while the child still runs. The loop sleeps 10 ms a round, so
	// 1000 rounds make the 10 seconds.
	for (int waited = 0; waitpid(child, &status, WNOHANG) == 0; waited++) {
		if (waited == 1000) {
			kill(child, SIGKILL);
			// The killed child is still waited for, or it would remain as a zombie.
			waitpid(child, &status, 0);
			ADD_FAILURE() << "lw did not finish within 10 seconds";
			return outcome;
		}
		usleep(10000);
	}
	outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	outcome.out = ReadFile(outPath);
	outcome.error = ReadFile(errorPath);
	return outcome;
}

// Whether the text holds a byte that a terminal acts on, other than the line
// ends (and tabs, where they separate fields).
bool HoldsControl(const std::string& text, bool tabsSeparate)
{
	// The bytes are taken as unsigned: where char is signed, 0xc3 would be -61, fall below 0x20
	// and make any accented letter a control.
	for (unsigned char byte : text) {
		if (byte == '\n' || (tabsSeparate && byte == '\t'))
			continue;
		// Bytes from 0x80 on pass, as UTF-8 needs them; C1 controls are therefore covered by the
		// comparisons with the exact text, not here.
		if (byte < 0x20 || byte == 0x7f)
			return true;
	}
	return false;
}

class LwFilesCommandTest : public testing::Test {
protected:
	void SetUp() override
	{
		fIndexed = lwtest::MakeTemporaryFolder("indexed");
		fPlain = lwtest::MakeTemporaryFolder("plain");
		// Each line gives a folder, a volume name and what the volume offers. Just the first has
		// "query", and the tests of refusals rely on that difference.
		fTable = std::make_unique<VolumeTableFile>(std::vector<std::string>{
			fIndexed + " Indexed attr mime query", fPlain + " Plain attr"});
		fFile = fIndexed + "/App";
		// This is the one file on Indexed at the start, which the counts of checked and indexed
		// files build on.
		storagetest::WriteFile(fFile, "");
	}

	std::string fIndexed;
	std::string fPlain;
	std::string fFile;
	// Held by pointer because the table can be written only after SetUp has made the folders it
	// names.
	std::unique_ptr<VolumeTableFile> fTable;
};

TEST_F(LwFilesCommandTest, AttrWritesReadsListsAndRemoves)
{
	// Sizes of text count the ending zero byte: "hello" is 5 + 1 = 6 and the MIME type 22 + 1 =
	// 23. 0x100000000 is 2^32, one more than 32 bits can hold. Raw values take two hex digits a
	// byte, so six digits give 3.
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
		// The name comes from the type, so the second int64 case writes over the first and reading
		// back 10 shows that the value was replaced.
		std::string name = std::string("value-") + test.type;
		Outcome write = RunLw({"attr", "write", fFile, name, test.value, "--type", test.type});
		ASSERT_EQ(write.exitCode, 0) << write.error;
		Outcome read = RunLw({"attr", "read", fFile, name});
		ASSERT_EQ(read.exitCode, 0) << read.error;
		EXPECT_EQ(read.out, std::string(test.printed) + "\n");
		Outcome list = RunLw({"attr", "list", fFile});
		EXPECT_NE(list.out.find(name + "\t" + test.code + "\t" + test.size + "\n"),
			std::string::npos) << list.out;
	}
	ASSERT_EQ(RunLw({"attr", "remove", fFile, "value-string"}).exitCode, 0);
	Outcome gone = RunLw({"attr", "read", fFile, "value-string"});
	EXPECT_EQ(gone.exitCode, 1);
	EXPECT_NE(gone.error.find("has no attribute value-string"), std::string::npos);
}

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
	// Taken by value, as the table is const and the word FILE has to be replaced by the path made
	// in SetUp.
	for (auto test : kCases) {
		for (std::string& argument : test.arguments) {
			if (argument == "FILE")
				argument = fFile;
		}
		SCOPED_TRACE(test.arguments.back());
		Outcome outcome = RunLw(test.arguments);
		EXPECT_EQ(outcome.exitCode, test.exitCode);
		EXPECT_NE(outcome.error.find(test.message), std::string::npos) << outcome.error;
	}
}

TEST_F(LwFilesCommandTest, QueryFindsWhatAttrWroteOnlyWhereIndexed)
{
	const std::string plainFile = fPlain + "/App";
	storagetest::WriteFile(plainFile, "");
	for (const std::string& file : {fFile, plainFile}) {
		ASSERT_EQ(RunLw({"attr", "write", file, "BEOS:APP_SIG", "application/x-vnd.a\"b", "--type",
			"mime"}).exitCode, 0);
	}
	// The predicate that reaches lw holds \" inside its quotes, which stands for the quote in the
	// value. Both files carry the attribute, but without --volume just the indexed volume answers,
	// and Plain is passed over without an error.
	Outcome all = RunLw({"query", "BEOS:APP_SIG == \"application/x-vnd.a\\\"b\""});
	ASSERT_EQ(all.exitCode, 0) << all.error;
	EXPECT_EQ(all.out, fFile + "\n");

	Outcome one = RunLw({"query", "name == \"App\"", "--volume", fIndexed});
	EXPECT_EQ(one.out, fFile + "\n");
	// Named outright, the volume without an index is an error instead of being passed over.
	Outcome plain = RunLw({"query", "name == \"App\"", "--volume", fPlain});
	EXPECT_EQ(plain.exitCode, 1);
	EXPECT_NE(plain.error.find("no index"), std::string::npos) << plain.error;

	Outcome bad = RunLw({"query", "BEOS:APP_SIG == unquoted"});
	EXPECT_EQ(bad.exitCode, 2);
	EXPECT_NE(bad.error.find("does not parse"), std::string::npos);
	EXPECT_EQ(RunLw({"query"}).exitCode, 2);
}

// A predicate that the index cannot narrow is refused before any volume is
// searched; with --scan it runs and shows its progress on standard error.
TEST_F(LwFilesCommandTest, QueryReadsEveryFileOnlyWithScanAndThenShowsProgress)
{
	ASSERT_EQ(RunLw({"attr", "write", fFile, "BEOS:APP_SIG", "application/x-vnd.a", "--type",
		"mime"}).exitCode, 0);
	ASSERT_EQ(RunLw({"attr", "write", fFile, "color", "red"}).exitCode, 0);
	const std::string unbounded = "color == \"red\"";

	// The second command names Plain, which has no index, yet must fail with the --scan message
	// and exit code 2, so the predicate is judged before the volume. The third shows that negating
	// an indexed comparison does not narrow the search either.
	for (const std::vector<std::string>& arguments : {std::vector<std::string>{"query", unbounded},
			{"query", unbounded, "--volume", fPlain}, {"query", "!(name == \"x\")"}}) {
		SCOPED_TRACE(arguments[1]);
		Outcome refused = RunLw(arguments);
		EXPECT_EQ(refused.exitCode, 2);
		EXPECT_EQ(refused.out, "");
		EXPECT_NE(refused.error.find("would read every file"), std::string::npos)
			<< refused.error;
		EXPECT_NE(refused.error.find("--scan"), std::string::npos);
	}

	Outcome scan = RunLw({"query", unbounded, "--scan"});
	ASSERT_EQ(scan.exitCode, 0) << scan.error;
	EXPECT_EQ(scan.out, fFile + "\n");
	// One line for Indexed and none for Plain. The comparison is exact, so any further output on
	// standard error would fail it.
	EXPECT_EQ(scan.error, "lw query: Indexed: checked 1 of 1 files\n");

	// Bounded, it needs no --scan, and with it counts only its candidates.
	const std::string bounded = "BEOS:APP_SIG == \"application/x-vnd.a\" && color == \"red\"";
	Outcome plain = RunLw({"query", bounded});
	ASSERT_EQ(plain.exitCode, 0) << plain.error;
	EXPECT_EQ(plain.out, fFile + "\n");
	EXPECT_EQ(plain.error, "");
	// No file has this name, so the index yields no candidates and the count is 0 of 0, although
	// the volume holds a file.
	Outcome counted = RunLw({"query", "name == \"none\"", "--scan", "--volume", fIndexed});
	EXPECT_EQ(counted.exitCode, 0);
	EXPECT_EQ(counted.out, "");
	EXPECT_EQ(counted.error, "lw query: Indexed: checked 0 of 0 files\n");
	// Giving the option twice is a mistake in the command line, not a harmless repeat.
	EXPECT_EQ(RunLw({"query", unbounded, "--scan", "--scan"}).exitCode, 2);
}

// The bounds that the parser enforces are the ones the help states.
TEST_F(LwFilesCommandTest, QueryHelpStatesTheBoundsOfAPredicate)
{
	Outcome help = RunLw({"query", "--help"});
	ASSERT_EQ(help.exitCode, 0);
	// The numbers come from the parser's own constants, so a limit changed there without the help
	// text fails here.
	EXPECT_NE(help.out.find(std::to_string(QueryPredicate::kMaxComparisons) + " comparisons"),
		std::string::npos) << help.out;
	EXPECT_NE(help.out.find(std::to_string(QueryPredicate::kMaxNesting) + " levels of nesting"),
		std::string::npos) << help.out;
	EXPECT_NE(help.out.find("--scan"), std::string::npos);
}

TEST_F(LwFilesCommandTest, VolumesAndReindex)
{
	// The third line has a relative path. It must be reported by its number while the two good
	// volumes are still listed.
	fTable->Rewrite({fIndexed + " Indexed attr mime query", fPlain + " Plain attr",
		"not/absolute Broken"});
	Outcome before = RunLw({"volumes"});
	ASSERT_EQ(before.exitCode, 0);
	// The table grants "query", but the listing leaves it out until reindex has run; the same line
	// is checked again afterwards with it.
	EXPECT_NE(before.out.find("\tIndexed\t" + fIndexed + "\tattr,mime\n"), std::string::npos)
		<< before.out;
	EXPECT_NE(before.out.find("\tPlain\t" + fPlain + "\tattr\n"), std::string::npos);
	EXPECT_NE(before.error.find("line 3"), std::string::npos);

	Outcome reindex = RunLw({"reindex", fIndexed});
	ASSERT_EQ(reindex.exitCode, 0) << reindex.error;
	EXPECT_EQ(reindex.out, "indexed 1 entries on Indexed (" + fIndexed + ")\n");
	Outcome after = RunLw({"volumes"});
	EXPECT_NE(after.out.find("\tIndexed\t" + fIndexed + "\tattr,mime,query\n"),
		std::string::npos) << after.out;

	Outcome refused = RunLw({"reindex", fPlain});
	EXPECT_EQ(refused.exitCode, 1);
	EXPECT_NE(refused.error.find("takes no queries"), std::string::npos);
	Outcome nowhere = RunLw({"reindex", "/no/such/folder"});
	EXPECT_EQ(nowhere.exitCode, 1);
	EXPECT_NE(nowhere.error.find("no volume holds"), std::string::npos);
	EXPECT_EQ(RunLw({"reindex"}).exitCode, 2);
}

// Outside text (arguments, names, values) reaches the terminal escaped, in
// messages and in listings (attributes, query hits) alike, so that it can neither send the terminal a
// command nor split a line or a field.
TEST_F(LwFilesCommandTest, OutsideTextIsPrintedEscaped)
{
	// Valid UTF-8 is shown as it is, except for C1 controls, which are escaped byte by byte like
	// broken sequences. A backslash is doubled, so that an escape cannot be confused with the same
	// characters typed by a user. The literals before "2J" are split because \x9b would otherwise
	// take the 2 as another hex digit.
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
		// Each row sends the text into an error message by another way: command name, attribute,
		// path, type, message field and volume.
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
			Outcome outcome = RunLw(message.arguments);
			EXPECT_NE(outcome.exitCode, 0);
			EXPECT_NE(outcome.error.find(message.message), std::string::npos) << outcome.error;
			// Messages have no fields, so tabs count as controls here, unlike in the listing
			// below.
			EXPECT_FALSE(HoldsControl(outcome.error, false)) << outcome.error;
		}

		const std::string name = "name-" + text.raw;
		ASSERT_EQ(RunLw({"attr", "write", fFile, name, "value-" + text.raw}).exitCode, 0);
		Outcome list = RunLw({"attr", "list", fFile});
		ASSERT_EQ(list.exitCode, 0) << list.error;
		EXPECT_NE(list.out.find("name-" + text.shown + "\tCSTR\t"), std::string::npos)
			<< list.out;
		EXPECT_FALSE(HoldsControl(list.out, true)) << list.out;
		size_t lines = 0;
		for (size_t start = 0; start < list.out.size(); lines++) {
			size_t end = list.out.find('\n', start);
			// This must end the test and not just note a failure: with npos the next start would
			// wrap to 0 and the loop would never finish.
			ASSERT_NE(end, std::string::npos) << list.out;
			std::string line = list.out.substr(start, end - start);
			// Name, code and size are parted by two tabs; an unescaped tab in the name would make
			// a third.
			EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 2) << line;
			start = end + 1;
		}
		// An unescaped line end in the name would make two lines. The count also relies on each
		// round removing its attribute at the end.
		EXPECT_EQ(lines, 1u) << list.out;
		Outcome read = RunLw({"attr", "read", fFile, name});
		ASSERT_EQ(read.exitCode, 0) << read.error;
		EXPECT_EQ(read.out, "value-" + text.shown + "\n");
		ASSERT_EQ(RunLw({"attr", "remove", fFile, name}).exitCode, 0);

		const std::string file = fIndexed + "/file-" + text.raw;
		storagetest::WriteFile(file, "");
		// Files of earlier rounds stay on the volume, so each round marks its file with a
		// signature made from its label, and the query finds that one alone.
		const std::string mark = std::string("application/x-vnd.test-") + text.label;
		ASSERT_EQ(RunLw({"attr", "write", file, "BEOS:APP_SIG", mark, "--type", "mime"}).exitCode,
			0);
		Outcome query = RunLw({"query", "BEOS:APP_SIG == \"" + mark + "\"", "--volume", fIndexed});
		ASSERT_EQ(query.exitCode, 0) << query.error;
		EXPECT_EQ(query.out, fIndexed + "/file-" + text.shown + "\n");
	}
}

}	// namespace
