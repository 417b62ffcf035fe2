// BBox: a panel-coloured area with a border around it and an optional label
// set into its top edge. Fancy is a bevelled double line, plain a single
// line, none nothing but the background.
#pragma once

#include "View.h"

class BBox : public BView {
public:
	BBox(BRect frame, const char* name = nullptr, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE_JUMP,
		border_style border = B_FANCY_BORDER);
	~BBox() override;

	void Draw(BRect updateRect) override;
	void FrameResized(float newWidth, float newHeight) override;

	void SetBorder(border_style border);
	border_style Border() const;
	void SetLabel(const char* label);	// null removes it
	const char* Label() const;	// null when there is none

	// The area inside the border and below the label, in the box's bounds.
	BRect InnerFrame() const;
	// How thick a border of a style is; the scroll view's border is the same.
	static float BorderSize(border_style border);

private:
	float LabelHeight() const;

	border_style fBorder;
	BString fLabel;
	bool fHasLabel;
};
