// DesktopExec: an Exec value's quoting and field codes as argument vectors,
// the values that are invalid and why, local paths of file: URLs, and
// finding the program.
#include <DesktopExec.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DesktopFixtures.h"

namespace {

// Follows an Exec value through DesktopExec: SetTo parses and checks it, then Arguments fills in
// URLs and the entry's own details and gives an argument vector that needs no shell. Expand does
// both steps for the tests of valid values. Refused input must leave the caller's output as it
// was, so those tests fill it with "unchanged" first. QuoteProgram, LocalPath and FindProgram are
// static and are tested on their own.
typedef std::vector<std::string> Strings;

// In this order they fill %i, %c and %k: the icon, the name and the path of the entry.
const DesktopExec::Context kContext = {"viewer-icon", "Link Viewer", "/apps/viewer.desktop"};

// Uses EXPECT because ASSERT cannot return from a function that has a value. After a failure it
// goes on, so the caller's comparison usually fails as well, with the Exec value named here.
Strings Expand(const std::string& exec, const Strings& urls)
{
	DesktopExec parsed;
	EXPECT_EQ(parsed.SetTo(exec), B_OK) << exec << ": " << parsed.Error();
	Strings arguments;
	EXPECT_EQ(parsed.Arguments(urls, kContext, &arguments), B_OK) << exec;
	return arguments;
}

TEST(DesktopExecTest, QuotingIsUndoneFirst)
{
	// The values as KeyFile gives them, after the string escapes: the file
	// itself writes each backslash twice.
	const struct {
		// C++ escapes add a layer: the text written "\"a\\\"b\"" here is "a\"b" in the value and
		// becomes a"b as an argument.
		const char* exec;
		// Quotes with nothing between them still make an argument, so viewer "" gives two. Runs of
		// spaces and tabs make none.
		Strings arguments;
	} kCases[] = {
		{"viewer", {"viewer"}},
		{"  viewer \t a\tb  ", {"viewer", "a", "b"}},
		{"viewer \"two words\"", {"viewer", "two words"}},
		{"viewer \"\"", {"viewer", ""}},
		{"\"/opt/My Apps/viewer\" x", {"/opt/My Apps/viewer", "x"}},
		{"viewer \"a\\\"b\" \"\\`c\\`\" \"\\$HOME\" \"back\\\\slash\"",
			{"viewer", "a\"b", "`c`", "$HOME", "back\\slash"}},
		// Reserved characters are plain text inside quotes.
		{"viewer \"a;b|c&d<e>f~g*h?i#j(k)l'm\"", {"viewer", "a;b|c&d<e>f~g*h?i#j(k)l'm"}},
		// A quoted part inside an argument joins it.
		{"viewer --name=\"a b\"c", {"viewer", "--name=a bc"}},
		{"viewer \"100%%\"", {"viewer", "100%"}},
		{"viewer a=b,c:d@e", {"viewer", "a=b,c:d@e"}},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.exec);
		EXPECT_EQ(Expand(test.exec, {}), test.arguments);
	}
}

// A program written by QuoteProgram is read back as the program, and a
// field code after it still counts.
TEST(DesktopExecTest, AQuotedProgramReadsBack)
{
	const struct {
		const char* program;
		// Quotes are added only where the path needs them, and inside them a backslash goes before
		// each ", `, $ and backslash. A % is doubled with or without quotes, or it would be read
		// as the start of a field code.
		const char* written;
	} kCases[] = {
		{"/usr/bin/viewer", "/usr/bin/viewer"},
		{"/opt/My Apps/viewer", "\"/opt/My Apps/viewer\""},
		{"/opt/a\"b`c$d\\e", "\"/opt/a\\\"b\\`c\\$d\\\\e\""},
		{"/opt/it's;(mine)", "\"/opt/it's;(mine)\""},
		{"/opt/100%/viewer", "/opt/100%%/viewer"},
		{"/opt/100% sure/viewer", "\"/opt/100%% sure/viewer\""},
		{"/opt/tab\there", "\"/opt/tab\there\""},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.program);
		std::string written = DesktopExec::QuoteProgram(test.program);
		EXPECT_EQ(written, test.written);
		// The %u stays outside the quotes, where a field code is allowed, so the result must be
		// exactly two arguments: the program and the URL.
		EXPECT_EQ(Expand(written + " %u", {"http://h/"}), (Strings{test.program, "http://h/"}));
	}
}

