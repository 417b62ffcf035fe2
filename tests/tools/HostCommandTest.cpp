// lw host: list beside gio mime in the same temporary home (the mime caches
// rebuilt, so gio sees the fixture's entries; where the two disagree, the
// case says so and why, and the entry rules decide) and naming the entry of
// a chosen platform application as that application, check with every
// entry left out and why, and sync with what it changed and the choices it
// adopted; lw's first listing after the desktop changed follows it, and
// processes that synchronise at once send each notice once.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <Framebuffer.h>
#include <IconPixels.h>
#include <Message.h>
#include <MimeType.h>
#include <Node.h>
#include <PngWriter.h>

#include "BuiltPrograms.h"
#include "DesktopFixtures.h"
#include "MimeTestSupport.h"

namespace {

typedef std::vector<std::string> Strings;
using storagetest::FixtureDesktop;

std::string Entry(const std::string& name, const std::string& exec, const std::string& extra = "")
{
	return storagetest::EntryText({"Type=Application", "Name=" + name, "Exec=" + exec, extra});
}

// The desktop of every test here: one system folder, the tests' own
// configuration, and a program "browser" that the entries run.
class BrowserDesktop : public FixtureDesktop {
public:
	BrowserDesktop() : FixtureDesktop(1, storagetest::Configuration::kOwn) { AddProgram("browser"); }

	// A system entry web.desktop, "Web", a handler of http.
	void AddWeb() const
	{
		AddEntry(1, "web.desktop", Entry("Web", "browser %u", "MimeType=x-scheme-handler/http;"));
	}
};

lwtest::CommandResult Host(const std::vector<std::string>& arguments)
{
	std::vector<std::string> all = {"host"};
	all.insert(all.end(), arguments.begin(), arguments.end());
	return lwtest::RunLw(all);
}

Strings Lines(const std::string& text)
{
	Strings lines;
	std::istringstream stream(text);
	std::string line;
	while (std::getline(stream, line))
		lines.push_back(line);
	return lines;
}

// What lw host list answers: the default's desktop ID ("" for none) and
// the handlers' desktop IDs, sorted as gio's are compared.
struct Answer {
	std::string defaultID;
	Strings handlers;
};

Answer LwAnswer(const std::string& scheme)
{
	lwtest::CommandResult result = Host({"list", scheme});
	EXPECT_EQ(result.exitStatus, 0) << result.errors;
	Answer answer;
	for (const std::string& line : Lines(result.output)) {
		std::string prefix = "Default application for x-scheme-handler/" + scheme + ": ";
		if (line.rfind(prefix, 0) == 0)
			answer.defaultID = line.substr(prefix.size(), line.find(' ', prefix.size()) - prefix.size());
		if (line.empty() || line[0] != '\t')
			continue;
		// name, source, desktop ID, signature
		std::istringstream fields(line.substr(1));
		std::string name, source, id;
		std::getline(fields, name, '\t');
		std::getline(fields, source, '\t');
		std::getline(fields, id, '\t');
		if (source == "desktop")
			answer.handlers.push_back(id);
	}
	std::sort(answer.handlers.begin(), answer.handlers.end());
	return answer;
}

Answer GioAnswer(const FixtureDesktop& desktop, const std::string& scheme)
{
	Answer answer;
	std::string type = "x-scheme-handler/" + scheme;
	answer.handlers = desktop.GioHandlers(type);
	std::sort(answer.handlers.begin(), answer.handlers.end());
	std::string output = storagetest::CommandOutput("gio mime '" + type + "' 2>&1");
	// Default application for “x-scheme-handler/http”: a.desktop
	size_t colon = output.find("\xe2\x80\x9d: ");
	if (output.rfind("Default application", 0) == 0 && colon != std::string::npos) {
		size_t start = colon + 5;
		answer.defaultID = output.substr(start, output.find('\n', start) - start);
	}
	return answer;
}

TEST(HostCommandTest, ListAnswersAsGioMimeDoes)
{
	if (!storagetest::HasTool("gio") || !storagetest::HasTool("update-desktop-database"))
		GTEST_SKIP() << "needs gio and update-desktop-database (scripts/setup installs them)";
	const char* kAgrees = "";
	const struct {
		const char* name;
		const char* configFile;	// the user's mimeapps.list
		Answer ours;
		const char* gioDiffers;
		Answer gio;
	} kCases[] = {
		{"no association file: the most preferred handler, the user's folder first", "",
			{"user.desktop", {"system.desktop", "user.desktop"}}, kAgrees, {}},
		{"the user's default", "[Default Applications]\nx-scheme-handler/http=system.desktop;\n",
			{"system.desktop", {"system.desktop", "user.desktop"}}, kAgrees, {}},
		{"a default list: the first installed one",
			"[Default Applications]\nx-scheme-handler/http=gone.desktop;hidden.desktop;system.desktop;\n",
			{"system.desktop", {"system.desktop", "user.desktop"}},
			"gio takes hidden.desktop, whose Hidden=true says that it does not exist",
			{"hidden.desktop", {"system.desktop", "user.desktop"}}},
		{"an added handler is preferred",
			"[Added Associations]\nx-scheme-handler/http=plain.desktop;\n",
			{"plain.desktop", {"plain.desktop", "system.desktop", "user.desktop"}}, kAgrees, {}},
		{"a removed default stays the default, not a handler",
			"[Default Applications]\nx-scheme-handler/http=user.desktop;\n"
			"[Removed Associations]\nx-scheme-handler/http=user.desktop;\n",
			{"user.desktop", {"system.desktop"}}, kAgrees, {}},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.name);
		BrowserDesktop desktop;
		desktop.AddEntry(0, "user.desktop", Entry("User", "browser %u",
			"MimeType=x-scheme-handler/http;"));
		desktop.AddEntry(1, "system.desktop", Entry("System", "browser %u",
			"MimeType=x-scheme-handler/http;"));
		desktop.AddEntry(1, "plain.desktop", Entry("Plain", "browser %u"));
		desktop.AddEntry(1, "files.desktop", Entry("Files", "browser %f",
			"MimeType=x-scheme-handler/http;"));
		desktop.AddEntry(0, "hidden.desktop", Entry("Hidden", "browser %u",
			"MimeType=x-scheme-handler/http;\nHidden=true"));
		if (*test.configFile != '\0')
			storagetest::WriteFile(desktop.ConfigHome() + "/mimeapps.list", test.configFile);
		desktop.UpdateCaches();

		Answer ours = LwAnswer("http");
		EXPECT_EQ(ours.defaultID, test.ours.defaultID);
		EXPECT_EQ(ours.handlers, test.ours.handlers);
		Answer gio = GioAnswer(desktop, "http");
		// gio lists files.desktop among the handlers of http every time: it
		// does not look at Exec, and an entry of local files only cannot
		// open a web page. Past that, the cases say where it differs.
		gio.handlers.erase(std::remove(gio.handlers.begin(), gio.handlers.end(), "files.desktop"),
			gio.handlers.end());
		bool agrees = *test.gioDiffers == '\0';
		EXPECT_EQ(gio.defaultID, agrees ? test.ours.defaultID : test.gio.defaultID)
			<< test.gioDiffers;
		EXPECT_EQ(gio.handlers, agrees ? test.ours.handlers : test.gio.handlers) << test.gioDiffers;
	}
}

