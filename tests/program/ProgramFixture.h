// ProgramFixture: runs the real URL_App and URL_Window in the test process on
// the headless display. Each test process has its own temporary home, and so
// its own type database and settings file; the fixture adds a volume table
// of three volumes (two that answer queries, one that does not) and helpers
// that register applications, drive the window from outside through the
// headless screen, and read what the window shows with the window locked.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <Entry.h>
#include <Message.h>
#include <Rect.h>
#include <Window.h>

class BListView;
class BMenu;
class BMenuField;
class BTextView;
class BWindow;

namespace lwtest {

const char* const kURLPrefix = "application/x-vnd.Be.URL.";

class ProgramFixture : public testing::Test {
protected:
	enum { kQueryVolume = 0, kSecondQueryVolume = 1, kPlainVolume = 2 };

	void SetUp() override;
	void TearDown() override;

	// Before the program starts (or from outside while it runs).
	std::string VolumeRoot(int volume) const;
	// An executable carrying the signature on the volume, and the signature
	// registered as an application type that supports the given types.
	entry_ref AddExecutable(int volume, const std::string& leaf, const std::string& signature,
		const char* fileType = "application/x-vnd.Be-elfexecutable");
	void RegisterApplication(const std::string& signature,
		const std::vector<std::string>& supportedTypes);
	void WriteSettingsFile(const std::string& bytes);
	std::string ReadSettingsFile() const;
	std::string SettingsPath() const;

	// The program.
	void StartProgram();
	void QuitProgram();	// as the close box does; waits until Run returns
	// Waits, with a deadline, until the program ends by itself (a key that
	// quits it); false when it still runs.
	bool WaitForProgramEnd();
	bool ProgramRunning() const;
	BWindow* Window() const;
	bool WaitForIdle();
	// Waits, with a deadline, until the condition holds (for changes that
	// reach the window from the database's watcher thread).
	bool WaitUntil(const std::function<bool()>& condition);
	// Waits until a change notice for the type has reached this process and
	// the window has handled what it was sent: the database's watcher posts
	// each notice to every watcher of the process in one pass, so once the
	// fixture's own watcher has it, the window's queue has it too.
	bool WaitForNotice(const std::string& type);

	// What the window shows, read with the window locked.
	std::vector<std::string> Rows();
	int32 SelectedRow();
	std::vector<std::string> MenuLabels();
	std::string MarkedLabel();
	std::string FieldLabel();
	std::string DescriptionText();
	BRect WindowFrame();

	// Acting on the window as a user does.
	void ClickRow(int32 index);
	void SelectRow(int32 index);	// through the list's Select, window locked
	// A click in the middle of the menu field, as a user opens its menu;
	// the menu is open on return (or the test has failed).
	void OpenMenu();
	void ChooseMenuEntry(const std::string& label);
	void PostToWindow(BMessage* message);

	// Standard output written while the program ran.
	std::string Output();

	BListView* List() const;
	BMenuField* MenuField() const;
	BMenu* Menu() const;
	BTextView* DescriptionView() const;

private:
	class NoticeWatcher;

	void StopNoticeWatcher();

	std::vector<std::string> fVolumeRoots;
	NoticeWatcher* fNoticeWatcher = nullptr;
	std::thread fProgramThread;
	std::atomic<bool> fProgramEnded{false};
	std::string fOutputPath;
	int fSavedStdout = -1;
	bool fRunning = false;
};

}	// namespace lwtest
