// UserAssociations: a choice and its removal, byte for byte in every file of
// the settings folder: the plain list always, a desktop's own list only where
// it holds the key; a failure leaves every file as it was, also for every
// fault of the host; and the desktop's own tools, run in the same temporary
// home, answer what was chosen and, after a removal, what they answered
// before.
#include <UserAssociations.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "AssociationTexts.h"
#include "DesktopFixtures.h"
#include "FolderSnapshot.h"
#include "ScopedVariable.h"
#include "ScriptedCalls.h"
#include "StorageFixtures.h"

using lwtest::ScopedVariable;
using storagetest::FolderSnapshot;
using storagetest::HostCall;
using storagetest::ScriptedCalls;
using storagetest::SnapshotOf;

namespace {

const std::string kUsual = storagetest::UsualFile("x-scheme-handler/http=a.desktop\n");
const std::string kUsualChosen = storagetest::UsualFile("x-scheme-handler/http=b.desktop\n");
const std::string kUsualRemoved = storagetest::UsualFile("");
const char* const kDesktopOwn = "[Default Applications]\nx-scheme-handler/http=a.desktop\n";
const char* const kDesktopOwnChosen = "[Default Applications]\nx-scheme-handler/http=b.desktop\n";
const char* const kDesktopOwnRemoved = "[Default Applications]\n";
const char* const kOtherKeysOnly = "[Default Applications]\r\ntext/html=a.desktop\r\n";
const char* const kNewFile = "[Default Applications]\nx-scheme-handler/http=b.desktop\n";

FolderSnapshot::value_type File(const char* leaf, const std::string& content, mode_t mode = 0640)
{
	return {leaf, storagetest::File(content, mode)};
}

// A settings folder of its own for each case, and the desktops of the case.
class UserAssociationsTest : public testing::Test {
protected:
	void SetUp() override
	{
		fParent = lwtest::MakeTemporaryFolder("settings");
		fFolder = fParent + "/config";
		fConfigHome = std::make_unique<ScopedVariable>("XDG_CONFIG_HOME", fFolder.c_str());
		fUmask = umask(022);
	}

	void TearDown() override { umask(fUmask); }

	// The folder with the files (nullopt: no folder at all).
	void Fill(const std::optional<FolderSnapshot>& files)
	{
		std::filesystem::remove_all(fFolder);
		if (!files)
			return;
		ASSERT_EQ(0, mkdir(fFolder.c_str(), 0755));
		for (const auto& [leaf, entry] : *files) {
			std::string path = fFolder + "/" + leaf;
			if (entry.kind == 'l') {
				ASSERT_EQ(0, symlink(entry.content.c_str(), path.c_str()));
			} else if (entry.kind == 'd') {
				ASSERT_EQ(0, mkdir(path.c_str(), entry.mode));
			} else {
				storagetest::WriteFile(path, entry.content);
				ASSERT_EQ(0, chmod(path.c_str(), entry.mode));
			}
		}
	}

	// The folder's entries, and "(no folder)" with mode 0 when it is missing.
	FolderSnapshot Snapshot() const
	{
		struct stat info;
		if (stat(fFolder.c_str(), &info) != 0)
			return FolderSnapshot{{"(no folder)", storagetest::SnapshotEntry{'?', 0, ""}}};
		FolderSnapshot snapshot = SnapshotOf(fFolder);
		snapshot["."] = storagetest::SnapshotEntry{'d', info.st_mode & 07777, ""};
		return snapshot;
	}

	// What a snapshot of files in a folder of mode 0755 looks like.
	static FolderSnapshot InFolder(FolderSnapshot files, mode_t folderMode = 0755)
	{
		files["."] = storagetest::SnapshotEntry{'d', folderMode, ""};
		return files;
	}

	std::string fParent;
	std::string fFolder;
	std::unique_ptr<ScopedVariable> fConfigHome;
	mode_t fUmask;
	ScriptedCalls fCalls;
};

}	// namespace


