// BApplication: the process's application object. Its loop runs in the
// thread that calls Run. The constructor reads the executable's resources;
// answers --help and --version from them and exits; exits with 1 and says
// so when there is no X display to show the application on (DisplayChoice.h);
// for a B_EXCLUSIVE_LAUNCH application it takes the signature's roster lock,
// or hands the launch to the running instance and exits the process with 0.
// It then makes the user's settings folder when it is missing (0700), so
// that every application finds it, also on a new account.
// The roster socket then carries messages from other processes of the same
// user (lw send) into this looper's queue.
#pragma once

#include "AppDefs.h"
#include "Looper.h"
#include "Messenger.h"

class BResources;
class ProgramInfo;

class BApplication : public BLooper {
public:
	BApplication(const char* signature);
	BApplication(const char* signature, status_t* error);
	~BApplication() override;

	status_t InitCheck() const;
	const char* Signature() const;
	uint32 AppFlags() const;

	thread_id Run() override;
	void Quit() override;
	bool QuitRequested() override;
	void DispatchMessage(BMessage* message, BHandler* handler) override;
	void MessageReceived(BMessage* message) override;

	virtual void ReadyToRun();
	virtual void ArgvReceived(int32 argc, char** argv);
	virtual void RefsReceived(BMessage* message);
	virtual void AppActivated(bool active);
	virtual void AboutRequested();
	virtual void Pulse();

	// Windows register here so that a granted quit request quits them all.
	int32 CountWindows() const;
	// The window looper at an index, in the order the windows registered.
	BLooper* WindowLooperAt(int32 index) const;
	void AddWindowLooper(BLooper* window);
	void RemoveWindowLooper(BLooper* window);

private:
	struct Roster;
	void Initialize(const char* signature, status_t* error);
	void ReadResources(const BResources& resources);
	// Answers --help or --version as the first argument and ends the process.
	void AnswerStandardOption(const ProgramInfo& program);
	void JoinRoster();
	void MakeSettingsFolder();
	// Gives this launch to the instance that runs already and ends the process.
	[[noreturn]] void HandOverLaunch();
	void DeliverArgv(BMessage* message);

	BString fSignature;
	uint32 fAppFlags;
	status_t fInitStatus;
	std::unique_ptr<Roster> fRoster;
	mutable std::mutex fWindowsMutex;
	std::vector<BLooper*> fWindows;
	bool fReadyToRunCalled;
};

extern BApplication* be_app;
extern BMessenger be_app_messenger;
