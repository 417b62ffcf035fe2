// A URL type's preferred application and the user's association files:
// BMimeType::SetPreferredApp writes the choice into the user's settings
// folder byte for byte (a generated entry for an application known only to
// the platform), fails as a whole when a file cannot be written, and a
// choice that another program writes into the user's files is read back,
// with its notice, while the system folders' defaults never count as the
// user's. The desktop's own tools, run in the same temporary home, answer
// what was chosen.
#include <ChoicePublisher.h>
#include <DesktopApplications.h>
#include <DesktopEntry.h>
#include <MessagesLocale.h>
#include <MimeDatabase.h>
#include <PlatformAppEntry.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include <Entry.h>
#include <Message.h>
#include <Messenger.h>
#include <MimeType.h>
#include <Node.h>

#include "AssociationTexts.h"
#include "DesktopFixtures.h"
#include "FolderSnapshot.h"
#include "MimeTestSupport.h"
#include "ScopedVariable.h"
#include "ScriptedCalls.h"
#include "WaitFor.h"

namespace {

using lwtest::ScopedVariable;
using storagetest::FolderSnapshot;
using storagetest::HostCall;
using storagetest::SnapshotEntry;

typedef std::vector<std::string> Strings;
using mimetest::Supporting;

const char kHttp[] = "application/x-vnd.Be.URL.http";
const char kViewer[] = "application/x-vnd.Test-LinkViewer";
const std::string kUsual = storagetest::UsualFile("x-scheme-handler/http=a.desktop\n");
const char kDesktopOwn[] = "[Default Applications]\nx-scheme-handler/http=a.desktop\n";
const char kDesktopOwnB[] = "[Default Applications]\nx-scheme-handler/http=b.desktop\n";
const char kOtherKeys[] = "[Default Applications]\ntext/html=a.desktop\n";
// What Preferred() answers for a type without a preferred application.
const std::string kNoChoice = status_text(B_ENTRY_NOT_FOUND);

std::string Signature(const std::string& id)
{
	return "application/x-vnd.desktop." + id.substr(0, id.size() - strlen(".desktop"));
}

std::string Entry(const std::string& name)
{
	return storagetest::EntryText({"Type=Application", "Name=" + name, "Exec=browser %u",
		"MimeType=x-scheme-handler/http;"});
}

// The preferred application, or the status when there is none.
std::string Preferred(const char* type = kHttp)
{
	char signature[B_MIME_TYPE_LENGTH];
	status_t status = BMimeType(type).GetPreferredApp(signature);
	return status == B_OK ? std::string(signature) : std::string(status_text(status));
}

FolderSnapshot::value_type File(const char* leaf, const std::string& content, mode_t mode = 0644)
{
	return {leaf, storagetest::File(content, mode)};
}

// Replaces a file by a rename, as the desktop's tools do.
void Replace(const std::string& path, const std::string& content)
{
	storagetest::WriteTree(path + ".new", content);
	std::filesystem::rename(path + ".new", path);
}

// How many notices of http's preferred application have arrived.
size_t HttpNotices(mimetest::NoticeLooper& looper)
{
	std::vector<mimetest::Notice> notices = looper.Notices();
	return std::count_if(notices.begin(), notices.end(), [](const auto& notice) {
		return notice.which == B_PREFERRED_APP_CHANGED && notice.type == kHttp;
	});
}

// True once count of them have arrived, false after 20 s.
bool WaitForHttpNotices(mimetest::NoticeLooper& looper, size_t count)
{
	for (int second = 0; second < 20; second++) {
		if (HttpNotices(looper) >= count)
			return true;
		looper.WaitFor(looper.Notices().size() + 1, 1);
	}
	return false;
}

// A desktop of its own, with the entries a, b and c (c in the system
// folder) taking http, and the desktop named X-Generic, which xdg-mime knows
// (so it reads the files without probing the session) and whose own file is
// x-generic-mimeapps.list.
class PublishedChoiceTest : public testing::Test {
protected:
	void SetUp() override
	{
		fDesktop.AddProgram("browser");
		for (const char* id : {"a", "b"})
			fDesktop.AddEntry(0, std::string(id) + ".desktop", Entry(id));
		fDesktop.AddEntry(1, "c.desktop", Entry("c"));
		DesktopApplications::SyncResult result;
		ASSERT_EQ(DesktopApplications::Synchronize(&result), B_OK);
		fUmask = umask(022);
	}

