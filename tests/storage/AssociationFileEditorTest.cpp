// AssociationFileEditor: setting and removing one key of one group, byte for
// byte against the whole expected text, over files with comments, blank
// lines, other groups and keys, the key several times and in other groups,
// no group, no file, no final line ending and CRLF line endings.
#include <AssociationFileEditor.h>

#include <string>

#include <gtest/gtest.h>

#include "AssociationTexts.h"

namespace {

// Feeds whole file texts to AssociationFileEditor and compares the whole text that comes out, so a
// change to an unrelated byte fails as surely as a wrong value. An editor is built from a text,
// Set and Remove change that text, Holds asks whether the key is there, and Text gives the result;
// "no file" is simply the empty string. The tests go from no edit at all through single edits and
// refused ones to several edits on one editor, with the cases laid out as tables.
const char* const kGroup = "Default Applications";
// The tables spell the group and the key out in their texts, so a change here means changing those
// too.
const char* const kKey = "x-scheme-handler/http";

// The argument is the text that stands where the key's line goes. The tables call UsualFile with
// a.desktop, b.desktop or an empty string to get texts that differ in that place.
const std::string kUsualFile = storagetest::UsualFile("x-scheme-handler/http=a.desktop\n");

TEST(AssociationFileEditorTest, AnUneditedFileComesOutAsItWentIn)
{
	// Texts where splitting into lines and joining them again could lose something: no line at
	// all, blank lines alone, a missing last line ending, \n mixed with \r\n, a lone \r, and
	// blanks around a pair or a header.
	const std::string kTexts[] = {
		"",
		"\n",
		"\n\n\n",
		kUsualFile,
		"[Default Applications]\r\nx-scheme-handler/http=a.desktop\r\n",
		"[Default Applications]\nx-scheme-handler/http=a.desktop",
		"mixed\r\nendings\nand a lone\rcarriage return\r",
		"  indented = value  \n\t[Group]\t\nnot a pair\n=no key\n",
	};
	for (const std::string& text : kTexts) {
		SCOPED_TRACE(text);
		EXPECT_EQ(text, AssociationFileEditor(text).Text());
	}
	// The length is given because a string built from the bare literal would stop at the NUL. The
	// 29 bytes are 22 for the header, 1 for its \n, and 6 for k, =, a, NUL, b and \n; a change to
	// the text needs a new count.
	std::string withNul("[Default Applications]\nk=a\0b\n", 29);
	EXPECT_EQ(withNul, AssociationFileEditor(withNul).Text());
}

// If the key is already in the group, Set rewrites its lines where they stand, in whichever
// section that is. Otherwise it adds one line to the group's first section, after the last line
// there that is neither blank nor a comment, or right after the header. Given text/html=a.desktop,
// a blank line and "# next: extras", the new line goes directly below text/html, so the comment
// stays next to the group it introduces. Without the group, header and pair go to the end of the
// text.
TEST(AssociationFileEditorTest, SetChangesOnlyTheLinesOfTheKey)
{
	const struct {
		const char* name;
		std::string before;
		// Added lines take the file's own line ending, and a text without a final ending stays
		// without one: in "[Default Applications]\r\ntext/html=a.desktop" the html line gains \r\n
		// and the new last line has none. The empty text has no ending to copy and gets \n after
		// both lines. The blank line before a new group is left out when the text is empty or its
		// last line is already blank, even if that line holds a space and a tab.
		std::string after;
	} kCases[] = {
		{"no file", "",
			"[Default Applications]\nx-scheme-handler/http=b.desktop\n"},
		{"the key's value, every other line as it was", kUsualFile,
			storagetest::UsualFile("x-scheme-handler/http=b.desktop\n")},
		{"no group: added at the end after a blank line",
			"# only this\n[Added Associations]\nx-scheme-handler/http=a.desktop;\n",
			"# only this\n[Added Associations]\nx-scheme-handler/http=a.desktop;\n"
			"\n[Default Applications]\nx-scheme-handler/http=b.desktop\n"},
		{"no group, the file ends in a blank line", "[Added Associations]\nx=a.desktop\n\n",
			"[Added Associations]\nx=a.desktop\n\n"
			"[Default Applications]\nx-scheme-handler/http=b.desktop\n"},
		{"no group, the file ends in a line of blanks", "# c\n \t\n",
			"# c\n \t\n[Default Applications]\nx-scheme-handler/http=b.desktop\n"},
		{"no group, no final line ending", "# a comment",
			"# a comment\n\n[Default Applications]\nx-scheme-handler/http=b.desktop"},
		{"no key: after the group's last pair, before its trailing comment",
			"[Default Applications]\ntext/html=a.desktop\n\n# next: extras\n"
			"[Added Associations]\ntext/html=c.desktop;\n",
			"[Default Applications]\ntext/html=a.desktop\nx-scheme-handler/http=b.desktop\n\n"
			"# next: extras\n[Added Associations]\ntext/html=c.desktop;\n"},
		{"no key, an empty group: right after its header",
			"[Default Applications]\n\n[Added Associations]\n",
			"[Default Applications]\nx-scheme-handler/http=b.desktop\n\n[Added Associations]\n"},
		{"no key, the group last without a final line ending",
			"[Default Applications]\ntext/html=a.desktop",
			"[Default Applications]\ntext/html=a.desktop\nx-scheme-handler/http=b.desktop"},
		{"the key on the last line without a final line ending",
			"[Default Applications]\nx-scheme-handler/http=a.desktop",
			"[Default Applications]\nx-scheme-handler/http=b.desktop"},
		{"blanks around '=' and before the key go, as xdg-mime reads no such line",
			"[Default Applications]\n  x-scheme-handler/http \t= \ta.desktop\n",
			"[Default Applications]\nx-scheme-handler/http=b.desktop\n"},
		{"blanks after the old value go with it",
			"[Default Applications]\nx-scheme-handler/http=a.desktop  \n",
			"[Default Applications]\nx-scheme-handler/http=b.desktop\n"},
		{"a list becomes the one ID",
			"[Default Applications]\nx-scheme-handler/http=a.desktop;c.desktop;\n",
			"[Default Applications]\nx-scheme-handler/http=b.desktop\n"},
		{"an empty value", "[Default Applications]\nx-scheme-handler/http=\n",
			"[Default Applications]\nx-scheme-handler/http=b.desktop\n"},
		{"the key twice in the group: both set, as readers differ on which counts",
			"[Default Applications]\nx-scheme-handler/http=a.desktop\ntext/html=a.desktop\n"
			"x-scheme-handler/http=c.desktop\n",
			"[Default Applications]\nx-scheme-handler/http=b.desktop\ntext/html=a.desktop\n"
			"x-scheme-handler/http=b.desktop\n"},
		{"the group twice, the key in the second section",
			"[Default Applications]\ntext/html=a.desktop\n[Added Associations]\n"
			"[Default Applications]\nx-scheme-handler/http=a.desktop\n",
			"[Default Applications]\ntext/html=a.desktop\n[Added Associations]\n"
			"[Default Applications]\nx-scheme-handler/http=b.desktop\n"},
		{"the group twice, no key: added to the first section",
			"[Default Applications]\ntext/html=a.desktop\n[Added Associations]\n"
			"[Default Applications]\ntext/plain=a.desktop\n",
			"[Default Applications]\ntext/html=a.desktop\nx-scheme-handler/http=b.desktop\n"
			"[Added Associations]\n[Default Applications]\ntext/plain=a.desktop\n"},
		{"a header with blanks around it",
			" [Default Applications] \t\nx-scheme-handler/http=a.desktop\n",
			" [Default Applications] \t\nx-scheme-handler/http=b.desktop\n"},
		{"other keys that share a prefix, a locale suffix or a comment stay",
			"[Default Applications]\n#x-scheme-handler/http=a.desktop\n"
			"x-scheme-handler/http[de]=a.desktop\nx-scheme-handler/https=a.desktop\n"
			"x-scheme-handler/http-x=a.desktop\nX-Scheme-Handler/HTTP=a.desktop\n",
			"[Default Applications]\n#x-scheme-handler/http=a.desktop\n"
			"x-scheme-handler/http[de]=a.desktop\nx-scheme-handler/https=a.desktop\n"
			"x-scheme-handler/http-x=a.desktop\nX-Scheme-Handler/HTTP=a.desktop\n"
			"x-scheme-handler/http=b.desktop\n"},
		{"a group named alike is another group",
			"[default applications]\nx-scheme-handler/http=a.desktop\n",
			"[default applications]\nx-scheme-handler/http=a.desktop\n"
			"\n[Default Applications]\nx-scheme-handler/http=b.desktop\n"},
		{"a line that is no pair is kept, and the new line follows it",
			"[Default Applications]\nsomething odd\n",
			"[Default Applications]\nsomething odd\nx-scheme-handler/http=b.desktop\n"},
		{"CRLF: the value", "# c\r\n[Default Applications]\r\nx-scheme-handler/http=a.desktop\r\n",
			"# c\r\n[Default Applications]\r\nx-scheme-handler/http=b.desktop\r\n"},
		{"CRLF: a new line", "[Default Applications]\r\ntext/html=a.desktop\r\n\r\n",
			"[Default Applications]\r\ntext/html=a.desktop\r\nx-scheme-handler/http=b.desktop\r\n"
			"\r\n"},
		{"CRLF: a new group", "[Added Associations]\r\ntext/html=a.desktop;\r\n",
			"[Added Associations]\r\ntext/html=a.desktop;\r\n\r\n[Default Applications]\r\n"
			"x-scheme-handler/http=b.desktop\r\n"},
		{"CRLF without a final line ending", "[Default Applications]\r\ntext/html=a.desktop",
			"[Default Applications]\r\ntext/html=a.desktop\r\nx-scheme-handler/http=b.desktop"},
		{"the value already there", "[Default Applications]\nx-scheme-handler/http=b.desktop\n",
			"[Default Applications]\nx-scheme-handler/http=b.desktop\n"},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.name);
		AssociationFileEditor editor(test.before);
		// ASSERT leaves the whole test, so the cases after a refused Set are not run; the EXPECT
		// checks below let the loop go on.
		ASSERT_EQ(B_OK, editor.Set(kGroup, kKey, "b.desktop"));
		EXPECT_EQ(test.after, editor.Text());
		// Holds has to agree with the new text, also where Set had to add the group first.
		EXPECT_TRUE(editor.Holds(kGroup, kKey));
	}
}

