// DesktopEntry: which entries can open URLs and why the others cannot,
// judged beside desktop-file-validate; the localized Name; the schemes an
// entry declares and those it is offered for.
#include <DesktopEntry.h>
#include <MessagesLocale.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DesktopFixtures.h"

namespace {

// Gives DesktopEntry the text of an entry, through a file with Load or straight from memory with
// SetTo, and reads back its verdict, reason, notes and fields. An entry counts as usable only when
// its program is found, so tests that expect one call AddProgram on the fixture desktop before
// they load it. The locale is handed in with the text, because the Name is picked for that locale.
// One test also runs desktop-file-validate on the same files, to record where the two verdicts
// part.
typedef std::vector<std::string> Strings;

// The verdict expected of desktop-file-validate, held apart from the reason because the two often
// differ: a Hidden entry is valid and still not usable. The difference goes one way, as no row
// pairs kRejects with an empty reason.
enum class Validator { kAccepts, kRejects };

TEST(DesktopEntryTest, UsableOrNotAndWhy)
{
	const std::string kEntry = "Type=Application";
	const struct {
		const char* file;
		Strings lines;
		// Only the start of the reason has to be given, so a row can stop before the detail, as
		// "its Exec is invalid: more than one of" does.
		const char* reason;	// "" when usable
		Validator validator;
	} kCases[] = {
		{"viewer.desktop", {kEntry, "Name=Viewer", "Exec=viewer %u"}, "", Validator::kAccepts},
		{"found-try.desktop", {kEntry, "Name=V", "TryExec=viewer", "Exec=viewer %U"}, "",
			Validator::kAccepts},
		// Menus and activation only: they still handle their types.
		{"nodisplay.desktop", {kEntry, "Name=V", "NoDisplay=true", "Exec=viewer %u"}, "",
			Validator::kAccepts},
		{"onlyshowin.desktop", {kEntry, "Name=V", "OnlyShowIn=KDE;", "Exec=viewer %u"}, "",
			Validator::kAccepts},
		{"notshowin.desktop", {kEntry, "Name=V", "NotShowIn=GNOME;XFCE;", "Exec=viewer %u"}, "",
			Validator::kAccepts},
		{"org.example.Viewer.desktop", {kEntry, "Name=V", "DBusActivatable=true", "Exec=viewer %u"},
			"", Validator::kAccepts},
		{"terminal.desktop", {kEntry, "Name=V", "Terminal=true", "Exec=viewer %u"}, "",
			Validator::kAccepts},
		{"files.desktop", {kEntry, "Name=V", "Exec=viewer %F"}, "", Validator::kAccepts},
		{"hidden.desktop", {kEntry, "Name=V", "Hidden=true", "Exec=viewer %u"}, "is Hidden",
			Validator::kAccepts},
		{"failing-try.desktop", {kEntry, "Name=V", "TryExec=missing-program", "Exec=viewer %u"},
			"its TryExec program missing-program is not found", Validator::kAccepts},
		// The validator does not look for programs.
		{"missing.desktop", {kEntry, "Name=V", "Exec=missing-program %u"},
			"its program missing-program is not found", Validator::kAccepts},
		{"missing-path.desktop", {kEntry, "Name=V", "Exec=/nonexistent/viewer %u"},
			"its program /nonexistent/viewer is not found", Validator::kAccepts},
		{"no-url.desktop", {kEntry, "Name=V", "Exec=viewer"},
			"its Exec takes no URL or file", Validator::kAccepts},
		{"bad-code.desktop", {kEntry, "Name=V", "Exec=viewer %z %u"},
			"its Exec is invalid: the unknown field code %z", Validator::kRejects},
		{"two-codes.desktop", {kEntry, "Name=V", "Exec=viewer %u %U"},
			"its Exec is invalid: more than one of", Validator::kRejects},
		{"unclosed.desktop", {kEntry, "Name=V", "Exec=viewer %u \"unclosed"},
			"its Exec is invalid: a quote that is not closed", Validator::kRejects},
		{"single-quotes.desktop", {kEntry, "Name=V", "Exec=viewer 'a b' %u"},
			"its Exec is invalid: the reserved character '", Validator::kRejects},
		{"bad-escape.desktop", {kEntry, "Name=V", "Exec=viewer \\q %u"},
			"its Exec holds an unknown escape", Validator::kAccepts},
		// The entry rules leave a field code inside quotes undefined and a
		// list code inside an argument meaningless; the validator lets both
		// pass, and a URL spliced into sh -c "..." would be run as shell
		// text, so these are refused.
		{"quoted-code.desktop", {kEntry, "Name=V", "Exec=sh -c \"viewer %u\""},
			"its Exec is invalid: a field code inside quotes", Validator::kAccepts},
		{"embedded-list.desktop", {kEntry, "Name=V", "Exec=viewer --urls=%U"},
			"its Exec is invalid: %U inside a longer argument", Validator::kAccepts},
		{"no-exec.desktop", {kEntry, "Name=V"}, "has no Exec", Validator::kAccepts},
		{"no-name.desktop", {kEntry, "Exec=viewer %u"}, "has no Name", Validator::kRejects},
		{"no-type.desktop", {"Name=V", "Exec=viewer %u"}, "has no Type", Validator::kRejects},
		{"link.desktop", {"Type=Link", "Name=V", "URL=http://example.com/"},
			"is of Type Link, not Application", Validator::kAccepts},
	};
	storagetest::FixtureDesktop desktop;
	// The one program added, so missing-program is truly not found. The rows that run sh fail on
	// their Exec first, so it does not matter whether sh could be found.
	desktop.AddProgram("viewer");
	// Asked once, before the loop. Without the tool the rows still test DesktopEntry, and only the
	// comparison is left out.
	bool validate = storagetest::HasTool("desktop-file-validate");
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.file);
		// The returned path goes both to Load and to the validator, so both judge the same file.
		std::string path = desktop.AddEntry(0, test.file, storagetest::EntryText(test.lines));
		DesktopEntry entry;
		entry.Load(path, test.file, MessagesLocale(""));
		EXPECT_EQ(entry.IsUsable(), *test.reason == '\0');
		// rfind from position 0 asks whether the text starts with the reason. An empty reason
		// matches any text, so for usable rows it is the IsUsable check above that counts.
		EXPECT_EQ(entry.Reason().rfind(test.reason, 0), 0u) << entry.Reason();
		if (validate) {
			// system returns 0 only when the shell ran and the tool exited with 0; any other
			// result counts as a rejection. The quotes keep a path with spaces as one argument.
			int status = system(("desktop-file-validate '" + path + "' >/dev/null 2>&1").c_str());
			EXPECT_EQ(status == 0, test.validator == Validator::kAccepts);
		}
	}
	// Skipping comes last, since it returns from the test: the rows have been checked by then, and
	// a failure recorded among them still fails the test.
	if (!validate)
		GTEST_SKIP() << "desktop-file-validate is not installed (scripts/setup installs it)";
}