	void TearDown() override { umask(fUmask); }

	std::string Config(const std::string& leaf) const { return fDesktop.ConfigHome() + "/" + leaf; }

	// The user's settings folder with exactly these files.
	void Fill(const FolderSnapshot& files) const
	{
		std::filesystem::remove_all(fDesktop.ConfigHome());
		std::filesystem::create_directories(fDesktop.ConfigHome());
		for (const auto& [leaf, entry] : files) {
			if (entry.kind == 'l') {
				ASSERT_EQ(0, symlink(entry.content.c_str(), Config(leaf).c_str()));
				continue;
			}
			storagetest::WriteFile(Config(leaf), entry.content);
			ASSERT_EQ(0, chmod(Config(leaf).c_str(), entry.mode));
		}
	}

	// A registered application known only to the platform: an executable
	// whose name holds a blank, carrying the signature, and the
	// application's own hint naming it, as registration leaves them.
	std::string RegisterViewer(const std::string& leaf = "Link Viewer",
		const char* signature = kViewer) const
	{
		std::string path = fDesktop.Bin() + "/" + leaf;
		storagetest::WriteFile(path, "#!/bin/sh\nexit 0\n");
		chmod(path.c_str(), 0755);
		BNode node(path.c_str());
		BString carried(signature);
		EXPECT_EQ(node.WriteAttrString("BEOS:APP_SIG", &carried), B_OK);
		entry_ref ref;
		EXPECT_EQ(BEntry(path.c_str()).GetRef(&ref), B_OK);
		BMimeType viewer(signature);
		EXPECT_EQ(viewer.SetAppHint(&ref), B_OK);
		BMessage types;
		types.AddString("types", kHttp);
		types.AddString("types", "application/x-vnd.Be.URL.gemini");
		EXPECT_EQ(viewer.SetSupportedTypes(&types), B_OK);
		return path;
	}

	ScopedVariable fDesktops{"XDG_CURRENT_DESKTOP", "X-Generic"};
	storagetest::FixtureDesktop fDesktop{1, storagetest::Configuration::kOwn};
	mode_t fUmask = 0;
	storagetest::ScriptedCalls fCalls;
};

}	// namespace


// After each choice through the type database, the settings folder holds
// exactly what the case says: the key's line changed (or made), a desktop's
// own file only where it held the key, every mode and link as it was.
TEST_F(PublishedChoiceTest, AChoiceChangesTheKeysLineAndNothingElse)
{
	const struct {
		const char* name;
		FolderSnapshot before;
		const char* chosen;	// an ID, or null for "None"
		FolderSnapshot after;
	} kCases[] = {
		{"no file", {}, "b.desktop", {File("mimeapps.list", kDesktopOwnB)}},
		{"None without a file makes none", {}, nullptr, {}},
		{"comments, other groups and keys", {File("mimeapps.list", kUsual, 0600)}, "b.desktop",
			{File("mimeapps.list", storagetest::UsualFile("x-scheme-handler/http=b.desktop\n"),
				0600)}},
		{"None takes the key alone", {File("mimeapps.list", kUsual, 0640)}, nullptr,
			{File("mimeapps.list", storagetest::UsualFile(""), 0640)}},
		{"the key in several places and the desktop's file",
			{File("mimeapps.list", std::string(kDesktopOwn) + kOtherKeys + kDesktopOwn),
				File("x-generic-mimeapps.list", kDesktopOwn, 0600)},
			"b.desktop",
			{File("mimeapps.list", std::string(kDesktopOwnB) + kOtherKeys + kDesktopOwnB),
				File("x-generic-mimeapps.list", kDesktopOwnB, 0600)}},
		{"the desktop's file without the key stays as it is",
			{File("x-generic-mimeapps.list", kOtherKeys)}, "b.desktop",
			{File("mimeapps.list", kDesktopOwnB), File("x-generic-mimeapps.list", kOtherKeys)}},
		{"None in both files", {File("mimeapps.list", kDesktopOwn),
			File("x-generic-mimeapps.list", kDesktopOwn)}, nullptr,
			{File("mimeapps.list", "[Default Applications]\n"),
				File("x-generic-mimeapps.list", "[Default Applications]\n")}},
		{"a link is written through and stays a link",
			{{"mimeapps.list", storagetest::Link("real.list")}, File("real.list", kUsual, 0600)},
			"b.desktop",
			{{"mimeapps.list", storagetest::Link("real.list")},
				File("real.list", storagetest::UsualFile("x-scheme-handler/http=b.desktop\n"),
					0600)}},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.name);
		Fill(test.before);
		std::string signature = test.chosen != nullptr ? Signature(test.chosen) : "";
		EXPECT_EQ(B_OK, BMimeType(kHttp).SetPreferredApp(test.chosen != nullptr
			? signature.c_str() : nullptr));
		EXPECT_EQ(test.after, storagetest::SnapshotOf(fDesktop.ConfigHome()));
		EXPECT_EQ(test.chosen != nullptr ? signature : kNoChoice, Preferred());
	}
}

