// BMimeType on one process's database: what the program relies on from
// each call, names and their validity, the fixed-size buffers, literal
// storage, supported types and supporting applications, icons.
#include <cstring>
#include <fstream>
#include <functional>

#include <Bitmap.h>
#include <Entry.h>
#include <MimeType.h>
#include <Path.h>

#include "MimeTestSupport.h"

using mimetest::DatabaseTest;
using mimetest::RawDatabase;

namespace {

// Reads the field by rising index until FindString fails, so the result keeps the message's order.
// A field that is absent gives an empty vector, the same as a field without entries.
std::vector<std::string> Strings(const BMessage& message, const char* field)
{
	std::vector<std::string> strings;
	const char* text;
	for (int32 i = 0; message.FindString(field, i, &text) == B_OK; i++)
		strings.push_back(text);
	return strings;
}

// The expectation records a failed call but lets the helper go on, so the caller still gets
// whatever names the message holds.
std::vector<std::string> InstalledTypes()
{
	BMessage types;
	EXPECT_EQ(B_OK, BMimeType::GetInstalledTypes(&types));
	return Strings(types, "types");
}

// Counts through a separate SQLite connection that closes when the statement ends. Integer gives
// -1 when the query cannot run, so an expected 0 also proves that the table exists.
int64 JournalRows()
{
	return RawDatabase().Integer("SELECT COUNT(*) FROM changes");
}

// The status is dropped and the buffer starts without a value, so this relies on
// GetLongDescription writing a terminated string even when it finds nothing. UninstalledTypes
// checks that it does.
std::string LongDescription(const char* type)
{
	char buffer[B_MIME_TYPE_LENGTH];
	BMimeType(type).GetLongDescription(buffer);
	return buffer;
}

// Replaces the application's whole list of supported types. The application need not be installed
// first: the declaration registers it, so the order of calls to this helper becomes the order of
// registration. A failed ASSERT leaves only this helper, and the calling test goes on.
void SupportTypes(const char* application, const std::vector<const char*>& types)
{
	BMessage message;
	for (const char* type : types)
		message.AddString("types", type);
	ASSERT_EQ(B_OK, BMimeType(application).SetSupportedTypes(&message));
}

// Creates a real file, because an entry_ref is taken from it, and hands back its full path through
// path, which must not be null. The folder has to exist already.
entry_ref MakeFile(const std::string& folder, const char* leaf, std::string* path)
{
	*path = folder + "/" + leaf;
	// The temporary stream is destroyed at the end of this statement, so the file is written and
	// closed before BEntry looks at it.
	std::ofstream(*path) << "#!/bin/sh\n";
	entry_ref ref;
	EXPECT_EQ(B_OK, BEntry(path->c_str()).GetRef(&ref));
	return ref;
}

const char* const kHttp = "application/x-vnd.Be.URL.http";
const char* const kBrowser = "application/x-vnd.Test-Browser";

class MimeTypeTest : public DatabaseTest {};

}	// namespace


