// DesktopSignature: desktop IDs to application signatures and back, the
// signatures being valid type names, the texts that are no signature of an
// ID, and the IDs whose signatures the type database takes as one.
#include <DesktopSignature.h>
#include <MimeType.h>

#include <string>

#include <gtest/gtest.h>

namespace {

// Drives the static calls of DesktopSignature with tables of literal cases and one loop over byte
// values; the tests share no state and can run in any order. FromDesktopID drops the ".desktop"
// suffix, percent-escapes what a type name can't hold and puts a fixed prefix in front, and
// ToDesktopID undoes this. Both return a status and write their result through a pointer.
// CollisionKey works on finished signatures, so the collision cases convert both IDs first.
TEST(DesktopSignatureTest, BothWays)
{
	// An ID's own '%' has to be escaped too: "%41.desktop" becomes "%2541", as a bare "%41" would
	// read as an escaped 'A'. Only the last suffix is dropped, so ".desktop.desktop" keeps one.
	// The 213 x's are the longest name that fits: 26 bytes of prefix and 213 make 239, and the NUL
	// makes 240.
	const struct {
		std::string id;
		std::string signature;
	} kCases[] = {
		{"firefox-esr.desktop", "application/x-vnd.desktop.firefox-esr"},
		{"org.gnome.Evolution.desktop", "application/x-vnd.desktop.org.gnome.Evolution"},
		{"kde-org.kde.kmail2.desktop", "application/x-vnd.desktop.kde-org.kde.kmail2"},
		{"a_b+c~d!e#f$g&h'i*j^k`l{m|n}o.desktop",
			"application/x-vnd.desktop.a_b+c~d!e#f$g&h'i*j^k`l{m|n}o"},
		{"my app.desktop", "application/x-vnd.desktop.my%20app"},
		{"100%.desktop", "application/x-vnd.desktop.100%25"},
		{"%41.desktop", "application/x-vnd.desktop.%2541"},
		{"caf\xc3\xa9.desktop", "application/x-vnd.desktop.caf%C3%A9"},
		{"a(b)c[d]e@f:g,h;i=j\"k\\l<m>n?o.desktop",
			"application/x-vnd.desktop.a%28b%29c%5Bd%5De%40f%3Ag%2Ch%3Bi%3Dj%22k%5Cl%3Cm%3En%3Fo"},
		{"tab\there.desktop", "application/x-vnd.desktop.tab%09here"},
		{".desktop.desktop", "application/x-vnd.desktop..desktop"},
		{std::string(213, 'x') + ".desktop", "application/x-vnd.desktop." + std::string(213, 'x')},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.id);
		std::string signature;
		// A failed ASSERT ends the whole test, not just this case, since the checks below need the
		// signature.
		ASSERT_EQ(DesktopSignature::FromDesktopID(test.id, &signature), B_OK);
		EXPECT_EQ(signature, test.signature);
		EXPECT_TRUE(BMimeType::IsValid(signature.c_str()));
		EXPECT_TRUE(DesktopSignature::IsDesktopSignature(signature));
		std::string id;
		ASSERT_EQ(DesktopSignature::ToDesktopID(signature, &id), B_OK);
		EXPECT_EQ(id, test.id);
	}
}

TEST(DesktopSignatureTest, EveryByteGoesThereAndBack)
{
	for (int c = 1; c < 256; c++) {
		// NUL, left out by the loop's start at 1, and '/' can't be part of an ID; FromDesktopID
		// refuses both.
		if (c == '/')
			continue;
		std::string id = std::string("a") + static_cast<char>(c) + "b.desktop";
		SCOPED_TRACE(c);
		std::string signature, back;
		ASSERT_EQ(DesktopSignature::FromDesktopID(id, &signature), B_OK);
		EXPECT_TRUE(BMimeType::IsValid(signature.c_str())) << signature;
		ASSERT_EQ(DesktopSignature::ToDesktopID(signature, &back), B_OK);
		EXPECT_EQ(back, id);
	}
}