// A signature that names no application the platform knows: the database
// takes it as it always has, and the user's key goes, since the desktop
// could not run it. Types that are no URL types touch no file.
TEST_F(PublishedChoiceTest, WhatTheDesktopCannotRunTakesTheKeyOut)
{
	Fill({File("mimeapps.list", kUsual)});
	EXPECT_EQ(B_OK, BMimeType(kHttp).SetPreferredApp("application/x-vnd.test-nowhere"));
	EXPECT_EQ("application/x-vnd.test-nowhere", Preferred());
	const FolderSnapshot removed{File("mimeapps.list", storagetest::UsualFile(""))};
	EXPECT_EQ(removed, storagetest::SnapshotOf(fDesktop.ConfigHome()));

	EXPECT_EQ(B_OK, BMimeType("text/html").SetPreferredApp(Signature("b.desktop").c_str()));
	EXPECT_EQ(B_OK, BMimeType("application/x-vnd.Be.URL.not_a_scheme")
		.SetPreferredApp(Signature("b.desktop").c_str()));
	EXPECT_EQ(removed, storagetest::SnapshotOf(fDesktop.ConfigHome()));
	EXPECT_FALSE(std::filesystem::exists(fDesktop.Applications(0) + "/mimeapps.list"));
}

TEST_F(PublishedChoiceTest, OnlyURLTypesWithASchemeArePublished)
{
	const struct {
		const char* type;
		const char* scheme;	// null: not published
	} kCases[] = {
		{"application/x-vnd.Be.URL.http", "http"},
		{"APPLICATION/X-VND.BE.URL.SVN+SSH", "svn+ssh"},
		{"application/x-vnd.Be.URL.", nullptr},
		{"application/x-vnd.Be.URL.1http", nullptr},
		{"application/x-vnd.Be.URLhttp", nullptr},
		{"text/html", nullptr},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.type);
		std::string scheme;
		EXPECT_EQ(test.scheme != nullptr, ChoicePublisher::SchemeOf(test.type, &scheme));
		EXPECT_EQ(test.scheme != nullptr ? test.scheme : "", scheme);
	}
}