TEST(HostCommandTest, ListShowsTheSourcesInTheMenusOrder)
{
	BrowserDesktop desktop;
	desktop.AddWeb();
	BMessage types;
	types.AddString("types", "application/x-vnd.Be.URL.http");
	ASSERT_EQ(BMimeType("application/x-vnd.test-viewer").SetSupportedTypes(&types), B_OK);
	lwtest::CommandResult result = Host({"list", "HTTP"});
	ASSERT_EQ(result.exitStatus, 0) << result.errors;
	EXPECT_EQ(Lines(result.output), (Strings{
		"Default application for x-scheme-handler/http: web.desktop (no association file names "
			"one: the most preferred handler)",
		"Handlers of x-scheme-handler/http:",
		"\t-\tplatform\t-\tapplication/x-vnd.test-viewer",
		"\tWeb\tdesktop\tweb.desktop\tapplication/x-vnd.desktop.web"}));

	result = Host({"list", "gopher"});
	EXPECT_EQ(result.exitStatus, 0);
	EXPECT_EQ(Lines(result.output), (Strings{"No default application for x-scheme-handler/gopher",
		"No handlers of x-scheme-handler/gopher"}));
	EXPECT_EQ(Host({"list", "not a scheme"}).exitStatus, 2);
	EXPECT_EQ(Host({"list"}).exitStatus, 2);
	EXPECT_EQ(Host({"frobnicate"}).exitStatus, 2);
}

