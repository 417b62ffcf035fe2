/*
 * Runs the real program on a second thread of the test process while the test thread drives and
 * reads it. SetUp prepares a home, a volume table and a redirected standard output; StartProgram
 * then brings up be_app and its window, and QuitProgram or WaitForProgramEnd joins the thread
 * again. Actions on the window wait for idle before they return, so that the readers, which take
 * the window's lock, see the finished result. Helpers that look up views need a window to exist,
 * so they belong between start and end.
 */
#include "ProgramFixture.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <strings.h>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <unistd.h>

#include <Application.h>
#include <File.h>
#include <HeadlessScreen.h>
#include <ListItem.h>
#include <ListView.h>
#include <Menu.h>
#include <Messenger.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <MimeType.h>
#include <Node.h>
#include <TextView.h>
#include <Window.h>

#include "TestEnvironment.h"
#include "URL_App.h"
#include "WaitFor.h"

namespace lwtest {

namespace {

// Counted in microseconds, so this is 10 seconds; it bounds both the wait for the window's lock
// and the wait for idle.
const bigtime_t kIdleTimeout = 10 * 1000 * 1000;

// Locks a window for the lifetime of a scope, failing the test instead of
// hanging when the window stays busy.
class WindowLock {
public:
	explicit WindowLock(BWindow* window) : fWindow(window)
	{
		// A null window counts as not locked, and the destructor then has nothing to undo.
		fLocked = window != nullptr && window->LockWithTimeout(kIdleTimeout) == B_OK;
		EXPECT_TRUE(fLocked) << "the window did not become free to lock";
	}
	~WindowLock()
	{
		if (fLocked)
			fWindow->Unlock();
	}
	bool IsLocked() const { return fLocked; }

private:
	BWindow* fWindow;
	bool fLocked;
};

std::string ReadWholeFile(const std::string& path)
{
	// A file that cannot be opened gives an empty string, just as an empty file does.
	std::ifstream in(path, std::ios::binary);
	std::stringstream content;
	content << in.rdbuf();
	return content.str();
}

}	// namespace

// The looper's own thread collects the changed types while the test thread waits in WaitFor, so
// fMutex guards the list. Entries are never removed: a wait also succeeds on a notice that came
// before it began.
class ProgramFixture::NoticeWatcher : public BLooper {
public:
	NoticeWatcher() : BLooper("notice watcher") {}

	void MessageReceived(BMessage* message) override
	{
		if (message->what != B_META_MIME_CHANGED) {
			BLooper::MessageReceived(message);
			return;
		}
		const char* type = "";
		message->FindString("be:type", &type);
		std::lock_guard<std::mutex> lock(fMutex);
		fTypes.push_back(type);
		fArrived.notify_all();
	}

