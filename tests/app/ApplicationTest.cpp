// BApplication in this process: start-up order, the hooks behind each
// message code, the quit flow with and without windows, be_app, the
// settings folder.
#include <AppDefs.h>
#include <Application.h>

#include <atomic>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "ScopedVariable.h"
#include "TestEnvironment.h"
#include "WaitFor.h"

namespace {

using lwtest::WaitFor;

const char* kSignature = "application/x-vnd.lw-test-inprocess";

std::string CodeText(uint32 code)
{
	std::string text;
	// Takes the high byte first, which is where the compilers used on this platform put the first
	// character: 'frst' is 0x66727374 and reads back as "frst".
	for (int shift = 24; shift >= 0; shift -= 8)
		text += (char)((code >> shift) & 0xff);
	return text;
}

// Writes down every hook call as a line of text.
class RecordingApp : public BApplication {
public:
	explicit RecordingApp(const char* signature = kSignature) : BApplication(signature) {}

	// Atomic because the loop's thread runs the hooks while the test's thread reads and sets
	// these.
	std::atomic<int> quitAnswers{0};
	std::atomic<bool> grantQuit{true};

	// Returns a copy made under the lock, since the loop may still be adding events.
	std::vector<std::string> Events()
	{
		std::lock_guard<std::mutex> guard(fMutex);
		return fEvents;
	}

	bool Saw(const std::string& event)
	{
		std::lock_guard<std::mutex> guard(fMutex);
		return std::find(fEvents.begin(), fEvents.end(), event) != fEvents.end();
	}

	std::atomic<bool> readyInLoopThread{false};

	void ReadyToRun() override
	{
		// Stored before the event is added, so a test that has seen "ready" also sees the final
		// value.
		readyInLoopThread.store(Thread() == find_thread(nullptr));
		Add("ready");
	}
	void AboutRequested() override { Add("about"); }
	void RefsReceived(BMessage*) override { Add("refs"); }
	void AppActivated(bool active) override { Add(active ? "activated 1" : "activated 0"); }
	void MessageReceived(BMessage* message) override { Add("message " + CodeText(message->what)); }

	void ArgvReceived(int32 argc, char** argv) override
	{
		std::string event = "argv " + std::to_string(argc);
		for (int32 i = 0; i < argc; i++)
			event += std::string(" ") + argv[i];
		Add(event);
	}

	bool QuitRequested() override
	{
		// Counted before the answer is known, so refused requests count too. While grantQuit is
		// false, the && stops short of asking the base class.
		quitAnswers.fetch_add(1);
		return grantQuit.load() && BApplication::QuitRequested();
	}

private:
	void Add(const std::string& event)
	{
		std::lock_guard<std::mutex> guard(fMutex);
		fEvents.push_back(event);
	}

	std::mutex fMutex;
	std::vector<std::string> fEvents;
};

// Runs the application's loop in a thread of its own; a test that fails
// before the loop ends still ends it.
class AppRunner {
public:
	explicit AppRunner(BApplication* app)
		:
		fApp(app),
		fThread([this] {
			fApp->Run();
			fEnded.store(true);
		})
	{
	}

	~AppRunner()
	{
		// An application still running here means the test left early. It must be told to quit
		// before the join, which would otherwise wait forever; destroying the std::thread without
		// joining would terminate the program.
		if (!fEnded.load())
			fApp->Quit();
		fThread.join();
	}

