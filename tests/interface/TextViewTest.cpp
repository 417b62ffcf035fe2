// BTextView: replacing, inserting and deleting text, word wrap inside the
// text rectangle (UTF-8 aware), a view that only shows its text, and the
// small editor of an editable one.
#include <iterator>
#include <random>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include <TextView.h>

#include "WidgetTestWindow.h"

using namespace widgettest;

namespace {

// The text rectangle is in the view's own coordinates and as wide as its frame, so the width given
// is the one lines wrap at. The caller owns the view until it is added to a window.
BTextView* MakeView(float width = 190)
{
	return new BTextView(BRect(10, 30, 10 + width, 80), "description", BRect(0, 0, width, 50),
		B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW);
}

// A line runs from its own offset to that of the next, or to the end of the text for the last one.
// The newline or spaces it broke at are therefore part of it.
std::string LineText(const BTextView& view, int32 line)
{
	int32 start = view.OffsetAt(line);
	int32 end = line + 1 < view.CountLines() ? view.OffsetAt(line + 1) : view.TextLength();
	return std::string(view.Text() + start, end - start);
}

TEST(TextViewText, SetTextReplacesTheWholeText)
{
	std::unique_ptr<BTextView> view(MakeView());
	const struct {
		const char* text;
		const char* expected;
	} cases[] = {
		{"The HyperText Transfer Protocol.", "The HyperText Transfer Protocol."},
		{"short", "short"},
		{"", ""},
		{nullptr, ""},
		{"(no description)", "(no description)"},
	};
	for (const auto& c : cases) {
		// The nullptr selects the overload taking text runs, not the one taking a length. One view
		// serves the cases in turn, so "short" also shows that nothing of the longer text before
		// it remains.
		view->SetText(c.text, nullptr);
		EXPECT_STREQ(view->Text(), c.expected);
		EXPECT_EQ(view->TextLength(), static_cast<int32>(strlen(c.expected)));
	}
	// Here the second argument is a byte count: 3 keeps "abc", and a negative one counts as
	// nothing.
	view->SetText("abcdef", 3);
	EXPECT_STREQ(view->Text(), "abc");
	view->SetText("abc", -4);
	EXPECT_STREQ(view->Text(), "");
}

TEST(TextViewText, InsertAndDeleteKeepCharactersWhole)
{
	std::unique_ptr<BTextView> view(MakeView());
	view->SetText("héllo");	// é is two bytes, at 1 and 2
	view->Insert(0, "> ", 2);
	EXPECT_STREQ(view->Text(), "> héllo");
	// The text is 8 bytes long, so 100 is pulled back to the end and the insertion appends.
	view->Insert(100, "!", 1);
	EXPECT_STREQ(view->Text(), "> héllo!");
	view->Insert(4, "x", 1);	// inside é: lands before it
	EXPECT_STREQ(view->Text(), "> hxéllo!");
	// The x is at 3 and é now at 4 and 5, so the range shrinks to the single byte at 3.
	view->Delete(3, 5);	// 5 is inside é: the range stops before it
	EXPECT_STREQ(view->Text(), "> héllo!");
	// The same numbers now remove é, which has moved to 3 and 4; this time 5 is a character
	// boundary.
	view->Delete(3, 5);
	EXPECT_STREQ(view->Text(), "> hllo!");
	// The end lies before the start; the two are not swapped.
	view->Delete(5, 2);
	EXPECT_STREQ(view->Text(), "> hllo!") << "an empty range deletes nothing";
	view->Select(0, 2);
	view->Delete();
	EXPECT_STREQ(view->Text(), "hllo!");
	view->Insert("He");	// at the caret, the selection's start
	EXPECT_STREQ(view->Text(), "Hehllo!");
}

TEST(TextViewLayout, WrapsAtSpacesWithinTheTextRect)
{
	std::unique_ptr<BTextView> view(MakeView());
	view->SetText("The HyperText Transfer Protocol. HTTP links point to webservers.");
	ASSERT_GT(view->CountLines(), 1);
	for (int32 line = 0; line < view->CountLines(); line++) {
		EXPECT_LE(view->LineWidth(line), view->TextRect().Width()) << line;
		std::string text = LineText(*view, line);
		EXPECT_NE(text.front(), ' ') << "no line starts with the space it broke at";
		if (line + 1 < view->CountLines()) {
			EXPECT_EQ(text.back(), ' ') << "each line but the last breaks after a space";
		}
	}
	// The first line is as long as it can be: its next word would not fit.
	std::string first = LineText(*view, 0);
	std::string second = LineText(*view, 1);
	std::string longer = first + second.substr(0, second.find(' '));
	BFont font;
	view->GetFont(&font);
	EXPECT_GT(font.StringWidth(longer.c_str()), view->TextRect().Width());
}

TEST(TextViewLayout, NewlinesEndLinesAndLongWordsAreCut)
{
	std::unique_ptr<BTextView> view(MakeView(60));
	view->SetText("one\n\ntwo");
	ASSERT_EQ(view->CountLines(), 3);
	// A newline belongs to the line it ends, so the empty paragraph is a line holding just its
	// newline.
	EXPECT_EQ(LineText(*view, 0), "one\n");
	EXPECT_EQ(LineText(*view, 1), "\n");
	EXPECT_EQ(LineText(*view, 2), "two");

	view->SetText("Überlängenwörterbücher");	// one word, far wider than 60
	ASSERT_GT(view->CountLines(), 1);
	int32 total = 0;
	for (int32 line = 0; line < view->CountLines(); line++) {
		int32 start = view->OffsetAt(line);
		// In UTF-8 the bytes after a character's first have 10 as their top two bits, so the mask
		// gives 0x80 for them: 0xBC & 0xC0 is 0x80.
		EXPECT_NE(static_cast<uint8>(view->Text()[start]) & 0xC0, 0x80)
			<< "line " << line << " starts inside a character";
		EXPECT_LE(view->LineWidth(line), 60) << line;
		// Each piece must hold something visible; an empty line would mean the cutting made no
		// progress.
		EXPECT_GT(view->LineWidth(line), 0) << line;
		total += static_cast<int32>(LineText(*view, line).size());
	}
	EXPECT_EQ(total, view->TextLength()) << "cutting loses no bytes";
}

TEST(TextViewLayout, RunsOfSpacesBreakAsOne)
{
	std::unique_ptr<BTextView> view(MakeView(60));
	view->SetText("word   averyverylongword");
	ASSERT_GE(view->CountLines(), 2);
	EXPECT_EQ(view->OffsetAt(1), 7) << "the next line starts after the whole run";
	// The spaces at the break are in the line's text but not in its width.
	EXPECT_EQ(view->LineWidth(0), view->StringWidth("word"));

	// Breaking after these spaces would leave a first line with nothing to see, so the long word
	// starts on it and is cut where the width ends.
	view->SetText("   averyverylongword");
	EXPECT_EQ(LineText(*view, 0).substr(0, 4), "   a")
		<< "leading spaces are no place to break: the word is cut after them";
}

TEST(TextViewLayout, NarrowRectStillShowsOneCharacterPerLine)
{
	std::unique_ptr<BTextView> view(MakeView(1));
	view->SetText("abc");
	// Even one letter is wider than 1, yet a line takes at least one character. Without that rule
	// the layout could not advance.
	EXPECT_EQ(view->CountLines(), 3);
}

// A long description in several scripts and both directions, in a text
// rectangle too narrow for most of its words: every line starts where a
// cluster does (a letter with its marks, a conjunct, the lam-alef
// ligature, an emoji with its skin tone, a flag), never inside one.
TEST(TextViewLayout, LongMixedDirectionTextIsCutBetweenClusters)
{
	// Each entry is one unit that must stay on one line, and its byte length varies.
	const char* kClusters[] = {"O", "p", "e", "n", "s", " ", "e\xcc\x81", "t", "\xc3\xa9", " ",
		"\xd9\x84\xd8\xa7", "\xd8\xb4", "\xd9\x8a", "\xd8\xa1", " ",	// lam-alef, shin, yeh, hamza
		"\xd9\x85\xd9\x8e", "\xd8\xb9", "\xd9\x8f", " ",	// mim with fatha, ain, damma
		"\xe0\xa4\x95\xe0\xa5\x8d\xe0\xa4\xb7", "\xe0\xa4\xa4\xe0\xa5\x8d\xe0\xa4\xb0\xe0\xa4\xbf",
		"\xe0\xa4\xaf", " ",	// ksha, tri, ya
		"\xe0\xa4\xb9\xe0\xa4\xbf", "\xe0\xa4\xa8\xe0\xa5\x8d\xe0\xa4\xa6\xe0\xa5\x80", " ",	// hi, ndi
		"\xd7\xa9\xd7\x81", "\xd7\x9c", "\xd7\x95", "\xd7\x9d", " ",	// shin with its dot, lamed, vav, mem
		"\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd", "\xf0\x9f\x87\xab\xf0\x9f\x87\xb7", " "};	// thumbs up, skin tone; a flag
	std::string text;
	std::set<int32> starts;
	for (int repeat = 0; repeat < 4; repeat++) {
		for (const char* cluster : kClusters) {
			// The offset is taken before the entry is appended, so it is that of its first byte.
			// The first six entries are one byte each and the seventh is three, so 6 and 9 are in
			// the set while 7 and 8 are not.
			starts.insert(static_cast<int32>(text.size()));
			text += cluster;
		}
	}
	std::unique_ptr<BTextView> view(MakeView(14));
	view->SetText(text.c_str());
	ASSERT_GT(view->CountLines(), 20);
	int32 insideWords = 0;
	for (int32 line = 0; line < view->CountLines(); line++) {
		int32 offset = view->OffsetAt(line);
		// A set holds a value at most once, so the count is 1 for a known start and 0 for an
		// offset inside an entry.
		EXPECT_EQ(starts.count(offset), 1u) << "line " << line << " starts inside a cluster: ["
			<< LineText(*view, line) << "]";
		// Counts the lines that do not follow a space, meaning a word was cut. The test for offset
		// 0 comes first so that the byte before the text is not read.
		insideWords += offset > 0 && text[offset - 1] != ' ' ? 1 : 0;
	}
	// Without this the test would also pass for a layout that broke at spaces alone and was never
	// tried inside a word.
	EXPECT_GT(insideWords, 10) << "the width cuts words, not only at spaces";
}

TEST(TextViewLayout, WithoutWordWrapOneLinePerParagraph)
{
	std::unique_ptr<BTextView> view(MakeView(60));
	view->SetWordWrap(false);
	EXPECT_FALSE(view->DoesWordWrap());
	view->SetText("a line that is much wider than sixty units\nsecond");
	// With wrapping off, the newline is the one thing that ends a line here, however wide the
	// text.
	EXPECT_EQ(view->CountLines(), 2);
	// The existing text is laid out again at once, with no new SetText.
	view->SetWordWrap(true);
	EXPECT_GT(view->CountLines(), 2);
	view->SetTextRect(BRect(0, 0, 1000, 50));
	EXPECT_EQ(view->CountLines(), 2) << "a wider text rect lays out again";
}

TEST(TextViewLayout, PointsAndOffsetsAgree)
{
	std::unique_ptr<BTextView> view(MakeView());
	view->SetText("first line\nsecond");
	float height = 0;
	// Offset 11 is the start of "second": ten letters and spaces, then the newline at 10. Its y
	// equals one line height, since one line lies above it.
	BPoint second = view->PointAt(11, &height);
	EXPECT_EQ(second.x, 0);
	EXPECT_EQ(second.y, height);
	EXPECT_GT(height, 0);
	EXPECT_EQ(view->LineAt(11), 1);
	EXPECT_EQ(view->LineAt(3), 0);
	EXPECT_EQ(view->OffsetAt(BPoint(0, height + 1)), 11);
	// Offset 14 is the "o" of "second". A point just inside the character's left edge must lead
	// back to the same offset.
	BPoint third = view->PointAt(14);
	EXPECT_EQ(view->OffsetAt(BPoint(third.x + 1, third.y + 2)), 14);
	// A point beyond the last line gives the end of the text.
	EXPECT_EQ(view->OffsetAt(BPoint(500, 500)), view->TextLength());
	// Both line numbers are included, so 0 to 1 covers two lines.
	EXPECT_EQ(view->TextHeight(0, 1), 2 * height);
}

// Random edits with random bytes, broken UTF-8 included: the layout always
// covers the text exactly, in order, and every line fits unless it is a
// single character.
TEST(TextViewLayout, RandomEditsKeepTheLayoutWhole)
{
	std::unique_ptr<BTextView> view(MakeView(50));
	// A fixed seed, so a failing step comes up again with the same edits.
	std::mt19937 random(20261222);
	BFont font;
	view->GetFont(&font);
	const char* pieces[] = {"a", " ", "\n", "é", "日本", "\xC3", "\x80\x80", "word ",
		"averyveryverylongword", "  "};
	for (int step = 0; step < 2000; step++) {
		int32 length = view->TextLength();
		// Half of the steps insert and a quarter delete. The last quarter mostly leaves the text
		// alone and empties it about once in 50 times, which gives it room to grow between.
		switch (random() % 4) {
			case 0:
			case 1: {
				const char* piece = pieces[random() % std::size(pieces)];
				// The offset runs from -1 to the length, so positions just before the start and
				// right at the end are tried as well.
				view->Insert(int32(random() % (length + 2)) - 1, piece, int32(strlen(piece)));
				break;
			}
			case 2:
				// Adding 1 lets both ends reach the length and avoids a division by zero when the
				// text is empty. The ends are drawn separately, so some ranges are reversed.
				view->Delete(int32(random() % (length + 1)), int32(random() % (length + 1)));
				break;
			case 3:
				if (random() % 50 == 0)
					view->SetText("");
				break;
		}
		int32 lines = view->CountLines();
		// Even an empty text has one line, starting at 0.
		ASSERT_GE(lines, 1);
		ASSERT_EQ(view->OffsetAt(0), 0);
		for (int32 line = 0; line < lines; line++) {
			int32 start = view->OffsetAt(line);
			int32 next = line + 1 < lines ? view->OffsetAt(line + 1) : view->TextLength();
			// Equal offsets are allowed: an empty text gives a line with no bytes.
			ASSERT_LE(start, next) << "step " << step;
			// Spaces at the end of a paragraph's last line hang past the edge.
			std::string shown(view->Text() + start, next - start);
			// For a line of nothing but spaces the search returns npos, and npos + 1 wraps to 0,
			// so the whole string is erased.
			shown.erase(shown.find_last_not_of(" \n") + 1);
			if (font.StringWidth(shown.c_str()) > 50) {
				int32 characters = 0;
				// Counts the bytes that are not UTF-8 continuation bytes, so "日" counts as one
				// character and not three.
				for (char c : shown)
					characters += (static_cast<uint8>(c) & 0xC0) != 0x80 ? 1 : 0;
				ASSERT_EQ(characters, 1)
					<< "step " << step << ": a line too wide is one character: [" << shown << "]";
			}
		}
	}
}

class TextViewWindowTest : public testing::Test {
protected:
	void SetUp() override
	{
		fWindow = new RecordingWindow(BRect(120, 120, 420, 320), {});
		fView = MakeView();
		// The window owns the view from here on, so the fixture does not delete it.
		fWindow->AddChild(fView);
		fWindow->Show();
		Idle();
	}