// Each call as the program makes it, and what it relies on afterwards.
TEST_F(MimeTypeTest, WhatTheProgramReliesOn)
{
	// The checks capture nothing and build their own objects, so one case can hand state to
	// another only through the database.
	const struct {
		const char* call;
		std::function<void()> check;
	} kCases[] = {
		{"SetTo names the type; IsInstalled is false before Install", [] {
			BMimeType mime;
			EXPECT_EQ(B_OK, mime.SetTo(kHttp));
			EXPECT_STREQ(kHttp, mime.Type());
			EXPECT_FALSE(mime.IsInstalled());
		}},
		{"SetLongDescription then Install: installed with that description", [] {
			BMimeType mime;
			mime.SetTo(kHttp);
			mime.SetLongDescription("The HyperText Transfer Protocol.");
			// The setter above has already installed the type, which is why the status of this
			// call is not checked.
			mime.Install();
			// A new object is used here, so the answer has to come from the database and not from
			// anything kept in mime.
			EXPECT_TRUE(BMimeType(kHttp).IsInstalled());
			EXPECT_EQ("The HyperText Transfer Protocol.", LongDescription(kHttp));
		}},
		{"GetInstalledTypes by supertype: each subtype as a full type in \"types\"", [] {
			BMimeType(kHttp).Install();
			BMimeType("application/x-vnd.Be.URL.ftp").Install();
			BMimeType("text/plain").Install();
			BMessage types;
			BMimeType::GetInstalledTypes("application", &types);
			EXPECT_EQ((std::vector<std::string>{kHttp, "application/x-vnd.Be.URL.ftp"}),
				Strings(types, "types"));
		}},
		{"GetLongDescription of a type without one: an empty string", [] {
			BMimeType(kHttp).Install();
			char buffer[B_MIME_TYPE_LENGTH];
			// Filled with a visible character, the buffer reads as empty only if the getter itself
			// writes the terminator.
			memset(buffer, 'x', sizeof(buffer));
			BMimeType(kHttp).GetLongDescription(buffer);
			EXPECT_STREQ("", buffer);
		}},
		{"GetPreferredApp: B_OK and the signature, else another status", [] {
			BMimeType mime(kHttp);
			mime.Install();
			// The old text shows that a failed lookup empties the buffer instead of leaving what
			// an earlier call put there.
			char signature[B_MIME_TYPE_LENGTH] = "stale";
			EXPECT_NE(B_OK, mime.GetPreferredApp(signature, B_OPEN));
			EXPECT_STREQ("", signature);
			ASSERT_EQ(B_OK, mime.SetPreferredApp(kBrowser, B_OPEN));
			EXPECT_EQ(B_OK, mime.GetPreferredApp(signature, B_OPEN));
			EXPECT_STREQ(kBrowser, signature);
		}},
		{"SetPreferredApp with null clears it", [] {
			BMimeType mime(kHttp);
			mime.SetPreferredApp(kBrowser, B_OPEN);
			mime.SetPreferredApp(nullptr, B_OPEN);
			char signature[B_MIME_TYPE_LENGTH];
			EXPECT_NE(B_OK, mime.GetPreferredApp(signature, B_OPEN));
			EXPECT_STREQ("", signature);
		}},
		{"GetSupportingApps: signatures in \"applications\"", [] {
			BMimeType(kHttp).Install();
			SupportTypes(kBrowser, {kHttp});
			BMessage applications;
			BMimeType(kHttp).GetSupportingApps(&applications);
			EXPECT_EQ(std::vector<std::string>{kBrowser}, Strings(applications, "applications"));
		}},
		{"GetAppHint without a hint leaves the ref empty", [] {
			BMimeType(kHttp).Install();
			entry_ref hint;
			EXPECT_NE(B_OK, BMimeType(kHttp).GetAppHint(&hint));
			EXPECT_EQ(entry_ref(), hint);
		}},
		{"SetAppHint names the file; null clears it", [] {
			std::string path;
			entry_ref browser = MakeFile(lwtest::MakeTemporaryFolder("apps"), "Browser", &path);
			BMimeType mime(kHttp);
			ASSERT_EQ(B_OK, mime.SetAppHint(&browser));
			entry_ref hint;
			ASSERT_EQ(B_OK, mime.GetAppHint(&hint));
			EXPECT_EQ(browser, hint);
			// Resolving the ref back to a path proves that it names the file on disk, not merely
			// that two refs compare equal.
			EXPECT_STREQ(path.c_str(), BPath(&hint).Path());
			ASSERT_EQ(B_OK, mime.SetAppHint(nullptr));
			// A second ref is needed, since hint still holds the browser and could not show that
			// the failed call leaves its output empty.
			entry_ref cleared;
			EXPECT_NE(B_OK, mime.GetAppHint(&cleared));
			EXPECT_EQ(entry_ref(), cleared);
		}},
	};
	for (const auto& testCase : kCases) {
		SCOPED_TRACE(testCase.call);
		// The framework has run SetUp once for the whole test; running it again moves each case to
		// a data folder of its own. Otherwise the description set in the second case would still
		// be there in the fourth, which expects an empty string.
		SetUp();
		testCase.check();
	}
}