// A copy of the Link Viewer in the fixture's programs, registered with lw
// register and these options.
void RegisterLinkViewer(const FixtureDesktop& desktop, const std::string& leaf,
	const Strings& options = {})
{
	std::string executable = desktop.Bin() + "/" + leaf;
	std::filesystem::copy_file(lwtest::BuiltLinkViewer(), executable);
	Strings arguments = {"register", executable};
	arguments.insert(arguments.end(), options.begin(), options.end());
	lwtest::CommandResult result = lwtest::RunLw(arguments);
	ASSERT_EQ(result.exitStatus, 0) << result.errors;
}

void ChooseForHttp(const std::string& signature)
{
	lwtest::CommandResult result = lwtest::RunLw({"types", "set-preferred",
		"application/x-vnd.Be.URL.http", signature});
	ASSERT_EQ(result.exitStatus, 0) << result.errors;
}

// An application known only to the platform, once chosen, has an entry of
// its own that the user's file names: the listing names that default as
// the application it stands for, which the handlers list once, as the
// platform's.
TEST(HostCommandTest, ListNamesTheEntryOfAPlatformApplicationAsThatApplication)
{
	if (!std::filesystem::exists(lwtest::BuiltLinkViewer()))
		GTEST_SKIP() << "the Link Viewer example is not built";
	const struct {
		const char* name;
		Strings registration;	// lw register's options after the executable
		const char* leaf;
		const char* chosen;
		const char* id;	// the default's desktop ID
		const char* note;	// after the file that names the default
		Strings handlers;
	} kCases[] = {
		{"the Link Viewer, chosen for a scheme it supports", {}, "LinkViewer",
			"application/x-vnd.Linkwright-LinkViewer",
			"linkwright-platform-application%2Fx-vnd.linkwright-linkviewer.desktop",
			"; it stands for LinkViewer, application/x-vnd.Linkwright-LinkViewer, registered "
				"with the platform",
			{"\tLinkViewer\tplatform\t-\tapplication/x-vnd.Linkwright-LinkViewer",
				"\tWeb\tdesktop\tweb.desktop\tapplication/x-vnd.desktop.web"}},
		{"an application chosen for a scheme it does not support",
			{"--signature", "application/x-vnd.test-mailer", "--supports",
				"application/x-vnd.Be.URL.mailto"}, "Mailer", "application/x-vnd.test-mailer",
			"linkwright-platform-application%2Fx-vnd.test-mailer.desktop",
			"; it stands for Mailer, application/x-vnd.test-mailer, registered with the platform; "
				"not one of the handlers",
			{"\tWeb\tdesktop\tweb.desktop\tapplication/x-vnd.desktop.web"}},
		{"a desktop entry", {}, nullptr, "application/x-vnd.desktop.web", "web.desktop", "",
			{"\tWeb\tdesktop\tweb.desktop\tapplication/x-vnd.desktop.web"}},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.name);
		BrowserDesktop desktop;
		desktop.AddWeb();
		if (test.leaf != nullptr)
			RegisterLinkViewer(desktop, test.leaf, test.registration);
		ChooseForHttp(test.chosen);

		lwtest::CommandResult result = Host({"list", "http"});
		ASSERT_EQ(result.exitStatus, 0) << result.errors;
		Strings expected = {std::string("Default application for x-scheme-handler/http: ") + test.id + " (from "
			+ desktop.ConfigHome() + "/mimeapps.list" + test.note + ")",
			"Handlers of x-scheme-handler/http:"};
		expected.insert(expected.end(), test.handlers.begin(), test.handlers.end());
		EXPECT_EQ(Lines(result.output), expected);
	}
}

