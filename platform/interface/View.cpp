// BView: the view tree, geometry and resizing modes, drawing through the
// window's painter, focus and pointer capture.
#include "View.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "AppDefs.h"
#include "Bitmap.h"
#include "Message.h"
#include "Painter.h"
#include "Window.h"

namespace {

const rgb_color kWhite = {255, 255, 255, 255};
const rgb_color kBlack = {0, 0, 0, 255};

// How far an edge moves when the parent grows by delta, given the parent
// edge that the resizing-mode field names.
float EdgeShift(uint32 field, float delta)
{
	// For a parent that grows by 10, an edge tied to the right or bottom moves 10 and one tied to
	// the centre 5. Left, top and unknown fields stay put.
	switch (field) {
		case _VIEW_RIGHT_:
		case _VIEW_BOTTOM_:
			return delta;
		case _VIEW_CENTER_:
			return delta / 2;
		default:
			return 0;
	}
}

}	// namespace

// Copies the plain font, so be_plain_font must point to a font before a view is made. The painter
// is null except while DrawTree runs a drawing hook.
BView::BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags)
	:
	BHandler(name),
	fFrame(frame),
	fScrollOrigin(0, 0),
	fResizingMode(resizingMode),
	fFlags(flags),
	fParent(nullptr),
	fWindow(nullptr),
	fHidden(false),
	fIsRoot(false),
	fViewColor(kWhite),
	fHighColor(kBlack),
	fLowColor(kWhite),
	fFont(*be_plain_font),
	fDrawingMode(B_OP_COPY),
	fPenSize(1.0f),
	fPenLocation(0, 0),
	fPainter(nullptr)
{
}

// Deletes the children too. For the view itself the detach hooks that run here are BView's empty
// ones, because the derived part is already destroyed; a subclass that needs its hooks must be
// removed from its parent before it is deleted.
BView::~BView()
{
	if (fParent != nullptr)
		fParent->RemoveChild(this);
	while (!fChildren.empty()) {
		BView* child = fChildren.back();
		fChildren.pop_back();
		// Without a parent the child's destructor doesn't call RemoveChild on the list being
		// emptied here.
		child->fParent = nullptr;
		delete child;
	}
}

// Hooks: nothing by default.

void BView::AttachedToWindow() {}
void BView::AllAttached() {}
void BView::DetachedFromWindow() {}
void BView::AllDetached() {}
void BView::Draw(BRect) {}
void BView::DrawAfterChildren(BRect) {}
void BView::MouseDown(BPoint) {}
void BView::MouseUp(BPoint) {}
void BView::MouseMoved(BPoint, uint32, const BMessage*) {}
void BView::KeyDown(const char*, int32) {}
void BView::KeyUp(const char*, int32) {}
void BView::FrameMoved(BPoint) {}
void BView::FrameResized(float, float) {}
void BView::WindowActivated(bool) {}

// Does nothing outside a window. Only the view that holds the focus can give it up, so a late
// MakeFocus(false) can't take it from another view.
void BView::MakeFocus(bool focused)
{
	if (fWindow == nullptr)
		return;
	BView* current = fWindow->CurrentFocus();
	if (!focused) {
		if (current == this) {
			fWindow->SetFocusView(nullptr);
			Invalidate();
		}
		return;
	}
	if (current == this)
		return;
	// The window's focus changes before the old view is told; otherwise the old view's
	// MakeFocus(false) would still find itself focused and clear the focus.
	fWindow->SetFocusView(this);
	Invalidate();
	// Tells the old focus view; its own MakeFocus(false) finds that it no
	// longer has the focus and changes nothing more.
	if (current != nullptr) {
		current->Invalidate();
		current->MakeFocus(false);
	}
}

void BView::GetPreferredSize(float* width, float* height)
{
	if (width != nullptr)
		*width = fFrame.Width();
	if (height != nullptr)
		*height = fFrame.Height();
}

