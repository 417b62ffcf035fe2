// BScrollView: a frame around a target view with scroll bars beside it.
// The scroll view is placed around the target where the target stands: its
// frame is the target's frame grown by the border on every side and by the
// bars on the right and bottom, and the target moves inside it. The target
// keeps its own resizing mode inside the scroll view (typically following
// every side); the vertical bar follows the right edge and the height, the
// horizontal bar the bottom edge and the width. The target keeps its bars'
// ranges in step with its content (BListView does it itself).
#pragma once

#include "View.h"

class BScrollBar;

class BScrollView : public BView {
public:
	BScrollView(const char* name, BView* target, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
		uint32 flags = 0, bool horizontal = false, bool vertical = false,
		border_style border = B_FANCY_BORDER);
	~BScrollView() override;

	void Draw(BRect updateRect) override;
	void MessageReceived(BMessage* message) override;
	void WindowActivated(bool active) override;

	BScrollBar* ScrollBar(orientation direction) const;
	BView* Target() const;
	border_style Border() const;
	// Changes the border's look only: the frame and the children stay put.
	void SetBorder(border_style border);

	// A target calls this when it gains or loses the focus, which the
	// border shows while the window is active.
	void TargetFocusChanged();

	// The frame a scroll view would have around a target frame.
	static BRect FrameAround(BRect targetFrame, bool horizontal, bool vertical,
		border_style border);

private:
	BView* fTarget;
	BScrollBar* fHorizontalBar;
	BScrollBar* fVerticalBar;
	border_style fBorder;
};