TEST(DesktopEntryTest, FilesThatAreNoEntries)
{
	storagetest::FixtureDesktop desktop;
	std::string folder = desktop.Applications(0);
	// No program is added here, as the missing group is reported whatever the keys say. In the
	// second row the keys are complete but stand in an action's group, which does not count as the
	// entry's own.
	const struct {
		const char* text;
		const char* reason;
	} kCases[] = {
		{"", "has no [Desktop Entry] group"},
		{"[Desktop Action New]\nType=Application\nName=V\nExec=viewer %u\n",
			"has no [Desktop Entry] group"},
		{"\xff\xfe garbage\n", "has no [Desktop Entry] group"},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.text);
		DesktopEntry entry;
		// SetTo judges the text it is given; the path is only a label here, and no such file is
		// written.
		entry.SetTo(test.text, folder + "/x.desktop", "x.desktop", MessagesLocale(""));
		EXPECT_FALSE(entry.IsUsable());
		EXPECT_EQ(entry.Reason(), test.reason);
	}
	// A file that cannot be read ends in a reason too, made of a fixed start and the system's text
	// for the error.
	DesktopEntry missing;
	missing.Load(folder + "/missing.desktop", "missing.desktop", MessagesLocale(""));
	EXPECT_EQ(missing.Reason(), "cannot be read: " + std::string(status_text(B_ENTRY_NOT_FOUND)));
}