TEST_F(MimeTypeTest, InstallDeleteAndTheirStatuses)
{
	BMimeType mime("text/x-notes");
	EXPECT_EQ(B_ENTRY_NOT_FOUND, mime.Delete());
	EXPECT_EQ(B_OK, mime.Install());
	EXPECT_EQ(B_FILE_EXISTS, mime.Install());
	ASSERT_EQ(B_OK, mime.SetShortDescription("Notes"));
	ASSERT_EQ(B_OK, mime.SetPreferredApp(kBrowser));
	EXPECT_EQ(B_OK, mime.Delete());
	EXPECT_FALSE(mime.IsInstalled());
	EXPECT_TRUE(InstalledTypes().empty());

	// Installed again, it starts with nothing of its former life.
	ASSERT_EQ(B_OK, mime.Install());
	char text[B_MIME_TYPE_LENGTH];
	// The type is installed at this point, so this status means a missing value. Getters answer
	// the same for a missing type.
	EXPECT_EQ(B_ENTRY_NOT_FOUND, mime.GetShortDescription(text));
	EXPECT_EQ(B_ENTRY_NOT_FOUND, mime.GetPreferredApp(text));
}


TEST_F(MimeTypeTest, InstalledTypesKeepInstallationOrderAndSupertypes)
{
	// The two supertypes alternate and the case is mixed, so a listing that is sorted, grouped or
	// folded to lower case would not match the expected order.
	for (const char* type : {"text/plain", "Image/PNG", "text/html", "image/gif"})
		ASSERT_EQ(B_OK, BMimeType(type).Install());
	EXPECT_EQ((std::vector<std::string>{"text/plain", "Image/PNG", "text/html", "image/gif"}),
		InstalledTypes());

	BMessage images;
	ASSERT_EQ(B_OK, BMimeType::GetInstalledTypes("IMAGE", &images));
	EXPECT_EQ((std::vector<std::string>{"Image/PNG", "image/gif"}), Strings(images, "types"));

	BMessage supertypes;
	ASSERT_EQ(B_OK, BMimeType::GetInstalledSupertypes(&supertypes));
	// A supertype takes its place and spelling from the first type installed below it: "Image"
	// comes from "Image/PNG", and the later "image/gif" adds nothing.
	EXPECT_EQ((std::vector<std::string>{"text", "Image"}), Strings(supertypes, "super_types"));

	BMessage none;
	// A full type is refused where a supertype is expected, while a well-formed supertype without
	// installed types succeeds and adds nothing to the message.
	EXPECT_EQ(B_BAD_VALUE, BMimeType::GetInstalledTypes("text/plain", &none));
	EXPECT_EQ(B_OK, BMimeType::GetInstalledTypes("audio", &none));
	EXPECT_TRUE(none.IsEmpty());

	BMimeType supertype;
	ASSERT_EQ(B_OK, BMimeType("Image/PNG").GetSupertype(&supertype));
	EXPECT_STREQ("Image", supertype.Type());
	EXPECT_TRUE(supertype.IsSupertypeOnly());
	// An object can name a bare supertype, as GetSupertype gives it, but such a name cannot be
	// installed.
	EXPECT_EQ(B_BAD_VALUE, supertype.Install());
}