	void TearDown() override { CloseAndWait(fWindow); }

	// Copies the text while the lock is held, because the pointer from Text() may not outlive the
	// next edit.
	std::string Text()
	{
		std::string text;
		Locked(fWindow, [&] { text = fView->Text(); });
		return text;
	}

	// Waits after the key, so that a following Text() sees its effect.
	void Type(const char* bytes)
	{
		HeadlessScreen::TypeKey(bytes);
		Idle();
	}

	RecordingWindow* fWindow = nullptr;
	BTextView* fView = nullptr;
};

TEST_F(TextViewWindowTest, ViewThatOnlyShowsIgnoresClicksAndKeys)
{
	Locked(fWindow, [&] {
		fView->SetText("(no description)", nullptr);
		fView->MakeEditable(false);
		fView->MakeSelectable(false);
	});
	EXPECT_FALSE(fView->IsEditable());
	EXPECT_FALSE(fView->IsSelectable());
	int32 start = -1;
	int32 end = -1;
	// Noted before the input and compared afterwards. The second pair starts at -2 instead of -1,
	// so two reads that wrote nothing would not look equal.
	Locked(fWindow, [&] { fView->GetSelection(&start, &end); });

	BPoint inside = OnScreen(fWindow, fView, BPoint(20, 5));
	// In a selectable view this drag across the first line would select text.
	HeadlessScreen::MouseDown(inside);
	HeadlessScreen::MoveMouse(OnScreen(fWindow, fView, BPoint(80, 5)));
	HeadlessScreen::MouseUp(OnScreen(fWindow, fView, BPoint(80, 5)));
	Idle();
	Type("x");
	const char backspace[] = {B_BACKSPACE, 0};
	Type(backspace);

	EXPECT_EQ(Text(), "(no description)");
	// Starts as true, so the check fails if the focus is not read.
	bool focus = true;
	int32 afterStart = -2;
	int32 afterEnd = -2;
	Locked(fWindow, [&] {
		focus = fView->IsFocus();
		fView->GetSelection(&afterStart, &afterEnd);
	});
	EXPECT_FALSE(focus) << "a click does not take the focus";
	EXPECT_EQ(afterStart, start);
	EXPECT_EQ(afterEnd, end);
}

TEST_F(TextViewWindowTest, EditableViewTakesTypingAtTheCaret)
{
	Locked(fWindow, [&] { fView->SetText("ac"); });
	// The click gives the view the focus and puts the caret at 2, the end of "ac"; the first key
	// depends on both.
	HeadlessScreen::Click(OnScreen(fWindow, fView, BPoint(150, 5)));	// after the text
	Idle();
	const char left[] = {B_LEFT_ARROW, 0};
	const char right[] = {B_RIGHT_ARROW, 0};
	const char backspace[] = {B_BACKSPACE, 0};
	const char del[] = {B_DELETE, 0};
	const char home[] = {B_HOME, 0};
	const char end[] = {B_END, 0};
	const char enter[] = {B_ENTER, 0};
	// Each row starts from the text and caret the last one left. The caret goes from 2 to 1, to 2
	// after "b", 3 at the end, 5 after the two bytes of é, back to 3, then 0; Delete leaves it
	// there, the right arrow makes it 1, and Enter splits "bc" at that point.
	const struct {
		const char* bytes;
		const char* expected;
	} keys[] = {
		{left, "ac"},
		{"b", "abc"},
		{end, "abc"},
		{"é", "abcé"},
		{backspace, "abc"},	// both bytes of é
		{home, "abc"},
		{del, "bc"},
		{right, "bc"},
		{enter, "b\nc"},
		{"\t", "b\nc"},	// a control key that is not text
	};
	for (const auto& key : keys) {
		Type(key.bytes);
		// The first byte is printed as a number, since control keys have no visible character.
		EXPECT_EQ(Text(), key.expected) << "after " << int(static_cast<uint8>(key.bytes[0]));
	}
}

TEST_F(TextViewWindowTest, SelectableViewSelectsByDragging)
{
	Locked(fWindow, [&] {
		fView->SetText("select some words");
		fView->MakeEditable(false);
	});
	HeadlessScreen::MouseDown(OnScreen(fWindow, fView, BPoint(0, 5)));
	// 400 is far past the view's right edge at 190, so the view must go on following the pointer
	// outside its frame.
	HeadlessScreen::MoveMouse(OnScreen(fWindow, fView, BPoint(400, 5)));
	HeadlessScreen::MouseUp(OnScreen(fWindow, fView, BPoint(400, 5)));
	Idle();
	int32 start = -1;
	int32 end = -1;
	Locked(fWindow, [&] { fView->GetSelection(&start, &end); });
	EXPECT_EQ(start, 0);
	// The length of the text: the selection stops at the last character however far the pointer
	// went.
	EXPECT_EQ(end, 17);
	// All of the text is selected, so an editable view would replace it with the "x".
	Type("x");
	EXPECT_EQ(Text(), "select some words") << "selectable is not editable";
}

}	// namespace