// GetPreferredSize is virtual and an override must set both values, as they start uninitialized.
// The default reports the present size, so nothing changes then.
void BView::ResizeToPreferred()
{
	float width;
	float height;
	GetPreferredSize(&width, &height);
	ResizeTo(width, height);
}

void BView::MessageReceived(BMessage* message)
{
	// Wheel messages climb the tree until an ancestor's override handles them; at the top they go
	// to BHandler like the rest.
	if (message->what == B_MOUSE_WHEEL_CHANGED && fParent != nullptr) {
		fParent->MessageReceived(message);
		return;
	}
	BHandler::MessageReceived(message);
}

// The tree.

void BView::AddChild(BView* child, BView* before)
{
	// A view above this one (or this one) would close the tree into a loop.
	if (child == nullptr || child->fParent != nullptr || child->IsAncestorOf(this))
		return;
	// When before is null or not a child here, the search ends at the end of the list and the
	// child is appended, which puts it on top.
	auto position = std::find(fChildren.begin(), fChildren.end(), before);
	fChildren.insert(position, child);
	// Set before attaching, so that the child's hooks can find their place in the tree and in the
	// window.
	child->fParent = this;
	if (fWindow == nullptr)
		return;
	// The whole subtree is attached before the first AllAttached runs, so that hook can count on
	// every view below it. Invalidate comes last because it does nothing without a window.
	child->AttachTo(fWindow);
	child->NotifyAllAttached();
	child->Invalidate();
}

// The child is taken out but not deleted, so the caller owns it afterwards. Returns false if it
// isn't a direct child.
bool BView::RemoveChild(BView* child)
{
	if (child == nullptr || child->fParent != this)
		return false;
	if (fWindow != nullptr) {
		// Must come before the detaching: once the window pointer is gone, the area the child
		// covered could no longer be marked for redraw.
		child->Invalidate();
		child->DetachFrom();
		child->NotifyAllDetached();
	}
	std::erase(fChildren, child);
	child->fParent = nullptr;
	return true;
}

bool BView::RemoveSelf()
{
	return fParent != nullptr && fParent->RemoveChild(this);
}

int32 BView::CountChildren() const
{
	return (int32)fChildren.size();
}

BView* BView::ChildAt(int32 index) const
{
	if (index < 0 || index >= CountChildren())
		return nullptr;
	return fChildren[index];
}

BView* BView::NextSibling() const
{
	if (fParent == nullptr)
		return nullptr;
	const std::vector<BView*>& siblings = fParent->fChildren;
	auto self = std::find(siblings.begin(), siblings.end(), this);
	return self + 1 < siblings.end() ? *(self + 1) : nullptr;
}

BView* BView::PreviousSibling() const
{
	if (fParent == nullptr)
		return nullptr;
	const std::vector<BView*>& siblings = fParent->fChildren;
	auto self = std::find(siblings.begin(), siblings.end(), this);
	return self != siblings.begin() && self != siblings.end() ? *(self - 1) : nullptr;
}

BView* BView::Parent() const
{
	// The window's root view is kept from callers: a view placed directly on it appears to have no
	// parent. Code in this class that needs the real chain uses fParent.
	return fParent != nullptr && fParent->fIsRoot ? nullptr : fParent;
}

BWindow* BView::Window() const
{
	return fWindow;
}

// Depth first, starting with the view itself, so among views with the same name the first one in
// tree order is found.
BView* BView::FindView(const char* name) const
{
	if (name == nullptr)
		return nullptr;
	if (Name() != nullptr && strcmp(Name(), name) == 0)
		return const_cast<BView*>(this);
	for (BView* child : fChildren) {
		if (BView* found = child->FindView(name))
			return found;
	}
	return nullptr;
}

bool BView::IsFocus() const
{
	return fWindow != nullptr && fWindow->CurrentFocus() == this;
}

bool BView::IsFocusVisible() const
{
	return IsFocus() && fWindow->IsActive();
}