// Names compare without regard to case and keep their first spelling, in
// listings, in supporting applications and in the journal.
TEST_F(MimeTypeTest, NamesIgnoreCaseAndKeepTheFirstSpelling)
{
	ASSERT_EQ(B_OK, BMimeType("Application/X-Vnd.Be.URL.HTTP").Install());
	BMimeType lower("application/x-vnd.be.url.http");
	EXPECT_TRUE(lower.IsInstalled());
	EXPECT_EQ(B_FILE_EXISTS, lower.Install());
	ASSERT_EQ(B_OK, lower.SetLongDescription("web"));
	EXPECT_EQ("web", LongDescription("APPLICATION/X-VND.BE.URL.HTTP"));
	EXPECT_EQ(std::vector<std::string>{"Application/X-Vnd.Be.URL.HTTP"}, InstalledTypes());

	ASSERT_EQ(B_OK, BMimeType("Application/X-Vnd.Test-Browser").Install());
	// Both names are given in lower case here, yet the listing below must show the application as
	// it was spelled at Install.
	SupportTypes("application/x-vnd.test-browser", {"application/x-vnd.be.url.http"});
	BMessage applications;
	ASSERT_EQ(B_OK, lower.GetSupportingApps(&applications));
	EXPECT_EQ(std::vector<std::string>{"Application/X-Vnd.Test-Browser"},
		Strings(applications, "applications"));

	// Text returns just the first matching row. It has to carry the spelling of the first Install,
	// not the lower-case one used by the later calls.
	EXPECT_EQ("Application/X-Vnd.Be.URL.HTTP",
		RawDatabase().Text("SELECT type FROM changes WHERE which = 32"));
	ASSERT_EQ(B_OK, BMimeType("APPLICATION/X-VND.BE.URL.HTTP").Delete());
	EXPECT_EQ(std::vector<std::string>{"Application/X-Vnd.Test-Browser"}, InstalledTypes());
}


// A name that is not valid, "none" among them, fails at SetTo, and every
// call on the object then fails without writing anything.
TEST_F(MimeTypeTest, InvalidNamesWriteNothing)
{
	// "text/" is 5 bytes, so the whole name has B_MIME_TYPE_LENGTH - 1 bytes and leaves room for
	// the terminator. One more byte makes it invalid.
	const std::string longest = "text/" + std::string(B_MIME_TYPE_LENGTH - 6, 'a');
	const std::string tooLong = longest + "a";
	// The entries break different rules: no slash, an empty half, a second slash, a space, control
	// characters, a parameter, a byte outside ASCII, and the length. The last pointer stays good
	// because tooLong is const and outlives the loop.
	const char* const kInvalid[] = {"", "none", "text", "/plain", "text/", "text//plain",
		"text/plain/more", "text/pla in", "text/plain\n", "text/\x01", "text/plain;charset",
		"t\xc3\xa9xt/plain", tooLong.c_str()};
	std::string folder = lwtest::MakeTemporaryFolder("apps");
	std::string path;
	// The file exists, so the SetAppHint calls below can only be failing because of the type's
	// name.
	entry_ref file = MakeFile(folder, "App", &path);
	for (const char* name : kInvalid) {
		SCOPED_TRACE(name);
		EXPECT_FALSE(BMimeType::IsValid(name));
		BMimeType mime;
		EXPECT_EQ(B_BAD_VALUE, mime.SetTo(name));
		EXPECT_NE(B_OK, mime.InitCheck());
		EXPECT_EQ(nullptr, mime.Type());
		EXPECT_FALSE(mime.IsInstalled());
		EXPECT_NE(B_OK, mime.SetLongDescription("text"));
		EXPECT_NE(B_OK, mime.SetShortDescription("text"));
		EXPECT_NE(B_OK, mime.SetPreferredApp(kBrowser, B_OPEN));
		EXPECT_NE(B_OK, mime.SetPreferredApp(nullptr, B_OPEN));
		EXPECT_NE(B_OK, mime.SetAppHint(&file));
		EXPECT_NE(B_OK, mime.SetAppHint(nullptr));
		EXPECT_NE(B_OK, mime.Install());
		EXPECT_NE(B_OK, mime.Delete());
		char buffer[B_MIME_TYPE_LENGTH] = "stale";
		EXPECT_NE(B_OK, mime.GetPreferredApp(buffer));
		EXPECT_STREQ("", buffer);
	}
	// Both tables are checked: a refused call must leave no type behind and must not announce a
	// change in the journal either.
	EXPECT_TRUE(InstalledTypes().empty());
	EXPECT_EQ(0, JournalRows());

	for (const char* name : {"text/plain", "application/x-vnd.Be.URL.http",
			"a/b+c.d-e_f~g!h#i$j%k&l'm*n^o`p{q|r}", longest.c_str()}) {
		SCOPED_TRACE(name);
		EXPECT_TRUE(BMimeType::IsValid(name));
		EXPECT_EQ(B_OK, BMimeType(name).Install());
	}
	// A signature is a type name too.
	EXPECT_EQ(B_BAD_VALUE, BMimeType("text/plain").SetPreferredApp("no signature"));
}


