// KeyFile: the lines of a key file (groups, keys, locales, comments and
// what is skipped), string escapes and lists, booleans, localized values,
// and reading files that are too large or not files.
#include <KeyFile.h>
#include <MessagesLocale.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ScopedVariable.h"
#include "SpecialNodes.h"
#include "StorageFixtures.h"
#include "TestEnvironment.h"

namespace {

// Feeds small key files to KeyFile as text and checks both what it keeps and what Problems()
// reports, with lines counted from 1. SetTo splits text into groups, keys and raw values; escapes,
// lists, booleans and translations are interpreted later, by Unescape, SplitList, GetBoolean and
// GetLocaleString. MessagesLocale supplies the order in which translations are tried, taken from a
// given name or from the environment. Load puts a file's content through the same parser, after
// refusing what is no regular file or is too large.
typedef std::vector<std::string> Strings;

TEST(KeyFileTest, LinesGroupsAndKeys)
{
	KeyFile file;
	file.SetTo(
		"# a comment before any group\n"
		"\n"
		"[Desktop Entry]\n"
		"Name=Viewer\n"
		"Name[de]=Betrachter\n"
		"Name[sr_RS.UTF-8@latin]=Pregledač\n"
		"  Exec = viewer %u\n"
		"   # an indented comment\n"
		"Comment=  two leading blanks go, trailing stay  \n"
		"Empty=\n"
		"Path=/a=b\r\n"
		"\n"
		"[Desktop Action New]\n"
		"Name=New window\n");
	EXPECT_TRUE(file.Problems().empty());
	EXPECT_TRUE(file.HasGroup("Desktop Entry"));
	EXPECT_TRUE(file.HasGroup("Desktop Action New"));
	// Keys come back sorted, not in file order, and a localized key is listed under its name
	// without the encoding.
	EXPECT_EQ(file.Keys("Desktop Entry"), (Strings{"Comment", "Empty", "Exec", "Name",
		"Name[de]", "Name[sr_RS@latin]", "Path"}));
	// Values are split off at the first equals sign, so "/a=b" stays whole, and the carriage
	// return before the line end is not part of it. Blanks around the key and before the value go.
	const struct {
		const char* group;
		const char* key;
		const char* locale;
		const char* raw;
	} kCases[] = {
		{"Desktop Entry", "Name", "", "Viewer"},
		{"Desktop Entry", "Name", "de", "Betrachter"},
		// The encoding of a key's locale is dropped, as when matching.
		{"Desktop Entry", "Name", "sr_RS@latin", "Pregledač"},
		{"Desktop Entry", "Exec", "", "viewer %u"},
		{"Desktop Entry", "Comment", "", "two leading blanks go, trailing stay  "},
		{"Desktop Entry", "Empty", "", ""},
		{"Desktop Entry", "Path", "", "/a=b"},
		{"Desktop Action New", "Name", "", "New window"},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(std::string(test.group) + "/" + test.key + "[" + test.locale + "]");
		const std::string* raw = file.RawValue(test.group, test.key, test.locale);
		ASSERT_NE(raw, nullptr);
		EXPECT_EQ(*raw, test.raw);
	}
	// RawValue looks up exactly the locale asked for; falling back to the plain key is left to
	// GetLocaleString.
	EXPECT_EQ(file.RawValue("Desktop Entry", "Name", "fr"), nullptr);
	EXPECT_EQ(file.RawValue("Desktop Entry", "name"), nullptr);	// keys keep their case
	EXPECT_EQ(file.RawValue("Missing", "Name"), nullptr);
}

TEST(KeyFileTest, BadLinesAreSkippedAndReported)
{
	const struct {
		const char* line;
		const char* problem;
	} kCases[] = {
		{"no equals sign", "neither a group"},
		{"Key With Space=1", "malformed key name"},
		{"Key_Underscore=1", "malformed key name"},
		{"=value", "malformed key name"},
		{"Name[]=x", "malformed key name"},
		{"Name[de=x", "malformed key name"},
		{"Name[d e]=x", "malformed key name"},
		{"Bad\xff=x", "not UTF-8"},
		{"Name=\xc3\x28", "not UTF-8"},
		{"Name=\xed\xa0\x80", "not UTF-8"},	// a surrogate
		{"Name=\xc0\xaf", "not UTF-8"},	// overlong
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.line);
		KeyFile file;
		// The bad line is always the third, between two good ones, so the test sees that parsing
		// goes on after it and that the line number is right.
		file.SetTo(std::string("[Group]\nBefore=1\n") + test.line + "\nAfter=2\n");
		ASSERT_EQ(file.Problems().size(), 1u);
		EXPECT_EQ(file.Problems()[0].line, 3);
		EXPECT_NE(file.Problems()[0].text.find(test.problem), std::string::npos)
			<< file.Problems()[0].text;
		EXPECT_EQ(file.Keys("Group"), (Strings{"After", "Before"}));
	}