TEST_F(UserAssociationsTest, TheKeyIsTheSchemeInLowerCase)
{
	EXPECT_EQ("x-scheme-handler/http", UserAssociations::SchemeKey("http"));
	EXPECT_EQ("x-scheme-handler/svn+ssh", UserAssociations::SchemeKey("SVN+SSH"));
}

TEST_F(UserAssociationsTest, EachDesktopNamesOneFile)
{
	const struct {
		const char* desktops;
		std::vector<std::string> names;
	} kCases[] = {
		{nullptr, {}},
		{"", {}},
		{"GNOME", {"gnome-mimeapps.list"}},
		{"ubuntu:GNOME", {"ubuntu-mimeapps.list", "gnome-mimeapps.list"}},
		{"KDE::X-Test:kde", {"kde-mimeapps.list", "x-test-mimeapps.list"}},
		{"../etc:a/b:XFCE", {"xfce-mimeapps.list"}},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.desktops ? test.desktops : "(unset)");
		ScopedVariable desktops("XDG_CURRENT_DESKTOP", test.desktops);
		EXPECT_EQ(test.names, UserAssociations::DesktopFileNames());
	}
}

// After each choice, the settings folder holds exactly what the case says:
// the plain list changed in the key's line alone (or made), a desktop's own
// list changed only where it held the key, every mode and link as it was.
TEST_F(UserAssociationsTest, AChoiceChangesTheKeysLineAndNothingElse)
{
	const struct {
		const char* name;
		const char* desktops;
		const char* scheme;
		std::optional<FolderSnapshot> before;
		FolderSnapshot after;
	} kCases[] = {
		{"no settings folder: made, mode 0700", nullptr, "http", std::nullopt,
			InFolder({File("mimeapps.list", kNewFile, 0644)}, 0700)},
		{"no file", nullptr, "http", FolderSnapshot{},
			InFolder({File("mimeapps.list", kNewFile, 0644)})},
		{"a file with comments, other groups and keys", nullptr, "http",
			FolderSnapshot{File("mimeapps.list", kUsual)},
			InFolder({File("mimeapps.list", kUsualChosen)})},
		{"a CRLF file without the key", nullptr, "http",
			FolderSnapshot{File("mimeapps.list", kOtherKeysOnly, 0600)},
			InFolder({File("mimeapps.list",
				std::string(kOtherKeysOnly) + "x-scheme-handler/http=b.desktop\r\n", 0600)})},
		{"the scheme in capitals", nullptr, "HTTP", FolderSnapshot{File("mimeapps.list", kUsual)},
			InFolder({File("mimeapps.list", kUsualChosen)})},
		{"a desktop's file with the key", "X-Test", "http",
			FolderSnapshot{File("mimeapps.list", kUsual),
				File("x-test-mimeapps.list", kDesktopOwn)},
			InFolder({File("mimeapps.list", kUsualChosen),
				File("x-test-mimeapps.list", kDesktopOwnChosen)})},
		{"a desktop's file without the key", "X-Test", "http",
			FolderSnapshot{File("mimeapps.list", kUsual),
				File("x-test-mimeapps.list", kOtherKeysOnly)},
			InFolder({File("mimeapps.list", kUsualChosen),
				File("x-test-mimeapps.list", kOtherKeysOnly)})},
		{"no desktop's file: none is made", "X-Test", "http",
			FolderSnapshot{File("mimeapps.list", kUsual)},
			InFolder({File("mimeapps.list", kUsualChosen)})},
		{"two desktops, one file with the key", "GNOME:X-Test", "http",
			FolderSnapshot{File("gnome-mimeapps.list", kOtherKeysOnly),
				File("x-test-mimeapps.list", kDesktopOwn, 0600)},
			InFolder({File("mimeapps.list", kNewFile, 0644),
				File("gnome-mimeapps.list", kOtherKeysOnly),
				File("x-test-mimeapps.list", kDesktopOwnChosen, 0600)})},
		{"the plain file a link", nullptr, "http",
			FolderSnapshot{{"mimeapps.list", storagetest::Link("kept/../real.list")},
				{"kept", storagetest::SnapshotEntry{'d', 0755, ""}},
				File("real.list", kUsual)},
			InFolder({{"mimeapps.list", storagetest::Link("kept/../real.list")},
				{"kept", storagetest::SnapshotEntry{'d', 0755, ""}},
				File("real.list", kUsualChosen)})},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.name);
		Fill(test.before);
		ScopedVariable desktops("XDG_CURRENT_DESKTOP", test.desktops);
		EXPECT_EQ(B_OK, UserAssociations::SetChoice(test.scheme, "b.desktop"));
		EXPECT_EQ(test.after, Snapshot());
	}
}

