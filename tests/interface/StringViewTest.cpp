// BStringView: its text, the bold font, alignment and where the baseline
// sits in the frame; BStringItem: its own copy of the text and its size.
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include <ListItem.h>
#include <StringView.h>

#include "WidgetTestWindow.h"

using namespace widgettest;

namespace {

TEST(StringView, KeepsACopyOfItsText)
{
	// The buffer is overwritten after the view is made; a view that kept the pointer would now
	// show the new word.
	char buffer[32];
	strcpy(buffer, "Description");
	BStringView view(BRect(10, 2, 150, 30), "description_label", buffer);
	strcpy(buffer, "overwritten");
	EXPECT_STREQ(view.Text(), "Description");
	view.SetText("Preferred Application");
	EXPECT_STREQ(view.Text(), "Preferred Application");
	// A null text reads back as an empty string, so Text() can go to string functions without a
	// null check.
	view.SetText(nullptr);
	EXPECT_STREQ(view.Text(), "");
}

TEST(StringView, TakesTheBoldFont)
{
	BStringView view(BRect(10, 2, 150, 30), "label", "Description");
	view.SetFont(be_bold_font, B_FONT_ALL);
	BFont font;
	view.GetFont(&font);
	EXPECT_TRUE(font == *be_bold_font);
	// Guards the check above: if the bold and plain fonts were equal, a view that ignored SetFont
	// would pass it too.
	EXPECT_NE(font, *be_plain_font);
}

// The line's ascent and descent are centred in the frame, whatever its
// height; left, centre and right put the text where they say.
TEST(StringView, BaselineAndAlignment)
{
	// In its own coordinates the view spans 140 by 28, the numbers used below.
	BStringView view(BRect(10, 2, 150, 30), "label", "Description");
	font_height height;
	view.GetFontHeight(&height);
	float width = view.StringWidth("Description");

	BPoint origin = view.TextOrigin();
	// The ascent and descent are rounded up to whole pixels, leaving the free space above and
	// below the line. With 10 and 3, say, 15 pixels remain, split 7 and 8, hence the tolerance of
	// one.
	float above = origin.y - std::ceil(height.ascent);
	float below = 28 - (origin.y + std::ceil(height.descent));
	EXPECT_EQ(origin.x, 0);
	EXPECT_GE(above, 0);
	EXPECT_GE(below, 0);
	EXPECT_LE(std::fabs(above - below), 1) << "centred vertically";

	view.SetAlignment(B_ALIGN_RIGHT);
	EXPECT_EQ(view.Alignment(), B_ALIGN_RIGHT);
	// Right-aligned text ends at the view's right edge: 150 - 10 = 140.
	EXPECT_FLOAT_EQ(view.TextOrigin().x + width, 140);
	view.SetAlignment(B_ALIGN_CENTER);
	// Half of the leftover width lies on each side; one unit is allowed for rounding the origin.
	EXPECT_LE(std::fabs(view.TextOrigin().x - (140 - width) / 2), 1);
	EXPECT_EQ(view.TextOrigin().y, origin.y) << "alignment is horizontal only";

	float preferredWidth = 0;
	float preferredHeight = 0;
	view.GetPreferredSize(&preferredWidth, &preferredHeight);
	// At least the measured size, not exactly it, so the view may round up or add a margin.
	EXPECT_GE(preferredWidth, width);
	EXPECT_GE(preferredHeight, height.ascent + height.descent);
}

// Bold text is darker than plain: more ink in the same frame.
TEST(StringView, DrawsItsTextInsideTheFrame)
{
	RecordingWindow* window = new RecordingWindow(BRect(100, 100, 300, 200), {});
	BStringView* plain = new BStringView(BRect(0, 0, 150, 28), "plain", "Description");
	BStringView* bold = new BStringView(BRect(0, 40, 150, 68), "bold", "Description");
	bold->SetFont(be_bold_font);
	window->AddChild(plain);
	window->AddChild(bold);
	window->Show();
	Idle();

	rgb_color panel = ui_color(B_PANEL_BACKGROUND_COLOR);
	// Counts the pixels clearly darker than the panel in a block of 151 by 29, the size of either
	// frame. The margin of 60 leaves out faint edge pixels.
	auto ink = [&](int top) {
		int count = 0;
		for (int y = top; y <= top + 28; y++) {
			for (int x = 0; x <= 150; x++) {
				rgb_color pixel = HeadlessScreen::WindowPixel(window, x, y);
				// The bytes are widened to int before the addition, so a red of 200 gives 260 and
				// does not wrap round to a small number.
				count += pixel.red + 60 < panel.red ? 1 : 0;
			}
		}
		return count;
	};
	// The tops 0 and 40 are those of the two frames, which do not overlap, so neither count
	// includes the other's text.
	int plainInk = ink(0);
	int boldInk = ink(40);
	EXPECT_GT(plainInk, 20) << "the text was drawn";
	EXPECT_GT(boldInk, plainInk);
	// A pixel near the top right corner, well away from the left-aligned text.
	EXPECT_EQ(HeadlessScreen::WindowPixel(window, 149, 1), panel) << "the background is the panel's";
	CloseAndWait(window);
}

TEST(StringItem, CopiesItsTextAndKeepsItsSettings)
{
	char buffer[16];
	strcpy(buffer, "http");
	// Level 0 and expanded are passed here and read back after SetText, which must change neither.
	BStringItem item(buffer, 0, true);
	strcpy(buffer, "mailto");
	EXPECT_STREQ(item.Text(), "http") << "the row takes its own copy";
	item.SetText(buffer);
	strcpy(buffer, "ftp");
	EXPECT_STREQ(item.Text(), "mailto");
	EXPECT_EQ(item.OutlineLevel(), 0u);
	EXPECT_TRUE(item.IsExpanded());
	EXPECT_FALSE(item.IsSelected());
	EXPECT_TRUE(item.IsEnabled());

	BStringItem nested("nested", 2, false);
	EXPECT_EQ(nested.OutlineLevel(), 2u);
	EXPECT_FALSE(nested.IsExpanded());
	// No list is involved: selection is a flag on the item itself.
	nested.Select();
	EXPECT_TRUE(nested.IsSelected());
	nested.Deselect();
	EXPECT_FALSE(nested.IsSelected());
}

TEST(StringItem, UpdateMeasuresInTheFont)
{
	BStringItem item("a row of text");
	// The owner is null, so the item has to take its size from the font alone.
	item.Update(nullptr, be_plain_font);
	font_height height;
	be_plain_font->GetHeight(&height);
	EXPECT_GE(item.Height(), height.ascent + height.descent);
	EXPECT_EQ(item.Height(), std::round(item.Height())) << "rows stack on whole pixels";
	EXPECT_GE(item.Width(), be_plain_font->StringWidth("a row of text"));

	BFont large(be_plain_font);
	large.SetSize(24);
	// Saved first, because the next Update replaces the item's height.
	float small = item.Height();
	item.Update(nullptr, &large);
	EXPECT_GT(item.Height(), small);

	// Same text and same font, so a difference in width can come from the outline level alone.
	BStringItem nested("a row of text", 1);
	nested.Update(nullptr, be_plain_font);
	BStringItem flat("a row of text", 0);
	flat.Update(nullptr, be_plain_font);
	EXPECT_GT(nested.Width(), flat.Width()) << "outline levels indent";
}

}	// namespace
