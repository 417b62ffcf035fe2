// BTextView: the text, its layout in lines, drawing, and the small editor
// (caret, selection, typing) that an editable or selectable view has.
#include "TextView.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "TextEngine.h"
#include "Window.h"

namespace {

// UTF-8 bytes after the first of a character have the form 10xxxxxx. For the two bytes C3 A9, C3
// masks to C0 and starts a character, while A9 masks to 80 and continues it. ClampOffset,
// PreviousCharacter and NextCharacter step over such bytes to stay on character boundaries.
bool IsContinuationByte(char c)
{
	return (static_cast<uint8>(c) & 0xC0) == 0x80;
}

}	// namespace

BTextView::BTextView(BRect frame, const char* name, BRect textRect, uint32 resizingMode,
	uint32 flags)
	:
	BView(frame, name, resizingMode, flags),
	fTextRect(textRect),
	fEditable(true),
	fSelectable(true),
	fWordWrap(true),
	fSelectionStart(0),
	fSelectionEnd(0),
	fSelectionAnchor(0),
	fTracking(false),
	fLayoutValid(false),
	fLayoutWidth(0),
	fLineHeight(0),
	fAscent(0)
{
	SetViewColor(ui_color(B_DOCUMENT_BACKGROUND_COLOR));
	SetHighColor(ui_color(B_DOCUMENT_TEXT_COLOR));
}

BTextView::~BTextView() = default;

// Text.

void BTextView::SetText(const char* text, const text_run_array* runs)
{
	SetText(text, text != nullptr ? static_cast<int32>(strlen(text)) : 0, runs);
}

void BTextView::SetText(const char* text, int32 length, const text_run_array* /*runs*/)
{
	// A null text or a negative length gives the empty text.
	fText.SetTo(text != nullptr ? text : "", std::max<int32>(length, 0));
	// All three marks move to the new end, since the old offsets may lie past the new text or
	// inside one of its characters.
	fSelectionStart = fSelectionEnd = fSelectionAnchor = fText.Length();
	Changed();
}

const char* BTextView::Text() const
{
	return fText.String();
}

int32 BTextView::TextLength() const
{
	return fText.Length();
}

void BTextView::Insert(const char* text, const text_run_array* runs)
{
	Insert(text, text != nullptr ? static_cast<int32>(strlen(text)) : 0, runs);
}

void BTextView::Insert(const char* text, int32 length, const text_run_array* runs)
{
	Insert(fSelectionStart, text, length, runs);
}

// Offsets at or after the insertion move with the text behind them, so a
// caret at the insertion point ends up after the inserted text.
void BTextView::Insert(int32 offset, const char* text, int32 length,
	const text_run_array* /*runs*/)
{
	// Nothing to insert leaves the text, the marks and the layout as they were.
	if (text == nullptr || length <= 0)
		return;
	// The bytes are copied before fText changes, so text may point into this view's own text.
	BString inserted(text, length);
	if (inserted.Length() == 0)
		return;
	offset = ClampOffset(offset);
	BString result(fText.String(), offset);
	result.Append(inserted);
	result.Append(fText.String() + offset);
	fText = result;

	// Counted from the copy, not from length, so that the marks move by exactly what was put into
	// the text.
	int32 added = inserted.Length();
	for (int32* mark : {&fSelectionStart, &fSelectionEnd, &fSelectionAnchor}) {
		if (*mark >= offset)
			*mark += added;
	}
	Changed();
}

void BTextView::Delete()
{
	Delete(fSelectionStart, fSelectionEnd);
}

void BTextView::Delete(int32 startOffset, int32 endOffset)
{
	// Both ends are pulled back to character starts before they are compared, so a range inside
	// one character becomes empty and deletes nothing.
	startOffset = ClampOffset(startOffset);
	endOffset = ClampOffset(endOffset);
	if (endOffset <= startOffset)
		return;
	fText.Remove(startOffset, endOffset - startOffset);

	int32 removed = endOffset - startOffset;
	// Marks behind the removed range move back by its size, marks inside it fall to its start, and
	// marks before it stay. Deleting 3 to 6 takes a mark at 8 to 5, one at 4 to 3, and leaves one
	// at 2.
	for (int32* mark : {&fSelectionStart, &fSelectionEnd, &fSelectionAnchor}) {
		if (*mark >= endOffset)
			*mark -= removed;
		else if (*mark > startOffset)
			*mark = startOffset;
	}
	Changed();
}