TEST(DesktopEntryTest, TheFieldsThatLaunchingAndNamingUse)
{
	storagetest::FixtureDesktop desktop;
	std::string program = desktop.AddProgram("viewer");
	DesktopEntry entry;
	entry.SetTo(storagetest::EntryText({"Type=Application", "Name=Viewer", "Icon=viewer.png",
		"Exec=viewer --new %U", "Path=/srv/work\\sfolder", "Terminal=true", "NoDisplay=maybe",
		"OnlyShowIn=KDE;LXDE;", "NotShowIn=GNOME;", "DBusActivatable=false", "bad line"}),
		"/apps/viewer.desktop", "viewer.desktop", MessagesLocale(""));
	ASSERT_TRUE(entry.IsUsable()) << entry.Reason();
	EXPECT_EQ(entry.ID(), "viewer.desktop");
	EXPECT_EQ(entry.Path(), "/apps/viewer.desktop");
	EXPECT_EQ(entry.Icon(), "viewer.png");
	// The full path that the lookup found, while the argument vector below keeps the program as
	// Exec writes it, "viewer".
	EXPECT_EQ(entry.ProgramPath(), program);
	// The string escape \s in Path is read as a space.
	EXPECT_EQ(entry.WorkingFolder(), "/srv/work folder");
	EXPECT_TRUE(entry.Terminal());
	EXPECT_FALSE(entry.NoDisplay());
	EXPECT_FALSE(entry.DBusActivatable());
	// The closing semicolon ends the last item and does not add an empty one.
	EXPECT_EQ(entry.OnlyShowIn(), (Strings{"KDE", "LXDE"}));
	EXPECT_EQ(entry.NotShowIn(), (Strings{"GNOME"}));
	Strings arguments;
	// An empty context is enough, because this Exec has no %i, %c or %k to fill from it.
	ASSERT_EQ(entry.Exec().Arguments({"http://a", "http://b"}, {}, &arguments), B_OK);
	EXPECT_EQ(arguments, (Strings{"viewer", "--new", "http://a", "http://b"}));
	// Notes on the file's lines come before notes on values, although NoDisplay stands above the
	// bad line.
	EXPECT_EQ(entry.Notes(), (Strings{"line 12: neither a group, a key nor a comment: skipped",
		"NoDisplay is neither true nor false: read as false"}));
}