// A view counts as its own ancestor; AddChild relies on that to refuse adding a view to itself.
bool BView::IsAncestorOf(const BView* view) const
{
	for (; view != nullptr; view = view->fParent) {
		if (view == this)
			return true;
	}
	return false;
}

void BView::AttachTo(BWindow* window)
{
	// Window and handler are in place before the hook runs, so AttachedToWindow can already use
	// both.
	fWindow = window;
	window->AddHandler(this);
	AttachedToWindow();
	// A child that AttachedToWindow added is attached already.
	std::vector<BView*> children = fChildren;
	for (BView* child : children) {
		if (child->fWindow != window)
			child->AttachTo(window);
	}
}

void BView::NotifyAllAttached()
{
	// Children first, so AllAttached runs from the leaves upwards. The loop goes over a copy of
	// the list, which stays valid if a hook adds or removes children.
	std::vector<BView*> children = fChildren;
	for (BView* child : children)
		child->NotifyAllAttached();
	AllAttached();
}

void BView::DetachFrom()
{
	if (fWindow == nullptr)
		return;
	// The hook runs while Window() still answers, and before the children are detached. The window
	// forgets the view only after that, and the pointer is cleared last because both calls need
	// it. AllDetached comes later, when Window() is null.
	DetachedFromWindow();
	std::vector<BView*> children = fChildren;
	for (BView* child : children)
		child->DetachFrom();
	fWindow->ViewDetached(this);
	fWindow->RemoveHandler(this);
	fWindow = nullptr;
}

void BView::NotifyAllDetached()
{
	std::vector<BView*> children = fChildren;
	for (BView* child : children)
		child->NotifyAllDetached();
	AllDetached();
}

void BView::NotifyWindowActivated(bool active)
{
	// The focus indication comes and goes with the window's activation.
	if (IsFocus())
		Invalidate();
	WindowActivated(active);
	std::vector<BView*> children = fChildren;
	for (BView* child : children)
		child->NotifyWindowActivated(active);
}

// Geometry.

BRect BView::Frame() const
{
	return fFrame;
}

BRect BView::Bounds() const
{
	// A view's own coordinates start at its scroll origin, not at zero. A frame from (10, 20) to
	// (110, 70) scrolled to (0, 30) has bounds (0, 30) to (100, 80).
	return BRect(fScrollOrigin.x, fScrollOrigin.y, fScrollOrigin.x + fFrame.Width(),
		fScrollOrigin.y + fFrame.Height());
}

// What must be added to a point in this view to get window coordinates. With the frame at (10, 20)
// and scrolled to (0, 30) this view adds (10, -10), so its point (0, 30) lands at (10, 20) in the
// parent; the parents' offsets come on top.
BPoint BView::WindowOffset() const
{
	BPoint offset = fFrame.LeftTop() - fScrollOrigin;
	if (fParent != nullptr)
		offset += fParent->WindowOffset();
	return offset;
}

// The part of the view that every ancestor lets through, in window coordinates. A hidden view, or
// one below a hidden view, yields an invalid rectangle, which Invalidate drops.
BRect BView::VisibleInWindow() const
{
	if (fHidden)
		return BRect();
	BRect area = Bounds().OffsetByCopy(WindowOffset());
	if (fParent != nullptr)
		area = area & fParent->VisibleInWindow();
	return area;
}