// Unlike an added line, which goes into one section, a removal covers each section of the group.
// In the second case the lines for a.desktop, c.desktop (with blanks around key and '=') and
// d.desktop go, while the same key under Added Associations stays. A header left without pairs is
// kept.
TEST(AssociationFileEditorTest, RemoveTakesOutOnlyTheLinesOfTheKey)
{
	const struct {
		const char* name;
		std::string before;
		// When the removed line came last and had no ending, the ending of the line before it goes
		// as well: "text/html=a.desktop\nx-scheme-handler/http=a.desktop" becomes
		// "text/html=a.desktop", so the text still ends without one.
		std::string after;
		// What Remove returns: true if at least one line went, false if no line matched and the
		// text is unchanged.
		bool removed;
	} kCases[] = {
		{"the key's line, every other line as it was", kUsualFile, storagetest::UsualFile(""),
			true},
		{"every line of the key, in each section of the group",
			"[Default Applications]\nx-scheme-handler/http=a.desktop\ntext/html=a.desktop\n"
			" x-scheme-handler/http = c.desktop\n[Added Associations]\n"
			"x-scheme-handler/http=a.desktop;\n[Default Applications]\n"
			"x-scheme-handler/http=d.desktop\n",
			"[Default Applications]\ntext/html=a.desktop\n[Added Associations]\n"
			"x-scheme-handler/http=a.desktop;\n[Default Applications]\n",
			true},
		{"the group's only key: the header stays",
			"[Default Applications]\nx-scheme-handler/http=a.desktop\n\n[Added Associations]\n",
			"[Default Applications]\n\n[Added Associations]\n", true},
		{"the last line, without a final line ending",
			"[Default Applications]\ntext/html=a.desktop\nx-scheme-handler/http=a.desktop",
			"[Default Applications]\ntext/html=a.desktop", true},
		{"CRLF", "[Default Applications]\r\nx-scheme-handler/http=a.desktop\r\ntext/html=a\r\n",
			"[Default Applications]\r\ntext/html=a\r\n", true},
		{"a locale suffix, a comment and other groups stay",
			"[Default Applications]\n#x-scheme-handler/http=a.desktop\n"
			"x-scheme-handler/http[de]=a.desktop\n[Added Associations]\n"
			"x-scheme-handler/http=a.desktop;\n",
			"[Default Applications]\n#x-scheme-handler/http=a.desktop\n"
			"x-scheme-handler/http[de]=a.desktop\n[Added Associations]\n"
			"x-scheme-handler/http=a.desktop;\n",
			false},
		{"no group", "[Added Associations]\nx-scheme-handler/http=a.desktop;\n",
			"[Added Associations]\nx-scheme-handler/http=a.desktop;\n", false},
		{"no file", "", "", false},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.name);
		AssociationFileEditor editor(test.before);
		EXPECT_EQ(test.removed, editor.Remove(kGroup, kKey));
		EXPECT_EQ(test.after, editor.Text());
		// Also checked where nothing was removed: a comment, a [de] line or another group that
		// names the key must not count as holding it.
		EXPECT_FALSE(editor.Holds(kGroup, kKey));
	}
}

