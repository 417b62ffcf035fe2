// BTextView: a block of UTF-8 text laid out in lines inside its text
// rectangle. With word wrap (the default) a line breaks at the last space
// that fits the text rectangle's width and a word longer than the width is
// broken between characters; a newline always ends a line. The whole text
// is drawn in the view's font and high colour: text runs are accepted and
// ignored. A view that is neither editable nor selectable only shows its
// text: clicks and keys leave it as it is. A selectable view takes the focus
// on a click and selects by dragging; an editable one also takes typing,
// Backspace, Delete, the arrows, Home and End at a caret.
#pragma once

#include <vector>

#include "View.h"

struct text_run {
	int32 offset;
	BFont font;
	rgb_color color;
};

struct text_run_array {
	int32 count;
	text_run runs[1];
};

class BTextView : public BView {
public:
	BTextView(BRect frame, const char* name, BRect textRect, uint32 resizingMode, uint32 flags);
	~BTextView() override;

	void Draw(BRect updateRect) override;
	void MouseDown(BPoint where) override;
	void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
	void MouseUp(BPoint where) override;
	void KeyDown(const char* bytes, int32 numBytes) override;
	void MakeFocus(bool focused = true) override;

	// The whole text is replaced; null is the empty text. The selection
	// collapses to the end of the new text.
	void SetText(const char* text, const text_run_array* runs = nullptr);
	void SetText(const char* text, int32 length, const text_run_array* runs = nullptr);
	const char* Text() const;
	int32 TextLength() const;	// in bytes
	// Inserts at the caret (the start of the selection, which it replaces
	// not), or at offset; offsets are clamped to the text.
	void Insert(const char* text, const text_run_array* runs = nullptr);
	void Insert(const char* text, int32 length, const text_run_array* runs = nullptr);
	void Insert(int32 offset, const char* text, int32 length, const text_run_array* runs = nullptr);
	void Delete();	// the selection
	void Delete(int32 startOffset, int32 endOffset);

	void MakeEditable(bool editable = true);
	bool IsEditable() const;
	void MakeSelectable(bool selectable = true);
	bool IsSelectable() const;
	void SetWordWrap(bool wrap);
	bool DoesWordWrap() const;
	void SetTextRect(BRect rect);
	BRect TextRect() const;

	// Offsets are byte offsets that never split a UTF-8 character.
	void Select(int32 startOffset, int32 endOffset);
	void GetSelection(int32* startOffset, int32* endOffset) const;

	// Layout.
	int32 CountLines() const;
	int32 OffsetAt(int32 line) const;	// first byte of a line
	int32 LineAt(int32 offset) const;
	int32 OffsetAt(BPoint point) const;	// nearest character boundary
	BPoint PointAt(int32 offset, float* height = nullptr) const;	// left-top of the caret
	float LineWidth(int32 line = 0) const;
	float LineHeight(int32 line = 0) const;
	float TextHeight(int32 startLine, int32 endLine) const;

private:
	struct Line {
		int32 offset;
		int32 length;	// without the newline that ends it
	};

	void Changed();
	void Layout() const;
	const std::vector<Line>& Lines() const;
	void BreakParagraph(int32 start, int32 end, float width) const;
	int32 PreviousCharacter(int32 offset) const;
	int32 NextCharacter(int32 offset) const;
	int32 ClampOffset(int32 offset) const;
	void MoveCaret(int32 offset, bool extend);
	int32 VerticalNeighbour(int32 offset, int32 lineDelta) const;
	void InsertTyped(const char* bytes, int32 length);

	BString fText;
	BRect fTextRect;
	bool fEditable;
	bool fSelectable;
	bool fWordWrap;
	int32 fSelectionStart;
	int32 fSelectionEnd;
	int32 fSelectionAnchor;	// the fixed end while dragging or shift-moving
	bool fTracking;

	// The layout is a cache of the text, the font and the width: it is made
	// again when any of them differs from what it was made for.
	mutable std::vector<Line> fLines;
	mutable bool fLayoutValid;
	mutable BFont fLayoutFont;
	mutable float fLayoutWidth;
	mutable float fLineHeight;
	mutable float fAscent;
};