TEST_F(UserAssociationsTest, ARemovalTakesOutTheKeysLinesAndNothingElse)
{
	const struct {
		const char* name;
		const char* desktops;
		std::optional<FolderSnapshot> before;
		FolderSnapshot after;
	} kCases[] = {
		{"no settings folder: none is made", nullptr, std::nullopt,
			FolderSnapshot{{"(no folder)", storagetest::SnapshotEntry{'?', 0, ""}}}},
		{"no file: none is made", "X-Test", FolderSnapshot{}, InFolder({})},
		{"a file with comments, other groups and keys", nullptr,
			FolderSnapshot{File("mimeapps.list", kUsual)},
			InFolder({File("mimeapps.list", kUsualRemoved)})},
		{"a file without the key", nullptr, FolderSnapshot{File("mimeapps.list", kOtherKeysOnly)},
			InFolder({File("mimeapps.list", kOtherKeysOnly)})},
		{"the key several times", nullptr,
			FolderSnapshot{File("mimeapps.list",
				std::string(kDesktopOwn) + "text/html=a.desktop\n" + kDesktopOwn)},
			InFolder({File("mimeapps.list",
				"[Default Applications]\ntext/html=a.desktop\n[Default Applications]\n")})},
		{"a desktop's file with the key", "X-Test",
			FolderSnapshot{File("mimeapps.list", kUsual),
				File("x-test-mimeapps.list", kDesktopOwn)},
			InFolder({File("mimeapps.list", kUsualRemoved),
				File("x-test-mimeapps.list", kDesktopOwnRemoved)})},
		{"the key in the desktop's file alone", "X-Test",
			FolderSnapshot{File("mimeapps.list", kOtherKeysOnly),
				File("x-test-mimeapps.list", kDesktopOwn)},
			InFolder({File("mimeapps.list", kOtherKeysOnly),
				File("x-test-mimeapps.list", kDesktopOwnRemoved)})},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.name);
		Fill(test.before);
		ScopedVariable desktops("XDG_CURRENT_DESKTOP", test.desktops);
		EXPECT_EQ(B_OK, UserAssociations::RemoveChoice("http"));
		EXPECT_EQ(test.after, Snapshot());
	}
}

TEST_F(UserAssociationsTest, WhatIsNotASchemeOrADesktopIDIsRefused)
{
	const char* const kNotSchemes[] = {"", "1http", "ht tp", "http:", "x/y", "h\xc3\xa9"};
	const char* const kNotDesktopIDs[] = {"", ".desktop", "b", "b.desktop.txt", "apps/b.desktop",
		"a.desktop;b.desktop", "b\\s.desktop", " b.desktop", "b\n.desktop", "b\x7f.desktop"};
	Fill(std::nullopt);
	const FolderSnapshot nothing = Snapshot();
	for (const char* scheme : kNotSchemes) {
		SCOPED_TRACE(scheme);
		EXPECT_EQ(B_BAD_VALUE, UserAssociations::SetChoice(scheme, "b.desktop"));
		EXPECT_EQ(B_BAD_VALUE, UserAssociations::RemoveChoice(scheme));
	}
	for (const char* id : kNotDesktopIDs) {
		SCOPED_TRACE(id);
		EXPECT_EQ(B_BAD_VALUE, UserAssociations::SetChoice("http", id));
	}
	EXPECT_EQ(nothing, Snapshot());
	EXPECT_EQ(B_OK, UserAssociations::SetChoice("svn+ssh", "org.example.Some-App_2.desktop"));
	EXPECT_EQ(InFolder({File("mimeapps.list",
		"[Default Applications]\nx-scheme-handler/svn+ssh=org.example.Some-App_2.desktop\n",
		0644)}, 0700), Snapshot());
}