// A pair counts if its key, without the blanks around it, stands in some section of the group,
// even a later one. An empty value still counts, but a line without '=' does not. A pair above the
// first header belongs to no group, although the right header follows it.
TEST(AssociationFileEditorTest, HoldsLooksOnlyAtTheKeyInTheGroup)
{
	const struct {
		std::string text;
		bool holds;
	} kCases[] = {
		{kUsualFile, true},
		{"[Default Applications]\n\tx-scheme-handler/http = a.desktop\n", true},
		{"[Default Applications]\nx-scheme-handler/http=\n", true},
		{"[Default Applications]\n[Other]\n[Default Applications]\nx-scheme-handler/http=a\n",
			true},
		{"[Added Associations]\nx-scheme-handler/http=a.desktop\n", false},
		{"x-scheme-handler/http=a.desktop\n[Default Applications]\n", false},
		{"[Default Applications]\n# x-scheme-handler/http=a.desktop\n", false},
		{"[Default Applications]\nx-scheme-handler/http[de]=a.desktop\n", false},
		{"[Default Applications]\nx-scheme-handler/http\n", false},
		{"", false},
	};
	for (const auto& test : kCases) {
		// These cases have no name, so the text itself labels a failure.
		SCOPED_TRACE(test.text);
		EXPECT_EQ(test.holds, AssociationFileEditor(test.text).Holds(kGroup, kKey));
	}
}