// A file that cannot be written, at any step of the host's calls: the
// choice fails with that status, the file and the database keep the old
// choice, and a watcher still hears of the type, so that a window marks the
// choice that holds.
TEST_F(PublishedChoiceTest, AFailedWriteKeepsTheOldChoiceAndStillSendsTheNotice)
{
	Fill({File("mimeapps.list", kUsual)});
	ASSERT_EQ(B_OK, BMimeType(kHttp).SetPreferredApp(Signature("a.desktop").c_str()));
	const FolderSnapshot before = storagetest::SnapshotOf(fDesktop.ConfigHome());

	mimetest::NoticeLooper* looper = new mimetest::NoticeLooper;
	looper->Run();
	BMessenger messenger(nullptr, looper);
	ASSERT_EQ(BMimeType::StartWatching(messenger), B_OK);
	fCalls.SetHook([](HostCall call, const std::string& path) {
		return call == HostCall::kAccess && path.find("/mimeapps.list") != std::string::npos
			? EACCES : 0;
	});
	EXPECT_EQ(B_PERMISSION_DENIED, BMimeType(kHttp).SetPreferredApp(Signature("b.desktop").c_str()));
	fCalls.SetHook(nullptr);
	EXPECT_TRUE(looper->WaitFor(1)) << "no notice within 20 s";
	std::vector<mimetest::Notice> notices = looper->Notices();
	ASSERT_FALSE(notices.empty());
	EXPECT_EQ(B_PREFERRED_APP_CHANGED, notices[0].which);
	EXPECT_EQ(kHttp, notices[0].type);
	BMimeType::StopWatching(messenger);
	looper->Lock();
	looper->Quit();
	EXPECT_EQ(Signature("a.desktop"), Preferred());
	EXPECT_EQ(before, storagetest::SnapshotOf(fDesktop.ConfigHome()));

	// For every N, the Nth host call fails: the choice is made in the file
	// and the database, or in neither.
	const std::string chosen = storagetest::UsualFile("x-scheme-handler/http=b.desktop\n");
	int faulted = 0;
	for (int failAt = 1; failAt < 200; failAt++) {
		SCOPED_TRACE("call " + std::to_string(failAt));
		Fill({File("mimeapps.list", kUsual)});
		ASSERT_EQ(B_OK, BMimeType(kHttp).SetPreferredApp(Signature("a.desktop").c_str()));
		storagetest::NthCallFault fault(failAt, EIO);
		fCalls.SetHook(std::ref(fault));
		status_t status = BMimeType(kHttp).SetPreferredApp(Signature("b.desktop").c_str());
		fCalls.SetHook(nullptr);
		FolderSnapshot after = storagetest::SnapshotOf(fDesktop.ConfigHome());
		if (!fault.Struck()) {
			EXPECT_EQ(B_OK, status);
			EXPECT_EQ(FolderSnapshot{File("mimeapps.list", chosen)}, after);
			break;
		}
		faulted++;
		EXPECT_EQ(B_IO_ERROR, status) << status_text(status);
		EXPECT_EQ(Signature("a.desktop"), Preferred());
		EXPECT_EQ(FolderSnapshot{File("mimeapps.list", kUsual)}, after);
	}
	EXPECT_GT(faulted, 5) << "the fault never struck";
}

// An application known only to the platform gets an entry of its own,
// which the desktop's tools name and validate, which is no second
// application of the menu, and which reads back as the platform's
// signature.
TEST_F(PublishedChoiceTest, AnApplicationOfThePlatformGetsAnEntryOfItsOwn)
{
	std::string executable = RegisterViewer();
	ASSERT_EQ(B_OK, BMimeType(kHttp).SetPreferredApp(kViewer));
	const std::string id = "linkwright-platform-application%2Fx-vnd.test-linkviewer.desktop";
	EXPECT_EQ(id, PlatformAppEntry::DesktopID(kViewer));
	const std::string path = fDesktop.Applications(0) + "/" + id;
	EXPECT_EQ("[Desktop Entry]\nType=Application\nName=Link Viewer\nNoDisplay=true\n"
		"Exec=\"" + executable + "\" %u\n"
		"MimeType=x-scheme-handler/http;x-scheme-handler/gemini;\n"
		"X-Linkwright-Signature=application/x-vnd.Test-LinkViewer\n", storagetest::ReadFile(path));
	EXPECT_EQ(FolderSnapshot{File("mimeapps.list", "[Default Applications]\nx-scheme-handler/http="
		+ id + "\n")}, storagetest::SnapshotOf(fDesktop.ConfigHome()));

	// The entry runs the executable with the URL as one argument.
	DesktopEntry entry;
	entry.Load(path, id, MessagesLocale::Current());
	ASSERT_TRUE(entry.IsUsable()) << entry.Reason();
	Strings arguments;
	ASSERT_EQ(B_OK, entry.Exec().Arguments({"http://h/a b"}, {}, &arguments));
	EXPECT_EQ((Strings{executable, "http://h/a b"}), arguments);

	DesktopApplications::SyncResult result;
	ASSERT_EQ(DesktopApplications::Synchronize(&result), B_OK);
	EXPECT_EQ((Strings{kViewer, Signature("a.desktop"), Signature("b.desktop"),
		Signature("c.desktop")}), Supporting(kHttp));
	EXPECT_EQ(kViewer, Preferred());

	if (storagetest::HasTool("desktop-file-validate")) {
		lwtest::CommandResult validated = lwtest::RunCommand({"/usr/bin/env",
			"desktop-file-validate", path});
		EXPECT_EQ(0, validated.exitStatus) << validated.output << validated.errors;
		EXPECT_EQ("", validated.output);
	}
	if (storagetest::HasTool("gio")) {
		EXPECT_EQ(id, fDesktop.GioDefault("x-scheme-handler/http"));
	}
}

