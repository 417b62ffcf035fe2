// BApplication: identity from the executable's resources, the roster (lock,
// socket, hand-over of a second launch), the start-up messages that Run
// delivers before the loop, and the quit flow that asks every window first.
#include "Application.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "DisplayChoice.h"
#include "ProgramInfo.h"
#include "Resources.h"
#include "RosterListener.h"
#include "RosterSocket.h"
#include "StandardFolders.h"

BApplication* be_app = nullptr;
BMessenger be_app_messenger;

namespace {

const char* kSignaturePrefix = "application/";
// A signature is a MIME type string; longer ones are refused.
const int32 kMaxSignatureLength = 240;

// How long a window may take to answer a quit request before the
// application gives up quitting.
const bigtime_t kWindowQuitTimeout = 10 * 1000000;

// A second launch may find the lock taken by an instance that has not
// put its socket in place yet; it waits this long before it gives up.
const bigtime_t kHandOverPatience = 3 * 1000000;
// An instance that takes the connection but does not read is given this
// long before the second launch gives up on it.
const bigtime_t kHandOverWriteTimeout = 10 * 1000000;

bool IsValidSignature(const char* signature)
{
	if (signature == nullptr)
		return false;
	size_t length = strlen(signature);
	size_t prefix = strlen(kSignaturePrefix);
	return length > prefix && length <= (size_t)kMaxSignatureLength
		&& strncasecmp(signature, kSignaturePrefix, prefix) == 0;
}

// The process's arguments, its own name first. The application object is
// made without argc and argv (its constructor takes the signature alone), so
// they are read back from /proc/self/cmdline, where the kernel keeps them as
// strings each ended by a NUL.
std::vector<std::string> ReadCommandLine()
{
	std::ifstream file("/proc/self/cmdline", std::ios::binary);
	std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
	std::vector<std::string> arguments;
	size_t start = 0;
	while (start < all.size()) {
		size_t end = all.find('\0', start);
		if (end == std::string::npos)
			end = all.size();
		arguments.push_back(all.substr(start, end - start));
		start = end + 1;
	}
	return arguments;
}

void AddArguments(BMessage* message, const std::vector<std::string>& arguments)
{
	message->AddInt32("argc", (int32)arguments.size());
	for (const std::string& argument : arguments)
		message->AddString("argv", argument.c_str());
	char cwd[4096];
	if (getcwd(cwd, sizeof(cwd)) != nullptr)
		message->AddString("cwd", cwd);
}

}	// namespace

struct BApplication::Roster {
	RosterListener listener;
};

BApplication::BApplication(const char* signature) : BLooper(signature)
{
	Initialize(signature, nullptr);
}

BApplication::BApplication(const char* signature, status_t* error) : BLooper(signature)
{
	Initialize(signature, error);
}

BApplication::~BApplication()
{
	// Nothing more may arrive from other processes while the object goes.
	fRoster.reset();
	if (be_app == this) {
		be_app = nullptr;
		be_app_messenger = BMessenger();
	}
}

void BApplication::Initialize(const char* signature, status_t* error)
{
	fSignature.SetTo(signature);
	fAppFlags = B_MULTIPLE_LAUNCH;
	fInitStatus = B_OK;
	fReadyToRunCalled = false;
	be_app = this;
	be_app_messenger = BMessenger(this);

	if (!IsValidSignature(signature)) {
		fprintf(stderr, "BApplication: bad signature \"%s\"; it must begin with \"%s\"\n",
			signature != nullptr ? signature : "", kSignaturePrefix);
		fInitStatus = B_BAD_VALUE;
	} else {
		BResources resources;
		resources.SetToRunningExecutable();
		ReadResources(resources);
		AnswerStandardOption(ProgramInfo(resources));
		if (DisplayChoice::Chosen() == DisplayKind::kNone)
			DisplayChoice::Refuse();
		JoinRoster();
		DisplayChoice::ConnectEarly();
		MakeSettingsFolder();
	}
	if (error != nullptr)
		*error = fInitStatus;
}