	KeyFile nul;
	// The length is given because a C string would end at the zero byte: 8 bytes of header, 9 of
	// the Name line and 8 of the After line make 25.
	nul.SetTo(std::string("[Group]\nName=a\0b\nAfter=2\n", 25));
	ASSERT_EQ(nul.Problems().size(), 1u);
	// The whole line is dropped; the value is not cut short at the zero byte.
	EXPECT_EQ(nul.Keys("Group"), (Strings{"After"}));
}

TEST(KeyFileTest, AssociationFilesHaveTypeNamesForKeys)
{
	const char* kText =
		"[Added Associations]\n"
		"x-scheme-handler/http=a.desktop;\n"
		"text/x-c++src=b.desktop;\n"
		"Name[de]=not a type\n"
		"bad key=c.desktop\n";
	// With this syntax slashes and plus signs may stand in a key, while a locale in brackets or a
	// blank makes it malformed.
	KeyFile types(KeyFile::KeySyntax::kTypeNames);
	types.SetTo(kText);
	EXPECT_EQ(types.Keys("Added Associations"), (Strings{"text/x-c++src", "x-scheme-handler/http"}));
	ASSERT_EQ(types.Problems().size(), 2u);
	EXPECT_EQ(types.Problems()[0].line, 4);
	EXPECT_NE(types.Problems()[1].text.find("malformed type name"), std::string::npos);

	// A desktop entry's reader takes none of them but the localized key.
	KeyFile entry;
	entry.SetTo(kText);
	EXPECT_EQ(entry.Keys("Added Associations"), (Strings{"Name[de]"}));
}

TEST(KeyFileTest, GroupHeadersRepeatsAndKeysOutsideGroups)
{
	KeyFile file;
	file.SetTo(
		"Orphan=1\n"
		"[Group]\n"
		"Name=first\n"
		"Name=second\n"
		"[Other]\n"
		"Key=x\n"
		"[Group]\n"
		"Extra=y\n"
		"[Broken\n"
		"Lost=1\n"
		"[Bad]Name]\n"
		"[]\n"
		"[Tail]  \n"
		"Kept=1\n");
	std::vector<int32> lines;
	for (const KeyFile::Problem& problem : file.Problems())
		lines.push_back(problem.line);
	EXPECT_EQ(lines, (std::vector<int32>{1, 4, 7, 9, 10, 11, 12}));
	// As the desktop's tools read them: the last value of a repeated key,
	// a repeated group continuing the first.
	EXPECT_EQ(*file.RawValue("Group", "Name"), "second");
	EXPECT_EQ(*file.RawValue("Group", "Extra"), "y");
	EXPECT_FALSE(file.HasGroup("Broken"));
	EXPECT_FALSE(file.HasGroup("Bad]Name"));
	EXPECT_EQ(*file.RawValue("Tail", "Kept"), "1");
}

TEST(KeyFileTest, KeepsOnlyTheGroupsAskedFor)
{
	KeyFile file;
	file.SetTo("[Desktop Entry]\nName=x\n[Desktop Action A]\nbad line\nName=y\n"
		"[Desktop Entry]\nbroken line\n", {"Desktop Entry"});
	EXPECT_TRUE(file.HasGroup("Desktop Entry"));
	EXPECT_FALSE(file.HasGroup("Desktop Action A"));
	// The lines of a group that is not kept are not looked at.
	ASSERT_EQ(file.Problems().size(), 2u);
	EXPECT_EQ(file.Problems()[0].line, 6);
	EXPECT_EQ(file.Problems()[1].line, 7);
}

