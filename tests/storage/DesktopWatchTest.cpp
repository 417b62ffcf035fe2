// The watcher thread follows the desktop's folders: an entry installed the
// way packages install them (a temporary name, then a rename), an
// association file replaced by a rename, an entry edited in place and a
// user applications folder made while the program runs each reach the
// watchers as the notices of the changes they make, within a generous
// deadline.
#include <DesktopApplications.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <Messenger.h>
#include <MimeType.h>

#include "DesktopFixtures.h"
#include "MimeTestSupport.h"

namespace {

using mimetest::Notice;
using mimetest::NoticeLooper;

std::string Entry(const std::string& name, const std::string& types)
{
	return storagetest::EntryText({"Type=Application", "Name=" + name, "Exec=browser %u",
		"MimeType=" + types});
}

class DesktopWatchTest : public testing::Test {
protected:
	void SetUp() override
	{
		fDesktop.AddProgram("browser");
		fDesktop.AddEntry(1, "first.desktop", Entry("First", "x-scheme-handler/http;"));
		DesktopApplications::SyncResult result;
		ASSERT_EQ(DesktopApplications::Synchronize(&result), B_OK);
		fLooper = new NoticeLooper;
		fLooper->Run();
		fMessenger = BMessenger(nullptr, fLooper);
		ASSERT_EQ(BMimeType::StartWatching(fMessenger), B_OK);
	}

	void TearDown() override
	{
		BMimeType::StopWatching(fMessenger);
		fLooper->Lock();
		fLooper->Quit();
	}

	// True once a notice of the type with the bit has arrived, within a
	// generous deadline.
	bool WaitForNotice(int32 which, const std::string& type)
	{
		auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
		for (size_t count = 1; std::chrono::steady_clock::now() < deadline; count++) {
			std::vector<Notice> notices = fLooper->Notices();
			bool found = std::any_of(notices.begin(), notices.end(), [&](const Notice& notice) {
				return notice.which == which && notice.type == type;
			});
			if (found)
				return true;
			fLooper->WaitFor(notices.size() + 1, 1);
		}
		return false;
	}

	storagetest::FixtureDesktop fDesktop{1, storagetest::Configuration::kOwn};
	NoticeLooper* fLooper = nullptr;
	BMessenger fMessenger;
};

TEST_F(DesktopWatchTest, AnEntryInstalledByARenameIsSeen)
{
	std::string folder = fDesktop.Applications(1);
	storagetest::WriteFile(folder + "/gemini.desktop.dpkg-new",
		Entry("Gemini", "x-scheme-handler/gemini;"));
	std::filesystem::rename(folder + "/gemini.desktop.dpkg-new", folder + "/gemini.desktop");
	EXPECT_TRUE(WaitForNotice(B_MIME_TYPE_CREATED, "application/x-vnd.Be.URL.gemini"));
	EXPECT_TRUE(WaitForNotice(B_SUPPORTED_TYPES_CHANGED, "application/x-vnd.desktop.gemini"));
}

TEST_F(DesktopWatchTest, AnAssociationFileReplacedByARenameIsSeen)
{
	std::string temporary = fDesktop.ConfigHome() + "/.mimeapps.list.A1B2C3";
	storagetest::WriteFile(temporary, "[Removed Associations]\nx-scheme-handler/http=first.desktop;\n");
	std::filesystem::rename(temporary, fDesktop.ConfigHome() + "/mimeapps.list");
	EXPECT_TRUE(WaitForNotice(B_SUPPORTED_TYPES_CHANGED, "application/x-vnd.desktop.first"));
	BMessage supporting;
	BMimeType("application/x-vnd.Be.URL.http").GetSupportingApps(&supporting);
	const char* signature = nullptr;
	EXPECT_NE(supporting.FindString("applications", &signature), B_OK) << signature;
}

TEST_F(DesktopWatchTest, AnEntryEditedInPlaceIsSeen)
{
	FILE* file = fopen((fDesktop.Applications(1) + "/first.desktop").c_str(), "a");
	ASSERT_NE(file, nullptr);
	fputs("Hidden=true\n", file);
	fclose(file);
	EXPECT_TRUE(WaitForNotice(B_SUPPORTED_TYPES_CHANGED, "application/x-vnd.desktop.first"));
}

TEST_F(DesktopWatchTest, AUserFolderMadeMeanwhileIsWatched)
{
	// The user's applications folder is watched through its parent until
	// it exists, then as itself.
	std::string folder = fDesktop.Applications(0);
	std::filesystem::remove_all(folder);
	fDesktop.AddEntry(1, "second.desktop", Entry("Second", "x-scheme-handler/http;"));
	ASSERT_TRUE(WaitForNotice(B_SUPPORTED_TYPES_CHANGED, "application/x-vnd.desktop.second"));
	std::filesystem::create_directories(folder);
	fDesktop.AddEntry(0, "third.desktop", Entry("Third", "x-scheme-handler/ftp;"));
	EXPECT_TRUE(WaitForNotice(B_MIME_TYPE_CREATED, "application/x-vnd.Be.URL.ftp"));
	// And a folder made below it.
	fDesktop.AddEntry(0, "vendor/fourth.desktop", Entry("Fourth", "x-scheme-handler/ftp;"));
	EXPECT_TRUE(WaitForNotice(B_SUPPORTED_TYPES_CHANGED, "application/x-vnd.desktop.vendor-fourth"));
}

}	// namespace
