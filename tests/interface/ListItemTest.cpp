// What a list's rows look like: the selected row highlighted in the list
// selection colour, the others on the list's background, the text in the
// list's font.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <ListItem.h>
#include <ListView.h>

#include "WidgetTestWindow.h"

using namespace widgettest;

namespace {

TEST(ListItemDrawing, SelectedRowIsHighlighted)
{
	std::vector<std::unique_ptr<BStringItem>> items;
	for (const char* text : {"http", "https", "mailto"})
		items.push_back(std::make_unique<BStringItem>(text));
	RecordingWindow* window = new RecordingWindow(BRect(100, 100, 300, 250), {});
	BListView* list = new BListView(BRect(0, 0, 120, 100), "List");
	for (auto& item : items)
		list->AddItem(item.get());
	window->AddChild(list);
	window->Show();
	Locked(window, [&] { list->Select(1); });
	Idle();

	BRect first;
	BRect second;
	Locked(window, [&] {
		first = list->ItemFrame(0);
		second = list->ItemFrame(1);
	});
	rgb_color selected = ui_color(B_LIST_SELECTED_BACKGROUND_COLOR);
	rgb_color background = ui_color(B_DOCUMENT_BACKGROUND_COLOR);
	// Right of the text, where only the background shows.
	EXPECT_EQ(HeadlessScreen::WindowPixel(window, 110, int32(second.top)), selected);
	EXPECT_EQ(HeadlessScreen::WindowPixel(window, 110, int32(second.bottom)), selected);
	EXPECT_EQ(HeadlessScreen::WindowPixel(window, 110, int32(first.bottom)), background);
	EXPECT_EQ(HeadlessScreen::WindowPixel(window, 110, int32(second.bottom) + 1), background);

	// Text is drawn in each row: some pixels left of 60 differ from the row's
	// background.
	auto inked = [&](BRect row, rgb_color fill) {
		for (int32 y = int32(row.top); y <= int32(row.bottom); y++) {
			for (int32 x = 0; x < 60; x++) {
				if (HeadlessScreen::WindowPixel(window, x, y) != fill)
					return true;
			}
		}
		return false;
	};
	EXPECT_TRUE(inked(first, background));
	EXPECT_TRUE(inked(second, selected));

	Locked(window, [&] { list->Select(0); });
	Idle();
	EXPECT_EQ(HeadlessScreen::WindowPixel(window, 110, int32(second.top)), background)
		<< "the old row is drawn unselected again";
	EXPECT_EQ(HeadlessScreen::WindowPixel(window, 110, int32(first.top)), selected);
	CloseAndWait(window);
}

}	// namespace