TEST(DesktopExecTest, FieldCodes)
{
	// The space, & and $HOME would be split or expanded by a shell; here they must arrive
	// untouched in one argument.
	const std::string kURL = "http://127.0.0.1:9/a b?x=1&y=$HOME";
	// %3F is a question mark that belongs to the name. It must survive as ?, while a bare ? would
	// begin a query and be cut off.
	const std::string kFile = "file:///home/user/My%20File%3F.txt";
	// %i is the one code here that makes two arguments, --icon and the icon. An argument with
	// other text stays when its code gives nothing, so --url=%u without a URL leaves "--url=".
	const struct {
		const char* exec;
		Strings urls;
		Strings arguments;
	} kCases[] = {
		// The URL is one argument, whatever it holds.
		{"viewer %u", {kURL}, {"viewer", kURL}},
		{"viewer %U", {kURL, "mailto:a@b"}, {"viewer", kURL, "mailto:a@b"}},
		{"viewer --url=%u --x", {kURL}, {"viewer", "--url=" + kURL, "--x"}},
		// No URL: the code gives no argument, and an empty one is not made.
		{"viewer %u", {}, {"viewer"}},
		{"viewer %U", {}, {"viewer"}},
		{"viewer --url=%u", {}, {"viewer", "--url="}},
		// Files: the local path, percent-decoded.
		{"viewer %f", {kFile}, {"viewer", "/home/user/My File?.txt"}},
		{"viewer %F", {kFile, "file:/tmp/b"}, {"viewer", "/home/user/My File?.txt", "/tmp/b"}},
		{"viewer %i %u", {kURL}, {"viewer", "--icon", "viewer-icon", kURL}},
		{"viewer %c %k", {}, {"viewer", "Link Viewer", "/apps/viewer.desktop"}},
		{"viewer --title=%c", {}, {"viewer", "--title=Link Viewer"}},
		{"viewer 100%% %%u", {}, {"viewer", "100%", "%u"}},
		// Deprecated codes are removed, and an argument of nothing else too.
		{"viewer %d %D %n %N %v %m %u", {kURL}, {"viewer", kURL}},
		{"viewer x%my %u", {kURL}, {"viewer", "xy", kURL}},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.exec);
		EXPECT_EQ(Expand(test.exec, test.urls), test.arguments);
	}

	DesktopExec noIcon;
	ASSERT_EQ(noIcon.SetTo("viewer %i %u"), B_OK);
	Strings arguments;
	// With an empty icon %i gives nothing at all; a --icon left alone would take the URL after it
	// as its value.
	ASSERT_EQ(noIcon.Arguments({kURL}, {"", "Viewer", "/v.desktop"}, &arguments), B_OK);
	EXPECT_EQ(arguments, (Strings{"viewer", kURL}));
}

TEST(DesktopExecTest, WhatAnExecTakes)
{
	// An Exec that takes nothing is still valid here; refusing it is left to DesktopEntry. In
	// "%%u" the pair is a plain percent sign and the u is text, so no field code is there.
	const struct {
		const char* exec;
		DesktopExec::Takes takes;
		bool several;
	} kCases[] = {
		{"viewer %u", DesktopExec::Takes::kURLs, false},
		{"viewer %U", DesktopExec::Takes::kURLs, true},
		{"viewer %f", DesktopExec::Takes::kFiles, false},
		{"viewer %F", DesktopExec::Takes::kFiles, true},
		{"viewer %i %c %k", DesktopExec::Takes::kNothing, false},
		{"viewer \"%%u\"", DesktopExec::Takes::kNothing, false},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.exec);
		DesktopExec exec;
		ASSERT_EQ(exec.SetTo(test.exec), B_OK) << exec.Error();
		EXPECT_EQ(exec.TakesWhat(), test.takes);
		EXPECT_EQ(exec.TakesSeveral(), test.several);
		EXPECT_EQ(exec.Program(), "viewer");
	}
}

TEST(DesktopExecTest, InvalidValuesSayWhy)
{
	const struct {
		// When several faults meet, one is reported: in the value that ends with a backslash
		// inside an open quote, it is the backslash and not the quote.
		const char* exec;
		const char* error;
	} kCases[] = {
		{"", "names no program"},
		{"   ", "names no program"},
		{"viewer %z", "unknown field code %z"},
		{"viewer %", "a lone %"},
		{"viewer % %u", "a lone %"},
		{"viewer \"%u\"", "field code inside quotes"},
		{"sh -c \"open %u\"", "field code inside quotes"},
		{"viewer %u \"unclosed", "not closed"},
		{"viewer \"a\\qb\"", "a backslash inside quotes"},
		{"viewer \"a\\", "a backslash inside quotes"},
		{"viewer 'a b'", "reserved character '"},
		{"viewer a\\b", "reserved character \\"},
		{"viewer $HOME", "reserved character $"},
		{"viewer a|b", "reserved character |"},
		{"viewer ~/x", "reserved character ~"},
		{"viewer #x", "reserved character #"},
		{"viewer --urls=%U", "%U inside a longer argument"},
		{"viewer x%F", "%F inside a longer argument"},
		{"viewer --%i", "%i inside a longer argument"},
		{"viewer %u %U", "more than one of"},
		{"viewer %f %u", "more than one of"},
		{"%u viewer", "the program is a field code"},
		{"\"\" %u", "the program is an empty text"},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.exec);
		DesktopExec exec;
		EXPECT_EQ(exec.SetTo(test.exec), B_BAD_VALUE);
		EXPECT_EQ(exec.InitCheck(), B_BAD_VALUE);
		EXPECT_NE(exec.Error().find(test.error), std::string::npos) << exec.Error();
		// A failed SetTo leaves no program behind, so a caller cannot start one from half a parse.
		EXPECT_EQ(exec.Program(), "");
		Strings arguments = {"unchanged"};
		// Arguments answers B_NO_INIT, not the B_BAD_VALUE of the parse: here the object is at
		// fault, not the URLs.
		EXPECT_EQ(exec.Arguments({}, kContext, &arguments), B_NO_INIT);
		EXPECT_EQ(arguments, Strings{"unchanged"});
	}
}