	bool WaitForEnd() { return WaitFor([this] { return fEnded.load(); }); }
	bool Ended() const { return fEnded.load(); }

private:
	BApplication* fApp;
	std::atomic<bool> fEnded{false};
	// Must stay the last member: members are initialized in order of declaration, and the thread
	// starts at once and uses fApp and fEnded.
	std::thread fThread;
};

// The events that are not the test process's own arguments.
std::vector<std::string> WithoutArgv(const std::vector<std::string>& events)
{
	std::vector<std::string> kept;
	for (const std::string& event : events) {
		// rfind with position 0 can match at the very start only, which makes this a prefix test.
		if (event.rfind("argv ", 0) != 0)
			kept.push_back(event);
	}
	return kept;
}

TEST(ApplicationTest, ReadyToRunComesOnceBeforeQueuedMessages)
{
	// Held by pointer so that the test can destroy the application itself and then look at the
	// globals.
	auto app = std::make_unique<RecordingApp>();
	EXPECT_EQ(be_app, app.get());
	EXPECT_EQ(app->InitCheck(), B_OK);
	EXPECT_STREQ(app->Signature(), kSignature);
	// This test program carries no resources.
	EXPECT_EQ(app->AppFlags(), (uint32)B_MULTIPLE_LAUNCH);
	app->PostMessage('frst');
	// A B_READY_TO_RUN from outside must not run the hook again: the list expected below holds a
	// single "ready", ahead of the message that was queued first.
	app->PostMessage(B_READY_TO_RUN);
	{
		// The inner scope joins the loop's thread before the events are compared and the
		// application is destroyed.
		AppRunner runner(app.get());
		ASSERT_TRUE(WaitFor([&] { return app->Saw("message frst"); }));
		EXPECT_EQ(app->PostMessage(B_QUIT_REQUESTED), B_OK);
		ASSERT_TRUE(runner.WaitForEnd());
	}
	EXPECT_EQ(WithoutArgv(app->Events()), (std::vector<std::string>{"ready", "message frst"}));
	EXPECT_TRUE(app->readyInLoopThread.load());
	app.reset();
	EXPECT_EQ(be_app, nullptr);
	EXPECT_FALSE(be_app_messenger.IsValid());
}

TEST(ApplicationTest, RefusedQuitRequestKeepsItRunning)
{
	RecordingApp app;
	app.grantQuit.store(false);
	AppRunner runner(&app);
	app.PostMessage(B_QUIT_REQUESTED);
	app.PostMessage('aliv');
	// Messages are handled in order, so seeing 'aliv' shows that the quit request before it was
	// answered and that the loop went on.
	ASSERT_TRUE(WaitFor([&] { return app.Saw("message aliv"); }));
	EXPECT_EQ(app.quitAnswers.load(), 1);
	EXPECT_FALSE(runner.Ended());

	app.grantQuit.store(true);
	// Posted from another thread, as a window's Quit does.
	std::thread([&] { be_app->PostMessage(B_QUIT_REQUESTED); }).join();
	ASSERT_TRUE(runner.WaitForEnd());
	EXPECT_EQ(app.quitAnswers.load(), 2);
}

TEST(ApplicationTest, EachCodeReachesItsHook)
{
	// Carries no "argc", yet the event expected below counts two arguments, so the strings alone
	// must be enough for a relaunch.
	auto relaunchWithArgv = [] {
		BMessage message(B_SILENT_RELAUNCH);
		message.AddString("argv", "one");
		message.AddString("argv", "two");
		return message;
	};
	auto argv = [] {
		BMessage message(B_ARGV_RECEIVED);
		message.AddInt32("argc", 1);
		message.AddString("argv", "only");
		return message;
	};
	auto inactive = [] {
		BMessage message(B_APP_ACTIVATED);
		message.AddBool("active", false);
		return message;
	};
	// Each message is paired with the hook calls it must cause, in order. B_APP_ACTIVATED without
	// an "active" field is expected to count as active, and a relaunch to activate after
	// delivering its arguments.
	const struct {
		BMessage message;
		std::vector<std::string> events;
	} kCases[] = {
		{BMessage(B_ABOUT_REQUESTED), {"about"}},
		{BMessage(B_REFS_RECEIVED), {"refs"}},
		{inactive(), {"activated 0"}},
		{BMessage(B_APP_ACTIVATED), {"activated 1"}},
		{BMessage(B_SILENT_RELAUNCH), {"activated 1"}},
		{relaunchWithArgv(), {"argv 2 one two", "activated 1"}},
		{argv(), {"argv 1 only"}},
		{BMessage('help'), {"message help"}},
	};
	for (const auto& c : kCases) {
		RecordingApp app;
		// The table is const, so a copy is what gets posted.
		BMessage copy(c.message);
		app.PostMessage(&copy);
		AppRunner runner(&app);
		// Hooks run in order, so the last one seen means all have run.
		ASSERT_TRUE(WaitFor([&] { return app.Saw(c.events.back()); }));
		app.PostMessage(B_QUIT_REQUESTED);
		ASSERT_TRUE(runner.WaitForEnd());
		std::vector<std::string> events = app.Events();
		// Drop what the start delivered: ready, and this program's own argv.
		auto ready = std::find(events.begin(), events.end(), "ready");
		ASSERT_NE(ready, events.end());
		// ready + 1 takes "ready" itself out as well, leaving just what the posted message caused.
		events.erase(events.begin(), ready + 1);
		EXPECT_EQ(events, c.events) << CodeText(c.message.what);
	}
}

// Sends through the global messenger instead of the object: an ordinary message must reach the
// hook and a quit request must end the loop.
TEST(ApplicationTest, BeAppMessengerReachesTheApplication)
{
	RecordingApp app;
	ASSERT_TRUE(be_app_messenger.IsValid());
	AppRunner runner(&app);
	EXPECT_EQ(be_app_messenger.SendMessage('mess'), B_OK);
	ASSERT_TRUE(WaitFor([&] { return app.Saw("message mess"); }));
	EXPECT_EQ(be_app_messenger.SendMessage(B_QUIT_REQUESTED), B_OK);
	ASSERT_TRUE(runner.WaitForEnd());
}

TEST(ApplicationTest, BadSignatureIsReported)
{
	const char* kBad[] = {nullptr, "", "text/plain", "application/"};
	for (const char* signature : kBad) {
		// Starts as the opposite of the expected result, so the check fails if the constructor
		// leaves status unwritten; the good case below starts from B_ERROR for the same reason.
		status_t status = B_OK;
		BApplication app(signature, &status);
		EXPECT_EQ(status, B_BAD_VALUE) << (signature != nullptr ? signature : "(null)");
		EXPECT_EQ(app.InitCheck(), B_BAD_VALUE);
	}
	status_t status = B_ERROR;
	BApplication good("Application/X-Mixed-Case", &status);
	EXPECT_EQ(status, B_OK);
}

// The user's settings folder exists once the application object is made:
// made with mode 0700 (and its missing parents) where the variable or the
// home says, an existing one keeping its mode; a file in its place stays a
// file and the application starts all the same.
TEST(ApplicationTest, TheSettingsFolderIsMadeWhenTheObjectIsConstructed)
{
	const std::string base = lwtest::MakeTemporaryFolder("settings");
	const std::string existing = base + "/existing";
	ASSERT_EQ(mkdir(existing.c_str(), 0755), 0);
	// mkdir's mode is reduced by the umask; chmod sets exactly the 0755 that the case expects to
	// find unchanged.
	chmod(existing.c_str(), 0755);
	const std::string file = base + "/file";
	// If open fails, close gets -1 and fails as well, so one assertion covers both calls.
	ASSERT_EQ(close(open(file.c_str(), O_WRONLY | O_CREAT, 0600)), 0);
	const std::string home = base + "/home";
	ASSERT_EQ(mkdir(home.c_str(), 0700), 0);

	const struct {
		const char* label;
		const char* configHome;	// null: unset
		std::string folder;
		mode_t kind;
		mode_t mode;
	} kCases[] = {
		{"variable, parents missing", "", base + "/new/config", S_IFDIR, 0700},
		{"home, no variable", nullptr, home + "/.config", S_IFDIR, 0700},
		{"relative variable", "relative/config", home + "/.config", S_IFDIR, 0700},
		{"existing folder", "", existing, S_IFDIR, 0755},
		{"a file in the way", "", file, S_IFREG, 0600},
	};
	// HOME points into the temporary folder, so the cases that fall back to it stay away from the
	// real settings.
	lwtest::ScopedVariable homeVariable("HOME", home.c_str());
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.label);
		// Two cases expect .config to be made afresh, so the one left by the case before must go.
		// Failure is ignored because the folder is often not there.
		rmdir((home + "/.config").c_str());
		const char* value = test.configHome;
		// An entry that starts with the terminator stands for the case's own folder path, which
		// the table cannot spell out as a constant because base is known only at run time.
		if (value != nullptr && value[0] == '\0')
			value = test.folder.c_str();
		lwtest::ScopedVariable config("XDG_CONFIG_HOME", value);
		{
			// The block destroys the application before the folder is examined and before the next
			// case constructs another.
			status_t status = B_ERROR;
			BApplication app(kSignature, &status);
			EXPECT_EQ(status, B_OK);
		}
		struct stat info;
		ASSERT_EQ(stat(test.folder.c_str(), &info), 0);
		// S_IFMT selects the file type and 07777 the permission bits, so a wrong kind and a wrong
		// mode fail separately.
		EXPECT_EQ(info.st_mode & S_IFMT, test.kind);
		EXPECT_EQ(info.st_mode & 07777, test.mode);
	}
	struct stat parent;
	// The first case had to create this parent on the way to new/config, so it must have mode 0700
	// too.
	ASSERT_EQ(stat((base + "/new").c_str(), &parent), 0);
	EXPECT_EQ(parent.st_mode & 07777, 0700u);
}

