// BView geometry without a shown window: resizing modes (the program's
// layout among them), size limits, frame hooks, conversions, scrolling, the
// tree's hooks and the focus.
#include <cmath>

#include <gtest/gtest.h>

#include <InterfaceDefs.h>
#include <View.h>
#include <Window.h>

namespace {

// Counts the hooks the tree and geometry call.
class CountingView : public BView {
public:
	CountingView(BRect frame, const char* name, uint32 mode, uint32 flags = B_WILL_DRAW)
		:
		BView(frame, name, mode, flags)
	{
	}

	void AttachedToWindow() override { fAttached++; }
	void AllAttached() override { fAllAttached++; }
	void DetachedFromWindow() override { fDetached++; }
	void FrameResized(float width, float height) override
	{
		fResized++;
		fLastSize = BPoint(width, height);
	}
	void FrameMoved(BPoint where) override
	{
		fMoved++;
		fLastPosition = where;
	}
	void MakeFocus(bool focused) override
	{
		fFocusCalls++;
		BView::MakeFocus(focused);
	}

	int32 fAttached = 0;
	int32 fAllAttached = 0;
	int32 fDetached = 0;
	int32 fResized = 0;
	int32 fMoved = 0;
	int32 fFocusCalls = 0;
	BPoint fLastSize;
	BPoint fLastPosition;
};

// A window that is never shown, so it runs no thread and the test may use
// it directly; deleted at the end of each test.
class ViewTest : public testing::Test {
protected:
	void SetUp() override
	{
		fWindow = new BWindow(BRect(300, 200, 700, 464), "views", B_TITLED_WINDOW, B_NOT_ZOOMABLE);
	}
	void TearDown() override { delete fWindow; }

	BWindow* fWindow = nullptr;
};

}	// namespace

TEST_F(ViewTest, EachEdgeFollowsTheParentEdgeItsModeNames)
{
	const struct {
		uint32 mode;
		BRect expected;	// after the window grows by 50 x 30
	} kCases[] = {
		{B_FOLLOW_ALL_SIDES, {10, 20, 150, 130}},
		{B_FOLLOW_RIGHT | B_FOLLOW_TOP_BOTTOM, {60, 20, 150, 130}},
		{B_FOLLOW_LEFT | B_FOLLOW_TOP, {10, 20, 100, 100}},
		{B_FOLLOW_RIGHT | B_FOLLOW_TOP, {60, 20, 150, 100}},
		{B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM, {10, 50, 150, 130}},
		{B_FOLLOW_H_CENTER | B_FOLLOW_V_CENTER, {35, 35, 125, 115}},
		{B_FOLLOW_NONE, {10, 20, 100, 100}},
	};
	ASSERT_EQ(0x1234u, (uint32)B_FOLLOW_ALL_SIDES);
	ASSERT_EQ(0x1434u, (uint32)(B_FOLLOW_RIGHT | B_FOLLOW_TOP_BOTTOM));
	ASSERT_EQ(0x1212u, (uint32)(B_FOLLOW_LEFT | B_FOLLOW_TOP));
	ASSERT_EQ(0x1414u, (uint32)(B_FOLLOW_RIGHT | B_FOLLOW_TOP));
	std::vector<BView*> views;
	for (const auto& c : kCases) {
		BView* view = new BView(BRect(10, 20, 100, 100), "case", c.mode, 0);
		fWindow->AddChild(view);
		views.push_back(view);
	}
	fWindow->ResizeBy(50, 30);
	for (size_t i = 0; i < views.size(); i++)
		EXPECT_EQ(views[i]->Frame(), kCases[i].expected) << std::hex << kCases[i].mode;
}

