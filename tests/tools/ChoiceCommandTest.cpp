// lw types set-preferred and get-preferred on a URL type, beside the
// desktop's own tools in the same temporary home: xdg-mime and gio answer
// the choice lw made, and after --none what they answered before it (a
// system folder's default); a choice xdg-mime makes is what get-preferred
// answers at once, with no watcher running.
#include <DesktopApplications.h>

#include <string>

#include <gtest/gtest.h>

#include "BuiltPrograms.h"
#include "DesktopFixtures.h"
#include "ScopedVariable.h"

namespace {

const char kHttp[] = "application/x-vnd.Be.URL.http";
const char kType[] = "x-scheme-handler/http";

std::string Entry(const std::string& name)
{
	return storagetest::EntryText({"Type=Application", "Name=" + name, "Exec=browser %u",
		"MimeType=x-scheme-handler/http;"});
}

// X-Generic names a desktop that xdg-mime knows, so that it reads the
// association files without probing the session for one.
class ChoiceCommandTest : public testing::Test {
protected:
	void SetUp() override
	{
		if (!storagetest::HasTool("xdg-mime") || !storagetest::HasTool("gio"))
			GTEST_SKIP() << "xdg-mime or gio is not installed (scripts/setup installs them)";
		fDesktop.AddProgram("browser");
		for (const char* id : {"a", "b"})
			fDesktop.AddEntry(0, std::string(id) + ".desktop", Entry(id));
		fDesktop.AddEntry(1, "system.desktop", Entry("system"));
		storagetest::WriteFile(fDesktop.SystemConfig() + "/mimeapps.list",
			"[Default Applications]\nx-scheme-handler/http=system.desktop\n");
		DesktopApplications::SyncResult result;
		ASSERT_EQ(DesktopApplications::Synchronize(&result), B_OK);
	}

	lwtest::ScopedVariable fDesktops{"XDG_CURRENT_DESKTOP", "X-Generic"};
	storagetest::FixtureDesktop fDesktop{1, storagetest::Configuration::kOwn};
};

}	// namespace

TEST_F(ChoiceCommandTest, TheDesktopsToolsAnswerWhatLwChose)
{
	const std::string xdgBefore = fDesktop.XdgMimeDefault(kType);
	const std::string gioBefore = fDesktop.GioDefault(kType);
	EXPECT_EQ("system.desktop", xdgBefore);
	for (const char* chosen : {"a", "b"}) {
		SCOPED_TRACE(chosen);
		lwtest::CommandResult result = lwtest::RunLw({"types", "set-preferred", kHttp,
			std::string("application/x-vnd.desktop.") + chosen});
		ASSERT_EQ(result.exitStatus, 0) << result.errors;
		EXPECT_EQ(std::string(chosen) + ".desktop", fDesktop.XdgMimeDefault(kType));
		EXPECT_EQ(std::string(chosen) + ".desktop", fDesktop.GioDefault(kType));
	}
	lwtest::CommandResult result = lwtest::RunLw({"types", "set-preferred", kHttp, "--none"});
	ASSERT_EQ(result.exitStatus, 0) << result.errors;
	EXPECT_EQ(xdgBefore, fDesktop.XdgMimeDefault(kType));
	EXPECT_EQ(gioBefore, fDesktop.GioDefault(kType));
	result = lwtest::RunLw({"types", "get-preferred", kHttp});
	EXPECT_EQ(result.exitStatus, 1) << result.output;
}

TEST_F(ChoiceCommandTest, GetPreferredAnswersWhatXdgMimeChose)
{
	for (const char* chosen : {"b", "a"}) {
		SCOPED_TRACE(chosen);
		ASSERT_EQ(0, lwtest::RunCommand({"/usr/bin/env", "xdg-mime", "default",
			std::string(chosen) + ".desktop", kType}).exitStatus);
		lwtest::CommandResult result = lwtest::RunLw({"types", "get-preferred", kHttp});
		ASSERT_EQ(result.exitStatus, 0) << result.errors;
		EXPECT_EQ(std::string("application/x-vnd.desktop.") + chosen + "\n", result.output);
	}
}
