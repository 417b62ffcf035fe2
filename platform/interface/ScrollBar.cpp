// BScrollBar: geometry of arrows, track and thumb, their drawing, and the
// mouse and wheel input that moves the value.
#include "ScrollBar.h"

#include <algorithm>
#include <cmath>

#include "AppDefs.h"
#include "Message.h"

namespace {

// A thumb shorter than this is hard to hit, however long the content.
const float kMinThumbLength = 12.0f;
const float kWheelSteps = 3.0f;

rgb_color Panel()
{
	return ui_color(B_PANEL_BACKGROUND_COLOR);
}

}	// namespace

BScrollBar::BScrollBar(BRect frame, const char* name, BView* target, float min, float max,
	orientation direction)
	:
	BView(frame, name,
		direction == B_VERTICAL ? B_FOLLOW_RIGHT | B_FOLLOW_TOP_BOTTOM
			: B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM,
		B_WILL_DRAW | B_FRAME_EVENTS),
	fTarget(target),
	fOrientation(direction),
	fMin(min),
	fMax(std::max(min, max)),
	fValue(min),
	fProportion(0),
	fSmallStep(1),
	fLargeStep(10),
	fPressed(Part::kNone),
	fDragOffset(0)
{
	SetViewColor(Panel());
}

BScrollBar::~BScrollBar() = default;

void BScrollBar::SetTarget(BView* target)
{
	fTarget = target;
}

BView* BScrollBar::Target() const
{
	return fTarget;
}

orientation BScrollBar::Orientation() const
{
	return fOrientation;
}

// Whole units: a target scrolled to a fraction of a pixel would draw its
// text between pixels. Not a number is no value at all: kept, it would
// survive every later step and clamp.
void BScrollBar::SetValue(float value)
{
	if (std::isnan(value))
		return;
	value = std::clamp(std::round(value), fMin, fMax);
	if (value == fValue)
		return;
	fValue = value;
	ValueChanged(value);
	Invalidate();
}

float BScrollBar::Value() const
{
	return fValue;
}

void BScrollBar::ValueChanged(float newValue)
{
	if (fTarget == nullptr)
		return;
	BRect bounds = fTarget->Bounds();
	if (fOrientation == B_VERTICAL)
		fTarget->ScrollTo(bounds.left, newValue);
	else
		fTarget->ScrollTo(newValue, bounds.top);
}

// The range and the proportion show only through the thumb and through
// whether there is a range at all (which greys the arrows and the track).
// A list that takes or gives one row at a time moves both with every row,
// the thumb mostly by less than a pixel: the bar is drawn again only when
// what it shows changed. Out of a window nothing is drawn, so nothing is
// compared.
template <typename Change>
void BScrollBar::RedrawIfChanged(Change change)
{
	if (Window() == nullptr) {
		change();
		return;
	}
	BRect track = TrackRect();
	BRect thumb = ThumbIn(track);
	bool hadRange = HasRange();
	change();
	if (ThumbIn(track) != thumb || HasRange() != hadRange)
		Invalidate();
}

void BScrollBar::SetRange(float min, float max)
{
	max = std::max(min, max);
	if (min == fMin && max == fMax)
		return;
	RedrawIfChanged([&] {
		fMin = min;
		fMax = max;
		float clamped = std::clamp(fValue, fMin, fMax);
		if (clamped != fValue) {
			fValue = clamped;
			ValueChanged(clamped);
		}
	});
}

void BScrollBar::GetRange(float* min, float* max) const
{
	if (min != nullptr)
		*min = fMin;
	if (max != nullptr)
		*max = fMax;
}

void BScrollBar::SetProportion(float proportion)
{
	proportion = std::clamp(proportion, 0.0f, 1.0f);
	if (proportion == fProportion)
		return;
	RedrawIfChanged([&] { fProportion = proportion; });
}

float BScrollBar::Proportion() const
{
	return fProportion;
}

void BScrollBar::SetSteps(float smallStep, float largeStep)
{
	fSmallStep = smallStep;
	fLargeStep = largeStep;
}

void BScrollBar::GetSteps(float* smallStep, float* largeStep) const
{
	if (smallStep != nullptr)
		*smallStep = fSmallStep;
	if (largeStep != nullptr)
		*largeStep = fLargeStep;
}