	bool WaitFor(const std::string& type)
	{
		std::unique_lock<std::mutex> lock(fMutex);
		// The list is searched before the first sleep and again after each wake-up. MIME types
		// compare without regard to case, so "Text/HTML" matches "text/html".
		return fArrived.wait_for(lock, std::chrono::seconds(10), [&] {
			for (const std::string& seen : fTypes) {
				if (strcasecmp(seen.c_str(), type.c_str()) == 0)
					return true;
			}
			return false;
		});
	}

private:
	std::mutex fMutex;
	std::condition_variable fArrived;
	std::vector<std::string> fTypes;
};

// Every test gets a home of its own, also when several run in one process.
void ProgramFixture::SetUp()
{
	ResetTemporaryHome();
	const char* names[] = {"first", "second", "plain"};
	// Goes by position with the names and with the volume constants: index 2, kPlainVolume, is the
	// one without "query".
	const char* capabilities[] = {"attr mime query", "attr mime query", "attr mime"};
	std::ofstream table(TemporaryHome() + "/volumes");
	for (int volume = 0; volume < 3; volume++) {
		std::string root = MakeTemporaryFolder(names[volume]);
		fVolumeRoots.push_back(root);
		table << root << " " << names[volume] << " " << capabilities[volume] << "\n";
	}
	// Closing writes the buffered lines out before LW_VOLUMES points the program at the table.
	table.close();
	setenv("LW_VOLUMES", (TemporaryHome() + "/volumes").c_str(), 1);

	// Text buffered so far belongs to the old standard output and must leave before descriptor 1
	// changes.
	fflush(stdout);
	fOutputPath = TemporaryHome() + "/stdout";
	int output = open(fOutputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
	ASSERT_GE(output, 0);
	// Kept so that TearDown can put the real output back; -1 there means nothing was redirected.
	fSavedStdout = dup(STDOUT_FILENO);
	dup2(output, STDOUT_FILENO);
	close(output);
}

void ProgramFixture::TearDown()
{
	// A test that failed while the pop-up was open leaves the window
	// tracking it, and a window that tracks a menu cannot close.
	if (fRunning && Window() != nullptr && MenuField() != nullptr && Menu()->Window() != nullptr
		&& Menu()->Window() != Window()) {
		HeadlessScreen::TypeKey("\x1b");
		WaitForIdle();
	}
	// Comes before the output is restored, so that what the program prints while closing still
	// lands in the file.
	if (fRunning)
		QuitProgram();
	fflush(stdout);
	if (fSavedStdout >= 0) {
		dup2(fSavedStdout, STDOUT_FILENO);
		close(fSavedStdout);
	}
	// Only now does printf reach the real output again; earlier, the report would have gone into
	// the very file it quotes.
	if (HasFailure())
		printf("--- standard output of the program ---\n%s--- end ---\n", Output().c_str());
}

std::string ProgramFixture::VolumeRoot(int volume) const
{
	return fVolumeRoots.at(volume);
}

entry_ref ProgramFixture::AddExecutable(int volume, const std::string& leaf,
	const std::string& signature, const char* fileType)
{
	std::string path = VolumeRoot(volume) + "/" + leaf;
	// The leaf may contain folders: "apps/Browser" first creates "apps" on the volume.
	std::filesystem::create_directories(std::filesystem::path(path).parent_path());
	{
		std::ofstream executable(path);
		executable << "#!/bin/sh\n";
	}
	std::filesystem::permissions(path, std::filesystem::perms::owner_all);

	BNode node(path.c_str());
	EXPECT_EQ(node.InitCheck(), B_OK);
	BString value(signature.c_str());
	EXPECT_EQ(node.WriteAttrString("BEOS:APP_SIG", &value), B_OK);
	value.SetTo(fileType);
	EXPECT_EQ(node.WriteAttrString("BEOS:TYPE", &value), B_OK);

	BEntry entry(path.c_str());
	entry_ref ref;
	EXPECT_EQ(entry.GetRef(&ref), B_OK);
	return ref;
}

void ProgramFixture::RegisterApplication(const std::string& signature,
	const std::vector<std::string>& supportedTypes)
{
	BMimeType application(signature.c_str());
	// A signature already installed goes straight to its supported types, so a test may call this
	// again for the same application.
	if (!application.IsInstalled()) {
		ASSERT_EQ(application.Install(), B_OK);
	}
	BMessage types;
	for (const std::string& type : supportedTypes)
		types.AddString("types", type.c_str());
	ASSERT_EQ(application.SetSupportedTypes(&types), B_OK);
}

std::string ProgramFixture::SettingsPath() const
{
	return TemporaryHome() + "/config/Linkwright.bmsg";
}

void ProgramFixture::WriteSettingsFile(const std::string& bytes)
{
	std::ofstream out(SettingsPath(), std::ios::binary | std::ios::trunc);
	out << bytes;
}

std::string ProgramFixture::ReadSettingsFile() const
{
	return ReadWholeFile(SettingsPath());
}

void ProgramFixture::StartProgram()
{
	ASSERT_FALSE(fRunning);
	// Set before the thread starts, so that TearDown still quits and joins it when an assertion
	// below returns early. Destroying a thread that was not joined would end the process.
	fRunning = true;
	fProgramEnded = false;
	// The application object is made in its own thread, as main makes it
	// before Run; the test reads be_app only once it exists.
	std::promise<void> constructed;
	std::future<void> ready = constructed.get_future();
	fProgramThread = std::thread([this, &constructed] {
		new URL_App;
		constructed.set_value();
		be_app->Run();
		delete be_app;
		// Set after the delete, so that whoever sees it true knows the application object is gone
		// and the join will be short.
		fProgramEnded = true;
	});
	ASSERT_EQ(ready.wait_for(std::chrono::seconds(10)), std::future_status::ready);
	ASSERT_TRUE(lwtest::WaitFor([this] { return Window() != nullptr; }, std::chrono::seconds(10)))
		<< "the window did not appear";
	// The window exists before the application posts "init" to it; the
	// second stage of set-up is done once the first row's description shows.
	ASSERT_TRUE(WaitUntil([&] { return !DescriptionText().empty(); }))
		<< "the window never showed a description";

	// Watching begins only when the window is already up; WaitForNotice cannot count on notices
	// sent before that.
	fNoticeWatcher = new NoticeWatcher;
	fNoticeWatcher->Run();
	BMimeType::StartWatching(BMessenger(fNoticeWatcher));
}

void ProgramFixture::StopNoticeWatcher()
{
	if (fNoticeWatcher == nullptr)
		return;
	BMimeType::StopWatching(BMessenger(fNoticeWatcher));
	// Quit needs the looper locked and deletes it, so the pointer is only cleared afterwards.
	fNoticeWatcher->Lock();
	fNoticeWatcher->Quit();
	fNoticeWatcher = nullptr;
}

void ProgramFixture::QuitProgram()
{
	if (!fRunning)
		return;
	StopNoticeWatcher();
	BWindow* window = Window();
	if (window != nullptr) {
		HeadlessScreen::CloseWindow(window);
	} else if (be_app != nullptr) {
		// With no window to close, this request is what makes Run return and lets the join below
		// finish.
		be_app->PostMessage(B_QUIT_REQUESTED);
	}
	fProgramThread.join();
	fRunning = false;
}

bool ProgramFixture::WaitForProgramEnd()
{
	if (!fRunning)
		return true;
	// On a timeout nothing is changed: fRunning stays true and TearDown can still quit the
	// program.
	if (!lwtest::WaitFor([this] { return fProgramEnded.load(); }, std::chrono::seconds(10)))
		return false;
	StopNoticeWatcher();
	fProgramThread.join();
	fRunning = false;
	return true;
}

bool ProgramFixture::ProgramRunning() const
{
	// Stays true after the program has ended by itself, until WaitForProgramEnd or QuitProgram has
	// joined its thread.
	return fRunning;
}

BWindow* ProgramFixture::Window() const
{
	if (be_app == nullptr || be_app->CountWindows() == 0)
		return nullptr;
	return dynamic_cast<BWindow*>(be_app->WindowLooperAt(0));
}

bool ProgramFixture::WaitForIdle()
{
	return HeadlessScreen::WaitForIdle(kIdleTimeout);
}

bool ProgramFixture::WaitUntil(const std::function<bool()>& condition)
{
	// The condition is evaluated only after the window has gone idle, and again on later polls, 10
	// ms apart.
	return lwtest::WaitFor([&] { return WaitForIdle() && condition(); }, std::chrono::seconds(10),
		std::chrono::milliseconds(10));
}

bool ProgramFixture::WaitForNotice(const std::string& type)
{
	// The notice must come first: an idle wait before it could return while the window's copy was
	// still to be sent. Without a watcher, before StartProgram, the answer is false.
	return fNoticeWatcher != nullptr && fNoticeWatcher->WaitFor(type) && WaitForIdle();
}

BListView* ProgramFixture::List() const
{
	return dynamic_cast<BListView*>(Window()->FindView("List"));
}

BMenuField* ProgramFixture::MenuField() const
{
	return dynamic_cast<BMenuField*>(Window()->FindView("app dropdown"));
}

BMenu* ProgramFixture::Menu() const
{
	return MenuField()->Menu();
}

// Two views are named "description": the box and, inside it, the text.
BTextView* ProgramFixture::DescriptionView() const
{
	BView* box = Window()->FindView("description");
	for (int32 index = 0; box != nullptr && index < box->CountChildren(); index++) {
		if (BTextView* text = dynamic_cast<BTextView*>(box->ChildAt(index)))
			return text;
	}
	return nullptr;
}

std::vector<std::string> ProgramFixture::Rows()
{
	std::vector<std::string> rows;
	WindowLock lock(Window());
	for (int32 index = 0; index < List()->CountItems(); index++) {
		BStringItem* row = dynamic_cast<BStringItem*>(List()->ItemAt(index));
		// A placeholder keeps the positions equal to the list's own row indexes.
		rows.push_back(row != nullptr ? row->Text() : "<not a string item>");
	}
	return rows;
}

int32 ProgramFixture::SelectedRow()
{
	WindowLock lock(Window());
	// Negative when no row is selected.
	return List()->CurrentSelection(0);
}

std::vector<std::string> ProgramFixture::MenuLabels()
{
	std::vector<std::string> labels;
	WindowLock lock(Window());
	for (int32 index = 0; index < Menu()->CountItems(); index++) {
		const char* label = Menu()->ItemAt(index)->Label();
		// An item without a label, such as a separator, becomes "---", so positions still match
		// the menu's.
		labels.push_back(label != nullptr ? label : "---");
	}
	return labels;
}

std::string ProgramFixture::MarkedLabel()
{
	WindowLock lock(Window());
	BMenuItem* marked = Menu()->FindMarked();
	return marked != nullptr && marked->Label() != nullptr ? marked->Label() : "";
}

std::string ProgramFixture::FieldLabel()
{
	WindowLock lock(Window());
	// This is the item the closed field displays, not the marked one inside its menu, so it is
	// read apart from MarkedLabel.
	BMenuItem* item = MenuField()->MenuItem();
	return item != nullptr && item->Label() != nullptr ? item->Label() : "";
}

std::string ProgramFixture::DescriptionText()
{
	WindowLock lock(Window());
	// The text is copied into the result while the lock is still held.
	return DescriptionView()->Text();
}

BRect ProgramFixture::WindowFrame()
{
	WindowLock lock(Window());
	return Window()->Frame();
}

void ProgramFixture::ClickRow(int32 index)
{
	BPoint where;
	{
		// The block ends before the click, because the window's thread needs the lock to handle
		// it. A row from y 20 to 38 is clicked at y 29, 5 units in from its left edge.
		WindowLock lock(Window());
		BRect row = List()->ItemFrame(index);
		ASSERT_TRUE(row.IsValid()) << "no row " << index;
		where = List()->ConvertToScreen(BPoint(row.left + 5, (row.top + row.bottom) / 2));
	}
	HeadlessScreen::Click(where);
	ASSERT_TRUE(WaitForIdle());
}

void ProgramFixture::SelectRow(int32 index)
{
	{
		WindowLock lock(Window());
		// False replaces the selection instead of extending it.
		List()->Select(index, false);
	}
	ASSERT_TRUE(WaitForIdle());
}

void ProgramFixture::OpenMenu()
{
	BPoint fieldCenter;
	{
		WindowLock lock(Window());
		BRect bounds = MenuField()->Bounds();
		fieldCenter = MenuField()->ConvertToScreen(
			BPoint((bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2));
	}
	HeadlessScreen::Click(fieldCenter);
	ASSERT_TRUE(WaitForIdle());
	// A closed menu has no window, and an open one must have a window other than the program's;
	// both are checked.
	ASSERT_NE(Menu()->Window(), nullptr) << "the menu did not open";
	ASSERT_NE(Menu()->Window(), Window());
}

void ProgramFixture::ChooseMenuEntry(const std::string& label)
{
	// An assertion failing in OpenMenu returns only from OpenMenu; this wrapper stops the caller
	// too.
	ASSERT_NO_FATAL_FAILURE(OpenMenu());

	// The menu is open and the window waits for it: its items are the menu
	// window's now, and only read here.
	BPoint itemCenter;
	bool found = false;
	for (int32 index = 0; index < Menu()->CountItems(); index++) {
		BMenuItem* item = Menu()->ItemAt(index);
		// The null test comes first since a std::string cannot be compared with a null pointer. Of
		// several equal labels the first is taken.
		if (item->Label() == nullptr || label != item->Label())
			continue;
		BRect frame = item->Frame();
		itemCenter = Menu()->ConvertToScreen(
			BPoint((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2));
		found = true;
		break;
	}
	if (!found) {
		// Escape closes the menu before the failure is reported, so the window is not left
		// tracking it.
		HeadlessScreen::TypeKey("\x1b");
		WaitForIdle();
		FAIL() << "no menu entry labelled " << label;
	}
	HeadlessScreen::Click(itemCenter);
	ASSERT_TRUE(WaitForIdle());
}

void ProgramFixture::PostToWindow(BMessage* message)
{
	Window()->PostMessage(message);
	// Posting only queues the message; this wait makes its effect readable on return.
	ASSERT_TRUE(WaitForIdle());
}

std::string ProgramFixture::Output()
{
	// The program shares this process's stdio buffer, so its latest text may not be in the file
	// yet. The file also holds whatever else the process printed since SetUp.
	fflush(stdout);
	return ReadWholeFile(fOutputPath);
}

}	// namespace lwtest