TEST(DesktopEntryTest, SchemesDeclaredAndOffered)
{
	storagetest::FixtureDesktop desktop;
	desktop.AddProgram("viewer");
	// Nine types, of which four schemes remain: HTTP is lower-cased and its later repeat dropped,
	// text/html is no scheme, and three names are invalid. The order is that of first appearance.
	const std::string kTypes = "MimeType=X-Scheme-Handler/HTTP;text/html;x-scheme-handler/mailto;"
		"x-scheme-handler/bad_scheme;x-scheme-handler/1st;x-scheme-handler/http;"
		"x-scheme-handler/file;x-scheme-handler/;x-scheme-handler/web+app;";
	const struct {
		const char* exec;
		Strings offered;
	} kCases[] = {
		{"viewer %u", {"http", "mailto", "file", "web+app"}},
		// Files alone: file: is the only scheme it can take.
		{"viewer %f", {"file"}},
		{"viewer", {}},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.exec);
		DesktopEntry entry;
		entry.SetTo(storagetest::EntryText({"Type=Application", "Name=V",
			std::string("Exec=") + test.exec, kTypes}), "/a/v.desktop", "v.desktop",
			MessagesLocale(""));
		// What is declared does not depend on Exec: the list stays whole even for "viewer", which
		// is offered for nothing.
		EXPECT_EQ(entry.DeclaredSchemes(), (Strings{"http", "mailto", "file", "web+app"}));
		EXPECT_EQ(entry.Schemes(), test.offered);
		// The offered lists hold four, one and no schemes, so "more than one" picks the %u row,
		// the only one with http.
		EXPECT_EQ(entry.HandlesScheme("http"), test.offered.size() > 1);
		EXPECT_EQ(entry.HandlesScheme("file"), !test.offered.empty());
		EXPECT_FALSE(entry.HandlesScheme("ftp"));
		// The caller must pass the scheme in lower case: HTTP is not matched even where http is
		// offered.
		EXPECT_FALSE(entry.HandlesScheme("HTTP"));
	}
	DesktopEntry files;
	files.SetTo(storagetest::EntryText({"Type=Application", "Name=V", "Exec=viewer %f", kTypes}),
		"/a/v.desktop", "v.desktop", MessagesLocale(""));
	// Invalid names are noted first, then the declared schemes that are not offered. http is noted
	// once although it is declared twice, and file has no note because %f can take it.
	EXPECT_EQ(files.Notes(), (Strings{"MimeType x-scheme-handler/bad_scheme names no valid scheme: skipped",
		"MimeType x-scheme-handler/1st names no valid scheme: skipped",
		"MimeType x-scheme-handler/ names no valid scheme: skipped",
		"takes only local files (%f or %F): not offered for http",
		"takes only local files (%f or %F): not offered for mailto",
		"takes only local files (%f or %F): not offered for web+app"}));
}

TEST(DesktopEntryTest, TheLocalizedName)
{
	storagetest::FixtureDesktop desktop;
	desktop.AddProgram("viewer");
	// The French name holds an unknown escape, so it is passed over for the plain Name and the
	// entry stays usable.
	std::string path = desktop.AddEntry(0, "viewer.desktop", storagetest::EntryText({
		"Type=Application", "Exec=viewer %u", "Name=Viewer", "Name[de]=Betrachter",
		"Name[de_CH]=Aluegerät", "Name[sr@latin]=Pregledač", "Name[sr]=Прегледач",
		"Name[fr]=bad\\q"}));
	// LC_ALL wins over LC_MESSAGES, and that over LANG. de_DE has no name of its own and falls
	// back to de; sr_RS with @latin finds sr@latin before sr; C.UTF-8 takes the plain Name
	// although both others ask for German.
	const struct {
		const char* all;
		const char* messages;
		const char* lang;
		const char* name;
	} kCases[] = {
		{"de_DE.UTF-8", nullptr, nullptr, "Betrachter"},
		{"de_CH.UTF-8", nullptr, nullptr, "Aluegerät"},
		{nullptr, "sr_RS.UTF-8@latin", "de_CH", "Pregledač"},
		{nullptr, nullptr, "sr_RS", "Прегледач"},
		{"C.UTF-8", "de_DE", "de_DE", "Viewer"},
		{nullptr, nullptr, "fr_FR", "Viewer"},
		{nullptr, nullptr, "it_IT", "Viewer"},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(std::string(test.all ? test.all : "-") + " " + (test.messages ? test.messages : "-")
			+ " " + (test.lang ? test.lang : "-"));
		// All three variables are set or cleared for each row, so the locale of the machine
		// running the test has no say. They must be in place before MessagesLocale::Current()
		// reads them below.
		lwtest::ScopedVariable all("LC_ALL", test.all);
		lwtest::ScopedVariable messages("LC_MESSAGES", test.messages);
		lwtest::ScopedVariable lang("LANG", test.lang);
		DesktopEntry entry;
		entry.Load(path, "viewer.desktop", MessagesLocale::Current());
		EXPECT_TRUE(entry.IsUsable()) << entry.Reason();
		EXPECT_EQ(entry.Name(), test.name);
	}
}

}	// namespace