void BScrollBar::ScrollByWheel(float delta)
{
	SetValue(fValue + delta * kWheelSteps * fSmallStep);
}

bool BScrollBar::HasRange() const
{
	return fMax > fMin;
}

float BScrollBar::Along(BPoint point) const
{
	return fOrientation == B_VERTICAL ? point.y : point.x;
}

// Square arrows as thick as the bar, unless the bar is too short for two.
float BScrollBar::ArrowLength() const
{
	BRect bounds = Bounds();
	float thickness = (fOrientation == B_VERTICAL ? bounds.Width() : bounds.Height()) + 1;
	float length = (fOrientation == B_VERTICAL ? bounds.Height() : bounds.Width()) + 1;
	return std::floor(std::min(thickness, length / 2));
}

BRect BScrollBar::ArrowRect(bool decrement) const
{
	BRect bounds = Bounds();
	float arrow = ArrowLength();
	if (fOrientation == B_VERTICAL) {
		return decrement ? BRect(bounds.left, bounds.top, bounds.right, bounds.top + arrow - 1)
			: BRect(bounds.left, bounds.bottom - arrow + 1, bounds.right, bounds.bottom);
	}
	return decrement ? BRect(bounds.left, bounds.top, bounds.left + arrow - 1, bounds.bottom)
		: BRect(bounds.right - arrow + 1, bounds.top, bounds.right, bounds.bottom);
}

BRect BScrollBar::TrackRect() const
{
	BRect bounds = Bounds();
	float arrow = ArrowLength();
	if (fOrientation == B_VERTICAL)
		return BRect(bounds.left, bounds.top + arrow, bounds.right, bounds.bottom - arrow);
	return BRect(bounds.left + arrow, bounds.top, bounds.right - arrow, bounds.bottom);
}

// The thumb's length shows the visible share of the content, its place the
// value's place in the range.
BRect BScrollBar::ThumbRect() const
{
	return ThumbIn(TrackRect());
}

BRect BScrollBar::ThumbIn(BRect track) const
{
	if (!HasRange() || !track.IsValid())
		return BRect();
	float trackStart = Along(track.LeftTop());
	float trackLength = Along(track.RightBottom()) - trackStart + 1;
	float thumbLength = std::min(trackLength,
		std::max(kMinThumbLength, std::round(trackLength * fProportion)));
	float start = trackStart
		+ std::round((fValue - fMin) / (fMax - fMin) * (trackLength - thumbLength));
	if (fOrientation == B_VERTICAL)
		return BRect(track.left, start, track.right, start + thumbLength - 1);
	return BRect(start, track.top, start + thumbLength - 1, track.bottom);
}

BScrollBar::Part BScrollBar::PartAt(BPoint where) const
{
	if (ArrowRect(true).Contains(where))
		return Part::kDecrementArrow;
	if (ArrowRect(false).Contains(where))
		return Part::kIncrementArrow;
	BRect thumb = ThumbRect();
	if (thumb.Contains(where))
		return Part::kThumb;
	if (!TrackRect().Contains(where) || !thumb.IsValid())
		return Part::kNone;
	return Along(where) < Along(thumb.LeftTop()) ? Part::kTrackBefore : Part::kTrackAfter;
}

void BScrollBar::MouseDown(BPoint where)
{
	if (!HasRange())
		return;
	fPressed = PartAt(where);
	switch (fPressed) {
		case Part::kDecrementArrow:
			SetValue(fValue - fSmallStep);
			break;
		case Part::kIncrementArrow:
			SetValue(fValue + fSmallStep);
			break;
		case Part::kTrackBefore:
			SetValue(fValue - fLargeStep);
			break;
		case Part::kTrackAfter:
			SetValue(fValue + fLargeStep);
			break;
		case Part::kThumb:
			fDragOffset = Along(where) - Along(ThumbRect().LeftTop());
			break;
		case Part::kNone:
			return;
	}
	SetMouseEventMask(B_POINTER_EVENTS);
	Invalidate();
}

