// DesktopSync: the desktop's entries as applications of the type database.
// A new entry, and what later becomes of it (a changed MimeType, removed,
// hidden, unusable, shadowed); the association files' additions and
// removals, beside gio in the same home; the order of supporting
// applications; an unchanged desktop writing nothing; the first-use check;
// case collisions; and nothing of the user's lost on the way. Processes
// that synchronise at once: tests/tools/HostCommandTest.cpp.
#include <DesktopApplications.h>
#include <DesktopAppFiles.h>
#include <DesktopSync.h>
#include <MimeDatabase.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include <Message.h>
#include <MimeType.h>
#include <Node.h>

#include "DesktopFixtures.h"
#include "MimeTestSupport.h"
#include "ScopedVariable.h"

namespace {

typedef std::vector<std::string> Strings;
using mimetest::Supporting;
using storagetest::FixtureDesktop;

const char kHttp[] = "application/x-vnd.Be.URL.http";
const char kMailto[] = "application/x-vnd.Be.URL.mailto";
const char kIrc[] = "application/x-vnd.Be.URL.irc";

std::string Entry(const std::string& name, const std::string& types,
	const std::string& exec = "browser %u", const std::string& extra = "")
{
	return storagetest::EntryText({"Type=Application", "Name=" + name, "Exec=" + exec,
		"MimeType=" + types, extra});
}

std::string Signature(const std::string& id)
{
	return "application/x-vnd.desktop." + id.substr(0, id.size() - strlen(".desktop"));
}

DesktopApplications::SyncResult Sync()
{
	DesktopApplications::SyncResult result;
	EXPECT_EQ(DesktopApplications::Synchronize(&result), B_OK);
	return result;
}

status_t SyncIfChanged()
{
	return MimeDatabase::WithShared([](MimeDatabase& database) {
		return DesktopSync::SynchronizeIfChanged(database);
	}, false);
}

int64 LastRow(mimetest::RawDatabase& raw)
{
	return raw.Integer("SELECT COALESCE(MAX(id), 0) FROM changes");
}

// The journal rows after a given one, "which type" each, in order.
Strings RowsAfter(mimetest::RawDatabase& raw, int64 after)
{
	std::string text = raw.Text("SELECT group_concat(row, '|') FROM (SELECT which || ' ' || type"
		" AS row FROM changes WHERE id > " + std::to_string(after) + " ORDER BY id)");
	Strings rows;
	size_t start = 0;
	while (!text.empty() && start <= text.size()) {
		size_t end = std::min(text.find('|', start), text.size());
		rows.push_back(text.substr(start, end - start));
		start = end + 1;
	}
	return rows;
}

std::string Created(const char* type)
{
	return std::to_string(B_MIME_TYPE_CREATED) + " " + type;
}

std::string SupportedChanged(const std::string& id)
{
	return std::to_string(B_SUPPORTED_TYPES_CHANGED) + " " + Signature(id);
}

bool HasFile(const std::string& name)
{
	return std::filesystem::exists(DesktopAppFiles::Folder() + "/" + name);
}

TEST(DesktopSyncTest, ANewEntryBecomesAnApplicationOfItsSchemes)
{
	FixtureDesktop desktop(1, storagetest::Configuration::kOwn);
	desktop.AddProgram("browser");
	desktop.AddEntry(1, "browser.desktop",
		Entry("Browser", "text/html;x-scheme-handler/http;x-scheme-handler/IRC;"));
	// An entry that declares no scheme is no application of the database.
	desktop.AddEntry(1, "editor.desktop", Entry("Editor", "text/plain;"));
	DesktopApplications::SyncResult result = Sync();
	mimetest::RawDatabase raw;
	EXPECT_EQ(result.added, (Strings{"browser.desktop"}));
	EXPECT_EQ(result.installedTypes, (Strings{kHttp, kIrc}));
	EXPECT_EQ(Supporting(kHttp), (Strings{Signature("browser.desktop")}));
	EXPECT_EQ(Supporting(kIrc), (Strings{Signature("browser.desktop")}));
	// The scheme the database lacked is installed, with nothing invented.
	char description[B_MIME_TYPE_LENGTH];
	EXPECT_EQ(BMimeType(kIrc).GetShortDescription(description), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(BMimeType(kIrc).GetLongDescription(description), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(RowsAfter(raw, 0),
		(Strings{Created(kHttp), Created(kIrc), SupportedChanged("browser.desktop")}));
	EXPECT_EQ(raw.Text("SELECT source FROM applications"), "desktop");

	// Its file carries the signature and the executable type, as the
	// program's query asks.
	ASSERT_TRUE(HasFile("Browser"));
	BNode file((DesktopAppFiles::Folder() + "/Browser").c_str());
	BString value;
	EXPECT_EQ(file.ReadAttrString("BEOS:APP_SIG", &value), B_OK);
	EXPECT_EQ(value, Signature("browser.desktop").c_str());
	EXPECT_EQ(file.ReadAttrString("BEOS:TYPE", &value), B_OK);
	EXPECT_EQ(value, "application/x-vnd.Be-elfexecutable");
	EXPECT_EQ(storagetest::ReadFile(DesktopAppFiles::Folder() + "/Browser"), "browser.desktop\n");
}

TEST(DesktopSyncTest, WhatBecomesOfAnEntryLater)
{
	typedef std::function<void(const FixtureDesktop&, const std::string& path)> Change;
	const struct {
		const char* name;
		Change change;
		Strings http;
		Strings mailto;
		// The rows after the change's synchronisation.
		Strings rows;
	} kCases[] = {
		{"its MimeType changed", [](const FixtureDesktop&, const std::string& path) {
			storagetest::WriteFile(path, Entry("Browser", "x-scheme-handler/mailto;"));
		}, {}, {Signature("browser.desktop")},
			{Created(kMailto), SupportedChanged("browser.desktop")}},
		{"a scheme added", [](const FixtureDesktop&, const std::string& path) {
			storagetest::WriteFile(path,
				Entry("Browser", "x-scheme-handler/http;x-scheme-handler/mailto;"));
		}, {Signature("browser.desktop")}, {Signature("browser.desktop")},
			{Created(kMailto), SupportedChanged("browser.desktop")}},
		{"removed", [](const FixtureDesktop&, const std::string& path) {
			std::filesystem::remove(path);
		}, {}, {}, {SupportedChanged("browser.desktop")}},
		{"hidden later", [](const FixtureDesktop&, const std::string& path) {
			storagetest::WriteFile(path,
				Entry("Browser", "x-scheme-handler/http;", "browser %u", "Hidden=true"));
		}, {}, {}, {SupportedChanged("browser.desktop")}},
		{"hidden by a user entry of its ID", [](const FixtureDesktop& desktop, const std::string&) {
			desktop.AddEntry(0, "browser.desktop",
				Entry("Browser", "x-scheme-handler/http;", "browser %u", "Hidden=true"));
		}, {}, {}, {SupportedChanged("browser.desktop")}},
		{"unusable later: its program gone", [](const FixtureDesktop& desktop, const std::string&) {
			std::filesystem::remove(desktop.Bin() + "/browser");
		}, {}, {}, {SupportedChanged("browser.desktop")}},
		{"unusable later: it takes local files only", [](const FixtureDesktop&, const std::string& path) {
			storagetest::WriteFile(path, Entry("Browser", "x-scheme-handler/http;", "browser %f"));
		}, {}, {}, {SupportedChanged("browser.desktop")}},
		{"shadowed by a user entry of its ID", [](const FixtureDesktop& desktop, const std::string&) {
			desktop.AddEntry(0, "browser.desktop", Entry("Browser", "x-scheme-handler/mailto;"));
		}, {}, {Signature("browser.desktop")},
			{Created(kMailto), SupportedChanged("browser.desktop")}},
		// The same schemes from another file: nothing a program sees changes.
		{"shadowed by a user entry of the same schemes", [](const FixtureDesktop& desktop,
				const std::string&) {
			desktop.AddEntry(0, "browser.desktop", Entry("Browser", "x-scheme-handler/http;"));
		}, {Signature("browser.desktop")}, {}, {}},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.name);
		FixtureDesktop desktop(1, storagetest::Configuration::kOwn);
		desktop.AddProgram("browser");
		std::string path = desktop.AddEntry(1, "browser.desktop",
			Entry("Browser", "x-scheme-handler/http;"));
		Sync();
		ASSERT_EQ(Supporting(kHttp), (Strings{Signature("browser.desktop")}));
		mimetest::RawDatabase raw;
		int64 before = LastRow(raw);

		test.change(desktop, path);
		Sync();
		EXPECT_EQ(Supporting(kHttp), test.http);
		EXPECT_EQ(Supporting(kMailto), test.mailto);
		EXPECT_EQ(RowsAfter(raw, before), test.rows);
		// A type stays installed when its last application goes.
		EXPECT_TRUE(BMimeType(kHttp).IsInstalled());
		bool remains = !test.http.empty() || !test.mailto.empty();
		EXPECT_EQ(HasFile("Browser"), remains);
		EXPECT_EQ(raw.Integer("SELECT COUNT(*) FROM applications"), remains ? 1 : 0);
	}
}

// Which of the fixture's entries handle http and irc: a.desktop in the
// user's folder and b.desktop in the system's declare http; c.desktop (in
// the system's) declares nothing but takes URLs, f.desktop takes local
// files only. A removal counts from its file on: for the additions of that
// file and of the places after it, and for the entries of the
// applications folders from its place on, its own folder included. gio
// answers in the same home; where it differs, the case says what it
// answers and why.
TEST(DesktopSyncTest, AddedAndRemovedAssociationsCountByPlace)
{
	enum Place { kConfigHome, kSystemConfig, kUserApplications, kSystemApplications };
	struct File {
		Place place;
		const char* text;
	};
	const char* kAgrees = "";
	const struct {
		const char* name;
		std::vector<File> files;
		Strings http;
		Strings irc;
		const char* gioDiffers;
		Strings gioHttp;
		Strings gioIrc;
	} kCases[] = {
		{"no association file", {}, {"a.desktop", "b.desktop"}, {}, kAgrees, {}, {}},
		{"added by the user",
			{{kConfigHome, "[Added Associations]\n"
				"x-scheme-handler/irc=c.desktop;f.desktop;unknown.desktop;\n"}},
			{"a.desktop", "b.desktop"}, {"c.desktop"},
			"gio adds f.desktop too: it does not look at Exec, and an entry of local files "
			"only cannot open an irc URL", {"a.desktop", "b.desktop"}, {"c.desktop", "f.desktop"}},
		{"removed by the user",
			{{kConfigHome, "[Removed Associations]\nx-scheme-handler/http=b.desktop;\n"}},
			{"a.desktop"}, {}, kAgrees, {}, {}},
		{"removed by a system folder: from its own entries and those after it",
			{{kSystemApplications, "[Removed Associations]\n"
				"x-scheme-handler/http=a.desktop;b.desktop;\n"}},
			{"a.desktop"}, {},
			"gio keeps b.desktop: it takes a removal for the folders after the file's own only, "
			"which leaves a distribution's file unable to remove what its own entries declare",
			{"a.desktop", "b.desktop"}, {}},
		{"added and removed by one file: the removal wins",
			{{kConfigHome, "[Added Associations]\nx-scheme-handler/irc=c.desktop;\n"
				"[Removed Associations]\nx-scheme-handler/irc=c.desktop;\n"}},
			{"a.desktop", "b.desktop"}, {},
			"gio keeps c.desktop: it applies a file's additions before its removals",
			{"a.desktop", "b.desktop"}, {"c.desktop"}},
		{"a later removal leaves an earlier addition",
			{{kConfigHome, "[Added Associations]\nx-scheme-handler/irc=c.desktop;\n"},
				{kSystemConfig, "[Removed Associations]\nx-scheme-handler/irc=c.desktop;\n"}},
			{"a.desktop", "b.desktop"}, {"c.desktop"}, kAgrees, {}, {}},
		{"an earlier removal hides a later addition",
			{{kConfigHome, "[Removed Associations]\nx-scheme-handler/irc=c.desktop;\n"},
				{kSystemApplications, "[Added Associations]\nx-scheme-handler/irc=c.desktop;\n"}},
			{"a.desktop", "b.desktop"}, {}, kAgrees, {}, {}},
		{"the user's data folder is a place of its own",
			{{kUserApplications, "[Removed Associations]\nx-scheme-handler/http=a.desktop;\n"
				"[Added Associations]\nx-scheme-handler/irc=c.desktop;\n"}},
			{"b.desktop"}, {"c.desktop"},
			"gio keeps a.desktop, the folder's own entry, as above",
			{"a.desktop", "b.desktop"}, {"c.desktop"}},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.name);
		FixtureDesktop desktop(1, storagetest::Configuration::kOwn);
		desktop.AddProgram("browser");
		desktop.AddEntry(0, "a.desktop", Entry("A", "x-scheme-handler/http;"));
		desktop.AddEntry(1, "b.desktop", Entry("B", "x-scheme-handler/http;"));
		desktop.AddEntry(1, "c.desktop", Entry("C", "text/plain;"));
		desktop.AddEntry(1, "f.desktop", Entry("F", "text/plain;", "browser %F"));
		const std::string folders[] = {desktop.ConfigHome(), desktop.SystemConfig(),
			desktop.Applications(0), desktop.Applications(1)};
		for (const File& file : test.files)
			storagetest::WriteFile(folders[file.place] + "/mimeapps.list", file.text);
		Sync();
		auto signatures = [](const Strings& ids) {
			Strings result;
			for (const std::string& id : ids)
				result.push_back(Signature(id));
			return result;
		};
		EXPECT_EQ(Supporting(kHttp), signatures(test.http));
		EXPECT_EQ(Supporting(kIrc), signatures(test.irc));

		if (!storagetest::HasTool("gio") || !storagetest::HasTool("update-desktop-database"))
			continue;
		desktop.UpdateCaches();
		Strings gioHttp = desktop.GioHandlers("x-scheme-handler/http");
		Strings gioIrc = desktop.GioHandlers("x-scheme-handler/irc");
		std::sort(gioHttp.begin(), gioHttp.end());
		std::sort(gioIrc.begin(), gioIrc.end());
		bool agrees = *test.gioDiffers == '\0';
		EXPECT_EQ(gioHttp, agrees ? test.http : test.gioHttp) << test.gioDiffers;
		EXPECT_EQ(gioIrc, agrees ? test.irc : test.gioIrc) << test.gioDiffers;
	}
}

TEST(DesktopSyncTest, ADesktopSpecificFileAddsNothing)
{
	FixtureDesktop desktop(1, storagetest::Configuration::kOwn);
	desktop.AddProgram("browser");
	desktop.AddEntry(1, "c.desktop", Entry("C", "text/plain;"));
	lwtest::ScopedVariable current("XDG_CURRENT_DESKTOP", "Test:Other");
	storagetest::WriteFile(desktop.ConfigHome() + "/test-mimeapps.list",
		"[Added Associations]\nx-scheme-handler/irc=c.desktop;\n");
	Sync();
	EXPECT_FALSE(BMimeType(kIrc).IsInstalled());

	storagetest::WriteFile(desktop.ConfigHome() + "/mimeapps.list",
		"[Added Associations]\nx-scheme-handler/irc=c.desktop;\n");
	Sync();
	EXPECT_EQ(Supporting(kIrc), (Strings{Signature("c.desktop")}));
}

TEST(DesktopSyncTest, PlatformApplicationsFirstThenTheDesktopsByDesktopID)
{
	FixtureDesktop desktop(2, storagetest::Configuration::kOwn);
	desktop.AddProgram("browser");
	// Byte order of the IDs puts "a-b" before "a" ('-' before '.'), where
	// the order of their signatures would not.
	desktop.AddEntry(2, "z.desktop", Entry("Z", "x-scheme-handler/http;"));
	desktop.AddEntry(0, "a.desktop", Entry("A", "x-scheme-handler/http;"));
	desktop.AddEntry(1, "a-b.desktop", Entry("AB", "x-scheme-handler/http;"));
	Sync();
	// Registered after the desktop's were read, listed before them all.
	for (const char* signature : {"application/x-vnd.test-second", "application/x-vnd.test-first"}) {
		BMessage types;
		types.AddString("types", kHttp);
		ASSERT_EQ(BMimeType(signature).SetSupportedTypes(&types), B_OK);
	}
	Strings expected = {"application/x-vnd.test-second", "application/x-vnd.test-first",
		Signature("a-b.desktop"), Signature("a.desktop"), Signature("z.desktop")};
	EXPECT_EQ(Supporting(kHttp), expected);
	// And so it stays when the desktop is read again, or a new entry comes.
	desktop.AddEntry(2, "m.desktop", Entry("M", "x-scheme-handler/http;"));
	Sync();
	expected.insert(expected.begin() + 4, Signature("m.desktop"));
	EXPECT_EQ(Supporting(kHttp), expected);
}

struct FileState {
	off_t size;
	timespec modified;
};

FileState StateOf(const std::string& path)
{
	struct stat info;
	if (stat(path.c_str(), &info) != 0)
		return FileState{-1, {}};
	return FileState{info.st_size, info.st_mtim};
}

TEST(DesktopSyncTest, AnUnchangedDesktopWritesNothingAndSendsNoNotice)
{
	FixtureDesktop desktop(1, storagetest::Configuration::kOwn);
	desktop.AddProgram("browser");
	for (const char* id : {"a.desktop", "b.desktop", "c.desktop"})
		desktop.AddEntry(1, id, Entry(id, "x-scheme-handler/http;x-scheme-handler/mailto;"));
	storagetest::WriteFile(desktop.ConfigHome() + "/mimeapps.list",
		"[Removed Associations]\nx-scheme-handler/mailto=b.desktop;\n");
	desktop.Settle();
	Sync();
	mimetest::RawDatabase raw;
	int64 rows = LastRow(raw);
	ASSERT_GT(rows, 0);
	// Every commit goes through the WAL file: one that stays as it was
	// shows that nothing was written.
	std::string wal = MimeDatabase::DefaultPath() + "-wal";
	FileState before = StateOf(wal);
	std::string index = DesktopAppFiles::Folder();
	FileState folder = StateOf(index);

	for (int pass = 0; pass < 3; pass++) {
		DesktopApplications::SyncResult result = Sync();
		EXPECT_TRUE(result.added.empty() && result.changed.empty() && result.removed.empty()
			&& result.installedTypes.empty());
		ASSERT_EQ(SyncIfChanged(), B_OK);
	}
	EXPECT_EQ(LastRow(raw), rows);
	FileState after = StateOf(wal);
	EXPECT_EQ(after.size, before.size);
	EXPECT_EQ(after.modified.tv_sec, before.modified.tv_sec);
	EXPECT_EQ(after.modified.tv_nsec, before.modified.tv_nsec);
	EXPECT_EQ(StateOf(index).modified.tv_nsec, folder.modified.tv_nsec);

	// A home without any desktop files writes nothing at all, not even the
	// desktop's stamp: every test home is one.
	lwtest::ScopedVariable dataHome("XDG_DATA_HOME",
		lwtest::MakeTemporaryFolder("empty-data").c_str());
	lwtest::ScopedVariable dataDirs("XDG_DATA_DIRS", "/nonexistent");
	lwtest::ScopedVariable configDirs("XDG_CONFIG_DIRS", "/nonexistent");
	lwtest::ScopedVariable configHome("XDG_CONFIG_HOME", "/nonexistent");
	ASSERT_EQ(SyncIfChanged(), B_OK);
	Sync();
	mimetest::RawDatabase empty;
	EXPECT_EQ(empty.Integer("SELECT COUNT(*) FROM desktop_state"), 0);
	EXPECT_EQ(LastRow(empty), 0);
}

TEST(DesktopSyncTest, TheFirstUseCheckLooksAtTheFoldersAndFilesOnly)
{
	FixtureDesktop desktop(1, storagetest::Configuration::kOwn);
	desktop.AddProgram("browser");
	std::string path = desktop.AddEntry(1, "a.desktop", Entry("A", "x-scheme-handler/http;"));
	desktop.Settle();
	ASSERT_EQ(SyncIfChanged(), B_OK);
	EXPECT_EQ(Supporting(kHttp), (Strings{Signature("a.desktop")}));

	// Edited in place, an entry leaves its folder as it was: the check does
	// not see it (the watcher thread does), a full synchronisation does.
	storagetest::WriteFile(path, Entry("A", "x-scheme-handler/mailto;"));
	ASSERT_EQ(SyncIfChanged(), B_OK);
	EXPECT_EQ(Supporting(kHttp), (Strings{Signature("a.desktop")}));
	// A new file changes the folder; the check then reads everything.
	desktop.AddEntry(1, "b.desktop", Entry("B", "x-scheme-handler/http;"));
	ASSERT_EQ(SyncIfChanged(), B_OK);
	EXPECT_EQ(Supporting(kHttp), (Strings{Signature("b.desktop")}));
	EXPECT_EQ(Supporting(kMailto), (Strings{Signature("a.desktop")}));

	// A subfolder made below an applications folder, and an entry put in it
	// later, each change a folder of the stamp.
	desktop.AddEntry(1, "vendor/c.desktop", Entry("C", "x-scheme-handler/http;"));
	ASSERT_EQ(SyncIfChanged(), B_OK);
	desktop.AddEntry(1, "vendor/d.desktop", Entry("D", "x-scheme-handler/http;"));
	ASSERT_EQ(SyncIfChanged(), B_OK);
	EXPECT_EQ(Supporting(kHttp), (Strings{Signature("b.desktop"), Signature("vendor-c.desktop"),
		Signature("vendor-d.desktop")}));

	// An association file edited in place changes itself.
	storagetest::WriteFile(desktop.ConfigHome() + "/mimeapps.list", "");
	desktop.Settle();
	ASSERT_EQ(SyncIfChanged(), B_OK);
	std::ofstream(desktop.ConfigHome() + "/mimeapps.list", std::ios::app)
		<< "[Removed Associations]\nx-scheme-handler/http=b.desktop;\n";
	ASSERT_EQ(SyncIfChanged(), B_OK);
	EXPECT_EQ(Supporting(kHttp), (Strings{Signature("vendor-c.desktop"),
		Signature("vendor-d.desktop")}));

	// So does the locale, which names the files.
	lwtest::ScopedVariable locale("LC_ALL", "de_DE.UTF-8");
	storagetest::WriteFile(path, Entry("A", "x-scheme-handler/mailto;", "browser %u",
		"Name[de]=A auf Deutsch"));
	ASSERT_EQ(SyncIfChanged(), B_OK);
	EXPECT_TRUE(HasFile("A auf Deutsch"));
}

TEST(DesktopSyncTest, IDsThatDifferOnlyInCaseMakeOneApplication)
{
	FixtureDesktop desktop(1, storagetest::Configuration::kOwn);
	desktop.AddProgram("browser");
	desktop.AddEntry(0, "Mail.desktop", Entry("User's", "x-scheme-handler/mailto;"));
	desktop.AddEntry(1, "mail.desktop", Entry("System's", "x-scheme-handler/mailto;"));
	Sync();
	EXPECT_EQ(Supporting(kMailto), (Strings{Signature("Mail.desktop")}));
	EXPECT_TRUE(HasFile("User's"));
	EXPECT_FALSE(HasFile("System's"));

	// When the first goes, the other takes the signature (in its own case).
	std::filesystem::remove(desktop.Applications(0) + "/Mail.desktop");
	Sync();
	EXPECT_EQ(Supporting(kMailto), (Strings{Signature("mail.desktop")}));
	EXPECT_TRUE(HasFile("System's"));
	EXPECT_FALSE(HasFile("User's"));
}

TEST(DesktopSyncTest, NoTypeAndNothingOfTheUsersIsLost)
{
	FixtureDesktop desktop(1, storagetest::Configuration::kOwn);
	desktop.AddProgram("browser");
	std::string path = desktop.AddEntry(1, "browser.desktop",
		Entry("Browser", "x-scheme-handler/http;x-scheme-handler/irc;"));
	Sync();
	BMimeType http(kHttp);
	ASSERT_EQ(http.SetPreferredApp(Signature("browser.desktop").c_str()), B_OK);
	ASSERT_EQ(http.SetShortDescription("Web page"), B_OK);
	BMessage types;
	types.AddString("types", kHttp);
	ASSERT_EQ(BMimeType("application/x-vnd.test-viewer").SetSupportedTypes(&types), B_OK);

	std::filesystem::remove(path);
	Sync();
	char text[B_MIME_TYPE_LENGTH];
	EXPECT_EQ(http.GetPreferredApp(text), B_OK);
	EXPECT_STREQ(text, Signature("browser.desktop").c_str());
	EXPECT_EQ(http.GetShortDescription(text), B_OK);
	EXPECT_STREQ(text, "Web page");
	EXPECT_TRUE(BMimeType(kIrc).IsInstalled());
	EXPECT_EQ(Supporting(kHttp), (Strings{"application/x-vnd.test-viewer"}));
}

}	// namespace