TEST(HostCommandTest, CheckSaysWhyEachEntryIsLeftOut)
{
	BrowserDesktop desktop;
	const struct {
		int folder;
		const char* file;
		std::string text;
		const char* reason;	// "" for an entry that is fine
	} kCases[] = {
		{0, "shared.desktop", Entry("User's", "browser %u"), ""},
		{1, "shared.desktop", Entry("System's", "browser %u"), "shadowed by"},
		{1, "hidden.desktop", Entry("Hidden", "browser %u", "Hidden=true"), "is Hidden"},
		{1, "try.desktop", Entry("Try", "browser %u", "TryExec=no-such-program"),
			"its TryExec program no-such-program is not found"},
		{1, "code.desktop", Entry("Code", "browser %z"), "its Exec is invalid"},
		{1, "missing.desktop", Entry("Missing", "no-such-browser %u"),
			"its program no-such-browser is not found"},
		{1, "files.desktop", Entry("Files", "browser %f", "MimeType=x-scheme-handler/http;"),
			"takes only local files"},
		{0, "Mail.desktop", Entry("Mail", "browser %u"), ""},
		{1, "mail.desktop", Entry("mail", "browser %u"), "differs only in case"},
	};
	for (const auto& test : kCases)
		desktop.AddEntry(test.folder, test.file, test.text);
	storagetest::WriteFile(desktop.ConfigHome() + "/mimeapps.list",
		"[Default Applications]\nx-scheme-handler/http=gone.desktop;\nnot a line\n");

	lwtest::CommandResult result = Host({"check"});
	ASSERT_EQ(result.exitStatus, 0) << result.errors;
	Strings lines = Lines(result.output);
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.file);
		std::string path = desktop.Applications(test.folder) + "/" + test.file;
		auto line = std::find_if(lines.begin(), lines.end(),
			[&path](const std::string& line) { return line.find("\t" + path + "\t") != std::string::npos; });
		if (*test.reason == '\0') {
			EXPECT_EQ(line, lines.end()) << *line;
			continue;
		}
		ASSERT_NE(line, lines.end()) << result.output;
		EXPECT_NE(line->find(test.reason), std::string::npos) << *line;
	}
	std::string file = desktop.ConfigHome() + "/mimeapps.list";
	EXPECT_NE(result.output.find("gone.desktop\t" + file + "\tnames gone.desktop"), std::string::npos)
		<< result.output;
	EXPECT_NE(result.output.find("-\t" + file + "\tline 3:"), std::string::npos) << result.output;
}

TEST(HostCommandTest, SyncSaysWhatChanged)
{
	BrowserDesktop desktop;
	desktop.AddEntry(1, "chat.desktop", Entry("Chat", "browser %u", "MimeType=x-scheme-handler/irc;"));
	lwtest::CommandResult result = Host({"sync"});
	ASSERT_EQ(result.exitStatus, 0) << result.errors;
	EXPECT_EQ(Lines(result.output),
		(Strings{"added: chat.desktop", "installed types: application/x-vnd.Be.URL.irc"}));
	result = Host({"sync"});
	EXPECT_EQ(Lines(result.output), (Strings{"The type database was up to date with the desktop"}));

	storagetest::WriteFile(desktop.Applications(1) + "/chat.desktop",
		Entry("Chat", "browser %u", "MimeType=x-scheme-handler/irc;x-scheme-handler/ircs;"));
	desktop.AddEntry(1, "other.desktop", Entry("Other", "browser %u", "MimeType=x-scheme-handler/irc;"));
	result = Host({"sync"});
	EXPECT_EQ(Lines(result.output), (Strings{"added: other.desktop", "changed: chat.desktop",
		"installed types: application/x-vnd.Be.URL.ircs"}));
	std::filesystem::remove(desktop.Applications(1) + "/chat.desktop");
	result = Host({"sync"});
	EXPECT_EQ(Lines(result.output), (Strings{"removed: chat.desktop"}));
	EXPECT_EQ(Host({"sync", "extra"}).exitStatus, 2);
}

// The entry of a chosen platform application that was deleted names nothing
// that the desktop could run, though the application is still a handler:
// the listing passes over it, as gio does.
TEST(HostCommandTest, ListPassesOverTheEntryOfAPlatformApplicationThatIsGone)
{
	if (!std::filesystem::exists(lwtest::BuiltLinkViewer()))
		GTEST_SKIP() << "the Link Viewer example is not built";
	BrowserDesktop desktop;
	desktop.AddWeb();
	RegisterLinkViewer(desktop, "LinkViewer");
	ChooseForHttp("application/x-vnd.Linkwright-LinkViewer");
	ASSERT_TRUE(std::filesystem::remove(desktop.Applications(0)
		+ "/linkwright-platform-application%2Fx-vnd.linkwright-linkviewer.desktop"));
	lwtest::CommandResult result = Host({"list", "http"});
	ASSERT_EQ(result.exitStatus, 0) << result.errors;
	EXPECT_EQ(Lines(result.output), (Strings{
		"Default application for x-scheme-handler/http: web.desktop (no association file names "
			"one: the most preferred handler)",
		"Handlers of x-scheme-handler/http:",
		"\tLinkViewer\tplatform\t-\tapplication/x-vnd.Linkwright-LinkViewer",
		"\tWeb\tdesktop\tweb.desktop\tapplication/x-vnd.desktop.web"}));
}