void BApplication::ReadResources(const BResources& resources)
{
	size_t size = 0;
	const void* flags = resources.LoadResource('APPF', 1, &size);
	if (flags != nullptr && size == sizeof(int32)) {
		int32 value;
		memcpy(&value, flags, sizeof(value));
		fAppFlags = (uint32)value;
	}
	const char* stored = (const char*)resources.LoadResource('MIMS', "BEOS:APP_SIG", &size);
	if (stored == nullptr)
		return;
	BString resourceSignature(stored, (int32)size);
	if (resourceSignature.ICompare(fSignature) != 0) {
		fprintf(stderr, "BApplication: the signature \"%s\" differs from the executable's \"%s\"\n",
			fSignature.String(), resourceSignature.String());
	}
}

// --help and --version are the platform's, for every application, and are
// answered before anything else: they need no display, and a running
// instance is not asked.
void BApplication::AnswerStandardOption(const ProgramInfo& program)
{
	std::vector<std::string> arguments = ReadCommandLine();
	if (arguments.size() < 2)
		return;
	if (arguments[1] == "--version")
		printf("%s\n", program.VersionLine().c_str());
	else if (arguments[1] == "--help")
		fputs(program.ApplicationHelp().c_str(), stdout);
	else
		return;
	fflush(nullptr);
	_exit(0);
}

void BApplication::JoinRoster()
{
	fRoster = std::make_unique<Roster>();
	status_t status = fRoster->listener.TakeLock(fSignature.String());
	uint32 launch = fAppFlags & B_LAUNCH_MASK;
	if (status == B_BUSY && launch != B_MULTIPLE_LAUNCH)
		HandOverLaunch();
	// Another instance of a multiple-launch application owns the socket.
	if (status == B_BUSY)
		return;
	if (status == B_OK)
		status = fRoster->listener.Listen(Token());
	const RosterFolder& folder = fRoster->listener.Folder();
	if (status != B_OK && folder.Descriptor() < 0) {
		fprintf(stderr, "BApplication: \"%s\" runs alone (no second launch or message from "
			"another program reaches it): no private roster folder: %s\n",
			fSignature.String(), folder.Problem().String());
	} else if (status != B_OK) {
		fprintf(stderr, "BApplication: \"%s\" cannot take messages from other programs: %s\n",
			fSignature.String(), status_text(status));
	}
}

void BApplication::HandOverLaunch()
{
	BMessage relaunch(B_SILENT_RELAUNCH);
	std::vector<std::string> arguments = ReadCommandLine();
	if (arguments.size() > 1)
		AddArguments(&relaunch, arguments);
	status_t status = RosterSocket::SendWhenListening(fSignature.String(), relaunch,
		kHandOverPatience, kHandOverWriteTimeout);
	if (status != B_OK) {
		fprintf(stderr, "BApplication: \"%s\" runs already but cannot be reached: %s\n",
			fSignature.String(), status_text(status));
	}
	// The running instance is the application; this process only knocked.
	fflush(nullptr);
	_exit(0);
}

// The user's settings folder is part of the system an application runs on,
// as it always exists where these programs come from: a program looks for
// it without making it, so on a new account it is made here (0700).
void BApplication::MakeSettingsFolder()
{
	std::string path;
	status_t status = StandardFolders::Locate(StandardFolder::kSettings, &path);
	if (status == B_OK)
		status = StandardFolders::Make(path);
	if (status != B_OK) {
		fprintf(stderr, "BApplication: the settings folder \"%s\" cannot be made: %s\n",
			path.c_str(), status_text(status));
	}
}

status_t BApplication::InitCheck() const
{
	return fInitStatus;
}

const char* BApplication::Signature() const
{
	return fSignature.String();
}

uint32 BApplication::AppFlags() const
{
	return fAppFlags;
}