void BView::SetFrame(BRect frame)
{
	// Moving and resizing all end here. Values that aren't finite are refused, as they would
	// spread to the children through the size differences below.
	if (frame == fFrame || !std::isfinite(frame.left) || !std::isfinite(frame.top)
		|| !std::isfinite(frame.right) || !std::isfinite(frame.bottom))
		return;
	float dw = frame.Width() - fFrame.Width();
	float dh = frame.Height() - fFrame.Height();
	bool moved = frame.LeftTop() != fFrame.LeftTop();
	// Marks the old area; the second Invalidate marks the new one. Both are needed, since each
	// works with the frame as it is at the time.
	Invalidate();
	fFrame = frame;
	if (dw != 0 || dh != 0) {
		std::vector<BView*> children = fChildren;
		// The children follow after fFrame is set, because their own areas are computed through
		// this frame, and before this view's FrameResized, which thus sees them in their new
		// places.
		for (BView* child : children)
			child->ParentResized(dw, dh);
	}
	Invalidate();
	// The hooks are only for views that ask for them; the frame has changed either way.
	if ((fFlags & B_FRAME_EVENTS) == 0)
		return;
	if (moved)
		FrameMoved(fFrame.LeftTop());
	if (dw != 0 || dh != 0)
		FrameResized(fFrame.Width(), fFrame.Height());
}

void BView::ParentResized(float dw, float dh)
{
	// Four bits name the parent edge for each side: top, left, bottom, right from high to low. If
	// the parent grows 20 wider, a child from 10 to 50 tied left and right becomes 10 to 70, one
	// tied right on both sides 30 to 70, and a centred one 20 to 60.
	uint32 mode = fResizingMode;
	BRect frame = fFrame;
	frame.top += EdgeShift((mode >> 12) & 0xf, dh);
	frame.left += EdgeShift((mode >> 8) & 0xf, dw);
	frame.bottom += EdgeShift((mode >> 4) & 0xf, dh);
	frame.right += EdgeShift(mode & 0xf, dw);
	SetFrame(frame);
}

void BView::MoveBy(float dx, float dy)
{
	SetFrame(fFrame.OffsetByCopy(dx, dy));
}

void BView::MoveTo(BPoint where)
{
	SetFrame(fFrame.OffsetToCopy(where));
}

void BView::MoveTo(float x, float y)
{
	MoveTo(BPoint(x, y));
}

void BView::ResizeBy(float dw, float dh)
{
	ResizeTo(fFrame.Width() + dw, fFrame.Height() + dh);
}

void BView::ResizeTo(float width, float height)
{
	// The left top corner stays in place; only right and bottom move.
	SetFrame(BRect(fFrame.left, fFrame.top, fFrame.left + width, fFrame.top + height));
}

void BView::ScrollBy(float dx, float dy)
{
	ScrollTo(fScrollOrigin.x + dx, fScrollOrigin.y + dy);
}

void BView::ScrollTo(BPoint where)
{
	if (!std::isfinite(where.x) || !std::isfinite(where.y) || where == fScrollOrigin)
		return;
	// The children move along without any change to their frames, since WindowOffset subtracts the
	// parent's scroll origin for them too.
	fScrollOrigin = where;
	Invalidate();
}

void BView::ScrollTo(float x, float y)
{
	ScrollTo(BPoint(x, y));
}

uint32 BView::ResizingMode() const
{
	return fResizingMode;
}

void BView::SetResizingMode(uint32 mode)
{
	// Takes effect at the parent's next change of size; the present frame stays.
	fResizingMode = mode;
}

uint32 BView::Flags() const
{
	return fFlags;
}

void BView::SetFlags(uint32 flags)
{
	fFlags = flags;
}

void BView::Show()
{
	if (!fHidden)
		return;
	fHidden = false;
	Invalidate();
}

void BView::Hide()
{
	if (fHidden)
		return;
	// Before the flag is set, as a hidden view has no visible area left to mark. Show does it the
	// other way round for the same reason.
	Invalidate();
	fHidden = true;
}

bool BView::IsHidden() const
{
	for (const BView* view = this; view != nullptr; view = view->fParent) {
		if (view->fHidden)
			return true;
	}
	return false;
}

void BView::ConvertToParent(BPoint* point) const
{
	*point = ConvertToParent(*point);
}

BPoint BView::ConvertToParent(BPoint point) const
{
	// For a frame at (10, 20) scrolled to (0, 30), the point (5, 40) becomes (15, 30) in the
	// parent. ConvertFromParent is the exact reverse.
	return point - fScrollOrigin + fFrame.LeftTop();
}