TEST_F(MimeTypeTest, FixedSizeBuffersAndTheirLimits)
{
	const std::string fits(B_MIME_TYPE_LENGTH - 1, 'd');
	const std::string tooLong(B_MIME_TYPE_LENGTH, 'd');
	BMimeType mime("text/plain");
	EXPECT_EQ(B_BAD_VALUE, mime.SetLongDescription(tooLong.c_str()));
	EXPECT_EQ(B_BAD_VALUE, mime.SetShortDescription(tooLong.c_str()));
	EXPECT_EQ(B_BAD_VALUE, mime.SetLongDescription(nullptr));
	// A refused setter does not install the type as a side effect, whereas the accepted one on the
	// next line does.
	EXPECT_FALSE(mime.IsInstalled());
	ASSERT_EQ(B_OK, mime.SetLongDescription(fits.c_str()));
	EXPECT_EQ(fits, LongDescription("text/plain"));

	// Texts that reached the file some other way are cut to fit, never in
	// the middle of a character: here the cut would split a 2-byte "é".
	const struct {
		std::string stored;
		// The buffer holds 240 bytes, so at most 239 bytes of text. With 237 bytes before it, a
		// 2-byte character ends at 239 and stays; with 238 it would end at 240, so the result
		// stops at 238. A 3-byte character fits after 236 bytes and is dropped after 237.
		std::string read;
	} kStored[] = {
		{std::string(300, 'x'), std::string(B_MIME_TYPE_LENGTH - 1, 'x')},
		{std::string(238, 'x') + "\xc3\xa9" + "yy", std::string(238, 'x')},
		{std::string(237, 'x') + "\xc3\xa9" + "yy", std::string(237, 'x') + "\xc3\xa9"},
		{std::string(236, 'x') + "\xe2\x82\xac" + "yy", std::string(236, 'x') + "\xe2\x82\xac"},
		{std::string(237, 'x') + "\xe2\x82\xac" + "yy", std::string(237, 'x')},
	};
	// Creates the row that the second UPDATE below changes. An UPDATE that matches no row still
	// succeeds in SQLite, so Execute would not reveal that it is missing.
	mime.SetPreferredApp(kBrowser);
	for (const auto& stored : kStored) {
		SCOPED_TRACE(stored.stored.size());
		RawDatabase raw;
		ASSERT_TRUE(raw.Execute("UPDATE types SET long_description = '" + stored.stored + "'"));
		ASSERT_TRUE(raw.Execute("UPDATE preferred_apps SET signature = '" + stored.stored + "'"));
		// The 16 extra bytes are a guard: the byte at index B_MIME_TYPE_LENGTH is the first one a
		// getter may not touch, and it must still be '#' afterwards.
		char buffer[B_MIME_TYPE_LENGTH + 16];
		memset(buffer, '#', sizeof(buffer));
		ASSERT_EQ(B_OK, mime.GetLongDescription(buffer));
		EXPECT_EQ(stored.read, buffer);
		EXPECT_EQ('#', buffer[B_MIME_TYPE_LENGTH]);
		// Filled again, because both columns hold the same text and the description left in the
		// buffer would pass for the signature.
		memset(buffer, '#', sizeof(buffer));
		ASSERT_EQ(B_OK, mime.GetPreferredApp(buffer));
		EXPECT_EQ(stored.read, buffer);
		EXPECT_EQ('#', buffer[B_MIME_TYPE_LENGTH]);
	}

	// "application/" is 12 bytes, so this signature has 239 in all and just fits. The longer one
	// is refused, and the read below shows that the stored value survives the refusal.
	const std::string longestSignature = "application/" + std::string(B_MIME_TYPE_LENGTH - 13, 's');
	EXPECT_EQ(B_OK, mime.SetPreferredApp(longestSignature.c_str()));
	EXPECT_EQ(B_BAD_VALUE, mime.SetPreferredApp((longestSignature + "s").c_str()));
	char signature[B_MIME_TYPE_LENGTH];
	ASSERT_EQ(B_OK, mime.GetPreferredApp(signature));
	EXPECT_EQ(longestSignature, signature);
}


