// BListItem's state and BStringItem's measuring and drawing.
#include "ListItem.h"

#include <cmath>

#include "InterfaceDefs.h"
#include "View.h"

namespace {

// Room around the text of a row: a pixel above and below keeps selected rows
// from touching, the left inset and the step per outline level keep text off
// the edge and show the outline's nesting.
const float kVerticalPadding = 1.0f;
const float kTextInset = 4.0f;
const float kOutlineIndent = 10.0f;

}	// namespace

BListItem::BListItem(uint32 outlineLevel, bool expanded)
	:
	fWidth(0),
	fHeight(0),
	fOutlineLevel(outlineLevel),
	fSelected(false),
	fEnabled(true),
	fExpanded(expanded)
{
}

BListItem::~BListItem() = default;

float BListItem::Height() const
{
	return fHeight;
}

float BListItem::Width() const
{
	return fWidth;
}

void BListItem::SetHeight(float height)
{
	fHeight = height;
}

void BListItem::SetWidth(float width)
{
	fWidth = width;
}

bool BListItem::IsSelected() const
{
	return fSelected;
}

void BListItem::Select()
{
	fSelected = true;
}

void BListItem::Deselect()
{
	fSelected = false;
}

void BListItem::SetEnabled(bool enabled)
{
	fEnabled = enabled;
}

bool BListItem::IsEnabled() const
{
	return fEnabled;
}

uint32 BListItem::OutlineLevel() const
{
	return fOutlineLevel;
}

void BListItem::SetOutlineLevel(uint32 level)
{
	fOutlineLevel = level;
}

void BListItem::SetExpanded(bool expanded)
{
	fExpanded = expanded;
}

bool BListItem::IsExpanded() const
{
	return fExpanded;
}

// A plain item has nothing to measure; it only takes the list's width.
void BListItem::Update(BView* owner, const BFont* /*font*/)
{
	if (owner != nullptr)
		fWidth = owner->Bounds().Width();
}

BStringItem::BStringItem(const char* text, uint32 outlineLevel, bool expanded)
	:
	BListItem(outlineLevel, expanded),
	fText(text),
	fBaselineOffset(0)
{
}

BStringItem::~BStringItem() = default;

void BStringItem::SetText(const char* text)
{
	fText.SetTo(text);
}

const char* BStringItem::Text() const
{
	return fText.String();
}

// Whole pixels, so that rows stack without gaps or overlaps whatever the
// font's fractional metrics.
void BStringItem::Update(BView* /*owner*/, const BFont* font)
{
	font_height height;
	font->GetHeight(&height);
	fBaselineOffset = kVerticalPadding + std::ceil(height.ascent);
	SetHeight(std::ceil(height.ascent) + std::ceil(height.descent + height.leading)
		+ 2 * kVerticalPadding);
	SetWidth(kTextInset + OutlineLevel() * kOutlineIndent + font->StringWidth(fText.String()));
}

void BStringItem::DrawItem(BView* owner, BRect frame, bool complete)
{
	rgb_color oldHigh = owner->HighColor();
	rgb_color oldLow = owner->LowColor();

	rgb_color background = IsSelected() ? ui_color(B_LIST_SELECTED_BACKGROUND_COLOR)
		: owner->ViewColor();
	if (IsSelected() || complete) {
		owner->SetHighColor(background);
		owner->FillRect(frame);
	}
	owner->SetLowColor(background);

	rgb_color text = ui_color(B_DOCUMENT_TEXT_COLOR);
	if (!IsEnabled())
		text = tint_color(background, B_DARKEN_3_TINT);
	owner->SetHighColor(text);
	owner->DrawString(fText.String(),
		BPoint(frame.left + kTextInset + OutlineLevel() * kOutlineIndent,
			frame.top + fBaselineOffset));

	owner->SetHighColor(oldHigh);
	owner->SetLowColor(oldLow);
}
