// BScrollBar and BScrollView: the value scrolling the target, arrows, page
// clicks, dragging the thumb, the wheel, and the scroll view placed around
// its target and following its parent's size.
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include <ScrollBar.h>
#include <ScrollView.h>

#include "WidgetTestWindow.h"

using namespace widgettest;

namespace {

// A target taller than its frame: 1000 units of content in a view 101 high.
class ScrollBarTest : public testing::Test {
protected:
	// The range, proportion and steps are set before Show; once the window is up, the tests change
	// and read the bar inside Locked. Each test starts from value 0.
	void SetUp() override
	{
		fWindow = new RecordingWindow(BRect(200, 150, 500, 400), {});
		fTarget = new BView(BRect(10, 10, 110, 110), "target", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
		fScroll = new BScrollView("Scroll", fTarget, B_FOLLOW_ALL_SIDES, 0, false, true);
		fWindow->AddChild(fScroll);
		// The scroll view made this bar, so the fixture just borrows the pointer; TearDown closes
		// the window and deletes none of the views itself.
		fBar = fScroll->ScrollBar(B_VERTICAL);
		// The largest value leaves the last 101 units in view: 899 + 101 = 1000.
		fBar->SetRange(0, kContent - 101);
		fBar->SetProportion(101.0f / kContent);
		// An arrow click moves by 10 and a track click by 90. A page is less than the 101 units in
		// view, so two pages in a row share 11 units.
		fBar->SetSteps(10, 90);
		fWindow->Show();
		Idle();
	}

	void TearDown() override { CloseAndWait(fWindow); }

	// The -1 lies below the ranges set here, which start at 0, so a read that did not happen
	// cannot pass for a real value.
	float Value()
	{
		float value = -1;
		Locked(fWindow, [&] { value = fBar->Value(); });
		return value;
	}

	// Scrolling moves the origin of the target's bounds, so their top is the offset really applied
	// to the target, checked apart from the number the bar holds.
	float TargetTop()
	{
		float top = -1;
		Locked(fWindow, [&] { top = fTarget->Bounds().top; });
		return top;
	}

	BPoint BarPoint(float x, float y) { return OnScreen(fWindow, fBar, BPoint(x, y)); }

	// Read afresh by each test rather than kept in the fixture, since a window resize changes the
	// bar's height.
	BRect BarBounds()
	{
		BRect bounds;
		Locked(fWindow, [&] { bounds = fBar->Bounds(); });
		return bounds;
	}

	// The target itself has no such height: the 1000 reaches the bar through its range and
	// proportion alone.
	static constexpr float kContent = 1000;
	RecordingWindow* fWindow = nullptr;
	BView* fTarget = nullptr;
	BScrollView* fScroll = nullptr;
	BScrollBar* fBar = nullptr;
};

TEST_F(ScrollBarTest, ValueIsClampedAndScrollsTheTarget)
{
	// The cases run on one bar, each from the value the last one left. 5000 ends at 899, the top
	// of the range.
	const struct {
		float set;
		float expected;
	} cases[] = {
		{120, 120},
		{-30, 0},
		{5000, kContent - 101},
		{33.4f, 33},	// whole units
	};
	for (const auto& c : cases) {
		Locked(fWindow, [&] { fBar->SetValue(c.set); });
		EXPECT_EQ(Value(), c.expected) << c.set;
		EXPECT_EQ(TargetTop(), c.expected) << c.set;
	}
	float min = -1;
	float max = -1;
	// The last case left 33, so the new maximum of 20 lies below the value and has to move both
	// the bar and the target.
	Locked(fWindow, [&] {
		fBar->SetRange(0, 20);
		fBar->GetRange(&min, &max);
	});
	EXPECT_EQ(max, 20);
	EXPECT_EQ(Value(), 20) << "a narrower range pulls the value in";
	EXPECT_EQ(TargetTop(), 20);
}

// Not a number (from a stray wheel message, say) is no value: the bar keeps
// the one it has and goes on answering the arrows.
TEST_F(ScrollBarTest, NotANumberLeavesTheValue)
{
	const float kNaN = std::numeric_limits<float>::quiet_NaN();
	// Comparisons with NaN are false, so a clamp made of plain less-than tests would let it
	// through. The 120 set first tells a kept value from one reset to 0.
	Locked(fWindow, [&] {
		fBar->SetValue(120);
		fBar->SetValue(kNaN);
	});
	EXPECT_EQ(Value(), 120);
	BRect bounds = BarBounds();
	// The same NaN again, this time as a wheel movement through the input path instead of a direct
	// SetValue.
	HeadlessScreen::Wheel(BarPoint((bounds.left + bounds.right) / 2, 50), kNaN);
	Idle();
	EXPECT_EQ(Value(), 120);
	// One step from 120 gives 130. Had a NaN been stored, adding 10 would still give NaN and the
	// bar would be stuck.
	HeadlessScreen::Click(BarPoint((bounds.left + bounds.right) / 2, bounds.bottom - 3));
	Idle();
	EXPECT_EQ(Value(), 130);
	EXPECT_EQ(TargetTop(), 130);
}

TEST_F(ScrollBarTest, ProportionIsClamped)
{
	// The proportion is the visible share of the content, so it is held between 0 and 1: 3 becomes
	// 1 and -1 becomes 0.
	float proportion = -1;
	Locked(fWindow, [&] {
		fBar->SetProportion(3);
		proportion = fBar->Proportion();
	});
	EXPECT_EQ(proportion, 1);
	Locked(fWindow, [&] {
		fBar->SetProportion(-1);
		proportion = fBar->Proportion();
	});
	EXPECT_EQ(proportion, 0);
}

TEST_F(ScrollBarTest, ArrowsStepAndTrackClicksPage)
{
	BRect bounds = BarBounds();
	float middleX = (bounds.left + bounds.right) / 2;
	// Three pixels in from the end lies within the arrow, which is about as tall as the bar is
	// wide.
	HeadlessScreen::Click(BarPoint(middleX, bounds.bottom - 3));
	Idle();
	EXPECT_EQ(Value(), 10) << "the lower arrow steps down";
	HeadlessScreen::Click(BarPoint(middleX, bounds.bottom - 3));
	Idle();
	EXPECT_EQ(Value(), 20);
	HeadlessScreen::Click(BarPoint(middleX, bounds.top + 3));
	Idle();
	EXPECT_EQ(Value(), 10) << "the upper arrow steps up";

	// The thumb is near the top, so the track just above the lower arrow
	// lies after it.
	HeadlessScreen::Click(BarPoint(middleX, bounds.bottom - bounds.Width() - 4));
	// The page starts from the 10 left by the arrow clicks: 10 + 90 = 100.
	Idle();
	EXPECT_EQ(Value(), 100) << "a click in the track pages";
	EXPECT_EQ(TargetTop(), 100);
}

TEST_F(ScrollBarTest, DraggingTheThumbFollowsThePointer)
{
	BRect bounds = BarBounds();
	float middleX = (bounds.left + bounds.right) / 2;
	float thumbY = bounds.top + bounds.Width() + 4;	// just below the upper arrow
	// At value 0 the thumb sits right under the upper arrow, so this press lands on the thumb and
	// not on the track, where it would page.
	HeadlessScreen::MouseDown(BarPoint(middleX, thumbY));
	HeadlessScreen::MoveMouse(BarPoint(middleX, thumbY + 20));
	// Off the bar to the side: the bar holds the pointer until release.
	HeadlessScreen::MoveMouse(BarPoint(middleX + 60, thumbY + 30));
	Idle();
	// Read while the button is still down, so that the comparison after MouseUp shows that the
	// release itself moves nothing.
	float dragged = Value();
	HeadlessScreen::MouseUp(BarPoint(middleX + 60, thumbY + 30));
	Idle();
	// The bar is 101 pixels high and its arrows take part of that, so 899 units are spread over
	// fewer than 101 pixels: about 9 units or more for each, over 260 for the 30 moved. The bound
	// of 100 leaves wide room for rounding.
	EXPECT_GT(dragged, 100) << "30 pixels of a short track are many units";
	EXPECT_EQ(Value(), dragged);
	EXPECT_EQ(TargetTop(), dragged);

	// A drag still in progress would carry the value far past the earlier one, so equality here
	// shows the bar let go of the pointer.
	HeadlessScreen::MoveMouse(BarPoint(middleX, thumbY + 90));
	Idle();
	EXPECT_EQ(Value(), dragged) << "moves after the release do not drag";
}

TEST_F(ScrollBarTest, WheelOverTheBarOrTheBorderScrolls)
{
	BRect bounds = BarBounds();
	// Two notches of three steps of 10 make 60; the single notch back below takes off 30.
	HeadlessScreen::Wheel(BarPoint((bounds.left + bounds.right) / 2, 50), 2);
	Idle();
	EXPECT_EQ(Value(), 60) << "three small steps a notch";
	// One pixel past the bar's right edge the scroll view gets the wheel, and the movement has to
	// reach the vertical bar from there.
	HeadlessScreen::Wheel(BarPoint(bounds.right + 1, 50), -1);	// the scroll view's border
	Idle();
	EXPECT_EQ(Value(), 30);
}

TEST_F(ScrollBarTest, BarWithoutRangeIgnoresInput)
{
	// With both ends at 0 there is nowhere to go, so the arrow that would otherwise add 10 leaves
	// 0.
	Locked(fWindow, [&] { fBar->SetRange(0, 0); });
	BRect bounds = BarBounds();
	HeadlessScreen::Click(BarPoint((bounds.left + bounds.right) / 2, bounds.bottom - 3));
	Idle();
	EXPECT_EQ(Value(), 0);
}

// The bar is drawn again when its thumb or its range's presence changes,
// and a change that shows nothing new may leave it as it is: after each
// step the window shows what a full redraw shows.
TEST_F(ScrollBarTest, EachChangeIsShownAsAFullRedrawShowsIt)
{
	// The steps build on each other, so their order matters. The value goes from 300 to 100 when
	// the range shrinks, stays 100 under the longer range, and falls to 0 with the empty range,
	// which is why the thumb is at the top afterwards. The proportion change of 0.001 is about a
	// tenth of a pixel on a track shorter than 101.
	const struct {
		const char* what;
		std::function<void(BScrollBar*)> action;
	} steps[] = {
		{"the thumb moved down", [](BScrollBar* b) { b->SetValue(300); }},
		{"a longer thumb", [](BScrollBar* b) { b->SetProportion(0.3f); }},
		{"a proportion that moves no pixel", [](BScrollBar* b) { b->SetProportion(0.301f); }},
		{"a range that pulls the value in", [](BScrollBar* b) { b->SetRange(0, 100); }},
		{"a longer range under the same value", [](BScrollBar* b) { b->SetRange(0, 899); }},
		{"no range: no thumb, grey arrows", [](BScrollBar* b) { b->SetRange(0, 0); }},
		{"a range again, the thumb at the top", [](BScrollBar* b) { b->SetRange(0, 899); }},
		{"a range one longer, the thumb staying", [](BScrollBar* b) { b->SetRange(0, 900); }},
		{"all of the content in view", [](BScrollBar* b) { b->SetProportion(1); }},
		{"a bar too short for a track", [](BScrollBar* b) { b->Window()->ResizeBy(0, -85); }},
		{"no range: arrows alone turn grey", [](BScrollBar* b) { b->SetRange(0, 0); }},
		{"a range: arrows alone turn dark", [](BScrollBar* b) { b->SetRange(0, 899); }},
	};
	for (const auto& step : steps) {
		// The change is made under the lock and compared before the next step runs, so stale
		// pixels are tied to the step that left them.
		Locked(fWindow, [&] { step.action(fBar); });
		ExpectShownAsRedrawn(fWindow, step.what);
	}
	// Height is the pixel count less one. The scroll view follows the window, so 85 less takes it
	// from 100 to 15, too little for two arrows as tall as the bar is wide.
	EXPECT_LT(BarBounds().Height(), 2 * BarBounds().Width()) << "the last steps had no track";
}

TEST(ScrollViewLayout, EnclosesTheTargetWhereItStood)
{
	// This window is not shown, so the test reads and resizes the views directly, without Locked.
	RecordingWindow* window = new RecordingWindow(BRect(100, 100, 500, 400), {});
	BView* parent = new BView(BRect(1, 1, 400, 300), "view", B_FOLLOW_ALL_SIDES, 0);
	window->AddChild(parent);
	BView* target = new BView(BRect(11, 11, 150, 252), "List", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
	BScrollView* scroll = new BScrollView("Scroll", target, B_FOLLOW_ALL_SIDES, 0, false, true,
		B_FANCY_BORDER);
	parent->AddChild(scroll);
	BScrollBar* bar = scroll->ScrollBar(B_VERTICAL);

	EXPECT_EQ(scroll->ScrollBar(B_HORIZONTAL), nullptr);
	EXPECT_EQ(scroll->Target(), target);
	EXPECT_EQ(bar->Target(), target);
	EXPECT_EQ(target->Parent(), scroll);
	// The fancy border adds 2 on each side: 11 - 2 = 9 at the left and top, 252 + 2 = 254 at the
	// bottom, and 150 + 2 plus the bar at the right.
	EXPECT_EQ(scroll->Frame(), BRect(9, 9, 152 + B_V_SCROLL_BAR_WIDTH, 254));
	EXPECT_EQ(scroll->ConvertToParent(target->Frame()), BRect(11, 11, 150, 252))
		<< "the target keeps its place in the parent's coordinates";
	// Frames include their last pixel, so the neighbour begins at right + 1, and a width in pixels
	// is right - left + 1.
	EXPECT_EQ(bar->Frame().left, target->Frame().right + 1);
	EXPECT_EQ(bar->Frame().right - bar->Frame().left + 1, B_V_SCROLL_BAR_WIDTH);
	EXPECT_EQ(bar->Frame().top, target->Frame().top);
	EXPECT_EQ(bar->Frame().bottom, target->Frame().bottom);

	// Following the parent: the target stretches, the bar keeps to the right.
	parent->ResizeBy(50, 20);
	// Only the right and bottom edges move, by 50 and 20: 152 becomes 202 and 254 becomes 274.
	EXPECT_EQ(scroll->Frame(), BRect(9, 9, 202 + B_V_SCROLL_BAR_WIDTH, 274));
	EXPECT_EQ(target->Frame().Width(), 139 + 50);
	EXPECT_EQ(target->Frame().Height(), 241 + 20);
	EXPECT_EQ(bar->Frame().left, target->Frame().right + 1);
	EXPECT_EQ(bar->Frame().bottom, target->Frame().bottom);
	EXPECT_EQ(bar->Frame().right - bar->Frame().left + 1, B_V_SCROLL_BAR_WIDTH);
	delete window;
}

TEST(ScrollViewLayout, HorizontalBarScrollsSideways)
{
	BView* target = new BView(BRect(0, 0, 100, 60), "target", B_FOLLOW_ALL_SIDES, 0);
	// The scroll view can live on the stack, but the target must come from new, since a view
	// deletes its children when it is destroyed.
	BScrollView scroll("Scroll", target, B_FOLLOW_LEFT | B_FOLLOW_TOP, 0, true, true);
	BScrollBar* horizontal = scroll.ScrollBar(B_HORIZONTAL);
	BScrollBar* vertical = scroll.ScrollBar(B_VERTICAL);
	horizontal->SetRange(0, 300);
	vertical->SetRange(0, 200);
	horizontal->SetValue(30);
	vertical->SetValue(12);
	EXPECT_EQ(target->Bounds().LeftTop(), BPoint(30, 12));
	// Clamped to the horizontal maximum of 300, while the vertical 12 stays.
	horizontal->SetValue(400);
	EXPECT_EQ(target->Bounds().LeftTop(), BPoint(300, 12)) << "each bar moves its own axis";
}

TEST(ScrollViewLayout, TakesATargetOutOfItsOldParent)
{
	BView parent(BRect(0, 0, 300, 300), "parent", B_FOLLOW_NONE, 0);
	BView* target = new BView(BRect(20, 20, 120, 120), "target", B_FOLLOW_ALL_SIDES, 0);
	parent.AddChild(target);
	BScrollView* scroll = new BScrollView("Scroll", target, B_FOLLOW_NONE, 0, false, true);
	// The constructor itself moved the target over. The old parent does not get the scroll view in
	// exchange; the caller adds it below.
	EXPECT_EQ(target->Parent(), scroll);
	EXPECT_EQ(parent.CountChildren(), 0);
	parent.AddChild(scroll);
	EXPECT_EQ(scroll->ConvertToParent(target->Frame()), BRect(20, 20, 120, 120));
}

TEST(ScrollViewLayout, BordersAndBothBars)
{
	const struct {
		border_style border;
		float inset;
	} cases[] = {{B_FANCY_BORDER, 2}, {B_PLAIN_BORDER, 1}, {B_NO_BORDER, 0}};
	for (const auto& c : cases) {
		BView* target = new BView(BRect(20, 30, 120, 90), "target", B_FOLLOW_ALL_SIDES, 0);
		BScrollView scroll("Scroll", target, B_FOLLOW_LEFT | B_FOLLOW_TOP, 0, true, true, c.border);
		// With an inset of 2 the left and top are 18 and 28, and the right and bottom are 122 and
		// 92 plus the thickness of a bar.
		EXPECT_EQ(scroll.Frame(), BRect(20 - c.inset, 30 - c.inset,
			120 + c.inset + B_V_SCROLL_BAR_WIDTH, 90 + c.inset + B_H_SCROLL_BAR_HEIGHT))
			<< c.border;
		BScrollBar* horizontal = scroll.ScrollBar(B_HORIZONTAL);
		// An assertion that ends the test, because the next lines use the pointer.
		ASSERT_NE(horizontal, nullptr);
		EXPECT_EQ(horizontal->Orientation(), B_HORIZONTAL);
		EXPECT_EQ(horizontal->Frame().top, target->Frame().bottom + 1);
		// The bar stops at the target's right edge, so it does not run on under the vertical bar.
		EXPECT_EQ(horizontal->Frame().right, target->Frame().right);
		EXPECT_EQ(scroll.Border(), c.border);
	}
}

}	// namespace