// What would not read back as written is refused, and the text stays.
TEST(AssociationFileEditorTest, SetRefusesWhatWouldNotReadBack)
{
	// Each row breaks the format in its own way. A ']' or a line break would spoil the header; a
	// key that starts with '#' or '[' would turn the line into a comment or a header; "a=b" would
	// read back as key a with the value "b=b.desktop". Blanks at the ends would be dropped on
	// reading, "\nx=y" would add a second pair, and a trailing \r would pass for part of the line
	// ending. Control characters inside a key or value are refused too.
	const struct {
		const char* group;
		const char* key;
		// In "b\x7f.desktop" the full stop ends the hex escape; a hex digit in its place would be
		// read as part of it.
		const char* value;
	} kCases[] = {
		{"", kKey, "b.desktop"},
		{"Default]Applications", kKey, "b.desktop"},
		{"Default\nApplications", kKey, "b.desktop"},
		{kGroup, "", "b.desktop"},
		{kGroup, "a=b", "b.desktop"},
		{kGroup, "#comment", "b.desktop"},
		{kGroup, "[Group]", "b.desktop"},
		{kGroup, " x-scheme-handler/http", "b.desktop"},
		{kGroup, "x-scheme-handler/http ", "b.desktop"},
		{kGroup, "x-scheme\thandler/http", "b.desktop"},
		{kGroup, kKey, "b.desktop\nx=y"},
		{kGroup, kKey, "b.desktop\r"},
		{kGroup, kKey, " b.desktop"},
		{kGroup, kKey, "b\x7f.desktop"},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(std::string(test.group) + " / " + test.key + " / " + test.value);
		// The starting text already holds the key with a.desktop, so a Set that returned an error
		// but had still touched the value would show in Text().
		AssociationFileEditor editor(kUsualFile);
		EXPECT_EQ(B_BAD_VALUE, editor.Set(test.group, test.key, test.value));
		EXPECT_EQ(kUsualFile, editor.Text());
	}
}

// Edits add up: each sees the text that the one before left.
TEST(AssociationFileEditorTest, SetThenRemoveLeavesTheFileAsItWas)
{
	// Both texts already have the group. Remove keeps the header, so a text to which Set had to
	// add the group would not come back as it was.
	const char* const kTexts[] = {
		"[Default Applications]\ntext/html=a.desktop\n\n[Added Associations]\n",
		"[Default Applications]\r\ntext/html=a.desktop",
	};
	for (const char* text : kTexts) {
		SCOPED_TRACE(text);
		AssociationFileEditor editor(text);
		ASSERT_EQ(B_OK, editor.Set(kGroup, kKey, "b.desktop"));
		// This line goes below the http line just added, which is now the group's last pair. In
		// the second text the html and http lines have gained \r\n by then, and the ftp line ends
		// the text without one.
		ASSERT_EQ(B_OK, editor.Set(kGroup, "x-scheme-handler/ftp", "c.desktop"));
		EXPECT_TRUE(editor.Remove(kGroup, kKey));
		// In the second text ftp is again the last line, so removing it also takes the \r\n that
		// the first Set put after text/html.
		EXPECT_TRUE(editor.Remove(kGroup, "x-scheme-handler/ftp"));
		EXPECT_EQ(text, editor.Text());
	}
}

}	// namespace
