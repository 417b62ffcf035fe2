// lw open of a link whose preferred application is a desktop entry runs
// the entry the desktop's way: its Exec as an argument vector with the URL
// as one argument (whatever the URL holds), the field codes, Path= as the
// working folder, Terminal=true through x-terminal-emulator or refused
// without one; found through the file that stands for the entry (the
// program's choice makes it the type's app hint) or, when there is none,
// by the signature's desktop ID.
#include <DesktopAppFiles.h>
#include <DesktopApplications.h>

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include <Entry.h>
#include <MimeType.h>

#include "BuiltPrograms.h"
#include "DesktopFixtures.h"
#include "ScopedVariable.h"

namespace {

typedef std::vector<std::string> Strings;

const char kHttp[] = "application/x-vnd.Be.URL.http";
const char kFile[] = "application/x-vnd.Be.URL.file";
const char kSignature[] = "application/x-vnd.desktop.recorder";
// The link of the issue: a blank, a query, and what a shell would expand.
const char kLink[] = "http://127.0.0.1:9/a b?x=1&y=$HOME";

// Records its arguments, one a line after their count, then its working
// folder. Written for /bin/sh with builtins only, so $PATH may hold
// nothing but the fixture's folder.
const char kRecorder[] =
	"#!/bin/sh\n"
	"{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; pwd; }"
	" > \"$LW_OPEN_TEST_RECORD\"\n";

class OpenDesktopEntryTest : public testing::Test {
protected:
	void SetUp() override
	{
		fRecorder = fDesktop.Bin() + "/recorder";
		storagetest::WriteFile(fRecorder, kRecorder);
		std::filesystem::permissions(fRecorder, std::filesystem::perms::owner_all);
		fRecord = lwtest::MakeTemporaryFolder("record") + "/arguments";
		fRecordVariable = std::make_unique<lwtest::ScopedVariable>("LW_OPEN_TEST_RECORD",
			fRecord.c_str());
		// Nothing of the machine's own: no terminal emulator it may have.
		fPath = std::make_unique<lwtest::ScopedVariable>("PATH", fDesktop.Bin().c_str());
		fWorkingFolder = lwtest::MakeTemporaryFolder("working");
	}

	// Installs the recorder's entry with these lines, synchronises, and
	// makes it the preferred application of http and file links.
	void Install(const std::vector<std::string>& lines)
	{
		std::vector<std::string> all = {"Type=Application", "Name=Recorder", "Icon=recorder-icon",
			"MimeType=x-scheme-handler/http;x-scheme-handler/file;"};
		all.insert(all.end(), lines.begin(), lines.end());
		fEntryPath = fDesktop.AddEntry(1, "recorder.desktop", storagetest::EntryText(all));
		// Settled, so that lw's own first use finds the desktop as this
		// synchronisation left it.
		fDesktop.Settle();
		DesktopApplications::SyncResult result;
		ASSERT_EQ(DesktopApplications::Synchronize(&result), B_OK);
		ASSERT_EQ(BMimeType(kHttp).SetPreferredApp(kSignature), B_OK);
		ASSERT_EQ(BMimeType(kFile).SetPreferredApp(kSignature), B_OK);
	}

	lwtest::CommandResult Open(const std::string& url)
	{
		std::filesystem::remove(fRecord);
		return lwtest::RunLw({"open", "--wait", url});
	}

	// What the recorder wrote: its arguments, then its working folder.
	Strings Recorded()
	{
		std::string text = storagetest::ReadFile(fRecord);
		Strings lines;
		size_t start = 0;
		while (start < text.size()) {
			size_t end = text.find('\n', start);
			lines.push_back(text.substr(start, end - start));
			start = end + 1;
		}
		if (lines.empty())
			return lines;
		lines.erase(lines.begin());	// the count, which the lines show
		return lines;
	}