TEST_F(MimeTypeTest, SqlMetacharactersAreStoredLiterally)
{
	const char* const kTexts[] = {"x'); DROP TABLE types; --", "100% _done_ \\ \"quoted\"",
		"?1 ?2 :name @name $name", "line\nbreak\ttab"};
	// The name is valid although it holds a quote and wildcards, so the lookup key is tested as
	// well as the stored texts.
	const char* const kType = "text/it's%_*";
	BMimeType mime(kType);
	for (const char* text : kTexts) {
		SCOPED_TRACE(text);
		ASSERT_EQ(B_OK, mime.SetLongDescription(text));
		EXPECT_EQ(text, LongDescription(kType));
		ASSERT_EQ(B_OK, mime.SetShortDescription(text));
		char shortDescription[B_MIME_TYPE_LENGTH];
		ASSERT_EQ(B_OK, mime.GetShortDescription(shortDescription));
		EXPECT_STREQ(text, shortDescription);
	}
	ASSERT_EQ(B_OK, mime.SetPreferredApp("application/x-o'brien"));
	char signature[B_MIME_TYPE_LENGTH];
	ASSERT_EQ(B_OK, mime.GetPreferredApp(signature));
	EXPECT_STREQ("application/x-o'brien", signature);
	// The type was installed by its setters alone, and naming a preferred application did not
	// install that application as a type.
	EXPECT_EQ(std::vector<std::string>{kType}, InstalledTypes());

	// Wildcards of LIKE mean nothing to a lookup.
	EXPECT_FALSE(BMimeType("text/it's%__").IsInstalled());
	BMessage types;
	// A LIKE search for "t%" would find "text". Taken literally it is a well-formed supertype with
	// no types, hence success and an empty message.
	ASSERT_EQ(B_OK, BMimeType::GetInstalledTypes("t%", &types));
	EXPECT_TRUE(types.IsEmpty());
}


// Applications that support the full type come first, then those that
// support only its supertype, each group in order of registration.
TEST_F(MimeTypeTest, SupportingApplicationsOrderAndCounts)
{
	BMimeType("text/plain").Install();
	SupportTypes("application/x-vnd.A", {"text/plain"});
	SupportTypes("application/x-vnd.B", {"text"});
	// This application declares both the supertype and the full type. It must appear once, in the
	// first group, and not be counted again in the second.
	SupportTypes("application/x-vnd.C", {"text", "text/plain"});
	SupportTypes("application/x-vnd.D", {"text/html"});
	SupportTypes("application/x-vnd.E", {"image/png", "TEXT/PLAIN"});
	SupportTypes("application/x-vnd.F", {"TEXT"});

	BMessage applications;
	ASSERT_EQ(B_OK, BMimeType("text/plain").GetSupportingApps(&applications));
	EXPECT_EQ((std::vector<std::string>{"application/x-vnd.A", "application/x-vnd.C",
		"application/x-vnd.E", "application/x-vnd.B", "application/x-vnd.F"}),
		Strings(applications, "applications"));
	// Starting at -1 keeps a missing field from passing for a count. The fields hold the sizes of
	// the two groups: A, C and E make 3, B and F make 2.
	int32 sub = -1;
	int32 super = -1;
	EXPECT_EQ(B_OK, applications.FindInt32("be:sub", &sub));
	EXPECT_EQ(B_OK, applications.FindInt32("be:super", &super));
	EXPECT_EQ(3, sub);
	EXPECT_EQ(2, super);

	// A new declaration keeps an application's place; a deleted one leaves.
	SupportTypes("application/x-vnd.A", {"text/plain", "text/html"});
	ASSERT_EQ(B_OK, BMimeType("application/x-vnd.C").Delete());
	BMessage after;
	ASSERT_EQ(B_OK, BMimeType("text/plain").GetSupportingApps(&after));
	EXPECT_EQ((std::vector<std::string>{"application/x-vnd.A", "application/x-vnd.E",
		"application/x-vnd.B", "application/x-vnd.F"}), Strings(after, "applications"));

	// No application names this type, so only those that declared "text" remain. C declared it
	// too, but was deleted above.
	BMimeType("text/rtf").Install();
	BMessage rtf;
	ASSERT_EQ(B_OK, BMimeType("text/rtf").GetSupportingApps(&rtf));
	EXPECT_EQ((std::vector<std::string>{"application/x-vnd.B", "application/x-vnd.F"}),
		Strings(rtf, "applications"));
	// The field is present even when its group is empty. sub still holds 3 from before, so the 0
	// must come from this message.
	EXPECT_EQ(B_OK, rtf.FindInt32("be:sub", &sub));
	EXPECT_EQ(0, sub);
}