thread_id BApplication::Run()
{
	// The start-up hooks already run in the application's thread.
	AdoptCallingThread();
	std::vector<std::string> arguments = ReadCommandLine();
	if (arguments.size() > 1) {
		BMessage* argv = new BMessage(B_ARGV_RECEIVED);
		AddArguments(argv, arguments);
		DispatchNow(argv);
	}
	DispatchNow(new BMessage(B_READY_TO_RUN));
	RunLoopInCallingThread();
	return Thread();
}

void BApplication::Quit()
{
	// The loop runs in the thread of Run, which returns; the object stays
	// for whoever created it to delete.
	RequestLoopEnd();
}

bool BApplication::QuitRequested()
{
	std::vector<int32> windows;
	{
		std::lock_guard<std::mutex> guard(fWindowsMutex);
		for (BLooper* window : fWindows)
			windows.push_back(window->Token());
	}
	for (int32 window : windows) {
		if (AskToQuit(window, kWindowQuitTimeout) != B_OK)
			return false;
	}
	return true;
}

void BApplication::DispatchMessage(BMessage* message, BHandler* handler)
{
	if (handler != this) {
		BLooper::DispatchMessage(message, handler);
		return;
	}
	switch (message->what) {
		case B_READY_TO_RUN:
			if (!fReadyToRunCalled) {
				fReadyToRunCalled = true;
				ReadyToRun();
			}
			break;
		case B_ARGV_RECEIVED:
			DeliverArgv(message);
			break;
		case B_REFS_RECEIVED:
			RefsReceived(message);
			break;
		case B_APP_ACTIVATED: {
			bool active = true;
			message->FindBool("active", &active);
			AppActivated(active);
			break;
		}
		case B_SILENT_RELAUNCH:
			if (message->HasData("argv", B_STRING_TYPE))
				DeliverArgv(message);
			AppActivated(true);
			break;
		case B_ABOUT_REQUESTED:
			AboutRequested();
			break;
		case B_PULSE:
			Pulse();
			break;
		default:
			BLooper::DispatchMessage(message, handler);
			break;
	}
}

void BApplication::DeliverArgv(BMessage* message)
{
	std::vector<BString> strings;
	const char* argument = nullptr;
	for (int32 i = 0; message->FindString("argv", i, &argument) == B_OK; i++)
		strings.emplace_back(argument);
	if (strings.empty())
		return;
	std::vector<char*> argv;
	for (BString& string : strings)
		argv.push_back(const_cast<char*>(string.String()));
	argv.push_back(nullptr);
	ArgvReceived((int32)strings.size(), argv.data());
}

void BApplication::MessageReceived(BMessage* message)
{
	BLooper::MessageReceived(message);
}

void BApplication::ReadyToRun()
{
}

void BApplication::ArgvReceived(int32, char**)
{
}

void BApplication::RefsReceived(BMessage*)
{
}

void BApplication::AppActivated(bool active)
{
	if (!active)
		return;
	// Bringing the application forward means bringing its windows forward;
	// each window answers the request in its own thread by asking the
	// display to raise and focus it (the display then reports the focus as
	// an ordinary B_WINDOW_ACTIVATED).
	std::lock_guard<std::mutex> guard(fWindowsMutex);
	for (BLooper* window : fWindows) {
		BMessage activate(B_WINDOW_ACTIVATED);
		activate.AddBool("active", true);
		activate.AddBool("be:bring_forward", true);
		window->PostMessage(&activate, window);
	}
}

void BApplication::AboutRequested()
{
}

void BApplication::Pulse()
{
}

int32 BApplication::CountWindows() const
{
	std::lock_guard<std::mutex> guard(fWindowsMutex);
	return (int32)fWindows.size();
}

void BApplication::AddWindowLooper(BLooper* window)
{
	std::lock_guard<std::mutex> guard(fWindowsMutex);
	if (window != nullptr && std::find(fWindows.begin(), fWindows.end(), window) == fWindows.end())
		fWindows.push_back(window);
}

void BApplication::RemoveWindowLooper(BLooper* window)
{
	std::lock_guard<std::mutex> guard(fWindowsMutex);
	std::erase(fWindows, window);
}
