// The application object: start-up order, the settings file, the about box.
#include "URL_App.h"

#include <Alert.h>
#include <File.h>
#include <FindDirectory.h>
#include <Path.h>

#include "URL_Messages.h"
#include "URL_Window.h"

const char* kAppSignature = "application/x-vnd.Be-Linkwright";

namespace {

const char* kSettingsFileName = "Linkwright.bmsg";

}	// namespace

URL_App::URL_App()
	:
	BApplication(kAppSignature),
	fSettingsFile(new BFile),
	fWindow(nullptr)
{
	status_t status = CreateSettingsFile();
	if (status != B_OK)
		PrintErrorMessage("CreateSettingsFile()", status);
	InstallTypesIfMissing();
}

// The window is gone by now (the platform deleted it when it quit), and with
// it the only borrower of the settings file: the file is closed here, as the
// loop has ended and nothing can write the frame any more.
URL_App::~URL_App()
{
	delete fSettingsFile;
}

void URL_App::MessageReceived(BMessage* message)
{
	if (message->what == kHelpMessage)
		return;
	BApplication::MessageReceived(message);
}

void URL_App::ReadyToRun()
{
	fWindow = new URL_Window(fSettingsFile);
	fWindow->Show();
	fWindow->Lock();
	fWindow->PostMessage(kInitMessage);
	fWindow->Unlock();
}

void URL_App::AboutRequested()
{
	BAlert* alert = new BAlert("About Linkwright",
		"Linkwright 1.0.0\n\nChoose which application opens each kind of link.", "OK");
	alert->Go();
}

// Failures of the start-up steps are not shown to the user: the program goes
// on with whatever state the failed call left. This is the one place they
// would be reported.
void URL_App::PrintErrorMessage(const char* /*context*/, status_t /*status*/)
{
}

status_t URL_App::CreateSettingsFile()
{
	BPath path;
	status_t status = find_directory(B_USER_SETTINGS_DIRECTORY, &path, false, nullptr);
	if (status != B_OK)
		return status;
	status = path.SetTo(path.Path(), kSettingsFileName);
	if (status != B_OK)
		return status;
	status = fSettingsFile->SetTo(path.Path(), B_READ_WRITE | B_CREATE_FILE);
	if (status == B_OK || status == B_FILE_EXISTS)
		return B_OK;
	return status;
}
