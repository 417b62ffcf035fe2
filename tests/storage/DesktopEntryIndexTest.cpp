// DesktopEntryIndex: the applications folders, desktop file IDs from paths,
// shadowing across folders and inside one, signatures that collide, and the
// handlers of a scheme beside those that gio lists in the same home.
#include <DesktopEntryIndex.h>
#include <DesktopSignature.h>
#include <MessagesLocale.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DesktopFixtures.h"

namespace {

typedef std::vector<std::string> Strings;

std::string Entry(const std::string& name, const std::string& exec = "viewer %u",
	const std::string& extra = "")
{
	return storagetest::EntryText({"Type=Application", "Name=" + name, "Exec=" + exec,
		"MimeType=x-scheme-handler/http;", extra});
}

Strings IDs(const DesktopEntryIndex& index)
{
	Strings ids;
	for (const DesktopEntry& entry : index.Entries())
		ids.push_back(entry.ID());
	return ids;
}

const DesktopEntryIndex::Skipped* FindSkipped(const DesktopEntryIndex& index,
	const std::string& path)
{
	for (const DesktopEntryIndex::Skipped& skipped : index.SkippedEntries()) {
		if (skipped.path == path)
			return &skipped;
	}
	return nullptr;
}

TEST(DesktopEntryIndexTest, TheFolders)
{
	const struct {
		const char* dataHome;
		const char* dataDirs;
		Strings folders;
	} kCases[] = {
		{"/u", "/s1:/s2", {"/u/applications", "/s1/applications", "/s2/applications"}},
		{"/u", nullptr, {"/u/applications", "/usr/local/share/applications",
			"/usr/share/applications"}},
		{"/u", "", {"/u/applications", "/usr/local/share/applications",
			"/usr/share/applications"}},
		// Relative and empty elements are ignored, a folder named twice counts once.
		{"/u", "relative::/s1/:/s1:/u", {"/u/applications", "/s1/applications"}},
		{"relative", "/s1", {"/home/someone/.local/share/applications", "/s1/applications"}},
	};
	lwtest::ScopedVariable home("HOME", "/home/someone");
	for (const auto& test : kCases) {
		SCOPED_TRACE(std::string(test.dataHome) + " " + (test.dataDirs ? test.dataDirs : "(unset)"));
		lwtest::ScopedVariable dataHome("XDG_DATA_HOME", test.dataHome);
		lwtest::ScopedVariable dataDirs("XDG_DATA_DIRS", test.dataDirs);
		EXPECT_EQ(DesktopEntryIndex::Folders(), test.folders);
	}
}

TEST(DesktopEntryIndexTest, IDsAndShadowing)
{
	storagetest::FixtureDesktop desktop(2);
	desktop.AddProgram("viewer");
	std::string user = desktop.AddEntry(0, "shared.desktop", Entry("User's"));
	std::string system1 = desktop.AddEntry(1, "shared.desktop", Entry("System's"));
	desktop.AddEntry(2, "shared.desktop", Entry("Last"));
	// A Hidden user entry hides the system one of its ID.
	std::string hidden = desktop.AddEntry(0, "gone.desktop", Entry("Gone", "viewer %u", "Hidden=true"));
	std::string hiddenSystem = desktop.AddEntry(1, "gone.desktop", Entry("Gone"));
	// An unusable first file still owns its ID.
	desktop.AddEntry(0, "broken.desktop", Entry("Broken", "viewer %z"));
	desktop.AddEntry(2, "broken.desktop", Entry("Fine"));
	// Subfolders: the path below applications/ with '/' turned into '-'.
	desktop.AddEntry(1, "kde/konq.desktop", Entry("Konqueror"));
	desktop.AddEntry(1, "vendor/sub/deep.desktop", Entry("Deep"));
	// Inside one folder, the shallower file wins, then byte order.
	std::string shallow = desktop.AddEntry(2, "x-y.desktop", Entry("Shallow"));
	std::string deep = desktop.AddEntry(2, "x/y.desktop", Entry("Deep one"));
	desktop.AddEntry(2, "notes.txt", "not an entry");
	desktop.AddEntry(2, "folder.desktop/inside.desktop", Entry("In a folder named .desktop"));
	std::filesystem::create_symlink(system1, desktop.Applications(2) + "/linked.desktop");
	std::filesystem::create_symlink(desktop.Applications(1) + "/kde",
		desktop.Applications(2) + "/linked-kde");
	// A link back up the tree is read once.
	std::filesystem::create_symlink(desktop.Applications(2), desktop.Applications(2) + "/loop");

	DesktopEntryIndex index;
	index.Scan(DesktopEntryIndex::Folders(), MessagesLocale(""));
	EXPECT_EQ(IDs(index), (Strings{"folder.desktop-inside.desktop", "kde-konq.desktop",
		"linked-kde-konq.desktop", "linked.desktop", "shared.desktop", "vendor-sub-deep.desktop",
		"x-y.desktop"}));
	EXPECT_EQ(index.Find("shared.desktop")->Name(), "User's");
	EXPECT_EQ(index.Find("shared.desktop")->Path(), user);
	EXPECT_EQ(index.Find("x-y.desktop")->Path(), shallow);
	EXPECT_EQ(index.Find("linked.desktop")->Name(), "System's");
	EXPECT_EQ(index.Find("gone.desktop"), nullptr);
	EXPECT_EQ(index.Find("broken.desktop"), nullptr);
	EXPECT_EQ(index.Find("missing.desktop"), nullptr);

	ASSERT_NE(FindSkipped(index, hidden), nullptr);
	EXPECT_EQ(FindSkipped(index, hidden)->reason, "is Hidden");
	ASSERT_NE(FindSkipped(index, hiddenSystem), nullptr);
	EXPECT_EQ(FindSkipped(index, hiddenSystem)->reason, "shadowed by " + hidden);
	ASSERT_NE(FindSkipped(index, system1), nullptr);
	EXPECT_EQ(FindSkipped(index, system1)->reason, "shadowed by " + user);
	ASSERT_NE(FindSkipped(index, deep), nullptr);
	EXPECT_EQ(FindSkipped(index, deep)->id, "x-y.desktop");
	EXPECT_EQ(FindSkipped(index, deep)->reason, "shadowed by " + shallow);
	// Every file is either an entry or skipped with a reason.
	size_t files = 14;
	EXPECT_EQ(index.Entries().size() + index.SkippedEntries().size(), files);
	for (const DesktopEntryIndex::Skipped& skipped : index.SkippedEntries())
		EXPECT_FALSE(skipped.reason.empty()) << skipped.path;
}

TEST(DesktopEntryIndexTest, IDsThatDifferOnlyInCaseKeepTheFirstByLookupOrder)
{
	storagetest::FixtureDesktop desktop(1);
	desktop.AddProgram("viewer");
	std::string user = desktop.AddEntry(0, "org.example.viewer.desktop", Entry("User's"));
	std::string system = desktop.AddEntry(1, "org.example.Viewer.desktop", Entry("System's"));
	// In one folder: byte order, upper case first.
	std::string upper = desktop.AddEntry(1, "Mail.desktop", Entry("Upper"));
	std::string lower = desktop.AddEntry(1, "mail.desktop", Entry("Lower"));
	// An unusable entry claims no signature.
	desktop.AddEntry(0, "Tool.desktop", Entry("Hidden", "viewer %u", "Hidden=true"));
	desktop.AddEntry(1, "tool.desktop", Entry("Tool"));

	DesktopEntryIndex index;
	index.Scan(DesktopEntryIndex::Folders(), MessagesLocale(""));
	EXPECT_EQ(IDs(index), (Strings{"Mail.desktop", "org.example.viewer.desktop", "tool.desktop"}));
	ASSERT_NE(FindSkipped(index, system), nullptr);
	EXPECT_EQ(FindSkipped(index, system)->reason, "its signature application/x-vnd.desktop."
		"org.example.Viewer is taken by org.example.viewer.desktop, an ID that differs only in case");
	ASSERT_NE(FindSkipped(index, lower), nullptr);
	EXPECT_NE(FindSkipped(index, lower)->reason.find("taken by Mail.desktop"), std::string::npos);
	for (const DesktopEntry& entry : index.Entries()) {
		std::string signature;
		EXPECT_EQ(DesktopSignature::FromDesktopID(entry.ID(), &signature), B_OK);
	}
}

// Scanning for one ID reads only the files of IDs equal to it up to case,
// and answers for it what the whole scan answers: shadowing across and
// inside folders, an unusable owner, a signature taken by an ID that
// differs only in case.
TEST(DesktopEntryIndexTest, ScanningForOneIDAnswersAsTheWholeScan)
{
	storagetest::FixtureDesktop desktop(2);
	desktop.AddProgram("viewer");
	desktop.AddEntry(0, "shared.desktop", Entry("User's"));
	desktop.AddEntry(1, "shared.desktop", Entry("System's"));
	desktop.AddEntry(0, "gone.desktop", Entry("Gone", "viewer %u", "Hidden=true"));
	desktop.AddEntry(1, "gone.desktop", Entry("Gone"));
	desktop.AddEntry(0, "broken.desktop", Entry("Broken", "viewer %z"));
	desktop.AddEntry(2, "broken.desktop", Entry("Fine"));
	desktop.AddEntry(2, "x-y.desktop", Entry("Shallow"));
	desktop.AddEntry(2, "x/y.desktop", Entry("Deep one"));
	desktop.AddEntry(1, "kde/konq.desktop", Entry("Konqueror"));
	desktop.AddEntry(0, "org.example.viewer.desktop", Entry("User's viewer"));
	desktop.AddEntry(1, "org.example.Viewer.desktop", Entry("System's viewer"));
	desktop.AddEntry(0, "Tool.desktop", Entry("Hidden tool", "viewer %u", "Hidden=true"));
	desktop.AddEntry(1, "tool.desktop", Entry("Tool"));
	desktop.AddEntry(1, "Mail.desktop", Entry("Upper"));
	desktop.AddEntry(1, "mail.desktop", Entry("Lower"));
	std::string other = desktop.AddEntry(1, "other.desktop", Entry("Other"));

	DesktopEntryIndex whole;
	whole.Scan(DesktopEntryIndex::Folders(), MessagesLocale(""));
	for (const char* id : {"shared.desktop", "gone.desktop", "broken.desktop", "x-y.desktop",
			"kde-konq.desktop", "org.example.viewer.desktop", "org.example.Viewer.desktop",
			"Tool.desktop", "tool.desktop", "Mail.desktop", "mail.desktop", "other.desktop",
			"missing.desktop"}) {
		SCOPED_TRACE(id);
		DesktopEntryIndex one;
		one.ScanFor(DesktopEntryIndex::Folders(), MessagesLocale(""), id);
		const DesktopEntry* expected = whole.Find(id);
		const DesktopEntry* found = one.Find(id);
		ASSERT_EQ(found == nullptr, expected == nullptr);
		if (found != nullptr) {
			EXPECT_EQ(found->Path(), expected->Path());
		}
		for (const DesktopEntry& entry : one.Entries())
			EXPECT_EQ(DesktopSignature::CollisionKey(entry.ID()), DesktopSignature::CollisionKey(id));
		if (std::string(id) != "other.desktop") {
			EXPECT_EQ(FindSkipped(one, other), nullptr) << "an entry of another ID was read";
			EXPECT_EQ(one.Find("other.desktop"), nullptr) << "an entry of another ID was read";
		}
	}
	EXPECT_EQ(whole.Find("org.example.Viewer.desktop"), nullptr);
	EXPECT_EQ(whole.Find("x-y.desktop")->Name(), "Shallow");
	EXPECT_EQ(whole.Find("tool.desktop")->Name(), "Tool");
	EXPECT_EQ(whole.Find("Mail.desktop")->Name(), "Upper");
	EXPECT_EQ(whole.Find("mail.desktop"), nullptr);
}

// Reading the one file that owned an ID takes the file as it is now, and
// only when it is that ID's own in the folders: anything else leaves the
// ID unanswered, for the caller to list the folders instead.
TEST(DesktopEntryIndexTest, ReadingTheOwnerAloneChecksItsFile)
{
	storagetest::FixtureDesktop desktop(1);
	desktop.AddProgram("viewer");
	std::string user = desktop.Applications(0);
	std::string system = desktop.Applications(1);
	desktop.AddEntry(0, "viewer.desktop", Entry("Viewer"));
	desktop.AddEntry(1, "kde/konq.desktop", Entry("Konqueror"));
	desktop.AddEntry(0, "hidden.desktop", Entry("Hidden", "viewer %u", "Hidden=true"));
	desktop.AddEntry(0, "broken.desktop", Entry("Broken", "viewer %z"));
	desktop.AddEntry(0, "other.desktop", Entry("Other"));
	std::filesystem::create_directories(user + "/folder.desktop");
	storagetest::WriteFile(desktop.Root() + "/viewer.desktop", Entry("Outside"));
	std::filesystem::create_directories(user + "2");
	storagetest::WriteFile(user + "2/viewer.desktop", Entry("Beside"));
	const struct {
		const char* id;
		std::string path;
		const char* name;	// nullptr: unanswered
	} kCases[] = {
		{"viewer.desktop", user + "/viewer.desktop", "Viewer"},
		{"kde-konq.desktop", system + "/kde/konq.desktop", "Konqueror"},
		{"hidden.desktop", user + "/hidden.desktop", nullptr},
		{"broken.desktop", user + "/broken.desktop", nullptr},
		// Not the ID's own file, or not in the folders.
		{"viewer.desktop", user + "/other.desktop", nullptr},
		{"viewer.desktop", system + "/viewer.desktop", nullptr},
		{"viewer.desktop", desktop.Root() + "/viewer.desktop", nullptr},
		{"viewer.desktop", user + "2/viewer.desktop", nullptr},
		{"kde-konq.desktop", system + "/kde-konq.desktop", nullptr},
		{"folder.desktop", user + "/folder.desktop", nullptr},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.path);
		DesktopEntryIndex index;
		index.ReadOwner(DesktopEntryIndex::Folders(), MessagesLocale(""), test.id, test.path);
		EXPECT_TRUE(index.FoldersRead().empty());
		const DesktopEntry* found = index.Find(test.id);
		if (test.name == nullptr) {
			EXPECT_EQ(found, nullptr);
			EXPECT_TRUE(index.Entries().empty());
			ASSERT_NE(FindSkipped(index, test.path), nullptr);
			EXPECT_FALSE(FindSkipped(index, test.path)->reason.empty());
			continue;
		}
		ASSERT_NE(found, nullptr);
		EXPECT_EQ(found->Name(), test.name);
		EXPECT_EQ(found->Path(), test.path);
		EXPECT_EQ(index.Entries().size(), 1u);
	}
}

