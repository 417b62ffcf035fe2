// BScrollBar: a bar that scrolls its target view. The value is the target's
// scrolling origin along the bar's orientation; changing it (by SetValue,
// an arrow, a page click in the track, dragging the thumb or the wheel)
// calls ValueChanged, which scrolls the target. The range is 0 to the
// content's length less the visible length; the proportion (visible over
// content) sizes the thumb. A bar whose range is empty shows no thumb and
// ignores input.
#pragma once

#include "View.h"

const float B_V_SCROLL_BAR_WIDTH = 14.0f;
const float B_H_SCROLL_BAR_HEIGHT = 14.0f;

class BScrollBar : public BView {
public:
	BScrollBar(BRect frame, const char* name, BView* target, float min, float max,
		orientation direction);
	~BScrollBar() override;

	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MouseUp(BPoint where) override;
	void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
	void MessageReceived(BMessage* message) override;

	// Scrolls the target to value; a subclass may add its own reaction.
	virtual void ValueChanged(float newValue);

	void SetValue(float value);	// clamped to the range
	float Value() const;
	void SetRange(float min, float max);	// keeps the value inside
	void GetRange(float* min, float* max) const;
	void SetProportion(float proportion);	// clamped to 0..1
	float Proportion() const;
	void SetSteps(float smallStep, float largeStep);
	void GetSteps(float* smallStep, float* largeStep) const;

	void SetTarget(BView* target);
	BView* Target() const;
	orientation Orientation() const;

	// The wheel scrolls by this many small steps per notch; a target that
	// takes the wheel itself hands it to its bar with this.
	void ScrollByWheel(float delta);

private:
	enum class Part { kNone, kDecrementArrow, kIncrementArrow, kTrackBefore, kTrackAfter, kThumb };

	float Along(BPoint point) const;
	float ArrowLength() const;
	BRect TrackRect() const;
	BRect ThumbRect() const;
	BRect ThumbIn(BRect track) const;	// the thumb in a given track
	BRect ArrowRect(bool decrement) const;
	Part PartAt(BPoint where) const;
	bool HasRange() const;
	// Runs change, a change of the range or the proportion, and draws the
	// bar again when what it shows changed.
	template <typename Change>
	void RedrawIfChanged(Change change);
	void DrawArrow(BRect frame, bool decrement, bool pressed);
	void DrawThumb(BRect frame);
	void DrawBevel(BRect frame);

	BView* fTarget;
	orientation fOrientation;
	float fMin;
	float fMax;
	float fValue;
	float fProportion;
	float fSmallStep;
	float fLargeStep;
	Part fPressed;
	float fDragOffset;	// pointer distance from the thumb's start while dragging
};