	storagetest::FixtureDesktop fDesktop{1, storagetest::Configuration::kOwn};
	std::string fRecorder;
	std::string fRecord;
	std::string fEntryPath;
	std::string fWorkingFolder;
	std::unique_ptr<lwtest::ScopedVariable> fRecordVariable;
	std::unique_ptr<lwtest::ScopedVariable> fPath;
};

TEST_F(OpenDesktopEntryTest, TheExecRunsWithTheLinkAsOneArgument)
{
	const struct {
		const char* exec;
		std::string url;
		Strings arguments;	// after the program
	} kCases[] = {
		{"recorder %u", kLink, {kLink}},
		{"recorder %U", kLink, {kLink}},
		{"recorder --new-window %u", kLink, {"--new-window", kLink}},
		{"\"recorder\" \"--name=a b\" %u", kLink, {"--name=a b", kLink}},
		{"recorder --url=%u", kLink, {std::string("--url=") + kLink}},
		// Shell syntax in a link stays inside its one argument.
		{"recorder %u", "http://example.org/?q='x'&r=\"$(touch pwned)\";ls",
			{"http://example.org/?q='x'&r=\"$(touch pwned)\";ls"}},
		{"recorder %i %c %k %u %%", kLink, {"--icon", "recorder-icon", "Recorder", "", kLink, "%"}},
		// A file: URL reaches an entry of local files as its path.
		{"recorder %f", "file:///tmp/a%20b.txt", {"/tmp/a b.txt"}},
		{"recorder %F", "file://localhost/tmp/c.txt", {"/tmp/c.txt"}},
		// Deprecated codes are dropped.
		{"recorder %d %m %u", kLink, {kLink}},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.exec);
		Install({std::string("Exec=") + test.exec, "Path=" + fWorkingFolder});
		lwtest::CommandResult result = Open(test.url);
		ASSERT_EQ(result.exitStatus, 0) << result.errors;
		Strings expected = test.arguments;
		for (std::string& argument : expected) {
			if (argument.empty())
				argument = fEntryPath;	// %k
		}
		expected.push_back(fWorkingFolder);
		EXPECT_EQ(Recorded(), expected);
	}
	EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST_F(OpenDesktopEntryTest, WithoutPathTheWorkingFolderIsLwsOwn)
{
	Install({"Exec=recorder %u"});
	ASSERT_EQ(Open(kLink).exitStatus, 0);
	EXPECT_EQ(Recorded(), (Strings{kLink, std::filesystem::current_path().string()}));
}

TEST_F(OpenDesktopEntryTest, WhatCannotBeOpenedIsRefusedWithAMessage)
{
	const struct {
		std::vector<std::string> lines;
		std::string url;
		const char* message;
	} kCases[] = {
		{{"Exec=recorder %f"}, kLink, "opens local files only"},
		{{"Exec=recorder %u", "Path=/nonexistent/folder"}, kLink, "/nonexistent/folder"},
		{{"Exec=recorder %u", "Terminal=true"}, kLink, "no x-terminal-emulator"},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.message);
		Install(test.lines);
		lwtest::CommandResult result = Open(test.url);
		EXPECT_EQ(result.exitStatus, 1);
		EXPECT_NE(result.errors.find(test.message), std::string::npos) << result.errors;
		EXPECT_FALSE(std::filesystem::exists(fRecord));
	}
}

TEST_F(OpenDesktopEntryTest, ATerminalEntryRunsInTheTerminalEmulator)
{
	// A terminal emulator that records, and runs what follows -e.
	std::string terminal = fDesktop.Bin() + "/x-terminal-emulator";
	storagetest::WriteFile(terminal,
		"#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$LW_OPEN_TEST_RECORD.terminal\"\n"
		"shift\nexec \"$@\"\n");
	std::filesystem::permissions(terminal, std::filesystem::perms::owner_all);
	Install({"Exec=recorder %u", "Terminal=true", "Path=" + fWorkingFolder});
	lwtest::CommandResult result = Open(kLink);
	ASSERT_EQ(result.exitStatus, 0) << result.errors;
	EXPECT_EQ(storagetest::ReadFile(fRecord + ".terminal"),
		"-e\n" + fRecorder + "\n" + kLink + "\n");
	EXPECT_EQ(Recorded(), (Strings{kLink, fWorkingFolder}));
}