// The program's window: its frames after the first ResizeTo, then after the
// user widens and heightens it.
TEST_F(ViewTest, TheProgramsDefaultLayout)
{
	BRect windowBounds = fWindow->Bounds();
	BView* top = new BView(BRect(1, 1, windowBounds.right, windowBounds.bottom), "view",
		B_FOLLOW_ALL_SIDES, B_NAVIGABLE);
	fWindow->AddChild(top);
	BRect topBounds = top->Bounds();
	EXPECT_EQ(topBounds, BRect(0, 0, 399, 263));
	BView* list = new BView(BRect(11, 11, 150, topBounds.bottom - 11), "List", B_FOLLOW_ALL_SIDES,
		0x26000000);
	top->AddChild(list);
	BView* box = new BView(BRect(topBounds.right - 222, topBounds.top + 8, topBounds.right - 9,
		topBounds.bottom - 9), "description", B_FOLLOW_RIGHT | B_FOLLOW_TOP_BOTTOM, 0x2C000000);
	top->AddChild(box);
	BView* field = new BView(BRect(10, 120, 200, 150), "app dropdown", B_FOLLOW_LEFT | B_FOLLOW_TOP,
		0x22000000);
	BView* label = new BView(BRect(10, 90, 150, 120), "prefapp", B_FOLLOW_RIGHT | B_FOLLOW_TOP,
		B_WILL_DRAW);
	BView* text = new BView(BRect(10, 30, 200, 80), "description", B_FOLLOW_RIGHT | B_FOLLOW_TOP,
		0x30000000);
	box->AddChild(field);
	box->AddChild(label);
	box->AddChild(text);
	EXPECT_EQ(box->Frame(), BRect(177, 8, 390, 254));

	fWindow->SetSizeLimits(350, 65000, 235, 65000);
	fWindow->ResizeTo(350, 264);
	EXPECT_EQ(fWindow->Bounds(), BRect(0, 0, 350, 264));
	EXPECT_EQ(top->Frame(), BRect(1, 1, 350, 264));
	EXPECT_EQ(top->Bounds(), BRect(0, 0, 349, 263));
	EXPECT_EQ(list->Frame(), BRect(11, 11, 100, 252));
	EXPECT_EQ(box->Frame(), BRect(127, 8, 340, 254));
	EXPECT_EQ(field->Frame(), BRect(10, 120, 200, 150));
	EXPECT_EQ(label->Frame(), BRect(10, 90, 150, 120));
	EXPECT_EQ(text->Frame(), BRect(10, 30, 200, 80));

	fWindow->ResizeBy(40, 25);
	EXPECT_EQ(list->Frame(), BRect(11, 11, 140, 277));
	EXPECT_EQ(box->Frame(), BRect(167, 8, 380, 279));
	EXPECT_FLOAT_EQ(box->Frame().Width(), 213);
	EXPECT_EQ(field->Frame(), BRect(10, 120, 200, 150));
	EXPECT_EQ(text->Frame(), BRect(10, 30, 200, 80));
}

TEST_F(ViewTest, ResizeToIsClampedToTheSizeLimits)
{
	fWindow->SetSizeLimits(350, 65000, 235, 65000);
	const struct {
		float width;
		float height;
		BRect bounds;
	} kCases[] = {
		{350, 264, {0, 0, 350, 264}},
		{100, 100, {0, 0, 350, 235}},
		{349, 234, {0, 0, 350, 235}},
		{500, 235, {0, 0, 500, 235}},
		{70000, 300, {0, 0, 65000, 300}},
		{NAN, 300, {0, 0, 65000, 300}},	// ignored
	};
	for (const auto& c : kCases) {
		fWindow->ResizeTo(c.width, c.height);
		EXPECT_EQ(fWindow->Bounds(), c.bounds) << c.width << " x " << c.height;
		EXPECT_EQ(fWindow->Frame().LeftTop(), BPoint(300, 200));
	}
	float minWidth;
	float maxWidth;
	float minHeight;
	float maxHeight;
	fWindow->GetSizeLimits(&minWidth, &maxWidth, &minHeight, &maxHeight);
	EXPECT_FLOAT_EQ(minWidth, 350);
	EXPECT_FLOAT_EQ(maxWidth, 65000);
	EXPECT_FLOAT_EQ(minHeight, 235);
	EXPECT_FLOAT_EQ(maxHeight, 65000);
	fWindow->MoveTo(10, 20);
	EXPECT_EQ(fWindow->Frame(), BRect(10, 20, 65010, 320));
}

// A window moved however far away (a saved frame gone wrong, say) keeps its
// size: its place may be limited, its width and height are not rounded away.
TEST_F(ViewTest, MovingFarAwayKeepsTheSize)
{
	const BPoint kPlaces[] = {BPoint(1e30f, 1e30f), BPoint(-1e30f, 5), BPoint(1e10f, -1e10f),
		BPoint(3e7f, 0)};
	for (BPoint place : kPlaces) {
		fWindow->MoveTo(place);
		EXPECT_EQ(fWindow->Bounds(), BRect(0, 0, 400, 264)) << place.x << ", " << place.y;
		BRect frame = fWindow->Frame();
		EXPECT_EQ(frame.Width(), 400) << place.x << ", " << place.y;
		EXPECT_EQ(frame.Height(), 264) << place.x << ", " << place.y;
		EXPECT_GT(std::fabs(frame.left) + std::fabs(frame.top), 100000) << "still far away";
	}
	fWindow->MoveTo(10, 20);
	EXPECT_EQ(fWindow->Frame(), BRect(10, 20, 410, 284));
}

