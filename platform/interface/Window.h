// BWindow: a looper with a view tree, drawn into a 32-bit framebuffer that
// the display shows (an X window, or the headless screen). Its thread starts
// at the first Show. Input from the display arrives as messages in its queue
// (B_MOUSE_DOWN/UP/MOVED, B_KEY_DOWN, B_MOUSE_WHEEL_CHANGED, B_WINDOW_RESIZED,
// the close box as B_QUIT_REQUESTED) and goes to the view under the pointer
// or the focus view. Quit in the window's thread ends the loop and deletes
// the window. The platform reserves a few keys in every window, before the
// focus view sees them: F1 sends B_ABOUT_REQUESTED to the application,
// Alt+Q or Ctrl+Q sends it B_QUIT_REQUESTED, and Alt+W or Ctrl+W asks the
// window itself to close (B_QUIT_REQUESTED through its queue, as the close
// box does); in a pop-up menu only F1 is taken. Tab and Shift-Tab move the
// focus among the window's B_NAVIGABLE views.
#pragma once

#include "Looper.h"
#include "Rect.h"

class BView;

enum window_type {
	B_UNTYPED_WINDOW = 0,
	B_TITLED_WINDOW = 1,
	B_MODAL_WINDOW = 3,
	B_DOCUMENT_WINDOW = 11,
	B_BORDERED_WINDOW = 20,
	B_FLOATING_WINDOW = 21,
	// The platform's own: an undecorated window above all others that takes
	// every pointer event while shown (menus). A pointer event outside every
	// view of it (a click outside the menu) goes to its topmost root view,
	// with the point in that view's coordinates and so outside its bounds.
	B_POPUP_WINDOW = 100,
};

enum window_look {
	B_BORDERED_WINDOW_LOOK = 20,
	B_NO_BORDER_WINDOW_LOOK = 19,
	B_TITLED_WINDOW_LOOK = 1,
	B_DOCUMENT_WINDOW_LOOK = 11,
	B_MODAL_WINDOW_LOOK = 3,
	B_FLOATING_WINDOW_LOOK = 7,
};

enum window_feel {
	B_NORMAL_WINDOW_FEEL = 0,
	B_MODAL_APP_WINDOW_FEEL = 1,
	B_FLOATING_APP_WINDOW_FEEL = 4,
};

enum {
	B_NOT_MOVABLE = 0x00000001,
	B_NOT_RESIZABLE = 0x00000002,
	B_NOT_H_RESIZABLE = 0x00000004,
	B_NOT_V_RESIZABLE = 0x00000008,
	B_WILL_ACCEPT_FIRST_CLICK = 0x00000010,
	B_NOT_CLOSABLE = 0x00000020,
	B_NOT_ZOOMABLE = 0x00000040,
	B_AVOID_FRONT = 0x00000080,
	B_NO_WORKSPACE_ACTIVATION = 0x00000100,
	B_OUTLINE_RESIZE = 0x00001000,
	B_AVOID_FOCUS = 0x00002000,
	B_NOT_MINIMIZABLE = 0x00004000,
	B_ASYNCHRONOUS_CONTROLS = 0x00080000,
	B_QUIT_ON_WINDOW_CLOSE = 0x00100000,
};

const uint32 B_CURRENT_WORKSPACE = 0;
const uint32 B_ALL_WORKSPACES = 0xffffffff;

class BWindow : public BLooper {
public:
	BWindow(BRect frame, const char* title, window_type type, uint32 flags,
		uint32 workspace = B_CURRENT_WORKSPACE);
	BWindow(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
		uint32 workspace = B_CURRENT_WORKSPACE);
	~BWindow() override;	// deletes the view tree

	void Quit() override;
	bool QuitRequested() override;
	void DispatchMessage(BMessage* message, BHandler* handler) override;
	void MessageReceived(BMessage* message) override;

	virtual void FrameMoved(BPoint newPosition);
	virtual void FrameResized(float newWidth, float newHeight);
	virtual void WindowActivated(bool active);
	virtual void Show();
	virtual void Hide();
	bool IsHidden() const;

	void AddChild(BView* child, BView* before = nullptr);
	bool RemoveChild(BView* child);
	int32 CountChildren() const;
	BView* ChildAt(int32 index) const;
	BView* FindView(const char* name) const;
	BView* CurrentFocus() const;

	// Frame in screen coordinates; Bounds is (0, 0, width, height).
	BRect Frame() const;
	BRect Bounds() const;
	void MoveTo(BPoint where);
	void MoveTo(float x, float y);
	void MoveBy(float dx, float dy);
	// Clamped to the size limits.
	void ResizeTo(float width, float height);
	void ResizeBy(float dw, float dh);
	void SetSizeLimits(float minWidth, float maxWidth, float minHeight, float maxHeight);
	void GetSizeLimits(float* minWidth, float* maxWidth, float* minHeight, float* maxHeight) const;

	const char* Title() const;
	void SetTitle(const char* title);
	window_type Type() const;
	window_look Look() const;
	window_feel Feel() const;
	uint32 Flags() const;
	uint32 Workspaces() const;

	void Activate(bool active = true);
	bool IsActive() const;

	// Draws what is invalid now, in the calling thread (window locked).
	void UpdateIfNeeded();

	// The platform's own, for pop-up menu tracking: while a window's thread
	// is blocked inside a message waiting for a pop-up window to close, it
	// marks itself waiting, so that the headless screen's WaitForIdle counts
	// it idle instead of waiting for the blocked message to end.
	void SetWaitingForPopup(bool waiting);
	bool IsWaitingForPopup() const;
	void Flush() const;
	void Sync() const;

private:
	struct Private;
	friend class BView;

	void Initialize(BRect frame, const char* title, window_type type, uint32 flags,
		uint32 workspace);

	// For BView.
	void InvalidateArea(BRect windowRect);
	void SetFocusView(BView* view);
	void SetMouseCapture(BView* view);
	void GetMouseState(BPoint* where, uint32* buttons) const;
	void ViewDetached(BView* view);
	// The common road of ResizeTo and of resizing by the window system.
	void ApplySize(float width, float height, bool tellDisplay);

	std::unique_ptr<Private> fPrivate;
};