// xdg-mime takes the first blank-separated word of Exec, quotes and all, for
// the program, and passes over an entry whose program it cannot find: it
// names the entry of an executable whose path holds no blank.
TEST_F(PublishedChoiceTest, XdgMimeNamesThePlatformsEntry)
{
	if (!storagetest::HasTool("xdg-mime") || !storagetest::HasTool("gio"))
		GTEST_SKIP() << "xdg-mime or gio is not installed (scripts/setup installs them)";
	const std::string before = fDesktop.XdgMimeDefault("x-scheme-handler/http");
	const std::string gioBefore = fDesktop.GioDefault("x-scheme-handler/http");
	RegisterViewer("link-viewer");
	ASSERT_EQ(B_OK, BMimeType(kHttp).SetPreferredApp(kViewer));
	const std::string id = PlatformAppEntry::DesktopID(kViewer);
	EXPECT_EQ(id, fDesktop.XdgMimeDefault("x-scheme-handler/http"));
	EXPECT_EQ(id, fDesktop.GioDefault("x-scheme-handler/http"));
	ASSERT_EQ(B_OK, BMimeType(kHttp).SetPreferredApp(nullptr));
	EXPECT_EQ(before, fDesktop.XdgMimeDefault("x-scheme-handler/http"));
	EXPECT_EQ(gioBefore, fDesktop.GioDefault("x-scheme-handler/http"));
}

TEST_F(PublishedChoiceTest, APlatformEntryOfAnotherSignatureIsNotReplaced)
{
	RegisterViewer();
	const std::string path = fDesktop.Applications(0) + "/" + PlatformAppEntry::DesktopID(kViewer);
	const std::string theirs = Entry("theirs");
	storagetest::WriteFile(path, theirs);
	Fill({File("mimeapps.list", kOtherKeys)});
	EXPECT_EQ(B_FILE_EXISTS, BMimeType(kHttp).SetPreferredApp(kViewer));
	EXPECT_EQ(theirs, storagetest::ReadFile(path));
	EXPECT_EQ(FolderSnapshot{File("mimeapps.list", kOtherKeys)},
		storagetest::SnapshotOf(fDesktop.ConfigHome()));
	EXPECT_EQ(kNoChoice, Preferred());

	// A signature whose entry's name would not fit a file name has none.
	const std::string longSignature = "application/x-vnd.t" + std::string(80, '~');
	RegisterViewer("long-viewer", longSignature.c_str());
	Fill({File("mimeapps.list", kUsual)});
	const FolderSnapshot entries = storagetest::SnapshotOf(fDesktop.Applications(0));
	EXPECT_EQ(B_OK, BMimeType(kHttp).SetPreferredApp(longSignature.c_str()));
	EXPECT_EQ(longSignature, Preferred());
	EXPECT_EQ(FolderSnapshot{File("mimeapps.list", storagetest::UsualFile(""))},
		storagetest::SnapshotOf(fDesktop.ConfigHome()));
	EXPECT_EQ(entries, storagetest::SnapshotOf(fDesktop.Applications(0)));

	const struct {
		const char* id;
		const char* signature;	// null: no platform entry's ID
	} kIDs[] = {
		{"linkwright-platform-application%2Fx-vnd.test-linkviewer.desktop",
			"application/x-vnd.test-linkviewer"},
		{"linkwright-platform-application/x.desktop", nullptr},
		{"linkwright-platform-application%2fx.desktop", nullptr},
		{"linkwright-platform-applicationx.desktop", nullptr},
		{"linkwright-platform-.desktop", nullptr},
		{"other-application%2Fx.desktop", nullptr},
	};
	for (const auto& test : kIDs) {
		SCOPED_TRACE(test.id);
		std::string signature;
		EXPECT_EQ(test.signature != nullptr ? B_OK : B_BAD_VALUE,
			PlatformAppEntry::SignatureOf(test.id, &signature));
		EXPECT_EQ(test.signature != nullptr ? test.signature : "", signature);
	}
}

