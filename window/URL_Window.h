// URL_Window: the program's one window. On the left the list of URL types;
// on the right the pop-up menu of applications for the selected type and the
// type's long description. The constructor runs in the application thread;
// every other method runs in the window's thread with the window locked, as
// the reaction to one message. Its work is split over several source files,
// one per concern: construction and messages (URL_Window.cpp), the type list
// (URL_WindowTypeList.cpp), the description (URL_WindowDescription.cpp), the
// application search (URL_WindowAppQuery.cpp), the menu
// (URL_WindowAppMenu.cpp) and the saved frame (URL_WindowSettings.cpp).
#pragma once

#include <Window.h>

class BBox;
class BFile;
class BList;
class BListView;
class BMenu;
class BMenuField;
class BMessenger;
class BString;
class BTextView;

class URL_Window : public BWindow {
public:
	URL_Window(BFile* settingsFile);
	~URL_Window() override;

	void MessageReceived(BMessage* message) override;
	void Quit() override;

private:
	void DelayedInit();
	void DealWithTypeChanges(BMessage* message);
	void PrintErrorMessage(const char* context, status_t status);

	void SaveSettings();
	void ReadSettings();
	void CenterWindowOnScreen();
	void PushWindowOnScreen();

	void PopulateList();
	BString* GetCurrentType();
	void EmptyListview();

	void DisplayDescriptions();

	BList* GetAppRefsByQuery(const char* signature);

	void BuildAppDropdown();
	void SetPrefApp(BMessage* message);
	void EmptyAppDropdown();

	BFile* fSettingsFile;
	BMessenger* fMessenger;
	BBox* fTopView;
	BBox* fDescriptionBox;
	BListView* fTypeList;
	BTextView* fDescriptionView;
	BMenuField* fAppMenuField;
	BMenu* fAppMenu;
};