TEST_F(UserAssociationsTest, WithoutAHomeThereIsNoSettingsFolder)
{
	ScopedVariable configHome("XDG_CONFIG_HOME", nullptr);
	ScopedVariable home("HOME", nullptr);
	EXPECT_EQ(B_ENTRY_NOT_FOUND, UserAssociations::SetChoice("http", "b.desktop"));
	EXPECT_EQ(B_ENTRY_NOT_FOUND, UserAssociations::RemoveChoice("http"));
}

// Refusals of the host, made through the table (the tests run as root): the
// choice fails with the refusal's status, and a file already written is
// put back as it was, or removed again when the choice made it.
TEST_F(UserAssociationsTest, AFailedChoiceLeavesEveryFileAsItWas)
{
	const FolderSnapshot withKey{File("mimeapps.list", kUsual),
		File("x-test-mimeapps.list", kDesktopOwn, 0600)};
	const FolderSnapshot desktopOnly{File("x-test-mimeapps.list", kDesktopOwn, 0600)};
	const struct {
		const char* name;
		bool removes;
		std::optional<FolderSnapshot> before;
		HostCall call;
		const char* pathPart;
		int error;
		status_t status;
	} kCases[] = {
		{"the plain file is read-only", false, withKey, HostCall::kAccess, "/mimeapps.list",
			EACCES, B_PERMISSION_DENIED},
		{"the folder is read-only", false, withKey, HostCall::kOpen, ".lw-", EACCES,
			B_PERMISSION_DENIED},
		{"the desktop's file is read-only", false, withKey, HostCall::kAccess,
			"x-test-mimeapps.list", EACCES, B_PERMISSION_DENIED},
		{"the desktop's file fails, the plain one was made", false, desktopOnly,
			HostCall::kOpen, ".x-test-mimeapps.list.lw-", EROFS, B_READ_ONLY_DEVICE},
		{"the desktop's file fails on the disk", false, withKey, HostCall::kFsync, "", EIO,
			B_IO_ERROR},
		{"the settings folder cannot be made", false, std::nullopt, HostCall::kMkdir,
			"/config", EACCES, B_PERMISSION_DENIED},
		{"a removal: the desktop's file is read-only", true, withKey, HostCall::kAccess,
			"x-test-mimeapps.list", EACCES, B_PERMISSION_DENIED},
	};
	ScopedVariable desktops("XDG_CURRENT_DESKTOP", "X-Test");
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.name);
		Fill(test.before);
		const FolderSnapshot before = Snapshot();
		int fsyncs = 0;
		int failed = 0;
		fCalls.SetHook([&](HostCall call, const std::string& path) {
			// The second flush is the desktop file's: the plain file is
			// written by then.
			bool fails = call == test.call && path.find(test.pathPart) != std::string::npos
				&& (call != HostCall::kFsync || ++fsyncs == 2);
			failed += fails;
			return fails ? test.error : 0;
		});
		status_t status = test.removes ? UserAssociations::RemoveChoice("http")
			: UserAssociations::SetChoice("http", "b.desktop");
		fCalls.SetHook(nullptr);
		EXPECT_EQ(1, failed);
		EXPECT_EQ(test.status, status) << status_text(status);
		EXPECT_EQ(before, Snapshot());
	}
}