// Every change of the text, the wrapping or the text rectangle ends here. The lines are only
// marked stale; Layout makes them again when somebody next asks for them.
void BTextView::Changed()
{
	fLayoutValid = false;
	Invalidate();
}

// Settings.

void BTextView::MakeEditable(bool editable)
{
	fEditable = editable;
	// The caret is drawn only in an editable view, so it has to appear or vanish now.
	Invalidate();
}

bool BTextView::IsEditable() const
{
	return fEditable;
}

void BTextView::MakeSelectable(bool selectable)
{
	fSelectable = selectable;
	// A view that can't be selected in keeps no range: the selection collapses to its end, where
	// the caret then stands.
	if (!selectable)
		fSelectionStart = fSelectionAnchor = fSelectionEnd;
	Invalidate();
}

bool BTextView::IsSelectable() const
{
	return fSelectable;
}

void BTextView::SetWordWrap(bool wrap)
{
	fWordWrap = wrap;
	Changed();
}

bool BTextView::DoesWordWrap() const
{
	return fWordWrap;
}

void BTextView::SetTextRect(BRect rect)
{
	fTextRect = rect;
	Changed();
}

BRect BTextView::TextRect() const
{
	return fTextRect;
}

// Offsets and selection.

int32 BTextView::ClampOffset(int32 offset) const
{
	// The range check comes first so that the loop reads inside the text. An offset equal to the
	// length is a valid caret position and is left alone; one in the middle of a character moves
	// back to the character's first byte.
	offset = std::clamp<int32>(offset, 0, fText.Length());
	while (offset > 0 && offset < fText.Length() && IsContinuationByte(fText[offset]))
		offset--;
	return offset;
}

int32 BTextView::PreviousCharacter(int32 offset) const
{
	if (offset <= 0)
		return 0;
	offset--;
	while (offset > 0 && IsContinuationByte(fText[offset]))
		offset--;
	return offset;
}

int32 BTextView::NextCharacter(int32 offset) const
{
	int32 length = fText.Length();
	if (offset >= length)
		return length;
	offset++;
	while (offset < length && IsContinuationByte(fText[offset]))
		offset++;
	return offset;
}

void BTextView::Select(int32 startOffset, int32 endOffset)
{
	// The ends may come in either order. The anchor becomes the smaller one, so callers that
	// extend backwards (MouseMoved, MoveCaret) must put their own anchor back afterwards.
	startOffset = ClampOffset(startOffset);
	endOffset = ClampOffset(endOffset);
	if (endOffset < startOffset)
		std::swap(startOffset, endOffset);
	fSelectionStart = startOffset;
	fSelectionEnd = endOffset;
	fSelectionAnchor = startOffset;
	Invalidate();
}

void BTextView::GetSelection(int32* startOffset, int32* endOffset) const
{
	if (startOffset != nullptr)
		*startOffset = fSelectionStart;
	if (endOffset != nullptr)
		*endOffset = fSelectionEnd;
}

// Layout.

const std::vector<BTextView::Line>& BTextView::Lines() const
{
	// The way to the lines for the other methods. The reference is to the cache itself, so it
	// holds only until the text, font or width changes and the lines are made again.
	Layout();
	return fLines;
}

void BTextView::Layout() const
{
	BFont font;
	GetFont(&font);
	// Without word wrap no line is wider than infinity, so BreakParagraph breaks nothing. The wrap
	// width comes from the text rectangle, not the frame: resizing the view alone doesn't wrap the
	// text anew.
	float width = fWordWrap ? fTextRect.Width() : std::numeric_limits<float>::infinity();
	// The font is compared here because BView::SetFont tells nobody that it changed.
	if (fLayoutValid && font == fLayoutFont && width == fLayoutWidth)
		return;

	font_height height;
	font.GetHeight(&height);
	fAscent = std::ceil(height.ascent);
	// Ascent and the rest are rounded up separately so that baselines and line tops fall at whole
	// steps: ascent 9.3, descent 2.2 and leading 0.5 give 10 + 3 = 13.
	fLineHeight = fAscent + std::ceil(height.descent + height.leading);
	fLayoutFont = font;
	fLayoutWidth = width;
	fLines.clear();

	int32 paragraphStart = 0;
	for (int32 i = 0; i < fText.Length(); i++) {
		if (fText[i] != '\n')
			continue;
		BreakParagraph(paragraphStart, i, width);
		paragraphStart = i + 1;
	}
	// The text after the last newline is a paragraph too, even when empty: "ab\ncd\n" gives lines
	// at 0, 3 and 6, the last of length 0. So there is at least one line, which the clamps to the
	// line count minus one rely on.
	BreakParagraph(paragraphStart, fText.Length(), width);
	fLayoutValid = true;
}