TEST(DesktopExecTest, URLsThatTheExecCannotTake)
{
	DesktopExec one, files;
	ASSERT_EQ(one.SetTo("viewer %u"), B_OK);
	ASSERT_EQ(files.SetTo("viewer %F"), B_OK);
	Strings arguments = {"unchanged"};
	// One launch for each URL is the caller's to make.
	EXPECT_EQ(one.Arguments({"http://a", "http://b"}, kContext, &arguments), B_BAD_VALUE);
	// The first URL is fine and the second is not. Nothing of the first may reach the output, so
	// the whole list has to be checked before it is written.
	EXPECT_EQ(files.Arguments({"file:///a", "http://b"}, kContext, &arguments), B_BAD_VALUE);
	EXPECT_EQ(arguments, Strings{"unchanged"});
	// Success replaces the old contents and does not append, so "unchanged" is gone. The scheme is
	// matched in any case, and localhost counts as this machine.
	ASSERT_EQ(files.Arguments({"file:///a", "FILE://localhost/b"}, kContext, &arguments), B_OK);
	EXPECT_EQ(arguments, (Strings{"viewer", "/a", "/b"}));
}

TEST(DesktopExecTest, LocalPathsOfFileURLs)
{
	// The host must be empty or localhost and the path absolute. The path ends at a ? or #, and
	// then %XX is decoded, so %2f becomes a real slash. %00 is refused because a C string would
	// end there, as are %zz and %4, which are not two hex digits.
	const struct {
		const char* url;
		status_t status;
		const char* path;
	} kCases[] = {
		{"file:///home/user/a%20b.txt", B_OK, "/home/user/a b.txt"},
		{"file://localhost/etc/hosts", B_OK, "/etc/hosts"},
		{"File://LOCALHOST/x", B_OK, "/x"},
		{"file:/tmp/x", B_OK, "/tmp/x"},
		{"file:///tmp/a%2fb", B_OK, "/tmp/a/b"},
		{"file:///tmp/x?query#fragment", B_OK, "/tmp/x"},
		{"file:///tmp/%C3%A9", B_OK, "/tmp/\xc3\xa9"},
		{"file://otherhost/tmp/x", B_BAD_VALUE, nullptr},
		{"file://", B_BAD_VALUE, nullptr},
		{"file:relative", B_BAD_VALUE, nullptr},
		{"file:///tmp/%00", B_BAD_VALUE, nullptr},
		{"file:///tmp/%zz", B_BAD_VALUE, nullptr},
		{"file:///tmp/%4", B_BAD_VALUE, nullptr},
		{"http://example.com/x", B_BAD_VALUE, nullptr},
		{"", B_BAD_VALUE, nullptr},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.url);
		std::string path = "unchanged";
		EXPECT_EQ(DesktopExec::LocalPath(test.url, &path), test.status);
		// A null path marks a refused URL, where the output must keep its old text.
		EXPECT_EQ(path, test.path != nullptr ? test.path : "unchanged");
	}
}

TEST(DesktopExecTest, FindingThePrograms)
{
	storagetest::FixtureDesktop desktop;
	std::string program = desktop.AddProgram("viewer");
	storagetest::WriteFile(desktop.Bin() + "/not-executable", "x");
	// Folders usually carry the execute permission too, so that permission alone does not make
	// something a program.
	std::filesystem::create_directories(desktop.Bin() + "/folder");

	EXPECT_EQ(DesktopExec::FindProgram("viewer"), program);
	// An absolute path is checked as it stands, without $PATH, but must still be executable, as
	// the plain file below shows.
	EXPECT_EQ(DesktopExec::FindProgram(program), program);
	EXPECT_EQ(DesktopExec::FindProgram("not-executable"), "");
	EXPECT_EQ(DesktopExec::FindProgram(desktop.Bin() + "/not-executable"), "");
	EXPECT_EQ(DesktopExec::FindProgram("folder"), "");
	EXPECT_EQ(DesktopExec::FindProgram("missing-program"), "");
	EXPECT_EQ(DesktopExec::FindProgram(""), "");
	// A relative path is neither looked up nor taken from the working folder.
	EXPECT_EQ(DesktopExec::FindProgram("bin/viewer"), "");
	{
		// Empty and relative folders of $PATH are not searched.
		lwtest::ScopedVariable path("PATH", (":bin:" + desktop.Root() + "/none").c_str());
		// $PATH has three elements here: an empty one, which a shell would take as the working
		// folder, the relative bin, and an absolute folder without the program. Nothing is left to
		// find.
		EXPECT_EQ(DesktopExec::FindProgram("viewer"), "");
	}
}

}	// namespace