TEST(KeyFileTest, StringEscapes)
{
	// A null value marks input that must fail. Escapes are read in pairs from the left: in the raw
	// text \\s the two backslashes form one, and the s after them is plain, not a blank.
	const struct {
		const char* raw;
		status_t status;
		const char* value;
	} kCases[] = {
		{"plain", B_OK, "plain"},
		{"\\sleading", B_OK, " leading"},
		{"a\\nb\\tc\\rd", B_OK, "a\nb\tc\rd"},
		{"back\\\\slash", B_OK, "back\\slash"},
		{"\\\\s", B_OK, "\\s"},
		{"semi\\;colon", B_BAD_DATA, nullptr},	// only lists know \;
		{"unknown\\q", B_BAD_DATA, nullptr},
		{"quote\\\"", B_BAD_DATA, nullptr},
		{"trailing\\", B_BAD_DATA, nullptr},
		{"", B_OK, ""},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.raw);
		// A failed call must not leave a half converted string behind, so the result starts with a
		// mark that has to survive.
		std::string value = "unchanged";
		EXPECT_EQ(KeyFile::Unescape(test.raw, &value), test.status);
		EXPECT_EQ(value, test.value != nullptr ? test.value : "unchanged");
	}
}

// What Escape writes, Unescape reads back as it was.
TEST(KeyFileTest, EscapedStringsReadBack)
{
	// Just the leading blank becomes \s, because reading strips blanks before a value but keeps
	// inner and trailing ones. A semicolon stays bare, since Unescape refuses \; outside lists.
	const struct {
		const char* value;
		const char* raw;
	} kCases[] = {
		{"plain", "plain"},
		{" leading and inner blanks ", "\\sleading and inner blanks "},
		{"a\nb\tc\rd", "a\\nb\\tc\\rd"},
		{"back\\slash \\s", "back\\\\slash \\\\s"},
		{"semi;colon", "semi;colon"},
		{"", ""},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.value);
		EXPECT_EQ(KeyFile::Escape(test.value), test.raw);
		std::string value;
		EXPECT_EQ(KeyFile::Unescape(KeyFile::Escape(test.value), &value), B_OK);
		EXPECT_EQ(value, test.value);
	}
}

TEST(KeyFileTest, StringLists)
{
	// Empty items are dropped, so ";;a;;" has one. In the raw text a\\;b the backslashes pair up
	// first, which leaves the semicolon a separator; in a\;b it is part of the item.
	const struct {
		const char* raw;
		status_t status;
		Strings items;
	} kCases[] = {
		{"a;b;c;", B_OK, {"a", "b", "c"}},
		{"a;b;c", B_OK, {"a", "b", "c"}},
		{"one", B_OK, {"one"}},
		{"", B_OK, {}},
		{";;a;;", B_OK, {"a"}},
		{"a\\;b;c", B_OK, {"a;b", "c"}},
		// An escaped backslash, then a separator.
		{"a\\\\;b", B_OK, {"a\\", "b"}},
		{"a\\sb;\\tc", B_OK, {"a b", "\tc"}},
		{"x-scheme-handler/http;x-scheme-handler/https;", B_OK,
			{"x-scheme-handler/http", "x-scheme-handler/https"}},
		{"a;b\\q;", B_BAD_DATA, {"unchanged"}},
		{"a\\", B_BAD_DATA, {"unchanged"}},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.raw);
		// The mark must be replaced on success, even by an empty list, and kept on failure: the
		// valid "a" before the bad "b\q" is not handed out.
		Strings items = {"unchanged"};
		EXPECT_EQ(KeyFile::SplitList(test.raw, &items), test.status);
		EXPECT_EQ(items, test.items);
	}
}

TEST(KeyFileTest, Booleans)
{
	// The match is exact: capitals are refused, and so is "true " because trailing blanks belong
	// to the value.
	const struct {
		const char* raw;
		status_t status;
		bool value;
	} kCases[] = {
		{"true", B_OK, true},
		{"false", B_OK, false},
		// Older entries' forms, which the desktop's tools still accept.
		{"1", B_OK, true},
		{"0", B_OK, false},
		{"True", B_BAD_DATA, false},
		{"yes", B_BAD_DATA, false},
		{"true ", B_BAD_DATA, false},
		{"", B_BAD_DATA, false},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.raw);
		KeyFile file;
		file.SetTo(std::string("[G]\nKey=") + test.raw + "\n");
		bool value = false;
		EXPECT_EQ(file.GetBoolean("G", "Key", &value), test.status);
		EXPECT_EQ(value, test.value);
	}
	KeyFile file;
	// Starting from true shows that a missing key leaves the caller's default alone.
	bool value = true;
	EXPECT_EQ(file.GetBoolean("G", "Missing", &value), B_NAME_NOT_FOUND);
	EXPECT_TRUE(value);
}