// Another program changes the plain file after the choice wrote it and
// before the desktop's file failed: its change is kept, not undone.
TEST_F(UserAssociationsTest, PuttingBackLeavesAnotherProgramsChange)
{
	ScopedVariable desktops("XDG_CURRENT_DESKTOP", "X-Test");
	Fill(FolderSnapshot{File("mimeapps.list", kUsual), File("x-test-mimeapps.list", kDesktopOwn)});
	const std::string plain = fFolder + "/mimeapps.list";
	const std::string other = "[Default Applications]\nx-scheme-handler/http=c.desktop\n";
	fCalls.SetHook([&](HostCall call, const std::string& path) {
		if (call != HostCall::kOpen || path.find(".x-test-mimeapps.list.lw-") == std::string::npos)
			return 0;
		storagetest::WriteFile(plain + ".other", other);
		rename((plain + ".other").c_str(), plain.c_str());
		return EACCES;
	});
	EXPECT_EQ(B_PERMISSION_DENIED, UserAssociations::SetChoice("http", "b.desktop"));
	fCalls.SetHook(nullptr);
	EXPECT_EQ(InFolder({File("mimeapps.list", other, 0644),
		File("x-test-mimeapps.list", kDesktopOwn)}), Snapshot());
}

// Another program adds its own line to the plain file after the choice read
// it and before the rename: both lines are there afterwards.
TEST_F(UserAssociationsTest, AnotherProgramsLineWrittenMeanwhileIsKept)
{
	Fill(FolderSnapshot{File("mimeapps.list", kUsual)});
	const std::string plain = fFolder + "/mimeapps.list";
	// Theirs is a line of the same group, just above the key's.
	auto withTheirs = [](std::string text) {
		return text.replace(text.find("text/html="), 0, "text/plain=c.desktop\n");
	};
	const std::string theirs = withTheirs(kUsual);
	bool written = false;
	fCalls.SetHook([&](HostCall call, const std::string&) {
		if (call == HostCall::kFsync && !written) {
			written = true;
			storagetest::WriteFile(plain + ".other", theirs);
			rename((plain + ".other").c_str(), plain.c_str());
		}
		return 0;
	});
	EXPECT_EQ(B_OK, UserAssociations::SetChoice("http", "b.desktop"));
	fCalls.SetHook(nullptr);
	EXPECT_TRUE(written);
	EXPECT_EQ(InFolder({File("mimeapps.list", withTheirs(kUsualChosen), 0644)}), Snapshot());
}

// For every N, the Nth host call fails: the choice is made in both files or
// in neither, and no temporary file is left. Only a settings folder that
// the choice had to make may stay, empty.
TEST_F(UserAssociationsTest, AFaultAtAnyCallMakesTheChoiceEverywhereOrNowhere)
{
	const FolderSnapshot withKey{File("mimeapps.list", kUsual),
		File("x-test-mimeapps.list", kDesktopOwn, 0600)};
	const struct {
		const char* name;
		bool removes;
		std::optional<FolderSnapshot> before;
	} kCases[] = {
		{"a choice in both files", false, withKey},
		{"a choice that makes the plain file", false,
			FolderSnapshot{File("x-test-mimeapps.list", kDesktopOwn, 0600)}},
		{"a choice that makes the folder", false, std::nullopt},
		{"a removal from both files", true, withKey},
	};
	ScopedVariable desktops("XDG_CURRENT_DESKTOP", "X-Test");
	for (const auto& test : kCases) {
		Fill(test.before);
		ASSERT_EQ(B_OK, test.removes ? UserAssociations::RemoveChoice("http")
			: UserAssociations::SetChoice("http", "b.desktop"));
		const FolderSnapshot whole = Snapshot();
		int faulted = 0;
		for (int failAt = 1; failAt < 200; failAt++) {
			SCOPED_TRACE(std::string(test.name) + ", call " + std::to_string(failAt));
			Fill(test.before);
			const FolderSnapshot before = Snapshot();
			storagetest::NthCallFault fault(failAt, EIO);
			fCalls.SetHook(std::ref(fault));
			status_t status = test.removes ? UserAssociations::RemoveChoice("http")
				: UserAssociations::SetChoice("http", "b.desktop");
			fCalls.SetHook(nullptr);
			const FolderSnapshot after = Snapshot();
			if (!fault.Struck()) {
				EXPECT_EQ(B_OK, status);
				EXPECT_EQ(whole, after);
				break;
			}
			faulted++;
			EXPECT_EQ(B_IO_ERROR, status) << status_text(status);
			if (!test.before && after == InFolder({}, 0700))
				continue;
			EXPECT_EQ(before, after);
		}
		EXPECT_GT(faulted, 10) << test.name << ": the fault never struck";
	}
}