// Greedy: a line takes clusters (a character with its marks, a conjunct, an
// emoji sequence) while they fit. Spaces may hang past the edge, so a line
// breaks at its last run of spaces, which neither it nor the next line
// shows; a line with no space to break at is cut between clusters, and
// always keeps at least one, so a width too narrow for any cluster still
// ends. The last line of a paragraph keeps its trailing
// spaces, so that a caret typed past them still moves.
void BTextView::BreakParagraph(int32 start, int32 end, float width) const
{
	// An empty paragraph still takes a line, for the caret to stand on.
	if (start == end) {
		fLines.push_back({start, 0});
		return;
	}
	const char* text = fText.String();
	std::vector<int32> clusters;
	TextEngine::Default().GetClusterBoundaries(fLayoutFont.EngineFont(), text + start,
		end - start, &clusters);
	// The engine's boundaries count from the paragraph's start while positions count from the
	// text's. The upper bound is the first boundary strictly behind position, so each step moves
	// forward.
	auto nextCluster = [&](int32 position) {
		auto after = std::upper_bound(clusters.begin(), clusters.end(), position - start);
		// Past a NUL the engine sees no more text: characters then.
		return after != clusters.end() ? start + *after : NextCharacter(position);
	};
	int32 lineStart = start;
	while (lineStart < end) {
		int32 fitEnd = lineStart;
		// The last run of spaces after a word: where the line may break.
		int32 runStart = -1;
		int32 runEnd = -1;
		bool sawWord = false;
		int32 position = lineStart;
		while (position < end) {
			int32 next = nextCluster(position);
			// A space that marks or stray continuation bytes follow is
			// more than a space: it is measured like any cluster.
			if (text[position] == ' ' && next == position + 1) {
				// A space that directly follows the recorded run extends it; any other starts a
				// new one. In "aa  bb" the run becomes 2 to 4. Spaces before the first word are
				// not recorded, as breaking there would leave an empty line.
				if (sawWord && runEnd != position)
					runStart = position;
				if (sawWord)
					runEnd = next;
			} else if (fLayoutFont.StringWidth(text + lineStart, next - lineStart) > width) {
				break;
			} else {
				sawWord = true;
			}
			fitEnd = next;
			position = next;
		}
		// The rest of the paragraph fits, so it is taken whole, trailing spaces included.
		if (position >= end) {
			fLines.push_back({lineStart, end - lineStart});
			return;
		}
		// The line ends before the run and the next starts behind it. If "hello big world"
		// overflows inside "world", the run is 9 to 10: this line is 0 to 9 and the next starts at
		// 10.
		if (runStart >= 0) {
			fLines.push_back({lineStart, runStart - lineStart});
			lineStart = runEnd;
			continue;
		}
		// When even the first cluster is too wide, fitEnd is still lineStart; taking at least one
		// cluster keeps the loop from standing still.
		int32 cut = std::max(fitEnd, nextCluster(lineStart));
		fLines.push_back({lineStart, cut - lineStart});
		lineStart = cut;
	}
}

int32 BTextView::CountLines() const
{
	return static_cast<int32>(Lines().size());
}

int32 BTextView::OffsetAt(int32 line) const
{
	const std::vector<Line>& lines = Lines();
	if (line < 0)
		return 0;
	if (line >= static_cast<int32>(lines.size()))
		return fText.Length();
	return lines[line].offset;
}

int32 BTextView::LineAt(int32 offset) const
{
	const std::vector<Line>& lines = Lines();
	int32 line = 0;
	for (int32 i = 1; i < static_cast<int32>(lines.size()); i++) {
		if (lines[i].offset > offset)
			break;
		line = i;
	}
	return line;
}

BPoint BTextView::PointAt(int32 offset, float* height) const
{
	offset = ClampOffset(offset);
	int32 lineIndex = LineAt(offset);
	const Line& line = Lines()[lineIndex];
	// Offsets in spaces hidden at a line break are drawn at the end of the visible line.
	int32 into = std::clamp(offset - line.offset, 0, line.length);
	if (height != nullptr)
		*height = fLineHeight;
	return BPoint(fTextRect.left + fLayoutFont.StringWidth(fText.String() + line.offset, into),
		fTextRect.top + lineIndex * fLineHeight);
}

