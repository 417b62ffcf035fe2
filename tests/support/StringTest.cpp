// BString: searching and replacing with and without case, the edits that
// clamp their offsets, and comparison.
#include <String.h>

#include <gtest/gtest.h>

namespace {

// Checks BString on literal texts, with tables for searching and replacing and step-by-step edits
// elsewhere, where each expectation builds on the previous edit. Offsets and lengths count bytes,
// and a failed search gives B_ERROR. Out-of-range edits are cut to the text or do nothing.
TEST(StringTest, FindFirstAndIFindFirst)
{
	const BString text("application/x-vnd.Be.URL.http");
	// A match may start at "from" itself: "x-vnd" lies at 12, so it is found from 12 but not from
	// 13. An empty pattern matches at 0, and an offset outside the text finds nothing.
	struct Case {
		const char* pattern;
		int32 from;
		int32 exact;
		int32 folded;
	} cases[] = {
		{"URL", 0, 21, 21},
		{"url", 0, B_ERROR, 21},
		{"APPLICATION", 0, B_ERROR, 0},
		{"http", 0, 25, 25},
		{"HTTP", 26, B_ERROR, B_ERROR},
		{"x-vnd", 12, 12, 12},
		{"x-vnd", 13, B_ERROR, B_ERROR},
		{"missing", 0, B_ERROR, B_ERROR},
		{"", 0, 0, 0},
		{"a", 1000, B_ERROR, B_ERROR},
		{"a", -1, B_ERROR, B_ERROR},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(testing::Message() << c.pattern << " from " << c.from);
		EXPECT_EQ(text.FindFirst(c.pattern, c.from), c.exact);
		EXPECT_EQ(text.IFindFirst(c.pattern, c.from), c.folded);
	}
	EXPECT_EQ(text.IFindFirst(BString("be.url.")), 18);
	EXPECT_EQ(text.FindFirst('/'), 11);
	EXPECT_EQ(text.FindLast('.'), 24);
	EXPECT_EQ(text.FindLast("p"), 28);
	EXPECT_EQ(text.FindFirst('#'), B_ERROR);
	// The cast picks the string overload among those that take a character or a BString.
	EXPECT_EQ(text.FindFirst((const char*)nullptr), B_ERROR);
}

TEST(StringTest, ReplaceAllAndIReplaceAll)
{
	// Matches before "from" stay: from 1, the "Foo" at 0 survives. A null replacement deletes the
	// matches, and an empty pattern changes nothing.
	struct Case {
		const char* text;
		const char* pattern;
		const char* replacement;
		int32 from;
		bool foldCase;
		const char* expected;
	} cases[] = {
		{"a.b.c", ".", "::", 0, false, "a::b::c"},
		{"Foo foo FOO", "foo", "x", 0, false, "Foo x FOO"},
		{"Foo foo FOO", "foo", "x", 0, true, "x x x"},
		{"Foo foo FOO", "foo", "x", 1, true, "Foo x x"},
		// The replacement holds the pattern: no endless loop, no rescan.
		{"aa", "a", "aa", 0, false, "aaaa"},
		{"AbAb", "ab", "ab-AB", 0, true, "ab-ABab-AB"},
		{"unchanged", "", "x", 0, true, "unchanged"},
		{"unchanged", "", "x", 0, false, "unchanged"},
		{"cut me", " me", nullptr, 0, false, "cut"},
		{"short", "s", "S", 99, false, "short"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(testing::Message() << c.text << " / " << c.pattern);
		BString text(c.text);
		if (c.foldCase)
			text.IReplaceAll(c.pattern, c.replacement, c.from);
		else
			text.ReplaceAll(c.pattern, c.replacement, c.from);
		EXPECT_STREQ(text.String(), c.expected);
	}
}

TEST(StringTest, CaseChangesFoldOnlyAsciiLetters)
{
	BString text("Mixed-CASE 42 \xC3\x84");
	text.ToLower();
	EXPECT_STREQ(text.String(), "mixed-case 42 \xC3\x84");
	text.ToUpper();
	EXPECT_STREQ(text.String(), "MIXED-CASE 42 \xC3\x84");
	// The last character takes two bytes in UTF-8, so 14 ASCII characters and this one make 15
	// characters but 16 bytes.
	EXPECT_EQ(text.CountChars(), 15);
	EXPECT_EQ(text.Length(), 16);
}

TEST(StringTest, EditsClampTheirRange)
{
	BString text("0123456789");
	text.Truncate(20);
	EXPECT_EQ(text.Length(), 10);
	text.Remove(8, 100);
	EXPECT_STREQ(text.String(), "01234567");
	// A negative offset, an offset past the end and a zero length each leave the text as it is.
	text.Remove(-1, 2).Remove(50, 2).Remove(2, 0);
	EXPECT_STREQ(text.String(), "01234567");
	text.Remove(2, 3);
	EXPECT_STREQ(text.String(), "01567");

	BString part;
	text.CopyInto(part, 1, 3);
	EXPECT_STREQ(part.String(), "156");
	text.CopyInto(part, 3, 100);
	EXPECT_STREQ(part.String(), "67");
	text.CopyInto(part, 99, 1);
	EXPECT_STREQ(part.String(), "");
	BString self("abcdef");
	// Source and target are one string here, so the copied range must survive the overwriting of
	// the text.
	self.CopyInto(self, 2, 3);
	EXPECT_STREQ(self.String(), "cde");

	// A negative length counts as 0 and empties the string.
	text.Truncate(-3);
	EXPECT_STREQ(text.String(), "");
	EXPECT_EQ(text.ByteAt(0), '\0');
	EXPECT_EQ(BString("ab")[5], '\0');
}

TEST(StringTest, BuildingAndBoundedCopies)
{
	BString text("abc", 2);
	EXPECT_STREQ(text.String(), "ab");
	text.SetTo("xyz", 10);
	EXPECT_STREQ(text.String(), "xyz");
	text.SetTo(nullptr);
	EXPECT_STREQ(text.String(), "");

	// The casts choose the overloads; 4000000000 does not fit an int32, nor -9000000000 any 32-bit
	// type, so narrowing would show. The float prints with two decimals.
	text << "n=" << (int32)-3 << ' ' << (uint32)4000000000u << ' ' << (int64)-9000000000LL
		 << ' ' << 1.5f;
	EXPECT_STREQ(text.String(), "n=-3 4000000000 -9000000000 1.50");
	text.SetTo("mid");
	text.Prepend("<").Append(">").Append("!!!", 1);
	text += BString("?");
	EXPECT_STREQ(text.String(), "<mid>!?");

	BString moved(std::move(text));
	EXPECT_STREQ(moved.String(), "<mid>!?");
	// The moved-from string must still be a usable empty string.
	EXPECT_STREQ(text.String(), "");
}

TEST(StringTest, Comparisons)
{
	EXPECT_EQ(BString("abc").Compare("abd"), -1);
	EXPECT_EQ(BString("abd").Compare(BString("abc")), 1);
	EXPECT_EQ(BString("ABC").ICompare("abc"), 0);
	// A text that is a prefix of the other, ignoring case, sorts first.
	EXPECT_LT(BString("abc").ICompare("ABCD"), 0);
	EXPECT_GT(BString("b").ICompare("A"), 0);
	EXPECT_TRUE(BString("x") == "x");
	EXPECT_TRUE("x" == BString("x"));
	EXPECT_TRUE("x" != BString("X"));
	EXPECT_TRUE(BString("a") < BString("b"));
	EXPECT_TRUE(BString("b") > BString("a"));
	// A null pointer compares like an empty string.
	EXPECT_EQ(BString().Compare((const char*)nullptr), 0);
}

}	// namespace