// A choice that another program writes into the user's file is the type
// database's after a synchronisation, which says so beside the entries it
// added; a choice lw made itself, or one the database held already, is
// nothing to adopt.
TEST(HostCommandTest, SyncSaysWhichChoicesItAdopted)
{
	BrowserDesktop desktop;
	desktop.AddEntry(1, "a.desktop", Entry("A", "browser %u", "MimeType=x-scheme-handler/http;"));
	desktop.AddEntry(1, "b.desktop", Entry("B", "browser %u",
		"MimeType=x-scheme-handler/http;x-scheme-handler/mailto;"));
	const std::string file = desktop.ConfigHome() + "/mimeapps.list";
	storagetest::WriteFile(file, "[Default Applications]\nx-scheme-handler/http=b.desktop\n");
	lwtest::CommandResult result = Host({"sync"});
	ASSERT_EQ(result.exitStatus, 0) << result.errors;
	EXPECT_EQ(Lines(result.output), (Strings{"added: a.desktop b.desktop",
		"installed types: application/x-vnd.Be.URL.http application/x-vnd.Be.URL.mailto",
		"adopted choices: x-scheme-handler/http=b.desktop"}));

	const struct {
		const char* name;
		const char* file;	// null: lw chooses a.desktop for http
		const char* said;
		const char* http;	// what get-preferred answers then, "" for none
	} kSteps[] = {
		{"unchanged", "[Default Applications]\nx-scheme-handler/http=b.desktop\n",
			"The type database was up to date with the desktop", "application/x-vnd.desktop.b"},
		{"two choices",
			"[Default Applications]\nx-scheme-handler/http=a.desktop\n"
				"x-scheme-handler/mailto=b.desktop\n",
			"adopted choices: x-scheme-handler/http=a.desktop x-scheme-handler/mailto=b.desktop",
			"application/x-vnd.desktop.a"},
		{"both keys removed", "[Default Applications]\n",
			"adopted choices: x-scheme-handler/http=- x-scheme-handler/mailto=-", ""},
		{"lw's own choice", nullptr, "The type database was up to date with the desktop",
			"application/x-vnd.desktop.a"},
	};
	for (const auto& step : kSteps) {
		SCOPED_TRACE(step.name);
		if (step.file != nullptr)
			storagetest::WriteFile(file, step.file);
		else {
			ASSERT_EQ(lwtest::RunLw({"types", "set-preferred", "application/x-vnd.Be.URL.http",
				"application/x-vnd.desktop.a"}).exitStatus, 0);
		}
		result = Host({"sync"});
		ASSERT_EQ(result.exitStatus, 0) << result.errors;
		EXPECT_EQ(Lines(result.output), Strings{step.said});
		result = lwtest::RunLw({"types", "get-preferred", "application/x-vnd.Be.URL.http"});
		EXPECT_EQ(result.output, *step.http == '\0' ? "" : std::string(step.http) + "\n");
	}

	// A database from before the records holds the file's choice already:
	// the record is made, and no preferred application changes.
	mimetest::RawDatabase raw;
	ASSERT_TRUE(raw.Execute("DELETE FROM published_choices"));
	result = Host({"sync"});
	EXPECT_EQ(Lines(result.output), (Strings{"The type database was up to date with the desktop"}));
	EXPECT_EQ(raw.Text("SELECT desktop_id FROM published_choices WHERE scheme = 'http'"),
		"a.desktop");
}