int32 BTextView::OffsetAt(BPoint point) const
{
	const std::vector<Line>& lines = Lines();
	int32 lineIndex = fLineHeight > 0
		? static_cast<int32>(std::floor((point.y - fTextRect.top) / fLineHeight)) : 0;
	lineIndex = std::clamp<int32>(lineIndex, 0, static_cast<int32>(lines.size()) - 1);
	const Line& line = lines[lineIndex];

	int32 best = line.offset;
	float bestDistance = std::fabs(point.x - fTextRect.left);
	for (int32 offset = NextCharacter(line.offset); offset <= line.offset + line.length;
		offset = NextCharacter(offset)) {
		float x = fTextRect.left
			+ fLayoutFont.StringWidth(fText.String() + line.offset, offset - line.offset);
		float distance = std::fabs(point.x - x);
		// On a tie the earlier boundary wins.
		if (distance < bestDistance) {
			best = offset;
			bestDistance = distance;
		}
		// NextCharacter stays at the text's end once there, so without this the loop would never
		// finish on the last line.
		if (offset >= fText.Length())
			break;
	}
	return best;
}

float BTextView::LineWidth(int32 line) const
{
	const std::vector<Line>& lines = Lines();
	if (line < 0 || line >= static_cast<int32>(lines.size()))
		return 0;
	return fLayoutFont.StringWidth(fText.String() + lines[line].offset, lines[line].length);
}

float BTextView::LineHeight(int32 /*line*/) const
{
	Layout();
	return fLineHeight;
}

float BTextView::TextHeight(int32 startLine, int32 endLine) const
{
	int32 count = CountLines();
	startLine = std::clamp<int32>(startLine, 0, count - 1);
	endLine = std::clamp<int32>(endLine, 0, count - 1);
	return endLine < startLine ? 0 : (endLine - startLine + 1) * fLineHeight;
}

// Drawing.

void BTextView::Draw(BRect updateRect)
{
	const std::vector<Line>& lines = Lines();
	SetLowColor(ViewColor());
	// The highlight borrows the high colour, which must be back before the text and the caret are
	// drawn with it.
	rgb_color text = HighColor();

	for (int32 i = 0; i < static_cast<int32>(lines.size()); i++) {
		float top = fTextRect.top + i * fLineHeight;
		// Line tops only grow, so the first line below the update area ends the drawing.
		if (top > updateRect.bottom)
			break;
		if (top + fLineHeight <= updateRect.top)
			continue;
		const Line& line = lines[i];
		int32 from = std::max(fSelectionStart, line.offset);
		int32 to = std::min(fSelectionEnd, line.offset + line.length);
		// The highlight goes under the text and covers only this line's part of the selection.
		// PointAt doesn't rebuild the lines here, since neither font nor width changes in this
		// loop, so the reference to them stays good.
		if (fSelectable && fSelectionStart < fSelectionEnd && from < to) {
			// A rectangle includes its right and bottom edges, hence the 1 taken off: a line at
			// top 0 with height 13 fills rows 0 to 12.
			BRect highlight(PointAt(from).x, top, PointAt(to).x - 1, top + fLineHeight - 1);
			SetHighColor(ui_color(B_LIST_SELECTED_BACKGROUND_COLOR));
			FillRect(highlight);
			SetHighColor(text);
		}
		DrawString(fText.String() + line.offset, line.length,
			BPoint(fTextRect.left, top + fAscent));
	}

	if (fEditable && IsFocus() && fSelectionStart == fSelectionEnd) {
		float height;
		BPoint caret = PointAt(fSelectionStart, &height);
		StrokeLine(caret, BPoint(caret.x, caret.y + height - 1));
	}
}

// Input.

void BTextView::MakeFocus(bool focused)
{
	BView::MakeFocus(focused);
	// The caret shows only with the focus, so both gaining and losing it need a redraw.
	Invalidate();
}

void BTextView::MouseDown(BPoint where)
{
	if (!fSelectable && !fEditable)
		return;
	if (!IsFocus())
		MakeFocus(true);
	int32 offset = OffsetAt(where);
	// An empty selection sets the caret and the anchor from which MouseMoved extends.
	Select(offset, offset);
	fTracking = true;
	// Captures the pointer, so that a drag can go on outside the view.
	SetMouseEventMask(B_POINTER_EVENTS);
}