TEST_F(MimeTypeTest, SupportedTypesRoundTrip)
{
	// Four entries go in and three come back: "TEXT/HTML" repeats the first entry, whose spelling
	// and place are kept. A bare supertype such as "image" is accepted in this list.
	SupportTypes(kBrowser, {"text/html", "application/x-vnd.Be.URL.http", "TEXT/HTML", "image"});
	BMessage supported;
	ASSERT_EQ(B_OK, BMimeType(kBrowser).GetSupportedTypes(&supported));
	EXPECT_EQ((std::vector<std::string>{"text/html", "application/x-vnd.Be.URL.http", "image"}),
		Strings(supported, "types"));

	// One bad entry refuses the whole list and keeps the old one.
	BMessage bad;
	// The valid entry comes first, so a setter that wrote entries as it checked them would be
	// caught by the read that follows.
	bad.AddString("types", "text/plain");
	bad.AddString("types", "not a type");
	EXPECT_EQ(B_BAD_VALUE, BMimeType(kBrowser).SetSupportedTypes(&bad));
	BMessage kept;
	ASSERT_EQ(B_OK, BMimeType(kBrowser).GetSupportedTypes(&kept));
	EXPECT_EQ(3, (int)Strings(kept, "types").size());

	// Null clears the list but keeps the application installed, so the getter below succeeds with
	// an empty message. For an application that is not installed, the same call reports
	// B_ENTRY_NOT_FOUND.
	ASSERT_EQ(B_OK, BMimeType(kBrowser).SetSupportedTypes(nullptr));
	BMessage cleared;
	ASSERT_EQ(B_OK, BMimeType(kBrowser).GetSupportedTypes(&cleared));
	EXPECT_TRUE(cleared.IsEmpty());
	EXPECT_EQ(B_ENTRY_NOT_FOUND, BMimeType("application/x-vnd.Nobody").SetSupportedTypes(nullptr));
}