// A window stand-in: registers with the application as BWindow does, and
// answers quit requests as told.
class TestWindow : public BLooper {
public:
	// The flag is shared because the window is destroyed while the application quits, and the test
	// reads the flag after that. be_app must already be set, as the constructor registers with it.
	TestWindow(std::shared_ptr<std::atomic<bool>> gone, bool grant)
		:
		BLooper("window"),
		fGone(std::move(gone)),
		fGrant(grant)
	{
		be_app->AddWindowLooper(this);
	}

	~TestWindow() override
	{
		// Unregistering comes before the flag, so a test that sees the flag set knows the
		// application no longer lists this window.
		be_app->RemoveWindowLooper(this);
		fGone->store(true);
	}

	bool QuitRequested() override { return fGrant.load(); }
	void Grant() { fGrant.store(true); }

private:
	std::shared_ptr<std::atomic<bool>> fGone;
	std::atomic<bool> fGrant;
};

TEST(ApplicationTest, GrantedQuitQuitsEveryWindowFirst)
{
	RecordingApp app;
	std::vector<std::shared_ptr<std::atomic<bool>>> gone;
	for (int i = 0; i < 3; i++) {
		gone.push_back(std::make_shared<std::atomic<bool>>(false));
		// Not deleted by the test: the quit flow destroys the window, and the flag shows that it
		// did.
		auto* window = new TestWindow(gone.back(), true);
		// The last one is never shown: its loop never started.
		if (i < 2)
			window->Run();
	}
	EXPECT_EQ(app.CountWindows(), 3);
	AppRunner runner(&app);
	app.PostMessage(B_QUIT_REQUESTED);
	ASSERT_TRUE(runner.WaitForEnd());
	for (const auto& flag : gone)
		EXPECT_TRUE(flag->load());
	EXPECT_EQ(app.CountWindows(), 0);
}