void BTextView::MouseMoved(BPoint where, uint32 /*transit*/, const BMessage* /*dragMessage*/)
{
	if (!fTracking || !fSelectable)
		return;
	int32 anchor = fSelectionAnchor;
	int32 offset = OffsetAt(where);
	Select(std::min(anchor, offset), std::max(anchor, offset));
	// Select has set the anchor to the smaller end. Dragging from 8 to 3 selects 3 to 8, and with
	// the anchor back at 8 a later move to 10 selects 8 to 10.
	fSelectionAnchor = anchor;
}

void BTextView::MouseUp(BPoint /*where*/)
{
	fTracking = false;
}

// The caret is the end of the selection that moves; the anchor stays.
void BTextView::MoveCaret(int32 offset, bool extend)
{
	int32 anchor = fSelectionAnchor;
	if (!extend)
		anchor = offset;
	Select(std::min(anchor, offset), std::max(anchor, offset));
	fSelectionAnchor = anchor;
}

// The offset on a line above or below that lies nearest the same x.
int32 BTextView::VerticalNeighbour(int32 offset, int32 lineDelta) const
{
	int32 line = LineAt(offset) + lineDelta;
	if (line < 0)
		return 0;
	if (line >= CountLines())
		return fText.Length();
	// The x is taken from the present caret each time and isn't remembered, so passing through a
	// short line leaves the caret at that line's column.
	BPoint point = PointAt(offset);
	point.y = fTextRect.top + line * fLineHeight;
	return OffsetAt(point);
}

void BTextView::InsertTyped(const char* bytes, int32 length)
{
	// Typing replaces the selection. Delete does nothing when there is none, and otherwise leaves
	// the marks at its start, where the new bytes go.
	Delete();
	Insert(fSelectionStart, bytes, length);
	fSelectionAnchor = fSelectionStart = fSelectionEnd;
}

void BTextView::KeyDown(const char* bytes, int32 numBytes)
{
	if (!fEditable || numBytes <= 0)
		return;
	// Shift is looked up in the message the window is handling. With no window or no current
	// message, no modifier counts as held.
	uint32 modifiers = 0;
	if (Window() != nullptr && Window()->CurrentMessage() != nullptr) {
		int32 value = 0;
		Window()->CurrentMessage()->FindInt32("modifiers", &value);
		modifiers = static_cast<uint32>(value);
	}
	bool extend = (modifiers & B_SHIFT_KEY) != 0;
	// The caret is the end of the selection that is not the anchor.
	int32 caret = fSelectionAnchor == fSelectionStart ? fSelectionEnd : fSelectionStart;
	bool hasSelection = fSelectionStart < fSelectionEnd;

	switch (bytes[0]) {
		case B_BACKSPACE:
			if (hasSelection)
				Delete();
			else
				Delete(PreviousCharacter(fSelectionStart), fSelectionStart);
			// One character goes, not a whole cluster, so a combining mark is removed before its
			// letter. At offset 0 the range is empty and nothing happens.
			return;
		case B_DELETE:
			if (hasSelection)
				Delete();
			else
				Delete(fSelectionStart, NextCharacter(fSelectionStart));
			return;
		case B_LEFT_ARROW:
			// Without Shift an arrow first collapses a selection to the side it points to: with 2
			// to 6 selected, Left goes to 2, not 1. With Shift the caret end moves one character
			// on.
			MoveCaret(hasSelection && !extend ? fSelectionStart : PreviousCharacter(caret), extend);
			return;
		case B_RIGHT_ARROW:
			MoveCaret(hasSelection && !extend ? fSelectionEnd : NextCharacter(caret), extend);
			return;
		case B_UP_ARROW:
			MoveCaret(VerticalNeighbour(caret, -1), extend);
			return;
		case B_DOWN_ARROW:
			MoveCaret(VerticalNeighbour(caret, 1), extend);
			return;
		case B_HOME:
			MoveCaret(OffsetAt(LineAt(caret)), extend);
			return;
		case B_END: {
			const Line& line = Lines()[LineAt(caret)];
			MoveCaret(line.offset + line.length, extend);
			return;
		}
		case B_ENTER:
			InsertTyped("\n", 1);
			return;
		default:
			break;
	}
	// The cast matters where char is signed: the first byte of a multi-byte character, such as C3,
	// would be negative and be taken for a control character.
	if (static_cast<uint8>(bytes[0]) < B_SPACE) {
		BView::KeyDown(bytes, numBytes);
		return;
	}
	InsertTyped(bytes, numBytes);
}