TEST(KeyFileTest, LocalizedValuesFollowTheLocaleOrder)
{
	const std::string kText =
		"[G]\n"
		"Name=plain\n"
		"Name[sr]=sr\n"
		"Name[sr@latin]=sr@latin\n"
		"Name[sr_RS]=sr_RS\n"
		"Name[sr_RS@latin]=sr_RS@latin\n"
		"Name[de_DE]=de_DE\n"
		"Name[fr]=bad\\q\n"
		"Name[pt_BR]=pt_BR\n";
	// The order is language with country and modifier, with country, with modifier, language
	// alone, then the plain key. For sr_ME@latin the first two have no key, so sr@latin is taken
	// before sr.
	const struct {
		const char* locale;
		const char* name;
	} kCases[] = {
		{"sr_RS.UTF-8@latin", "sr_RS@latin"},
		{"sr_RS.UTF-8", "sr_RS"},
		{"sr_ME@latin", "sr@latin"},
		{"sr_ME", "sr"},
		{"sr", "sr"},
		{"de_DE.ISO-8859-1@euro", "de_DE"},
		{"de_AT", "plain"},	// no Name[de]: the plain key, not another country's
		{"pt", "plain"},
		{"fr_FR.UTF-8", "plain"},	// a malformed translation falls through
		{"C.UTF-8", "plain"},
		{"POSIX", "plain"},
		{"", "plain"},
	};
	KeyFile file;
	file.SetTo(kText);
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.locale);
		std::string name;
		// The call succeeds even where no translation fits or the fitting one is malformed,
		// because the plain Name is there to fall back on.
		ASSERT_EQ(file.GetLocaleString("G", "Name", MessagesLocale(test.locale), &name), B_OK);
		EXPECT_EQ(name, test.name);
	}
}

TEST(KeyFileTest, TheLocaleComesFromLcAllThenLcMessagesThenLang)
{
	// A null pointer stands for a variable that is not set. LC_ALL=C wins over LANG=de_DE and
	// gives no candidates, so it means untranslated text and does not pass the choice on to LANG.
	const struct {
		const char* all;
		const char* messages;
		const char* lang;
		const char* name;
		Strings candidates;
	} kCases[] = {
		{"de_DE.UTF-8", "fr_FR", "it_IT", "de_DE.UTF-8", {"de_DE", "de"}},
		{nullptr, "fr_FR@euro", "it_IT", "fr_FR@euro", {"fr_FR@euro", "fr_FR", "fr@euro", "fr"}},
		{"", "", "it", "it", {"it"}},	// empty counts as unset
		{nullptr, nullptr, "ca@valencia", "ca@valencia", {"ca@valencia", "ca"}},
		{nullptr, nullptr, nullptr, "", {}},
		{"C", nullptr, "de_DE", "C", {}},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.name);
		lwtest::ScopedVariable all("LC_ALL", test.all);
		lwtest::ScopedVariable messages("LC_MESSAGES", test.messages);
		lwtest::ScopedVariable lang("LANG", test.lang);
		MessagesLocale locale = MessagesLocale::Current();
		EXPECT_EQ(locale.Name(), test.name);
		EXPECT_EQ(locale.Candidates(), test.candidates);
	}
}

TEST(KeyFileTest, LoadingFiles)
{
	std::string folder = lwtest::MakeTemporaryFolder("keyfile");
	storagetest::WriteFile(folder + "/entry", "[G]\nKey=value\n");
	KeyFile file;
	ASSERT_EQ(file.Load(folder + "/entry"), B_OK);
	EXPECT_EQ(*file.RawValue("G", "Key"), "value");

	EXPECT_EQ(file.Load(folder + "/missing"), B_ENTRY_NOT_FOUND);
	// The failed load also dropped the group read before, so old values cannot be taken for those
	// of the file asked for.
	EXPECT_FALSE(file.HasGroup("G"));
	EXPECT_EQ(file.Load(folder), B_IS_A_DIRECTORY);

	// A pipe is refused without blocking on it.
	lwtest::SpecialNode pipe = lwtest::SpecialNode::NamedPipe(folder + "/pipe", "[G]\n");
	EXPECT_EQ(file.Load(folder + "/pipe"), B_BAD_TYPE);

	// The header's 4 bytes put the file just over the limit. The filler is one long comment line,
	// so size is the sole reason to refuse it.
	std::string large = "[G]\n" + std::string(KeyFile::kMaximumSize, '#');
	storagetest::WriteFile(folder + "/large", large);
	EXPECT_EQ(file.Load(folder + "/large"), B_BAD_DATA);
	EXPECT_FALSE(file.HasGroup("G"));
}

}	// namespace
