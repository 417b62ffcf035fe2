// BStringView: placing and drawing its line of text.
#include "StringView.h"

#include <cmath>

BStringView::BStringView(BRect frame, const char* name, const char* text, uint32 resizingMode,
	uint32 flags)
	:
	BView(frame, name, resizingMode, flags),
	fText(text),
	fAlignment(B_ALIGN_LEFT)
{
	SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	SetLowColor(ui_color(B_PANEL_BACKGROUND_COLOR));
	SetHighColor(ui_color(B_PANEL_TEXT_COLOR));
}

BStringView::~BStringView() = default;

void BStringView::SetText(const char* text)
{
	if (fText == (text != nullptr ? text : ""))
		return;
	fText.SetTo(text);
	Invalidate();
}

const char* BStringView::Text() const
{
	return fText.String();
}

void BStringView::SetAlignment(alignment flag)
{
	fAlignment = flag;
	Invalidate();
}

alignment BStringView::Alignment() const
{
	return fAlignment;
}

// The line's ascent and descent are centred in the frame's height, on a
// whole pixel so that the text is as crisp as the font allows.
BPoint BStringView::TextOrigin() const
{
	BRect bounds = Bounds();
	font_height height;
	GetFontHeight(&height);
	float lineHeight = std::ceil(height.ascent) + std::ceil(height.descent);
	float baseline = bounds.top + std::floor((bounds.Height() + 1 - lineHeight) / 2)
		+ std::ceil(height.ascent);

	float width = StringWidth(fText.String());
	float x = bounds.left;
	if (fAlignment == B_ALIGN_RIGHT)
		x = bounds.right - width;
	else if (fAlignment == B_ALIGN_CENTER)
		x = bounds.left + std::floor((bounds.Width() - width) / 2);
	return BPoint(x, baseline);
}

void BStringView::Draw(BRect /*updateRect*/)
{
	DrawString(fText.String(), TextOrigin());
}

void BStringView::GetPreferredSize(float* width, float* height)
{
	font_height metrics;
	GetFontHeight(&metrics);
	if (width != nullptr)
		*width = std::ceil(StringWidth(fText.String()));
	if (height != nullptr)
		*height = std::ceil(metrics.ascent + metrics.descent + metrics.leading);
}
