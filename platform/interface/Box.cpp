// BBox: the border, the label in the top edge, and the inner frame.
#include "Box.h"

#include <algorithm>
#include <cmath>

namespace {

const float kLabelInset = 6.0f;	// from the box's left edge to the label
const float kLabelGap = 2.0f;	// between the border line and the label text

}	// namespace

BBox::BBox(BRect frame, const char* name, uint32 resizingMode, uint32 flags, border_style border)
	:
	BView(frame, name, resizingMode, flags),
	fBorder(border),
	fHasLabel(false)
{
	SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	SetLowColor(ui_color(B_PANEL_BACKGROUND_COLOR));
}

BBox::~BBox() = default;

float BBox::BorderSize(border_style border)
{
	switch (border) {
		case B_FANCY_BORDER:
			return 2;
		case B_PLAIN_BORDER:
			return 1;
		case B_NO_BORDER:
			break;
	}
	return 0;
}

void BBox::SetBorder(border_style border)
{
	fBorder = border;
	Invalidate();
}

border_style BBox::Border() const
{
	return fBorder;
}

void BBox::SetLabel(const char* label)
{
	fHasLabel = label != nullptr;
	fLabel.SetTo(label != nullptr ? label : "");
	Invalidate();
}

const char* BBox::Label() const
{
	return fHasLabel ? fLabel.String() : nullptr;
}

float BBox::LabelHeight() const
{
	if (!fHasLabel)
		return 0;
	font_height height;
	GetFontHeight(&height);
	return std::ceil(height.ascent + height.descent);
}

BRect BBox::InnerFrame() const
{
	float border = BorderSize(fBorder);
	BRect inner = Bounds().InsetByCopy(border, border);
	inner.top = std::max(inner.top, Bounds().top + LabelHeight());
	return inner;
}

// The border is drawn relative to the bounds, so a resized box must redraw
// all of it, not only the newly exposed strip.
void BBox::FrameResized(float newWidth, float newHeight)
{
	BView::FrameResized(newWidth, newHeight);
	Invalidate();
}

// Fancy is an etched line: a shadow line with a light line just inside it,
// which reads as a groove in the panel.
void BBox::Draw(BRect /*updateRect*/)
{
	rgb_color panel = ui_color(B_PANEL_BACKGROUND_COLOR);
	BRect frame = Bounds();
	float labelHeight = LabelHeight();
	if (fHasLabel)
		frame.top += std::floor(labelHeight / 2);

	switch (fBorder) {
		case B_FANCY_BORDER:
			SetHighColor(tint_color(panel, B_DARKEN_2_TINT));
			StrokeRect(BRect(frame.left, frame.top, frame.right - 1, frame.bottom - 1));
			SetHighColor(tint_color(panel, B_LIGHTEN_MAX_TINT));
			StrokeLine(BPoint(frame.left + 1, frame.bottom - 1), BPoint(frame.left + 1, frame.top + 1));
			StrokeLine(BPoint(frame.right - 1, frame.top + 1));
			StrokeLine(frame.RightTop(), frame.RightBottom());
			StrokeLine(frame.LeftBottom());
			break;
		case B_PLAIN_BORDER:
			SetHighColor(tint_color(panel, B_DARKEN_2_TINT));
			StrokeRect(frame);
			break;
		case B_NO_BORDER:
			break;
	}

	if (!fHasLabel)
		return;
	font_height height;
	GetFontHeight(&height);
	float width = StringWidth(fLabel.String());
	SetHighColor(panel);
	FillRect(BRect(kLabelInset, Bounds().top, kLabelInset + width + 2 * kLabelGap,
		Bounds().top + labelHeight));
	SetHighColor(ui_color(B_PANEL_TEXT_COLOR));
	SetLowColor(panel);
	DrawString(fLabel.String(), BPoint(kLabelInset + kLabelGap, Bounds().top + std::ceil(height.ascent)));
}