// lw is linked on its own, without the shared C library that libpng, loaded
// by the first icon read, is built against: the icon of an entry still
// comes from its picture, and an entry without one gets another.
TEST(HostCommandTest, SyncTakesAnEntrysIconFromItsPicture)
{
	BrowserDesktop desktop;
	std::string icons = desktop.DataHome() + "/icons/hicolor/16x16/apps";
	std::filesystem::create_directories(icons);
	Framebuffer picture(16, 16);
	for (int32 y = 0; y < 16; y++) {
		for (int32 x = 0; x < 16; x++)
			picture.Row(y)[x] = 0xffe02020;
	}
	ASSERT_EQ(PngWriter::WriteWithAlpha((icons + "/painted.png").c_str(), picture), B_OK);
	desktop.AddEntry(1, "painted.desktop", storagetest::EntryText({"Type=Application",
		"Name=Painted", "Exec=browser %u", "MimeType=x-scheme-handler/irc;", "Icon=painted"}));
	desktop.AddEntry(1, "plain.desktop", Entry("Plain", "browser %u", "MimeType=x-scheme-handler/irc;"));
	lwtest::CommandResult result = Host({"sync"});
	ASSERT_EQ(result.exitStatus, 0) << result.errors;

	auto miniIcon = [&desktop](const char* name) {
		std::vector<uint8> bits(B_MINI_ICON * B_MINI_ICON);
		BNode node((desktop.DataHome() + "/linkwright/applications/" + name).c_str());
		ssize_t size = node.ReadAttr("BEOS:M:STD_ICON", B_MINI_ICON_TYPE, 0, bits.data(), bits.size());
		EXPECT_EQ(size, static_cast<ssize_t>(bits.size())) << name;
		return bits;
	};
	std::vector<uint8> painted = miniIcon("Painted");
	EXPECT_EQ(painted, icon_from_pixels(picture, B_MINI_ICON));
	EXPECT_NE(miniIcon("Plain"), painted);
}

std::string Signature(const std::string& id)
{
	return "application/x-vnd.desktop." + id.substr(0, id.size() - strlen(".desktop"));
}

TEST(HostCommandTest, LwsFirstListingFollowsAChangedDesktop)
{
	BrowserDesktop desktop;
	desktop.AddEntry(1, "irc-client.desktop", Entry("Chat", "browser %u",
		"MimeType=x-scheme-handler/irc;"));
	// A lookup that lists nothing leaves the desktop alone...
	lwtest::CommandResult result = lwtest::RunLw({"types", "get-preferred",
		"application/x-vnd.Be.URL.irc"});
	EXPECT_EQ(result.exitStatus, 1);
	EXPECT_NE(result.errors.find("not installed"), std::string::npos) << result.errors;
	// ...a listing brings it in.
	result = lwtest::RunLw({"types", "list"});
	ASSERT_EQ(result.exitStatus, 0) << result.errors;
	EXPECT_NE(result.output.find("application/x-vnd.Be.URL.irc"), std::string::npos)
		<< result.output;
	EXPECT_EQ(mimetest::Supporting("application/x-vnd.Be.URL.irc"),
		(std::vector<std::string>{Signature("irc-client.desktop")}));
}

TEST(HostCommandTest, ProcessesThatSynchroniseAtOnceSendEachNoticeOnce)
{
	BrowserDesktop desktop;
	const int kEntries = 40;
	for (int i = 0; i < kEntries; i++) {
		std::string id = "entry" + std::to_string(i) + ".desktop";
		desktop.AddEntry(1, id, Entry("Entry " + std::to_string(i), "browser %u",
			"MimeType=x-scheme-handler/http;x-scheme-handler/s" + std::to_string(i % 5) + ";"));
	}
	// Explicit synchronisations and first listings, all at once.
	std::vector<std::unique_ptr<lwtest::ChildProcess>> children;
	for (int i = 0; i < 3; i++) {
		children.push_back(std::make_unique<lwtest::ChildProcess>(
			std::vector<std::string>{lwtest::BuiltLw(), "host", "sync"}));
		children.push_back(std::make_unique<lwtest::ChildProcess>(
			std::vector<std::string>{lwtest::BuiltLw(), "types", "list"}));
	}
	for (const auto& child : children) {
		ASSERT_TRUE(child->WaitForExit());
		EXPECT_EQ(child->ExitStatus(), 0);
	}

	mimetest::RawDatabase raw;
	std::vector<std::string> rows;
	std::istringstream text(raw.Text("SELECT group_concat(row, '|') FROM (SELECT which || ' ' ||"
		" type AS row FROM changes ORDER BY id)"));
	for (std::string row; std::getline(text, row, '|');)
		rows.push_back(row);
	// http and s0 to s4 created once each, each entry's types once.
	EXPECT_EQ(rows.size(), 6u + kEntries);
	std::vector<std::string> unique = rows;
	std::sort(unique.begin(), unique.end());
	EXPECT_EQ(std::unique(unique.begin(), unique.end()), unique.end());
	EXPECT_EQ(mimetest::Supporting("application/x-vnd.Be.URL.http").size(), (size_t)kEntries);
	EXPECT_EQ(raw.Integer("SELECT COUNT(*) FROM applications"), kEntries);
}

}	// namespace