TEST_F(ViewTest, FrameHooksComeOnlyWithFrameEvents)
{
	CountingView* withEvents = new CountingView(BRect(0, 0, 50, 50), "with",
		B_FOLLOW_ALL_SIDES, B_FRAME_EVENTS);
	CountingView* without = new CountingView(BRect(0, 0, 50, 50), "without", B_FOLLOW_ALL_SIDES, 0);
	fWindow->AddChild(withEvents);
	fWindow->AddChild(without);
	fWindow->ResizeBy(10, 5);
	EXPECT_EQ(withEvents->fResized, 1);
	EXPECT_EQ(withEvents->fLastSize, BPoint(60, 55));
	EXPECT_EQ(without->fResized, 0);
	withEvents->MoveTo(3, 4);
	EXPECT_EQ(withEvents->fMoved, 1);
	EXPECT_EQ(withEvents->fLastPosition, BPoint(3, 4));
	withEvents->ResizeTo(60, 55);	// the size it has: no hook
	EXPECT_EQ(withEvents->fResized, 1);
	without->MoveTo(3, 4);
	EXPECT_EQ(without->fMoved, 0);
}

TEST_F(ViewTest, ConversionsFollowFramesAndScrolling)
{
	BView* outer = new BView(BRect(10, 20, 110, 120), "outer", B_FOLLOW_NONE, 0);
	BView* inner = new BView(BRect(5, 5, 25, 25), "inner", B_FOLLOW_NONE, 0);
	fWindow->AddChild(outer);
	outer->AddChild(inner);
	EXPECT_EQ(inner->ConvertToParent(BPoint(1, 2)), BPoint(6, 7));
	EXPECT_EQ(inner->ConvertToWindow(BPoint(1, 2)), BPoint(16, 27));
	EXPECT_EQ(inner->ConvertToScreen(BPoint(1, 2)), BPoint(316, 227));
	EXPECT_EQ(inner->ConvertFromScreen(BPoint(316, 227)), BPoint(1, 2));
	EXPECT_EQ(inner->ConvertFromWindow(BPoint(16, 27)), BPoint(1, 2));
	EXPECT_EQ(outer->ConvertToScreen(BRect(0, 0, 9, 9)), BRect(310, 220, 319, 229));

	// Scrolling the outer view moves its bounds' origin and shifts the inner
	// view on the window, but not its frame.
	outer->ScrollBy(0, 30);
	EXPECT_EQ(outer->Bounds(), BRect(0, 30, 100, 130));
	EXPECT_EQ(inner->Frame(), BRect(5, 5, 25, 25));
	EXPECT_EQ(inner->ConvertToWindow(BPoint(1, 2)), BPoint(16, -3));
	EXPECT_EQ(outer->ConvertToWindow(BPoint(0, 30)), BPoint(10, 20));
	outer->ScrollTo(BPoint(4, 0));
	EXPECT_EQ(inner->ConvertToWindow(BPoint(0, 0)), BPoint(11, 25));
	EXPECT_EQ(outer->ConvertFromParent(BPoint(10, 20)), BPoint(4, 0));
}

TEST_F(ViewTest, TreeHooksParentsAndNames)
{
	CountingView* parent = new CountingView(BRect(0, 0, 100, 100), "parent", B_FOLLOW_NONE);
	CountingView* child = new CountingView(BRect(0, 0, 10, 10), "child", B_FOLLOW_NONE);
	parent->AddChild(child);
	EXPECT_EQ(child->fAttached, 0);	// not in a window yet
	fWindow->AddChild(parent);
	EXPECT_EQ(parent->fAttached, 1);
	EXPECT_EQ(child->fAttached, 1);
	EXPECT_EQ(child->fAllAttached, 1);
	EXPECT_EQ(child->Window(), fWindow);
	EXPECT_EQ(child->Parent(), parent);
	EXPECT_EQ(parent->Parent(), nullptr);	// a top view of the window
	EXPECT_EQ(fWindow->FindView("child"), child);
	EXPECT_EQ(fWindow->FindView("nothing"), nullptr);
	EXPECT_EQ(fWindow->CountChildren(), 1);
	EXPECT_EQ(fWindow->ChildAt(0), parent);
	EXPECT_EQ(child->Looper(), fWindow);

	EXPECT_TRUE(parent->RemoveChild(child));
	EXPECT_FALSE(parent->RemoveChild(child));
	EXPECT_EQ(child->fDetached, 1);
	EXPECT_EQ(child->Window(), nullptr);
	EXPECT_EQ(child->Parent(), nullptr);
	parent->AddChild(child);
	EXPECT_EQ(child->fAttached, 2);
	EXPECT_TRUE(child->RemoveSelf());
	delete child;
}

