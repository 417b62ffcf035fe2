// BStringView: one line of text in the view's font (a label), aligned left,
// centred or right within the frame and centred vertically on it.
#pragma once

#include "View.h"

class BStringView : public BView {
public:
	BStringView(BRect frame, const char* name, const char* text,
		uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP, uint32 flags = B_WILL_DRAW);
	~BStringView() override;

	void Draw(BRect updateRect) override;
	void GetPreferredSize(float* width, float* height) override;

	void SetText(const char* text);	// the view keeps a copy; null is empty
	const char* Text() const;
	void SetAlignment(alignment flag);
	alignment Alignment() const;

	// Where Draw starts the text's baseline, in the view's coordinates.
	BPoint TextOrigin() const;

private:
	BString fText;
	alignment fAlignment;
};