TEST_F(OpenDesktopEntryTest, TheFileThatStandsForTheEntryOrItsID)
{
	Install({"Exec=recorder %u"});
	// As the program chooses: the type's app hint is the entry's file.
	std::string file = DesktopAppFiles::Folder() + "/Recorder";
	entry_ref ref;
	ASSERT_EQ(BEntry(file.c_str()).GetRef(&ref), B_OK);
	ASSERT_EQ(BMimeType(kHttp).SetAppHint(&ref), B_OK);
	ASSERT_EQ(Open(kLink).exitStatus, 0);
	EXPECT_EQ(Recorded(), (Strings{kLink, std::filesystem::current_path().string()}));

	// Without the file (a volume that takes no attributes has none), the
	// signature's desktop ID leads to the entry.
	std::filesystem::remove(file);
	lwtest::CommandResult result = Open(kLink);
	ASSERT_EQ(result.exitStatus, 0) << result.errors;
	EXPECT_FALSE(std::filesystem::exists(file));
	EXPECT_EQ(Recorded(), (Strings{kLink, std::filesystem::current_path().string()}));

	// An entry that went away is reported, not guessed at.
	std::filesystem::remove(fEntryPath);
	result = Open(kLink);
	EXPECT_EQ(result.exitStatus, 1);
	EXPECT_NE(result.errors.find("no usable desktop entry recorder.desktop"), std::string::npos)
		<< result.errors;
}

// While the desktop's folders list what they listed at the last
// synchronisation, lw open reads the one file that the database names for
// the entry; that file is read as it is now, and one that changed or went
// away since, even in the same tick of the folders' clock (their times put
// back as they were), leads to the folders as they are now: the entry
// beneath it, or none when a hidden one hides it.
TEST_F(OpenDesktopEntryTest, AnEntryChangedBehindTheDatabasesBackOpensAsItIsNow)
{
	const std::string cwd = std::filesystem::current_path().string();
	const std::string user = fDesktop.Applications(0) + "/recorder.desktop";
	auto write = [](const std::string& path, const std::vector<std::string>& lines) {
		std::vector<std::string> all = {"Type=Application", "Name=Recorder",
			"MimeType=x-scheme-handler/http;"};
		all.insert(all.end(), lines.begin(), lines.end());
		storagetest::WriteFile(path, storagetest::EntryText(all));
	};
	auto remove = [](const std::string& path) { std::filesystem::remove(path); };
	const struct {
		const char* what;
		bool userOwns;	// the user's entry of the ID, above the system's
		std::function<void(const std::string& owner)> change;
		bool keepFolderTimes;
		Strings recorded;	// empty: refused
	} kCases[] = {
		{"edited in place", false,
			[&](const std::string& owner) { write(owner, {"Exec=recorder --edited %u"}); },
			true, {"--edited", kLink, cwd}},
		{"hidden in place", false,
			[&](const std::string& owner) { write(owner, {"Exec=recorder %u", "Hidden=true"}); },
			true, {}},
		{"removed", false, remove, true, {}},
		{"removed, the folder's time changed", false, remove, false, {}},
		{"the user's removed", true, remove, true, {kLink, cwd}},
		{"the user's hidden in place", true,
			[&](const std::string& owner) { write(owner, {"Exec=recorder %u", "Hidden=true"}); },
			true, {}},
		{"shadowed by a new entry of the user's", false,
			[&](const std::string&) { write(user, {"Exec=recorder --user %u"}); },
			false, {"--user", kLink, cwd}},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.what);
		std::filesystem::remove(user);
		if (test.userOwns)
			write(user, {"Exec=recorder --user %u"});
		Install({"Exec=recorder %u"});
		// The choice changed the user's association file: synchronised
		// again once settled, the desktop is as the database last read it.
		fDesktop.Settle();
		DesktopApplications::SyncResult result;
		ASSERT_EQ(DesktopApplications::Synchronize(&result), B_OK);
		ASSERT_EQ(Open(kLink).exitStatus, 0);
		ASSERT_EQ(Recorded(),
			test.userOwns ? (Strings{"--user", kLink, cwd}) : (Strings{kLink, cwd}));
		std::vector<struct stat> before(2);
		for (int folder : {0, 1})
			ASSERT_EQ(stat(fDesktop.Applications(folder).c_str(), &before[folder]), 0);
		test.change(test.userOwns ? user : fEntryPath);
		for (int folder = 0; test.keepFolderTimes && folder < 2; folder++) {
			timespec times[2] = {before[folder].st_atim, before[folder].st_mtim};
			ASSERT_EQ(utimensat(AT_FDCWD, fDesktop.Applications(folder).c_str(), times, 0), 0);
		}
		lwtest::CommandResult opened = Open(kLink);
		if (test.recorded.empty()) {
			EXPECT_EQ(opened.exitStatus, 1);
			EXPECT_NE(opened.errors.find("no usable desktop entry recorder.desktop"),
				std::string::npos) << opened.errors;
			EXPECT_FALSE(std::filesystem::exists(fRecord));
			continue;
		}
		EXPECT_EQ(opened.exitStatus, 0) << opened.errors;
		EXPECT_EQ(Recorded(), test.recorded);
	}
}

}	// namespace