// In the same temporary home, xdg-mime and gio answer the choice, and after
// its removal what they answered before it. X-Generic names a desktop that
// xdg-mime knows, so that it reads the association files without probing
// the session for one, and the desktop's own file is x-generic-mimeapps.list.
TEST_F(UserAssociationsTest, TheDesktopsToolsAnswerTheChoice)
{
	if (!storagetest::HasTool("xdg-mime") || !storagetest::HasTool("gio"))
		GTEST_SKIP() << "xdg-mime or gio is not installed (scripts/setup installs them)";
	ScopedVariable desktops("XDG_CURRENT_DESKTOP", "X-Generic");
	storagetest::FixtureDesktop desktop;
	const std::string type = "x-scheme-handler/lwprobe";
	for (const char* id : {"a", "b", "c"}) {
		desktop.AddEntry(0, std::string(id) + ".desktop", storagetest::EntryText({
			"Type=Application", std::string("Name=") + id, "Exec=/bin/true %u",
			"MimeType=" + type + ";"}));
	}
	const std::string withKey = "[Default Applications]\n" + type + "=a.desktop\n";

	Fill(FolderSnapshot{});
	const std::string xdgBefore = desktop.XdgMimeDefault(type);
	const std::string gioBefore = desktop.GioDefault(type);

	const struct {
		const char* name;
		FolderSnapshot files;
		bool byXdgMime;	// the key written first by xdg-mime default
		bool xdgMimeReadsIt;
	} kCases[] = {
		{"no file", {}, false, true},
		{"a file with comments and other keys", {File("mimeapps.list", kUsual)}, false, true},
		// xdg-mime takes the '\r' into the ID, finds no such entry and answers
		// as if there were no choice; gio reads the line.
		{"a CRLF file", {File("mimeapps.list", kOtherKeysOnly)}, false, false},
		{"the key in both files", {File("mimeapps.list", withKey),
			File("x-generic-mimeapps.list", withKey)}, false, true},
		{"the key with blanks around '='",
			{File("mimeapps.list", "[Default Applications]\n\t" + type + " = a.desktop\n")}, false,
			true},
		{"the key written by xdg-mime", {File("mimeapps.list", kUsual)}, true, true},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.name);
		Fill(test.files);
		if (test.byXdgMime) {
			EXPECT_EQ(0, lwtest::RunCommand({"/usr/bin/env", "xdg-mime", "default", "c.desktop",
				type}).exitStatus);
		}
		for (const char* chosen : {"b.desktop", "c.desktop"}) {
			SCOPED_TRACE(chosen);
			ASSERT_EQ(B_OK, UserAssociations::SetChoice("lwprobe", chosen));
			EXPECT_EQ(test.xdgMimeReadsIt ? chosen : xdgBefore, desktop.XdgMimeDefault(type));
			EXPECT_EQ(chosen, desktop.GioDefault(type));
		}
		ASSERT_EQ(B_OK, UserAssociations::RemoveChoice("lwprobe"));
		EXPECT_EQ(xdgBefore, desktop.XdgMimeDefault(type));
		EXPECT_EQ(gioBefore, desktop.GioDefault(type));
	}
}
