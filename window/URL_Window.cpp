// URL_Window: construction of the view tree, message dispatch, the second
// stage of set-up after "init", the reaction to type database notices, and
// closing.
#include "URL_Window.h"

#include <Application.h>
#include <Box.h>
#include <ListView.h>
#include <Menu.h>
#include <MenuField.h>
#include <Messenger.h>
#include <MimeType.h>
#include <ScrollView.h>
#include <StringView.h>
#include <TextView.h>

#include "URL_Messages.h"

URL_Window::URL_Window(BFile* settingsFile)
	:
	BWindow(BRect(300, 200, 700, 464), "Linkwright", B_TITLED_WINDOW, B_NOT_ZOOMABLE,
		B_CURRENT_WORKSPACE),
	fSettingsFile(settingsFile),
	fMessenger(nullptr)
{
	BRect windowBounds = Bounds();
	fTopView = new BBox(BRect(1, 1, windowBounds.right, windowBounds.bottom), "view",
		B_FOLLOW_ALL_SIDES, B_NAVIGABLE, B_FANCY_BORDER);
	AddChild(fTopView);

	BRect top = fTopView->Bounds();
	fTypeList = new BListView(BRect(11, 11, 150, top.bottom - 11), "List",
		B_SINGLE_SELECTION_LIST, B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE);
	fTypeList->SetSelectionMessage(new BMessage(kSelectionMessage));
	BScrollView* scrollView = new BScrollView("Scroll", fTypeList, B_FOLLOW_ALL_SIDES, 0,
		false, true, B_FANCY_BORDER);
	fTopView->AddChild(scrollView);

	top = fTopView->Bounds();
	fDescriptionBox = new BBox(BRect(top.right - 222, top.top + 8, top.right - 9, top.bottom - 9),
		"description", B_FOLLOW_RIGHT | B_FOLLOW_TOP_BOTTOM,
		B_WILL_DRAW | B_NAVIGABLE_JUMP | B_FRAME_EVENTS, B_FANCY_BORDER);
	fTopView->AddChild(fDescriptionBox);

	fAppMenu = new BMenu("None", B_ITEMS_IN_COLUMN);
	fAppMenu->SetRadioMode(true);
	fAppMenu->SetLabelFromMarked(true);
	fAppMenuField = new BMenuField(BRect(10, 120, 200, 150), "app dropdown", nullptr, fAppMenu,
		B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
	BuildAppDropdown();
	fDescriptionBox->AddChild(fAppMenuField);

	BStringView* preferredLabel = new BStringView(BRect(10, 90, 150, 120), "prefapp",
		"Preferred Application", B_FOLLOW_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW);
	preferredLabel->SetFont(be_bold_font, B_FONT_ALL);
	fDescriptionBox->AddChild(preferredLabel);

	BStringView* descriptionLabel = new BStringView(BRect(10, 2, 150, 30), "description_label",
		"Description", B_FOLLOW_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW);
	descriptionLabel->SetFont(be_bold_font, B_FONT_ALL);
	fDescriptionBox->AddChild(descriptionLabel);

	fDescriptionView = new BTextView(BRect(10, 30, 200, 80), "description", BRect(0, 0, 190, 50),
		B_FOLLOW_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW | B_PULSE_NEEDED);
	fDescriptionView->SetViewColor(216, 216, 216, 255);
	fDescriptionView->MakeEditable(false);
	fDescriptionView->MakeSelectable(false);
	fDescriptionBox->AddChild(fDescriptionView);

	SetSizeLimits(350, 65000, 235, 65000);
	ResizeTo(350, 264);
	ReadSettings();
}

// Rows still in the list are the window's to delete: the list view does not
// own its items.
URL_Window::~URL_Window()
{
	if (fMessenger != nullptr) {
		BMimeType::StopWatching(BMessenger(*fMessenger));
		delete fMessenger;
	}
	EmptyListview();
}

void URL_Window::MessageReceived(BMessage* message)
{
	switch (message->what) {
		case kInitMessage:
			DelayedInit();
			break;
		case kSelectionMessage:
			BuildAppDropdown();
			DisplayDescriptions();
			break;
		case kChoiceMessage:
			SetPrefApp(message);
			break;
		case B_META_MIME_CHANGED:
			DealWithTypeChanges(message);
			break;
		default:
			BWindow::MessageReceived(message);
			break;
	}
}

void URL_Window::DelayedInit()
{
	PopulateList();
	fMessenger = new BMessenger(nullptr, this);
	BMimeType::StartWatching(BMessenger(*fMessenger));
	fTypeList->MakeFocus(true);
	fTypeList->Select(0, false);
}

// A notice about a type that the selected type begins with (ignoring case)
// rebuilds the menu; any created or deleted type, URL type or not, refills
// the list. A notice without "be:which" counts as one with no bits set.
void URL_Window::DealWithTypeChanges(BMessage* message)
{
	int32 which = 0;
	const char* type = nullptr;
	message->FindInt32("be:which", &which);
	message->FindString("be:type", &type);

	if ((which & B_PREFERRED_APP_CHANGED) != 0) {
		BString* currentType = GetCurrentType();
		if (type != nullptr && currentType->IFindFirst(type) == 0)
			BuildAppDropdown();
		delete currentType;
	}
	if ((which & B_MIME_TYPE_CREATED) != 0) {
		EmptyAppDropdown();
		EmptyListview();
		PopulateList();
	}
	if ((which & B_MIME_TYPE_DELETED) != 0) {
		EmptyAppDropdown();
		EmptyListview();
		PopulateList();
	}
}

void URL_Window::Quit()
{
	SaveSettings();
	be_app->PostMessage(B_QUIT_REQUESTED);
	BWindow::Quit();
}

// Failures inside the window are not shown to the user; this hook is the
// one place they would be reported.
void URL_Window::PrintErrorMessage(const char* /*context*/, status_t /*status*/)
{
}