// A choice that another program wrote into the user's association files
// just before (as xdg-mime default does, within the time its stamp is
// unsettled) is the one that opens the link, and so is the next one made
// through the type database.
TEST_F(OpenDesktopEntryTest, TheChoiceMadeJustBeforeOpensTheLink)
{
	fDesktop.AddEntry(1, "other.desktop", storagetest::EntryText({"Type=Application",
		"Name=Other", "Exec=recorder --other %u", "MimeType=x-scheme-handler/http;"}));
	Install({"Exec=recorder %u"});
	const std::string here = std::filesystem::current_path().string();
	lwtest::CommandResult result = Open(kLink);
	EXPECT_EQ(result.exitStatus, 0) << result.errors;
	EXPECT_EQ(Recorded(), (Strings{kLink, here}));

	storagetest::WriteFile(fDesktop.ConfigHome() + "/mimeapps.list",
		"[Default Applications]\nx-scheme-handler/http=other.desktop\n");
	result = Open(kLink);
	EXPECT_EQ(result.exitStatus, 0) << result.errors;
	EXPECT_EQ(Recorded(), (Strings{"--other", kLink, here}));

	ASSERT_EQ(BMimeType(kHttp).SetPreferredApp(kSignature), B_OK);
	result = Open(kLink);
	EXPECT_EQ(result.exitStatus, 0) << result.errors;
	EXPECT_EQ(Recorded(), (Strings{kLink, here}));
}

// The user chose nothing (None): the desktop's own default opens the link,
// here the one a system folder's file names, as the desktop's tools would.
TEST_F(OpenDesktopEntryTest, WithoutAChoiceTheDesktopsDefaultOpensTheLink)
{
	Install({"Exec=recorder %u"});
	ASSERT_EQ(BMimeType(kHttp).SetPreferredApp(nullptr), B_OK);
	lwtest::CommandResult result = Open(kLink);
	EXPECT_EQ(result.exitStatus, 0) << result.errors;
	EXPECT_EQ(Recorded(), (Strings{kLink, std::filesystem::current_path().string()}));

	storagetest::WriteFile(fDesktop.SystemConfig() + "/mimeapps.list",
		"[Default Applications]\nx-scheme-handler/http=recorder.desktop\n");
	std::filesystem::remove(fDesktop.ConfigHome() + "/mimeapps.list");
	result = Open(kLink);
	EXPECT_EQ(result.exitStatus, 0) << result.errors;
	EXPECT_EQ(Recorded(), (Strings{kLink, std::filesystem::current_path().string()}));
	char signature[B_MIME_TYPE_LENGTH];
	EXPECT_EQ(BMimeType(kHttp).GetPreferredApp(signature), B_ENTRY_NOT_FOUND)
		<< "a system folder's default is no choice of the user's";

	// Nothing to fall back on: the entry is gone.
	std::filesystem::remove(fEntryPath);
	result = Open(kLink);
	EXPECT_EQ(result.exitStatus, 1);
	EXPECT_NE(result.errors.find("no application is chosen"), std::string::npos) << result.errors;
}