TEST(ApplicationTest, WindowThatRefusesKeepsTheApplicationRunning)
{
	RecordingApp app;
	auto keeperGone = std::make_shared<std::atomic<bool>>(false);
	auto* keeper = new TestWindow(keeperGone, false);
	keeper->Run();
	AppRunner runner(&app);
	app.PostMessage(B_QUIT_REQUESTED);
	// The count rises before the base class is asked, so it shows just that the request arrived.
	// The 'aliv' message, handled afterwards, shows that the refusal is complete and the loop
	// still runs.
	ASSERT_TRUE(WaitFor([&] { return app.quitAnswers.load() == 1; }));
	app.PostMessage('aliv');
	ASSERT_TRUE(WaitFor([&] { return app.Saw("message aliv"); }));
	EXPECT_FALSE(runner.Ended());
	EXPECT_FALSE(keeperGone->load());

	// Same window, second request: once it agrees, the application must end and the window must be
	// gone.
	keeper->Grant();
	app.PostMessage(B_QUIT_REQUESTED);
	ASSERT_TRUE(runner.WaitForEnd());
	EXPECT_TRUE(keeperGone->load());
}

TEST(ApplicationTest, ActivationIsPassedOnToTheWindows)
{
	RecordingApp app;
	std::atomic<int> activations{0};
	class ActivatedWindow : public BLooper {
	public:
		// A local class cannot use the test's local variables, so the counter comes in as a
		// pointer; it must outlive the window.
		explicit ActivatedWindow(std::atomic<int>* count) : fCount(count)
		{
			be_app->AddWindowLooper(this);
		}
		~ActivatedWindow() override { be_app->RemoveWindowLooper(this); }
		void MessageReceived(BMessage* message) override
		{
			bool active = false;
			// Counts when the field is present and true; a missing field or a deactivation leaves
			// the counter alone.
			if (message->what == B_WINDOW_ACTIVATED && message->FindBool("active", &active) == B_OK
				&& active)
				fCount->fetch_add(1);
		}

	private:
		std::atomic<int>* fCount;
	};
	auto* window = new ActivatedWindow(&activations);
	window->Run();
	// RecordingApp replaces AppActivated; the base class is what passes it on.
	AppRunner runner(&app);
	// The qualified call skips the override and runs in the test's thread; the count then rises
	// when the window's own loop handles the message.
	app.BApplication::AppActivated(true);
	ASSERT_TRUE(WaitFor([&] { return activations.load() == 1; }));
	// Ending the application also quits the window, whose destructor still needs be_app.
	app.PostMessage(B_QUIT_REQUESTED);
	ASSERT_TRUE(runner.WaitForEnd());
}

}	// namespace