TEST(DesktopEntryIndexTest, AnIDTooLongForASignatureIsSkipped)
{
	storagetest::FixtureDesktop desktop(1);
	desktop.AddProgram("viewer");
	std::string path = desktop.AddEntry(1, std::string(220, 'x') + ".desktop", Entry("Long"));
	DesktopEntryIndex index;
	index.Scan(DesktopEntryIndex::Folders(), MessagesLocale(""));
	EXPECT_TRUE(index.Entries().empty());
	ASSERT_NE(FindSkipped(index, path), nullptr);
	EXPECT_EQ(FindSkipped(index, path)->reason, "its ID is too long for an application signature");
}

// The same fixture desktop, asked of gio: the handlers of a scheme that it
// registers beside the entries this index offers for it. gio reads the
// caches update-desktop-database writes, not the entries, and checks less.
TEST(DesktopEntryIndexTest, HandlersBesideGio)
{
	if (!storagetest::HasTool("gio") || !storagetest::HasTool("update-desktop-database"))
		GTEST_SKIP() << "gio or update-desktop-database is not installed (scripts/setup installs them)";
	storagetest::FixtureDesktop desktop(2);
	desktop.AddProgram("viewer");
	const std::string kTypes = "MimeType=x-scheme-handler/lwtest;";
	const struct {
		int folder;
		const char* file;
		Strings lines;
		bool ours;
		bool gio;
	} kCases[] = {
		{0, "plain.desktop", {"Exec=viewer %u"}, true, true},
		{1, "sub/nested.desktop", {"Exec=viewer %U"}, true, true},
		{1, "nodisplay.desktop", {"Exec=viewer %u", "NoDisplay=true"}, true, true},
		{1, "onlyshowin.desktop", {"Exec=viewer %u", "OnlyShowIn=KDE;"}, true, true},
		{1, "org.example.Dbus.desktop", {"Exec=viewer %u", "DBusActivatable=true"}, true, true},
		{0, "hidden.desktop", {"Exec=viewer %u", "Hidden=true"}, false, false},
		{1, "hidden.desktop", {"Exec=viewer %u"}, false, false},
		{1, "tryexec.desktop", {"Exec=viewer %u", "TryExec=missing-program"}, false, false},
		{1, "missing.desktop", {"Exec=missing-program %u"}, false, false},
		{2, "unclosed.desktop", {"Exec=viewer %u \"a"}, false, false},
		// Where the two differ, the entry rules decide. gio parses Exec as a
		// shell would and expands any code it knows, so it offers these:
		// an unknown field code makes the whole Exec invalid,
		{2, "badcode.desktop", {"Exec=viewer %z %u"}, false, true},
		// a command takes at most one of %u %U %f %F,
		{2, "twocodes.desktop", {"Exec=viewer %u %U"}, false, true},
		// a reserved character must be quoted (a single quote is no quote),
		{2, "single.desktop", {"Exec=viewer 'a b' %u"}, false, true},
		// a field code inside quotes is undefined (and would put the URL
		// into a shell command),
		{2, "quoted.desktop", {"Exec=sh -c \"viewer %u\""}, false, true},
		// an Exec with no URL code would lose the URL,
		{2, "nocode.desktop", {"Exec=viewer"}, false, true},
		// an entry with only %f takes file: URLs alone,
		{2, "files.desktop", {"Exec=viewer %f"}, false, true},
		// and Exec is required.
		{2, "noexec.desktop", {}, false, true},
		// gio takes a type's case as it is written; types are read without
		// regard to case, and schemes lower-cased.
		{2, "upper.desktop", {"Exec=viewer %u", "MimeType=X-Scheme-Handler/LWTEST;"}, true, false},
	};
	for (const auto& test : kCases) {
		Strings lines = {"Type=Application", std::string("Name=") + test.file};
		lines.insert(lines.end(), test.lines.begin(), test.lines.end());
		bool typed = std::any_of(lines.begin(), lines.end(),
			[](const std::string& line) { return line.rfind("MimeType=", 0) == 0; });
		if (!typed)
			lines.push_back(kTypes);
		desktop.AddEntry(test.folder, test.file, storagetest::EntryText(lines));
	}
	desktop.UpdateCaches();
	Strings gio = desktop.GioHandlers("x-scheme-handler/lwtest");
	DesktopEntryIndex index;
	index.Scan(DesktopEntryIndex::Folders(), MessagesLocale(""));
	for (const auto& test : kCases) {
		std::string id = test.file;
		std::replace(id.begin(), id.end(), '/', '-');
		SCOPED_TRACE(id);
		const DesktopEntry* entry = index.Find(id);
		EXPECT_EQ(entry != nullptr && entry->HandlesScheme("lwtest"), test.ours);
		EXPECT_EQ(std::find(gio.begin(), gio.end(), id) != gio.end(), test.gio);
	}
}

}	// namespace