BRect BView::ConvertToParent(BRect rect) const
{
	return rect.OffsetByCopy(fFrame.LeftTop() - fScrollOrigin);
}

void BView::ConvertFromParent(BPoint* point) const
{
	*point = ConvertFromParent(*point);
}

BPoint BView::ConvertFromParent(BPoint point) const
{
	return point - fFrame.LeftTop() + fScrollOrigin;
}

BRect BView::ConvertFromParent(BRect rect) const
{
	return rect.OffsetByCopy(fScrollOrigin - fFrame.LeftTop());
}

BPoint BView::ConvertToWindow(BPoint point) const
{
	return point + WindowOffset();
}

BRect BView::ConvertToWindow(BRect rect) const
{
	return rect.OffsetByCopy(WindowOffset());
}

BPoint BView::ConvertFromWindow(BPoint point) const
{
	return point - WindowOffset();
}

void BView::ConvertToScreen(BPoint* point) const
{
	*point = ConvertToScreen(*point);
}

BPoint BView::ConvertToScreen(BPoint point) const
{
	BPoint windowPoint = ConvertToWindow(point);
	// Outside a window there is no screen position, and the result is relative to the topmost
	// parent's surroundings.
	return fWindow != nullptr ? windowPoint + fWindow->Frame().LeftTop() : windowPoint;
}

BRect BView::ConvertToScreen(BRect rect) const
{
	// Only the corner is converted: the steps are all shifts, so the size stays the same.
	BPoint leftTop = ConvertToScreen(rect.LeftTop());
	return rect.OffsetToCopy(leftTop);
}

void BView::ConvertFromScreen(BPoint* point) const
{
	*point = ConvertFromScreen(*point);
}

BPoint BView::ConvertFromScreen(BPoint point) const
{
	if (fWindow != nullptr)
		point -= fWindow->Frame().LeftTop();
	return ConvertFromWindow(point);
}

BRect BView::ConvertFromScreen(BRect rect) const
{
	return rect.OffsetToCopy(ConvertFromScreen(rect.LeftTop()));
}

// Redrawing.

void BView::Invalidate(BRect rect)
{
	if (fWindow == nullptr)
		return;
	// Clipped to what can be seen, so covered-off or hidden parts cause no redraw. The area handed
	// over is in window coordinates.
	BRect area = ConvertToWindow(rect) & VisibleInWindow();
	if (area.IsValid())
		fWindow->InvalidateArea(area);
}

void BView::Invalidate()
{
	Invalidate(Bounds());
}

// Draws this view and then its children, in window pixels limited to clip. The order is
// background, Draw, children from first to last, then DrawAfterChildren, so later children cover
// earlier ones.
void BView::DrawTree(BPainter& painter, const PixelRect& clip)
{
	if (fHidden)
		return;
	BPoint offset = WindowOffset();
	PixelRect area = pixel_rect_for(Bounds().OffsetByCopy(offset)).Intersect(clip);
	if (area.IsEmpty())
		return;
	// The hooks get the area to draw in the view's own coordinates.
	BRect update = BRect(area.left, area.top, area.right, area.bottom).OffsetByCopy(-offset.x,
		-offset.y);
	painter.SetOrigin(offset);
	painter.SetClip(area);
	// A transparent view keeps what its parent has drawn beneath it.
	if (fViewColor != B_TRANSPARENT_COLOR) {
		PaintStyle fill;
		fill.high = fViewColor;
		painter.FillRect(update, B_SOLID_HIGH, fill);
	}
	// Drawing calls reach the screen only while this pointer is set. It is cleared after each
	// hook, so a call made at another time paints nothing and the pointer doesn't outlive the
	// painter.
	fPainter = &painter;
	Draw(update);
	fPainter = nullptr;
	std::vector<BView*> children = fChildren;
	for (BView* child : children)
		child->DrawTree(painter, area);
	// Each child has set its own origin and clip on the shared painter, so this view's must be put
	// back.
	painter.SetOrigin(offset);
	painter.SetClip(area);
	fPainter = &painter;
	DrawAfterChildren(update);
	fPainter = nullptr;
}

