// The look of every widget together: a sample window laid out as the
// program's main window is, plus a labelled box and a button, snapshotted
// and compared with its golden image.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <Box.h>
#include <Button.h>
#include <ListItem.h>
#include <ListView.h>
#include <ScrollView.h>
#include <StringView.h>
#include <TextView.h>

#include "TestEnvironment.h"
#include "WidgetTestWindow.h"

using namespace widgettest;

namespace {

// Builds one window out of nested boxes, a scrolled list, labels, a text view and buttons, shows
// it, selects a row, then writes the window to a PNG in a temporary folder and compares that file
// with its golden. The views are added before Show and the selection is made after it, so the
// picture includes a selected row. The string items belong to the test, not to the list.
TEST(SampleWindow, EveryWidgetMatchesItsGolden)
{
	std::vector<std::unique_ptr<BStringItem>> rows;
	for (const char* text : {"file", "ftp", "http", "https", "mailto", "news", "nntp", "rtsp",
			"sftp", "sip", "snews", "ssh", "telnet", "xmpp", "z39.50r", "z39.50s", "wais", "urn",
			"tn3270", "tel"})
		rows.push_back(std::make_unique<BStringItem>(text));

	RecordingWindow* window = new RecordingWindow(BRect(100, 100, 450, 404), {});
	BBox* top = new BBox(BRect(1, 1, 350, 304), "view", B_FOLLOW_ALL_SIDES, B_WILL_DRAW,
		B_FANCY_BORDER);
	window->AddChild(top);

	BListView* list = new BListView(BRect(11, 11, 100, 292), "List");
	// The list gets bare pointers while rows keeps the ownership, so rows has to outlive the
	// window and the list in it.
	for (auto& row : rows)
		list->AddItem(row.get());
	// Only the scroll view is added to the box, because it takes the list as its own child; it has
	// a vertical bar and no horizontal one.
	top->AddChild(new BScrollView("Scroll", list, B_FOLLOW_ALL_SIDES, 0, false, true,
		B_FANCY_BORDER));

	BBox* description = new BBox(BRect(127, 8, 340, 200), "description",
		B_FOLLOW_RIGHT | B_FOLLOW_TOP_BOTTOM, B_WILL_DRAW, B_FANCY_BORDER);
	top->AddChild(description);
	BStringView* label = new BStringView(BRect(10, 2, 150, 30), "description_label",
		"Description");
	label->SetFont(be_bold_font, B_FONT_ALL);
	description->AddChild(label);
	BTextView* text = new BTextView(BRect(10, 30, 200, 80), "description", BRect(0, 0, 190, 50),
		B_FOLLOW_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW);
	text->SetViewColor(216, 216, 216, 255);
	text->MakeEditable(false);
	text->MakeSelectable(false);
	text->SetText("The HyperText Transfer Protocol. HTTP links point to webservers.", nullptr);
	description->AddChild(text);
	BStringView* plain = new BStringView(BRect(10, 90, 200, 118), "plain", "Plain label, right",
		B_FOLLOW_RIGHT | B_FOLLOW_TOP);
	plain->SetAlignment(B_ALIGN_RIGHT);
	description->AddChild(plain);
	BButton* button = new BButton(BRect(10, 150, 100, 176), "button", "Default", nullptr);
	button->MakeDefault(true);
	description->AddChild(button);
	description->AddChild(new BButton(BRect(110, 152, 200, 174), "other", "Other", nullptr));

	BBox* labelled = new BBox(BRect(127, 210, 340, 292), "labelled", B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM,
		B_WILL_DRAW, B_PLAIN_BORDER);
	labelled->SetLabel("Labelled box");
	top->AddChild(labelled);

	window->Show();
	Locked(window, [&] {
		// Counting from 0, row 17 of the 20 is "urn"; scrolling to it keeps the selected row in
		// the picture whatever height the font gives the rows.
		list->Select(17);
		list->ScrollToSelection();
	});
	Idle();

	std::string path = lwtest::MakeTemporaryFolder("sample") + "/sample-window.png";
	ASSERT_EQ(HeadlessScreen::WriteWindowPNG(window, path.c_str()), B_OK);
	ExpectMatchesGolden(path, "SampleWindow");
	// Without overwrite_existing, copy_file would fail on the picture kept from an earlier run.
	if (const char* keep = getenv("LW_SAMPLE_PNG"))
		std::filesystem::copy_file(path, keep, std::filesystem::copy_options::overwrite_existing);
	CloseAndWait(window);
}

}	// namespace
