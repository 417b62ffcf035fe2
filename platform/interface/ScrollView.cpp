// BScrollView: placing the scroll view around its target, the bars beside
// it, and the border.
#include "ScrollView.h"

#include "AppDefs.h"
#include "Box.h"
#include "Message.h"
#include "ScrollBar.h"
#include "Window.h"

BScrollView::BScrollView(const char* name, BView* target, uint32 resizingMode, uint32 flags,
	bool horizontal, bool vertical, border_style border)
	:
	BView(FrameAround(target != nullptr ? target->Frame() : BRect(0, 0, 0, 0), horizontal,
			vertical, border),
		name, resizingMode, flags),
	fTarget(target),
	fHorizontalBar(nullptr),
	fVerticalBar(nullptr),
	fBorder(border)
{
	SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	float inset = BBox::BorderSize(border);
	BRect bounds = Bounds();
	float barsRight = bounds.right - inset;
	float barsBottom = bounds.bottom - inset;
	float targetRight = barsRight - (vertical ? B_V_SCROLL_BAR_WIDTH : 0);
	float targetBottom = barsBottom - (horizontal ? B_H_SCROLL_BAR_HEIGHT : 0);

	if (target != nullptr) {
		// A target already in a tree leaves it: it can have only one parent.
		if (target->Parent() != nullptr)
			target->RemoveSelf();
		else if (target->Window() != nullptr)
			target->Window()->RemoveChild(target);
		target->MoveTo(inset, inset);
		AddChild(target);
	}
	if (vertical) {
		fVerticalBar = new BScrollBar(BRect(targetRight + 1, inset, barsRight, targetBottom),
			"_VSB_", target, 0, 0, B_VERTICAL);
		AddChild(fVerticalBar);
	}
	if (horizontal) {
		fHorizontalBar = new BScrollBar(BRect(inset, targetBottom + 1, targetRight, barsBottom),
			"_HSB_", target, 0, 0, B_HORIZONTAL);
		AddChild(fHorizontalBar);
	}
}

BScrollView::~BScrollView() = default;

BRect BScrollView::FrameAround(BRect targetFrame, bool horizontal, bool vertical,
	border_style border)
{
	float inset = BBox::BorderSize(border);
	BRect frame = targetFrame.InsetByCopy(-inset, -inset);
	if (vertical)
		frame.right += B_V_SCROLL_BAR_WIDTH;
	if (horizontal)
		frame.bottom += B_H_SCROLL_BAR_HEIGHT;
	return frame;
}

BScrollBar* BScrollView::ScrollBar(orientation direction) const
{
	return direction == B_VERTICAL ? fVerticalBar : fHorizontalBar;
}

BView* BScrollView::Target() const
{
	return fTarget;
}

border_style BScrollView::Border() const
{
	return fBorder;
}

void BScrollView::SetBorder(border_style border)
{
	fBorder = border;
	Invalidate();
}

// The wheel over the border or the corner scrolls as over the bar.
void BScrollView::MessageReceived(BMessage* message)
{
	BScrollBar* bar = fVerticalBar != nullptr ? fVerticalBar : fHorizontalBar;
	if (message->what == B_MOUSE_WHEEL_CHANGED && bar != nullptr) {
		bar->MessageReceived(message);
		return;
	}
	BView::MessageReceived(message);
}

// Fancy: a sunken double line, dark outside above and left, light below and
// right. Plain: one dark line. While the target has the focus in the active
// window the line next to it turns the keyboard navigation colour all
// round, so the user sees where the keys go.
void BScrollView::Draw(BRect /*updateRect*/)
{
	if (fBorder == B_NO_BORDER)
		return;
	rgb_color panel = ui_color(B_PANEL_BACKGROUND_COLOR);
	bool focused = fTarget != nullptr && fTarget->IsFocusVisible();
	rgb_color focus = ui_color(B_KEYBOARD_NAVIGATION_COLOR);
	BRect frame = Bounds();
	if (fBorder == B_PLAIN_BORDER) {
		SetHighColor(focused ? focus : tint_color(panel, B_DARKEN_2_TINT));
		StrokeRect(frame);
		return;
	}
	SetHighColor(tint_color(panel, B_DARKEN_2_TINT));
	StrokeLine(frame.LeftBottom(), frame.LeftTop());
	StrokeLine(frame.RightTop());
	SetHighColor(tint_color(panel, B_LIGHTEN_MAX_TINT));
	StrokeLine(frame.RightBottom());
	StrokeLine(frame.LeftBottom());
	frame.InsetBy(1, 1);
	if (focused) {
		SetHighColor(focus);
		StrokeRect(frame);
		return;
	}
	SetHighColor(tint_color(panel, B_DARKEN_4_TINT));
	StrokeLine(frame.LeftBottom(), frame.LeftTop());
	StrokeLine(frame.RightTop());
	SetHighColor(panel);
	StrokeLine(frame.RightBottom());
	StrokeLine(frame.LeftBottom());
}

void BScrollView::TargetFocusChanged()
{
	Invalidate();
}

void BScrollView::WindowActivated(bool /*active*/)
{
	if (fTarget != nullptr && fTarget->IsFocus())
		Invalidate();
}
