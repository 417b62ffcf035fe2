// BView: a rectangle of a window that draws itself and takes input. Views
// form a tree; each has a frame in its parent's coordinates and bounds in
// its own (bounds' left-top is the scrolling origin). When a parent's size
// changes, each edge of a child follows the parent edge its resizing mode
// names. Drawing goes through the window's painter, translated and clipped
// to the view and its ancestors; it never writes outside the window's
// framebuffer. Drawing calls work only inside Draw and DrawAfterChildren
// (elsewhere they are ignored); the window calls Draw for every view that
// meets the area being updated, after filling it with the view colour unless
// that is B_TRANSPARENT_COLOR. Methods that change a view in a window expect
// that window to be locked (its own thread always holds the lock while
// handling messages). A B_MOUSE_WHEEL_CHANGED message that a view's
// MessageReceived does not handle goes on to its parent.
#pragma once

#include <vector>

#include "Font.h"
#include "Handler.h"
#include "InterfaceDefs.h"
#include "Rect.h"

class BBitmap;
class BWindow;
class BPainter;
struct PaintStyle;
struct PixelRect;

struct escapement_delta {
	float nonspace;
	float space;
};

class BView : public BHandler {
public:
	BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags);
	~BView() override;	// deletes the children still attached

	// Hooks.
	virtual void AttachedToWindow();
	virtual void AllAttached();
	virtual void DetachedFromWindow();
	virtual void AllDetached();
	virtual void Draw(BRect updateRect);
	virtual void DrawAfterChildren(BRect updateRect);
	virtual void MouseDown(BPoint where);
	virtual void MouseUp(BPoint where);
	virtual void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage);
	virtual void KeyDown(const char* bytes, int32 numBytes);
	virtual void KeyUp(const char* bytes, int32 numBytes);
	virtual void FrameMoved(BPoint newPosition);
	virtual void FrameResized(float newWidth, float newHeight);
	virtual void WindowActivated(bool active);
	virtual void MakeFocus(bool focused = true);
	virtual void GetPreferredSize(float* width, float* height);
	virtual void ResizeToPreferred();
	void MessageReceived(BMessage* message) override;

	// The tree.
	void AddChild(BView* child, BView* before = nullptr);
	bool RemoveChild(BView* child);
	bool RemoveSelf();
	int32 CountChildren() const;
	BView* ChildAt(int32 index) const;
	BView* NextSibling() const;
	BView* PreviousSibling() const;
	BView* Parent() const;
	BWindow* Window() const;
	BView* FindView(const char* name) const;	// this view or a descendant
	bool IsFocus() const;
	// The platform's own: the view is the focus view of the active window,
	// so it shows its focus indication (the line that frames a control
	// drawn in B_KEYBOARD_NAVIGATION_COLOR). A view is drawn again whenever
	// this changes, as the focus moves or the window is activated.
	bool IsFocusVisible() const;

	// Geometry.
	BRect Frame() const;
	BRect Bounds() const;
	void MoveBy(float dx, float dy);
	void MoveTo(BPoint where);
	void MoveTo(float x, float y);
	void ResizeBy(float dw, float dh);
	void ResizeTo(float width, float height);
	void ScrollBy(float dx, float dy);
	void ScrollTo(BPoint where);
	void ScrollTo(float x, float y);
	uint32 ResizingMode() const;
	void SetResizingMode(uint32 mode);
	uint32 Flags() const;
	void SetFlags(uint32 flags);
	void Show();
	void Hide();
	bool IsHidden() const;

	void ConvertToParent(BPoint* point) const;
	BPoint ConvertToParent(BPoint point) const;
	BRect ConvertToParent(BRect rect) const;
	void ConvertFromParent(BPoint* point) const;
	BPoint ConvertFromParent(BPoint point) const;
	BRect ConvertFromParent(BRect rect) const;
	void ConvertToScreen(BPoint* point) const;
	BPoint ConvertToScreen(BPoint point) const;
	BRect ConvertToScreen(BRect rect) const;
	void ConvertFromScreen(BPoint* point) const;
	BPoint ConvertFromScreen(BPoint point) const;
	BRect ConvertFromScreen(BRect rect) const;
	// To and from the window's coordinates (the window's bounds).
	BPoint ConvertToWindow(BPoint point) const;
	BRect ConvertToWindow(BRect rect) const;
	BPoint ConvertFromWindow(BPoint point) const;

	// Redrawing: the area is drawn again before the window next shows.
	void Invalidate(BRect rect);
	void Invalidate();

	// Drawing state.
	void SetViewColor(rgb_color color);
	void SetViewColor(uchar r, uchar g, uchar b, uchar a = 255);
	rgb_color ViewColor() const;
	void SetHighColor(rgb_color color);
	void SetHighColor(uchar r, uchar g, uchar b, uchar a = 255);
	rgb_color HighColor() const;
	void SetLowColor(rgb_color color);
	void SetLowColor(uchar r, uchar g, uchar b, uchar a = 255);
	rgb_color LowColor() const;
	void SetFont(const BFont* font, uint32 mask = B_FONT_ALL);
	void GetFont(BFont* font) const;
	void SetFontSize(float size);
	void SetDrawingMode(drawing_mode mode);
	drawing_mode DrawingMode() const;
	void SetPenSize(float size);
	float PenSize() const;
	void MovePenTo(BPoint where);
	void MovePenTo(float x, float y);
	void MovePenBy(float dx, float dy);
	BPoint PenLocation() const;

	// Drawing, in the view's coordinates.
	void FillRect(BRect rect, pattern fill = B_SOLID_HIGH);
	void StrokeRect(BRect rect, pattern stroke = B_SOLID_HIGH);
	void StrokeLine(BPoint start, BPoint end, pattern stroke = B_SOLID_HIGH);
	void StrokeLine(BPoint end, pattern stroke = B_SOLID_HIGH);
	void FillTriangle(BPoint a, BPoint b, BPoint c, pattern fill = B_SOLID_HIGH);
	// The start of the text's baseline goes to where (or the pen); the pen
	// ends behind the text.
	void DrawString(const char* string, BPoint where, escapement_delta* delta = nullptr);
	void DrawString(const char* string, escapement_delta* delta = nullptr);
	void DrawString(const char* string, int32 length, BPoint where, escapement_delta* delta = nullptr);
	// The bitmap's left-top goes to where (or the pen).
	void DrawBitmap(const BBitmap* bitmap, BPoint where);
	void DrawBitmap(const BBitmap* bitmap);
	void DrawBitmap(const BBitmap* bitmap, BRect source, BRect destination);
	float StringWidth(const char* string) const;
	float StringWidth(const char* string, int32 length) const;
	void GetFontHeight(font_height* height) const;

	// Pointer capture: with B_POINTER_EVENTS, moves and the release go to
	// this view until the buttons are up.
	void SetMouseEventMask(uint32 mask, uint32 options = 0);
	// Pointer position in the view's coordinates and buttons held, as the
	// window last learned them.
	void GetMouse(BPoint* location, uint32* buttons, bool checkHistory = true);

private:
	friend class BWindow;

	BPoint WindowOffset() const;	// where this view's (0, 0) lies in the window
	BRect VisibleInWindow() const;	// clipped by the ancestors; invalid when hidden
	void SetFrame(BRect frame);
	void AttachTo(BWindow* window);
	void NotifyAllAttached();
	void DetachFrom();
	void NotifyAllDetached();
	void ParentResized(float dw, float dh);
	void DrawTree(BPainter& painter, const PixelRect& clip);
	BView* ViewAt(BPoint windowPoint, BRect visibleInParent);
	void NotifyWindowActivated(bool active);
	bool IsAncestorOf(const BView* view) const;	// or the view itself
	PaintStyle Style() const;

	BRect fFrame;
	BPoint fScrollOrigin;
	uint32 fResizingMode;
	uint32 fFlags;
	BView* fParent;
	BWindow* fWindow;
	std::vector<BView*> fChildren;
	bool fHidden;
	bool fIsRoot;	// the window's own top view, which Parent() never names
	rgb_color fViewColor;
	rgb_color fHighColor;
	rgb_color fLowColor;
	BFont fFont;
	drawing_mode fDrawingMode;
	float fPenSize;
	BPoint fPenLocation;
	BPainter* fPainter;	// set while the view draws
};
