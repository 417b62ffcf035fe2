// BBox: its border styles, its label and the panel colour it fills with.
#include <gtest/gtest.h>

#include <Box.h>

#include "WidgetTestWindow.h"

using namespace widgettest;

namespace {

// Checks boxes in two ways: a box outside any window has its settings read back, and boxes in a
// shown window have single pixels compared with the panel colour and two tints of it. The pixel
// tests add their boxes, show the window and let it go idle before reading. Positions read are in
// window coordinates, so a box's own offset has to be added to its inner frame.
TEST(Box, BorderAndLabelSettings)
{
	BBox box(BRect(0, 0, 100, 100));
	EXPECT_EQ(box.Border(), B_FANCY_BORDER);
	EXPECT_EQ(box.Label(), nullptr);
	box.SetBorder(B_PLAIN_BORDER);
	EXPECT_EQ(box.Border(), B_PLAIN_BORDER);
	box.SetLabel("Settings");
	EXPECT_STREQ(box.Label(), "Settings");
	EXPECT_GT(box.InnerFrame().top, 1) << "the label takes room at the top";
	box.SetLabel(nullptr);
	EXPECT_EQ(box.Label(), nullptr);
	// With the label gone, a plain border takes one pixel on each side: 0 to 100 becomes 1 to 99.
	EXPECT_EQ(box.InnerFrame(), BRect(1, 1, 99, 99));
	EXPECT_EQ(box.ViewColor(), ui_color(B_PANEL_BACKGROUND_COLOR));
}

// Boxes of every style side by side; each pixel named is checked against
// the colour its style draws there.
TEST(Box, BorderStylesDrawTheirLines)
{
	RecordingWindow* window = new RecordingWindow(BRect(50, 50, 400, 150), {});
	const border_style styles[] = {B_FANCY_BORDER, B_PLAIN_BORDER, B_NO_BORDER};
	for (int i = 0; i < 3; i++) {
		// Steps of 110 put the boxes at x 10 to 100, 120 to 210 and 230 to 320, which the pixel
		// table relies on.
		window->AddChild(new BBox(BRect(10 + i * 110, 10, 100 + i * 110, 90), "box",
			B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW, styles[i]));
	}
	window->Show();
	Idle();

	rgb_color panel = ui_color(B_PANEL_BACKGROUND_COLOR);
	rgb_color shadow = tint_color(panel, B_DARKEN_2_TINT);
	rgb_color light = tint_color(panel, B_LIGHTEN_MAX_TINT);
	// A BRect includes its right and bottom edges, so the first box's outer line is at x 100 and
	// its inner one at 99. The fancy style swaps shadow and light between its two lines.
	const struct {
		const char* where;
		int32 x;
		int32 y;
		rgb_color expected;
	} pixels[] = {
		{"fancy: outer top-left", 10, 10, shadow},
		{"fancy: inner top-left", 11, 11, light},
		{"fancy: outer right", 100, 50, light},
		{"fancy: inner right", 99, 50, shadow},
		{"fancy: outer bottom", 50, 90, light},
		{"fancy: inside", 50, 50, panel},
		{"plain: top-left", 120, 10, shadow},
		{"plain: bottom-right", 210, 90, shadow},
		{"plain: just inside", 121, 11, panel},
		{"none: corner", 230, 10, panel},
		{"none: inside", 270, 50, panel},
	};
	for (const auto& p : pixels)
		EXPECT_EQ(HeadlessScreen::WindowPixel(window, p.x, p.y), p.expected) << p.where;
	CloseAndWait(window);
}

TEST(Box, LabelInterruptsTheTopLine)
{
	RecordingWindow* window = new RecordingWindow(BRect(50, 50, 250, 200), {});
	BBox* box = new BBox(BRect(10, 10, 190, 140), "box");
	box->SetLabel("Settings");
	window->AddChild(box);
	window->Show();
	Idle();

	rgb_color panel = ui_color(B_PANEL_BACKGROUND_COLOR);
	rgb_color shadow = tint_color(panel, B_DARKEN_2_TINT);
	EXPECT_EQ(HeadlessScreen::WindowPixel(window, 10, 10), panel) << "the line is lowered";
	BRect inner;
	Locked(window, [&] { inner = box->InnerFrame(); });
	// Used only in the failure message: an inner top of 15 gives 10 + 7 = 17.
	int32 lineY = 10 + int32(inner.top) / 2;
	bool lineFound = false;
	// Searches a whole column near the right edge, since the line's exact height depends on the
	// label.
	for (int32 y = 10; y <= 10 + int32(inner.top); y++)
		lineFound = lineFound || HeadlessScreen::WindowPixel(window, 180, y) == shadow;
	EXPECT_TRUE(lineFound) << "right of the label the top line shows";
	int darkInLabel = 0;
	for (int32 y = 10; y <= 10 + int32(inner.top); y++) {
		// A pixel counts as text when its red is more than 60 below the panel's: for a panel red
		// of 216, 155 counts and 156 does not.
		for (int32 x = 18; x < 50; x++)
			darkInLabel += HeadlessScreen::WindowPixel(window, x, y).red + 60 < panel.red ? 1 : 0;
	}
	EXPECT_GT(darkInLabel, 10) << "the label's text is drawn at line " << lineY;
	CloseAndWait(window);
}

}	// namespace
