// URL_App: the application object. It opens the settings file, makes sure
// the standard URL types exist, and creates the one window when the loop
// starts. Everything here runs in the application thread.
#pragma once

#include <Application.h>

class BFile;
class URL_Window;

extern const char* kAppSignature;

class URL_App : public BApplication {
public:
	URL_App();
	~URL_App() override;

	void MessageReceived(BMessage* message) override;
	void ReadyToRun() override;
	void AboutRequested() override;

private:
	void PrintErrorMessage(const char* context, status_t status);
	status_t CreateSettingsFile();
	void InstallTypesIfMissing();

	BFile* fSettingsFile;
	URL_Window* fWindow;
};