// What the user's files choose reaches the database at the next lookup: the
// first installed ID of the user's lists in lookup order, the first named
// when none is installed; the system folders' defaults are not the user's.
TEST_F(PublishedChoiceTest, TheUsersFilesChooseTheFirstInstalledID)
{
	const std::string deprecated = fDesktop.Applications(0) + "/mimeapps.list";
	const std::string systemConfig = fDesktop.SystemConfig() + "/mimeapps.list";
	const std::string systemData = fDesktop.Applications(1) + "/mimeapps.list";
	const struct {
		const char* name;
		std::vector<std::pair<std::string, std::string>> files;
		std::string answer;
	} kCases[] = {
		{"the plain file", {{"mimeapps.list", "http=b.desktop;"}}, Signature("b.desktop")},
		{"an ID not installed is passed over",
			{{"mimeapps.list", "http=gone.desktop;a.desktop;"}}, Signature("a.desktop")},
		{"none installed: the first named",
			{{"mimeapps.list", "http=gone.desktop;"}}, Signature("gone.desktop")},
		{"the desktop's own file first", {{"mimeapps.list", "http=a.desktop"},
			{"x-generic-mimeapps.list", "http=b.desktop"}}, Signature("b.desktop")},
		{"the deprecated data file counts", {{deprecated, "http=c.desktop"}},
			Signature("c.desktop")},
		{"after the configuration's", {{deprecated, "http=c.desktop"},
			{"mimeapps.list", "http=gone.desktop;a.desktop"}}, Signature("a.desktop")},
		{"the system folders are not the user's",
			{{systemConfig, "http=b.desktop"}, {systemData, "http=b.desktop"}}, kNoChoice},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.name);
		Fill({});
		for (const std::string& file : {deprecated, systemConfig, systemData})
			std::filesystem::remove(file);
		ASSERT_EQ(B_OK, BMimeType(kHttp).SetPreferredApp(nullptr));
		for (const auto& [file, line] : test.files) {
			Replace(file[0] == '/' ? file : Config(file),
				"[Default Applications]\nx-scheme-handler/" + line + "\n");
		}
		EXPECT_EQ(test.answer, Preferred());
	}
}

// A choice that another program writes reaches a watcher as the usual
// notice, and so does its removal; an unchanged file changes nothing.
TEST_F(PublishedChoiceTest, AChoiceWrittenElsewhereReachesAWatcher)
{
	if (!storagetest::HasTool("xdg-mime"))
		GTEST_SKIP() << "xdg-mime is not installed (scripts/setup installs it)";
	Fill({File("mimeapps.list", kUsual)});
	ASSERT_EQ(B_OK, BMimeType(kHttp).SetPreferredApp(Signature("a.desktop").c_str()));
	mimetest::NoticeLooper* looper = new mimetest::NoticeLooper;
	looper->Run();
	BMessenger messenger(nullptr, looper);
	ASSERT_EQ(BMimeType::StartWatching(messenger), B_OK);

	auto waitForPreferredNotice = [&](size_t count) { return WaitForHttpNotices(*looper, count); };
	EXPECT_EQ(0, lwtest::RunCommand({"/usr/bin/env", "xdg-mime", "default", "b.desktop",
		"x-scheme-handler/http"}).exitStatus);
	EXPECT_TRUE(waitForPreferredNotice(1)) << "no notice within 20 s";
	EXPECT_EQ(Signature("b.desktop"), Preferred());

	// By hand: the key taken out.
	std::string text = storagetest::ReadFile(Config("mimeapps.list"));
	size_t line = text.find("x-scheme-handler/http=b.desktop");
	ASSERT_NE(std::string::npos, line);
	Replace(Config("mimeapps.list"), text.erase(line, text.find('\n', line) + 1 - line));
	EXPECT_TRUE(waitForPreferredNotice(2)) << "no notice within 20 s";
	EXPECT_EQ(kNoChoice, Preferred());

	// The desktop's own file, which comes first.
	Replace(Config("x-generic-mimeapps.list"), kDesktopOwnB);
	EXPECT_TRUE(waitForPreferredNotice(3)) << "no notice within 20 s";
	EXPECT_EQ(Signature("b.desktop"), Preferred());

	// An unchanged choice rewritten changes nothing: a synchronisation here,
	// then a change of another kind whose notice comes after any of its.
	Replace(Config("x-generic-mimeapps.list"), kDesktopOwnB);
	DesktopApplications::SyncResult result;
	ASSERT_EQ(B_OK, DesktopApplications::Synchronize(&result));
	EXPECT_EQ(Signature("b.desktop"), Preferred());
	ASSERT_EQ(B_OK, BMimeType(kHttp).SetShortDescription("Web page"));
	// Its notice may come before the call returns: waited for by its kind.
	EXPECT_TRUE(lwtest::WaitFor([&] {
		std::vector<mimetest::Notice> so = looper->Notices();
		return !so.empty() && so.back().which == B_SHORT_DESCRIPTION_CHANGED;
	}, std::chrono::seconds(20))) << "no notice within 20 s";
	std::vector<mimetest::Notice> notices = looper->Notices();
	EXPECT_EQ(B_SHORT_DESCRIPTION_CHANGED, notices.back().which);
	EXPECT_EQ(3, std::count_if(notices.begin(), notices.end(), [](const auto& notice) {
		return notice.which == B_PREFERRED_APP_CHANGED;
	}));
	BMimeType::StopWatching(messenger);
	looper->Lock();
	looper->Quit();
}