TEST(DesktopSignatureTest, TextsThatAreNoIDOrSignature)
{
	// The limit counts the escaped form: 72 spaces become 216 bytes, which with the prefix of 26
	// make 242. The explicit length of 11 keeps the text after the embedded NUL in the string.
	const struct {
		std::string id;
		status_t status;
	} kIDs[] = {
		{"", B_BAD_VALUE},
		{".desktop", B_BAD_VALUE},
		{"viewer", B_BAD_VALUE},
		{"viewer.desktop.bak", B_BAD_VALUE},
		{"viewer.DESKTOP", B_BAD_VALUE},
		{"kde/viewer.desktop", B_BAD_VALUE},
		{std::string("a\0b.desktop", 11), B_BAD_VALUE},
		// 240 bytes with the NUL: one byte too many.
		{std::string(214, 'x') + ".desktop", B_NAME_TOO_LONG},
		{std::string(72, ' ') + ".desktop", B_NAME_TOO_LONG},
	};
	for (const auto& test : kIDs) {
		SCOPED_TRACE(test.id);
		// A marker value shows that a failed call leaves the caller's string alone.
		std::string signature = "unchanged";
		EXPECT_EQ(DesktopSignature::FromDesktopID(test.id, &signature), test.status);
		EXPECT_EQ(signature, "unchanged");
	}

	// Each ID has one spelling of its escapes: if "%41" were accepted, it would be a second
	// signature for "A.desktop".
	const std::string kSignatures[] = {
		"",
		"application/x-vnd.desktop.",
		"application/x-vnd.desktop",
		"application/x-vnd.Be.URL.http",
		"application/x-vnd.desktop.a%2",
		"application/x-vnd.desktop.a%zz",
		"application/x-vnd.desktop.a%2F",	// an ID has no '/'
		"application/x-vnd.desktop.a%00",
		"application/x-vnd.desktop.%41",	// a letter is never escaped
		"application/x-vnd.desktop.a%2Db",	// nor '-'
		"application/x-vnd.desktop.my app",	// a space always is
		"application/x-vnd.desktop.a/b",
	};
	for (const std::string& signature : kSignatures) {
		SCOPED_TRACE(signature);
		std::string id = "unchanged";
		EXPECT_EQ(DesktopSignature::ToDesktopID(signature, &id), B_BAD_VALUE);
		EXPECT_EQ(id, "unchanged");
	}
	EXPECT_FALSE(DesktopSignature::IsDesktopSignature("application/x-vnd.Be.URL.http"));
}

TEST(DesktopSignatureTest, CaseOfThePrefixAndTheDigits)
{
	// The type database gives names back as they were written, but a name
	// typed in another case is the same type.
	std::string id;
	// Only the prefix and the hex digits are read without regard to case; the capital of "Caf"
	// survives into the ID.
	ASSERT_EQ(DesktopSignature::ToDesktopID("Application/X-VND.Desktop.Caf%c3%a9", &id), B_OK);
	EXPECT_EQ(id, "Caf\xc3\xa9.desktop");
	EXPECT_TRUE(DesktopSignature::IsDesktopSignature("APPLICATION/X-VND.DESKTOP.viewer"));
}

TEST(DesktopSignatureTest, IDsThatDifferOnlyInCaseCollide)
{
	// The two accented letters stay apart because their escapes, %C3%A9 and %C3%89, differ in a
	// digit and not in case.
	const struct {
		const char* first;
		const char* second;
		bool collide;
	} kCases[] = {
		{"Viewer.desktop", "viewer.desktop", true},
		{"org.Example.App.desktop", "org.example.app.desktop", true},
		{"caf\xc3\xa9.desktop", "CAF\xc3\xa9.desktop", true},
		// Beyond ASCII, case is not folded: these are two names.
		{"caf\xc3\xa9.desktop", "caf\xc3\x89.desktop", false},
		{"a b.desktop", "a_b.desktop", false},
		{"a%20b.desktop", "a b.desktop", false},
		{"viewer.desktop", "viewer2.desktop", false},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(std::string(test.first) + " " + test.second);
		std::string first, second;
		ASSERT_EQ(DesktopSignature::FromDesktopID(test.first, &first), B_OK);
		ASSERT_EQ(DesktopSignature::FromDesktopID(test.second, &second), B_OK);
		// Even colliding IDs get different signatures, since the conversion keeps their case; only
		// the key folds it.
		EXPECT_NE(first, second);
		EXPECT_EQ(DesktopSignature::CollisionKey(first) == DesktopSignature::CollisionKey(second),
			test.collide);
		// Checks the table's expectation by a comparison that doesn't depend on CollisionKey.
		EXPECT_EQ(strcasecmp(first.c_str(), second.c_str()) == 0, test.collide);
	}
}

}	// namespace