BView* BView::ViewAt(BPoint windowPoint, BRect visibleInParent)
{
	if (fHidden)
		return nullptr;
	// Clipped by the parent's area, so a part of a child that sticks out of its parent can't be
	// hit.
	BRect area = Bounds().OffsetByCopy(WindowOffset()) & visibleInParent;
	if (!area.Contains(windowPoint))
		return nullptr;
	// Backwards, because the last child is drawn on top and must get the point first. If no child
	// takes it, the view itself does.
	for (auto child = fChildren.rbegin(); child != fChildren.rend(); ++child) {
		if (BView* found = (*child)->ViewAt(windowPoint, area))
			return found;
	}
	return this;
}

// Drawing state.

void BView::SetViewColor(rgb_color color)
{
	// An unchanged colour costs no redraw. The view colour is painted by DrawTree before Draw, so
	// a real change has to repaint the view; the high and low colours only affect later drawing
	// calls and cause none.
	if (color == fViewColor)
		return;
	fViewColor = color;
	Invalidate();
}

void BView::SetViewColor(uchar r, uchar g, uchar b, uchar a)
{
	SetViewColor(make_color(r, g, b, a));
}

rgb_color BView::ViewColor() const
{
	return fViewColor;
}

void BView::SetHighColor(rgb_color color)
{
	fHighColor = color;
}

void BView::SetHighColor(uchar r, uchar g, uchar b, uchar a)
{
	fHighColor = make_color(r, g, b, a);
}

rgb_color BView::HighColor() const
{
	return fHighColor;
}

void BView::SetLowColor(rgb_color color)
{
	fLowColor = color;
}

void BView::SetLowColor(uchar r, uchar g, uchar b, uchar a)
{
	fLowColor = make_color(r, g, b, a);
}

rgb_color BView::LowColor() const
{
	return fLowColor;
}

void BView::SetFont(const BFont* font, uint32 mask)
{
	if (font == nullptr)
		return;
	// No redraw of its own: views set fonts inside Draw, and the caller
	// invalidates when the change must show.
	fFont.CopyFrom(*font, mask);
}

void BView::GetFont(BFont* font) const
{
	if (font != nullptr)
		*font = fFont;
}

void BView::SetFontSize(float size)
{
	fFont.SetSize(size);
}

void BView::SetDrawingMode(drawing_mode mode)
{
	fDrawingMode = mode;
}

drawing_mode BView::DrawingMode() const
{
	return fDrawingMode;
}

void BView::SetPenSize(float size)
{
	// Negative and non-finite sizes are ignored and the old size stays; zero is accepted.
	if (std::isfinite(size) && size >= 0)
		fPenSize = size;
}

float BView::PenSize() const
{
	return fPenSize;
}

void BView::MovePenTo(BPoint where)
{
	fPenLocation = where;
}

void BView::MovePenTo(float x, float y)
{
	fPenLocation = BPoint(x, y);
}

void BView::MovePenBy(float dx, float dy)
{
	fPenLocation += BPoint(dx, dy);
}

BPoint BView::PenLocation() const
{
	return fPenLocation;
}

// Gathers the current drawing state for one painter call, so later changes to the view don't alter
// what is already drawn.
PaintStyle BView::Style() const
{
	PaintStyle style;
	style.high = fHighColor;
	style.low = fLowColor;
	style.mode = fDrawingMode;
	style.penSize = fPenSize;
	return style;
}

// Drawing.

void BView::FillRect(BRect rect, pattern fill)
{
	if (fPainter != nullptr)
		fPainter->FillRect(rect, fill, Style());
}

void BView::StrokeRect(BRect rect, pattern stroke)
{
	if (fPainter != nullptr)
		fPainter->StrokeRect(rect, stroke, Style());
}