TEST_F(MimeTypeTest, IconsRoundTripBySize)
{
	BMimeType mime(kBrowser);
	for (icon_size size : {B_MINI_ICON, B_LARGE_ICON}) {
		SCOPED_TRACE(size);
		// A BRect includes its right and bottom edges, so a 16-pixel icon spans 0 to 15.
		BRect bounds(0, 0, size - 1, size - 1);
		BBitmap icon(bounds, B_CMAP8);
		uint8* bits = static_cast<uint8*>(icon.Bits());
		// The pattern changes from byte to byte and starts at a different value for each size: 16,
		// 23, 30 for the mini icon and 32, 39, 46 for the large one. Shifted or exchanged data
		// would not compare equal.
		for (int32 i = 0; i < icon.BitsLength(); i++)
			bits[i] = static_cast<uint8>(i * 7 + size);
		ASSERT_EQ(B_OK, mime.SetIcon(&icon, size));

		BBitmap read(bounds, B_CMAP8);
		// Cleared first, so that the comparison can succeed only with pixels that GetIcon
		// delivered.
		memset(read.Bits(), 0, read.BitsLength());
		ASSERT_EQ(B_OK, mime.GetIcon(&read, size));
		EXPECT_EQ(0, memcmp(icon.Bits(), read.Bits(), icon.BitsLength()));

		// One pixel too large each way, 17 by 17 for the mini icon, because the edges count.
		BBitmap wrongSize(BRect(0, 0, size, size), B_CMAP8);
		EXPECT_EQ(B_BAD_VALUE, mime.SetIcon(&wrongSize, size));
		EXPECT_EQ(B_BAD_VALUE, mime.GetIcon(&wrongSize, size));
		BBitmap wrongSpace(bounds, B_RGB32);
		EXPECT_EQ(B_BAD_VALUE, mime.SetIcon(&wrongSpace, size));
	}
	// The size is checked even when there is no bitmap to store: 24 is neither of the two icon
	// sizes.
	EXPECT_EQ(B_BAD_VALUE, mime.SetIcon(nullptr, static_cast<icon_size>(24)));
	// The two sizes are stored apart, so clearing the mini icon must leave the large one readable.
	ASSERT_EQ(B_OK, mime.SetIcon(nullptr, B_MINI_ICON));
	BBitmap mini(BRect(0, 0, 15, 15), B_CMAP8);
	EXPECT_EQ(B_ENTRY_NOT_FOUND, mime.GetIcon(&mini, B_MINI_ICON));
	BBitmap large(BRect(0, 0, 31, 31), B_CMAP8);
	EXPECT_EQ(B_OK, mime.GetIcon(&large, B_LARGE_ICON));
}


// Getters on a type that is not installed fail and leave their outputs
// empty; setters that clear a value install nothing.
TEST_F(MimeTypeTest, UninstalledTypes)
{
	BMimeType mime("text/x-missing");
	char buffer[B_MIME_TYPE_LENGTH] = "stale";
	EXPECT_EQ(B_ENTRY_NOT_FOUND, mime.GetLongDescription(buffer));
	EXPECT_STREQ("", buffer);
	// The call before has emptied the buffer, so the old text is put back for each getter to prove
	// that it clears the buffer itself.
	strcpy(buffer, "stale");
	EXPECT_EQ(B_ENTRY_NOT_FOUND, mime.GetShortDescription(buffer));
	EXPECT_STREQ("", buffer);
	strcpy(buffer, "stale");
	EXPECT_EQ(B_ENTRY_NOT_FOUND, mime.GetPreferredApp(buffer));
	EXPECT_STREQ("", buffer);
	entry_ref hint;
	EXPECT_EQ(B_ENTRY_NOT_FOUND, mime.GetAppHint(&hint));
	EXPECT_EQ(entry_ref(), hint);
	// One message serves both getters, and the check after them shows that neither added a field
	// before failing.
	BMessage message;
	EXPECT_EQ(B_ENTRY_NOT_FOUND, mime.GetSupportingApps(&message));
	EXPECT_EQ(B_ENTRY_NOT_FOUND, mime.GetSupportedTypes(&message));
	EXPECT_TRUE(message.IsEmpty());

	EXPECT_EQ(B_ENTRY_NOT_FOUND, mime.SetPreferredApp(nullptr));
	EXPECT_EQ(B_ENTRY_NOT_FOUND, mime.SetAppHint(nullptr));
	EXPECT_EQ(B_ENTRY_NOT_FOUND, mime.SetIcon(nullptr, B_LARGE_ICON));
	EXPECT_FALSE(mime.IsInstalled());
	// Calls that fail because the type is missing write no journal row, so nothing is announced
	// for them.
	EXPECT_EQ(0, JournalRows());
}