// Dragging maps the thumb's new start back onto the range, so the thumb
// stays under the pointer at the spot where it was grabbed.
void BScrollBar::MouseMoved(BPoint where, uint32 /*transit*/, const BMessage* /*dragMessage*/)
{
	if (fPressed != Part::kThumb)
		return;
	BRect track = TrackRect();
	BRect thumb = ThumbRect();
	float trackStart = Along(track.LeftTop());
	float travel = (Along(track.RightBottom()) - trackStart + 1)
		- (Along(thumb.RightBottom()) - Along(thumb.LeftTop()) + 1);
	if (travel <= 0)
		return;
	float start = Along(where) - fDragOffset;
	SetValue(fMin + (start - trackStart) / travel * (fMax - fMin));
}

void BScrollBar::MouseUp(BPoint /*where*/)
{
	if (fPressed == Part::kNone)
		return;
	fPressed = Part::kNone;
	Invalidate();
}

void BScrollBar::MessageReceived(BMessage* message)
{
	if (message->what != B_MOUSE_WHEEL_CHANGED) {
		BView::MessageReceived(message);
		return;
	}
	float delta = 0;
	if (fOrientation == B_HORIZONTAL)
		message->FindFloat("be:wheel_delta_x", &delta);
	if (delta == 0)
		message->FindFloat("be:wheel_delta_y", &delta);
	ScrollByWheel(delta);
}

void BScrollBar::DrawArrow(BRect frame, bool decrement, bool pressed)
{
	rgb_color panel = Panel();
	SetHighColor(pressed ? tint_color(panel, B_DARKEN_2_TINT) : panel);
	FillRect(frame);
	SetHighColor(tint_color(panel, B_DARKEN_4_TINT));
	StrokeRect(frame);
	if (!pressed)
		DrawBevel(frame.InsetByCopy(1, 1));

	float cx = std::floor((frame.left + frame.right) / 2);
	float cy = std::floor((frame.top + frame.bottom) / 2);
	SetHighColor(HasRange() ? tint_color(panel, B_DARKEN_MAX_TINT)
		: tint_color(panel, B_DARKEN_2_TINT));
	if (fOrientation == B_VERTICAL) {
		float tip = decrement ? cy - 2 : cy + 2;
		float base = decrement ? cy + 1 : cy - 1;
		FillTriangle(BPoint(cx - 3, base), BPoint(cx + 3, base), BPoint(cx, tip));
	} else {
		float tip = decrement ? cx - 2 : cx + 2;
		float base = decrement ? cx + 1 : cx - 1;
		FillTriangle(BPoint(base, cy - 3), BPoint(base, cy + 3), BPoint(tip, cy));
	}
}

void BScrollBar::DrawThumb(BRect frame)
{
	rgb_color panel = Panel();
	SetHighColor(fPressed == Part::kThumb ? tint_color(panel, B_DARKEN_1_TINT) : panel);
	FillRect(frame);
	SetHighColor(tint_color(panel, B_DARKEN_4_TINT));
	StrokeRect(frame);
	DrawBevel(frame.InsetByCopy(1, 1));
}

// Light above and left, shadow below and right: a raised face.
void BScrollBar::DrawBevel(BRect frame)
{
	if (!frame.IsValid())
		return;
	rgb_color panel = Panel();
	SetHighColor(tint_color(panel, B_LIGHTEN_MAX_TINT));
	StrokeLine(frame.LeftBottom(), frame.LeftTop());
	StrokeLine(frame.RightTop());
	SetHighColor(tint_color(panel, B_DARKEN_1_TINT));
	StrokeLine(frame.RightBottom());
	StrokeLine(frame.LeftBottom());
}

void BScrollBar::Draw(BRect /*updateRect*/)
{
	rgb_color panel = Panel();
	BRect track = TrackRect();
	if (track.IsValid()) {
		SetHighColor(tint_color(panel, HasRange() ? B_DARKEN_2_TINT : B_DARKEN_1_TINT));
		FillRect(track);
		SetHighColor(tint_color(panel, B_DARKEN_4_TINT));
		StrokeRect(track);
	}
	DrawArrow(ArrowRect(true), true, fPressed == Part::kDecrementArrow);
	DrawArrow(ArrowRect(false), false, fPressed == Part::kIncrementArrow);
	BRect thumb = ThumbRect();
	if (thumb.IsValid())
		DrawThumb(thumb);
}