void BView::StrokeLine(BPoint start, BPoint end, pattern stroke)
{
	if (fPainter != nullptr)
		fPainter->StrokeLine(start, end, stroke, Style());
	// The pen moves even when nothing can be painted, so that a chain of lines continues from the
	// right place.
	fPenLocation = end;
}

void BView::StrokeLine(BPoint end, pattern stroke)
{
	StrokeLine(fPenLocation, end, stroke);
}

void BView::FillTriangle(BPoint a, BPoint b, BPoint c, pattern fill)
{
	if (fPainter != nullptr)
		fPainter->FillTriangle(a, b, c, fill, Style());
}

void BView::DrawString(const char* string, BPoint where, escapement_delta* delta)
{
	// A null string gets length 0, and the version with a length then returns without moving the
	// pen.
	DrawString(string, string != nullptr ? (int32)strlen(string) : 0, where, delta);
}

void BView::DrawString(const char* string, escapement_delta* delta)
{
	DrawString(string, fPenLocation, delta);
}

void BView::DrawString(const char* string, int32 length, BPoint where, escapement_delta*)
{
	if (string == nullptr || length <= 0)
		return;
	// Without a painter the text is only measured, so the pen still advances past it.
	float advance = fPainter != nullptr
		? fPainter->DrawString(fFont.EngineFont(), string, length, where, Style())
		: fFont.StringWidth(string, length);
	fPenLocation = BPoint(where.x + advance, where.y);
}

void BView::DrawBitmap(const BBitmap* bitmap, BPoint where)
{
	if (bitmap == nullptr)
		return;
	DrawBitmap(bitmap, bitmap->Bounds(), bitmap->Bounds().OffsetToCopy(where));
}

void BView::DrawBitmap(const BBitmap* bitmap)
{
	DrawBitmap(bitmap, fPenLocation);
}

void BView::DrawBitmap(const BBitmap* bitmap, BRect source, BRect destination)
{
	if (fPainter == nullptr || bitmap == nullptr || !bitmap->IsValid())
		return;
	BRect bounds = bitmap->Bounds();
	BitmapPixels pixels;
	pixels.bits = static_cast<const uint8*>(bitmap->Bits());
	// Bounds include their last pixel: a bitmap from 0 to 31 has a width of 31 and 32 pixels.
	pixels.width = (int32)std::floor(bounds.Width()) + 1;
	pixels.height = (int32)std::floor(bounds.Height()) + 1;
	pixels.bytesPerRow = bitmap->BytesPerRow();
	pixels.space = bitmap->ColorSpace();
	pixels.palette = system_colors()->color_list;
	// The source is given in the bitmap's coordinates and shifted to start at its first pixel:
	// with bounds that begin at 5, a source from 5 to 14 becomes 0 to 9.
	fPainter->DrawBitmap(pixels, source.OffsetByCopy(-bounds.left, -bounds.top), destination,
		Style());
}

float BView::StringWidth(const char* string) const
{
	return fFont.StringWidth(string);
}

float BView::StringWidth(const char* string, int32 length) const
{
	return fFont.StringWidth(string, length);
}

void BView::GetFontHeight(font_height* height) const
{
	fFont.GetHeight(height);
}

// Pointer.

void BView::SetMouseEventMask(uint32 mask, uint32)
{
	// Only the pointer bit has an effect, and only inside a window; other bits and the options are
	// ignored.
	if (fWindow != nullptr && (mask & B_POINTER_EVENTS) != 0)
		fWindow->SetMouseCapture(this);
}

void BView::GetMouse(BPoint* location, uint32* buttons, bool)
{
	// Without a window the pointer counts as being at the window's origin with no button held.
	// Either result pointer may be null.
	BPoint where(0, 0);
	uint32 held = 0;
	if (fWindow != nullptr)
		fWindow->GetMouseState(&where, &held);
	if (location != nullptr)
		*location = ConvertFromWindow(where);
	if (buttons != nullptr)
		*buttons = held;
}
