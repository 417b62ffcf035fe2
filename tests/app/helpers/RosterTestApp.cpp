// A small application for the roster tests, run as a process of its own.
// It writes one line per event to the log file named by its first argument
// (appending, flushed at once), so that a test in another process can
// follow it: "ready", "argv N ...", "activated 1", "relaunch remote=1",
// "message CODE remote=R name=value ...", "quit".
#include <AppDefs.h>
#include <Application.h>

#include <cstdio>
#include <string>

namespace {

std::string CodeText(uint32 code)
{
	std::string text;
	for (int shift = 24; shift >= 0; shift -= 8)
		text += (char)((code >> shift) & 0xff);
	return text;
}

// The string and int32 fields, in their order, as name=value.
std::string FieldsText(const BMessage* message)
{
	std::string text;
	const char* name = nullptr;
	type_code type = 0;
	for (int32 i = 0; message->GetInfo(B_ANY_TYPE, i, &name, &type) == B_OK; i++) {
		const char* string = nullptr;
		int32 number = 0;
		if (type == B_STRING_TYPE && message->FindString(name, &string) == B_OK)
			text += std::string(" ") + name + "=" + string;
		else if (type == B_INT32_TYPE && message->FindInt32(name, &number) == B_OK)
			text += std::string(" ") + name + "=" + std::to_string(number);
	}
	return text;
}

class RosterTestApp : public BApplication {
public:
	// The log is opened once the application object stands: a launch that
	// the platform answers or hands over ends before, and leaves no file.
	explicit RosterTestApp(const char* logPath)
		:
		BApplication(HELPER_SIGNATURE),
		fLog(fopen(logPath, "a"))
	{
	}
	~RosterTestApp() override
	{
		if (fLog != nullptr)
			fclose(fLog);
	}

	bool HasLog() const { return fLog != nullptr; }

	void ReadyToRun() override { Write("ready"); }
	void AppActivated(bool active) override { Write(active ? "activated 1" : "activated 0"); }

	void ArgvReceived(int32 argc, char** argv) override
	{
		std::string line = "argv " + std::to_string(argc);
		for (int32 i = 0; i < argc; i++)
			line += std::string(" ") + argv[i];
		Write(line);
	}

	void DispatchMessage(BMessage* message, BHandler* handler) override
	{
		if (message->what == B_SILENT_RELAUNCH)
			Write(std::string("relaunch remote=") + (message->IsSourceRemote() ? "1" : "0"));
		BApplication::DispatchMessage(message, handler);
	}

	void MessageReceived(BMessage* message) override
	{
		Write("message " + CodeText(message->what) + " remote="
			+ (message->IsSourceRemote() ? "1" : "0") + FieldsText(message));
	}

	bool QuitRequested() override
	{
		Write("quit");
		return true;
	}

private:
	void Write(const std::string& line)
	{
		fprintf(fLog, "%s\n", line.c_str());
		fflush(fLog);
	}

	FILE* fLog;
};

}	// namespace

int main(int argc, char** argv)
{
	if (argc < 2) {
		fprintf(stderr, "usage: %s LOG-FILE [ARGUMENT...]\n", argv[0]);
		return 2;
	}
	RosterTestApp* app = new RosterTestApp(argv[1]);
	if (!app->HasLog())
		return 3;
	app->Run();
	delete app;
	return 0;
}