// A view cannot be added below itself: the tree would become a loop that
// every walk up or down (and the deletion) would follow for ever.
TEST(ViewTree, AViewIsNeverAddedBelowItself)
{
	BView* top = new BView(BRect(0, 0, 100, 100), "top", B_FOLLOW_NONE, 0);
	BView* middle = new BView(BRect(0, 0, 50, 50), "middle", B_FOLLOW_NONE, 0);
	BView* bottom = new BView(BRect(0, 0, 10, 10), "bottom", B_FOLLOW_NONE, 0);
	top->AddChild(middle);
	middle->AddChild(bottom);
	bottom->AddChild(top);
	middle->AddChild(middle);
	EXPECT_EQ(top->Parent(), nullptr);
	EXPECT_EQ(bottom->CountChildren(), 0);
	EXPECT_EQ(middle->CountChildren(), 1);
	EXPECT_EQ(bottom->Parent(), middle);
	delete top;	// and with it the other two
}

TEST_F(ViewTest, OneFocusViewPerWindow)
{
	CountingView* first = new CountingView(BRect(0, 0, 10, 10), "first", B_FOLLOW_NONE);
	CountingView* second = new CountingView(BRect(20, 0, 30, 10), "second", B_FOLLOW_NONE);
	fWindow->AddChild(first);
	fWindow->AddChild(second);
	EXPECT_EQ(fWindow->CurrentFocus(), nullptr);
	first->MakeFocus(true);
	EXPECT_TRUE(first->IsFocus());
	EXPECT_EQ(fWindow->CurrentFocus(), first);
	second->MakeFocus(true);
	EXPECT_FALSE(first->IsFocus());
	EXPECT_TRUE(second->IsFocus());
	EXPECT_EQ(first->fFocusCalls, 2);	// gained, then told it lost the focus
	second->MakeFocus(false);
	EXPECT_EQ(fWindow->CurrentFocus(), nullptr);
	first->MakeFocus(true);
	fWindow->RemoveChild(first);	// a removed view takes the focus with it
	EXPECT_EQ(fWindow->CurrentFocus(), nullptr);
	delete first;

	BView* loose = new BView(BRect(0, 0, 5, 5), "loose", B_FOLLOW_NONE, 0);
	loose->MakeFocus(true);	// no window: nothing happens
	EXPECT_FALSE(loose->IsFocus());
	delete loose;
}

namespace {

// Reports its detachment and destruction into flags the test owns.
class WitnessView : public BView {
public:
	WitnessView(bool* detached, bool* deleted)
		:
		BView(BRect(0, 0, 5, 5), "witness", B_FOLLOW_NONE, 0),
		fDetached(detached),
		fDeleted(deleted)
	{
	}
	~WitnessView() override { *fDeleted = true; }
	void DetachedFromWindow() override { *fDetached = true; }

private:
	bool* fDetached;
	bool* fDeleted;
};

}	// namespace

TEST_F(ViewTest, AWindowNeverShownGoesWithoutAThread)
{
	bool detached = false;
	bool deleted = false;
	BWindow* quitting = new BWindow(BRect(0, 0, 10, 10), "never shown", B_TITLED_WINDOW, 0);
	quitting->AddChild(new WitnessView(&detached, &deleted));
	quitting->Lock();
	quitting->Quit();	// deletes the window and its views at once
	EXPECT_TRUE(detached);
	EXPECT_TRUE(deleted);

	detached = deleted = false;
	BWindow* deletedWindow = new BWindow(BRect(0, 0, 10, 10), "never shown", B_TITLED_WINDOW, 0);
	deletedWindow->AddChild(new WitnessView(&detached, &deleted));
	delete deletedWindow;
	EXPECT_TRUE(detached);
	EXPECT_TRUE(deleted);
}