// A watcher that started while the user's settings folder (or the folders
// above it) did not exist hears the choice that a program writes after
// making it, as xdg-mime does: mkdir -p, then a temporary file renamed into
// place. So does one whose applications folder is made for an entry that is
// then chosen.
TEST_F(PublishedChoiceTest, AChoiceWrittenIntoAFolderMadeMeanwhileReachesAWatcher)
{
	const struct {
		const char* name;
		const char* settings;	// below the fixture's root, missing when the watch starts
		const char* systemSettings;	// the same, or null for the fixture's, which exists
		bool entryFolderMadeToo;	// the user's applications folder too, for d.desktop
		const char* chosen;
	} kCases[] = {
		{"beside a system settings folder that is missing too", "new-config", "new-system-config",
			false, "b.desktop"},
		{"two folders made at once", "late/config", nullptr, false, "a.desktop"},
		{"with the applications folder of the entry chosen", "later-config", nullptr, true,
			"d.desktop"},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.name);
		std::string settings = fDesktop.Root() + "/" + test.settings;
		std::string systemSettings = test.systemSettings != nullptr
			? fDesktop.Root() + "/" + test.systemSettings : fDesktop.SystemConfig();
		ScopedVariable configHome("XDG_CONFIG_HOME", settings.c_str());
		ScopedVariable configDirs("XDG_CONFIG_DIRS", systemSettings.c_str());
		if (test.entryFolderMadeToo) {
			std::filesystem::remove_all(fDesktop.Applications(0));
			DesktopApplications::SyncResult result;
			ASSERT_EQ(B_OK, DesktopApplications::Synchronize(&result));
		}
		ASSERT_NE(Signature(test.chosen), Preferred());
		mimetest::NoticeLooper* looper = new mimetest::NoticeLooper;
		looper->Run();
		BMessenger messenger(nullptr, looper);
		ASSERT_EQ(BMimeType::StartWatching(messenger), B_OK);

		if (test.entryFolderMadeToo)
			Replace(fDesktop.Applications(0) + "/" + test.chosen, Entry("d"));
		Replace(settings + "/mimeapps.list", std::string("[Default Applications]\n"
			"x-scheme-handler/http=") + test.chosen + "\n");
		EXPECT_TRUE(WaitForHttpNotices(*looper, 1)) << "no notice within 20 s";
		EXPECT_EQ(Signature(test.chosen), Preferred());
		BMimeType::StopWatching(messenger);
		looper->Lock();
		looper->Quit();
	}
}

// A database from before has no record of what it published: where the
// files say nothing, its choice stays, and opening the older file keeps its
// data.
TEST_F(PublishedChoiceTest, ADatabaseFromBeforeKeepsItsChoices)
{
	ASSERT_EQ(B_OK, BMimeType(kHttp).SetPreferredApp("application/x-vnd.test-old"));
	{
		mimetest::RawDatabase raw;
		ASSERT_TRUE(raw.Execute("DROP TABLE published_choices; PRAGMA user_version=2;"));
	}
	MimeDatabase older;
	ASSERT_EQ(B_OK, older.Open(MimeDatabase::DefaultPath()));
	older.Close();
	mimetest::RawDatabase raw;
	EXPECT_EQ(3, raw.Integer("PRAGMA user_version"));
	EXPECT_EQ(0, raw.Integer("SELECT COUNT(*) FROM published_choices"));
	Replace(Config("mimeapps.list"), kOtherKeys);
	EXPECT_EQ("application/x-vnd.test-old", Preferred());
	// Once the files name one, it is the user's choice.
	Replace(Config("mimeapps.list"), kDesktopOwn);
	EXPECT_EQ(Signature("a.desktop"), Preferred());
}
