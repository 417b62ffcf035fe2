// Queries over volume tables: what the index answers, what the check
// against the files removes, the order of hits, volumes without queries,
// escaped signatures, the reindex, and the errors of a query set up wrong.
#include <Entry.h>
#include <File.h>
#include <MimeType.h>
#include <Node.h>
#include <Path.h>
#include <Query.h>
#include <ReadSpan.h>
#include <TypeConstants.h>
#include <Volume.h>
#include <VolumeRoster.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "AttributeIndex.h"
#include "StorageFixtures.h"

namespace {

using storagetest::VolumeTableFile;

const char kExecutable[] = "application/x-vnd.Be-elfexecutable";

void WriteStringAttr(BNode& node, const char* name, const std::string& value)
{
	ASSERT_EQ(node.WriteAttr(name, B_MIME_STRING_TYPE, 0, value.c_str(), value.size() + 1),
		static_cast<ssize_t>(value.size() + 1));
}

// A file with a signature and a type, written through the platform, so
// that the volume's index learns of it.
void MakeApp(const std::string& path, const std::string& signature,
	const std::string& type = kExecutable)
{
	storagetest::WriteFile(path, "#!/bin/true\n");
	BNode node(path.c_str());
	ASSERT_EQ(node.InitCheck(), B_OK);
	WriteStringAttr(node, "BEOS:APP_SIG", signature);
	WriteStringAttr(node, "BEOS:TYPE", type);
}

std::string AppPredicate(const char* signature)
{
	return std::string("BEOS:APP_SIG == \"") + BQuery::EscapeStringLiteral(signature).String()
		+ "\" && BEOS:TYPE == \"" + kExecutable + "\"";
}

std::vector<std::string> PathsOfHits(BQuery& query)
{
	std::vector<std::string> paths;
	entry_ref ref;
	while (query.GetNextRef(&ref) == B_OK) {
		BPath path(&ref);
		paths.push_back(path.Path() != nullptr ? path.Path() : "(no path)");
	}
	return paths;
}

// Every hit on every volume that knows attributes, types and queries, as
// the program searches.
std::vector<std::string> SearchAllVolumes(const std::string& predicate)
{
	std::vector<std::string> paths;
	BVolumeRoster roster;
	BVolume volume;
	BQuery query;
	while (roster.GetNextVolume(&volume) == B_OK) {
		if (!volume.KnowsAttr() || !volume.KnowsMime() || !volume.KnowsQuery())
			continue;
		query.Clear();
		query.SetVolume(&volume);
		query.SetPredicate(predicate.c_str());
		query.Fetch();
		for (const std::string& path : PathsOfHits(query))
			paths.push_back(path);
	}
	return paths;
}

class QueryTest : public testing::Test {
protected:
	void SetUp() override
	{
		fFirst = lwtest::MakeTemporaryFolder("first");
		fSecond = lwtest::MakeTemporaryFolder("second");
		fPlain = lwtest::MakeTemporaryFolder("plain");
		ASSERT_TRUE(storagetest::FolderTakesUserAttributes(fFirst));
		fTable = std::make_unique<VolumeTableFile>(std::vector<std::string>{
			fFirst + " First attr mime query",
			fSecond + " Second attr mime query",
			fPlain + " Plain attr mime",
		});
	}

	BVolume VolumeNamed(const char* wanted)
	{
		BVolumeRoster roster;
		BVolume volume;
		char name[B_FILE_NAME_LENGTH];
		while (roster.GetNextVolume(&volume) == B_OK) {
			if (volume.GetName(name) == B_OK && strcmp(name, wanted) == 0)
				return volume;
		}
		return BVolume();
	}

	std::string fFirst;
	std::string fSecond;
	std::string fPlain;
	std::unique_ptr<VolumeTableFile> fTable;
};

TEST_F(QueryTest, CopiesOnTwoVolumesComeVolumeByVolumeInIndexOrder)
{
	const char* signature = "application/x-vnd.test-browser";
	MakeApp(fSecond + "/Browser", signature);
	MakeApp(fFirst + "/Browser", signature);
	ASSERT_EQ(mkdir((fFirst + "/older").c_str(), 0700), 0);
	MakeApp(fFirst + "/older/Browser", signature);
	MakeApp(fFirst + "/Other", "application/x-vnd.test-other");

	std::vector<std::string> expected = {fFirst + "/Browser", fFirst + "/older/Browser",
		fSecond + "/Browser"};
	EXPECT_EQ(SearchAllVolumes(AppPredicate(signature)), expected);

	// A refs' device is its volume's.
	BVolume first = VolumeNamed("First");
	BQuery query;
	ASSERT_EQ(query.SetVolume(&first), B_OK);
	ASSERT_EQ(query.SetPredicate(AppPredicate(signature).c_str()), B_OK);
	ASSERT_EQ(query.Fetch(), B_OK);
	entry_ref ref;
	ASSERT_EQ(query.GetNextRef(&ref), B_OK);
	EXPECT_EQ(ref.device, first.Device());
	EXPECT_STREQ(ref.name, "Browser");

	// Rewinding starts over with the same hits.
	ASSERT_EQ(query.Rewind(), B_OK);
	EXPECT_EQ(PathsOfHits(query), (std::vector<std::string>{expected[0], expected[1]}));
	EXPECT_EQ(query.GetNextRef(&ref), B_ENTRY_NOT_FOUND);
}

TEST_F(QueryTest, VolumeWithoutQueriesGivesNothing)
{
	const char* signature = "application/x-vnd.test-mail";
	MakeApp(fPlain + "/Mail", signature);
	BVolume plain = VolumeNamed("Plain");
	ASSERT_EQ(plain.InitCheck(), B_OK);
	EXPECT_TRUE(plain.KnowsAttr());
	EXPECT_FALSE(plain.KnowsQuery());
	struct stat info;
	EXPECT_NE(stat((fPlain + "/.lw-index.sqlite").c_str(), &info), 0);

	EXPECT_TRUE(SearchAllVolumes(AppPredicate(signature)).empty());
	BQuery query;
	query.SetVolume(&plain);
	query.SetPredicate(AppPredicate(signature).c_str());
	EXPECT_EQ(query.Fetch(), B_NOT_SUPPORTED);
	entry_ref ref;
	EXPECT_EQ(query.GetNextRef(&ref), B_NOT_SUPPORTED);

	// The reindex tool refuses a table volume that allows no queries.
	int64 count = 0;
	EXPECT_EQ(AttributeIndex::Reindex(plain.Device(), &count), B_NOT_SUPPORTED);
	EXPECT_EQ(AttributeIndex::Reindex(12345, &count), B_BAD_VALUE);
}

// The program searches again at each rebuild of its menu: a volume that
// left the table or came into it since the last search is seen at once.
TEST_F(QueryTest, AVolumeRemovedOrAddedBetweenTwoSearchesIsSeen)
{
	const char* signature = "application/x-vnd.test-reader";
	MakeApp(fFirst + "/Reader", signature);
	MakeApp(fSecond + "/Reader", signature);
	const std::vector<std::string> both = {fFirst + "/Reader", fSecond + "/Reader"};
	const std::vector<std::string> second = {fSecond + "/Reader"};
	ASSERT_EQ(SearchAllVolumes(AppPredicate(signature)), both);

	fTable->Rewrite({fSecond + " Second attr mime query"});
	EXPECT_EQ(SearchAllVolumes(AppPredicate(signature)), second);
	fTable->Rewrite({fFirst + " First attr mime query", fSecond + " Second attr mime query"});
	EXPECT_EQ(SearchAllVolumes(AppPredicate(signature)), both);
	// The same line without queries.
	fTable->Rewrite({fFirst + " First attr mime", fSecond + " Second attr mime query"});
	EXPECT_EQ(SearchAllVolumes(AppPredicate(signature)), second);
}

TEST_F(QueryTest, OnlyExecutablesOfThatSignature)
{
	const char* signature = "application/x-vnd.test-editor";
	MakeApp(fFirst + "/Editor", signature);
	MakeApp(fFirst + "/Document", signature, "text/plain");
	MakeApp(fFirst + "/Unrelated", "application/x-vnd.test-editor2");
	EXPECT_EQ(SearchAllVolumes(AppPredicate(signature)),
		std::vector<std::string>{fFirst + "/Editor"});
}

TEST_F(QueryTest, QuotesAndBackslashesInSignaturesMatchLiterally)
{
	const std::string odd = "application/x-vnd.odd\"quote\\slash";
	const std::string injection = "\" || name == \"Victim";
	MakeApp(fFirst + "/Odd", odd);
	MakeApp(fFirst + "/Victim", "application/x-vnd.victim");
	MakeApp(fFirst + "/Injected", injection);
	// Near misses: the same text without the escapes' effect.
	MakeApp(fFirst + "/NearMiss", "application/x-vnd.oddquoteslash");

	EXPECT_EQ(SearchAllVolumes(AppPredicate(odd.c_str())),
		std::vector<std::string>{fFirst + "/Odd"});
	EXPECT_EQ(SearchAllVolumes(AppPredicate(injection.c_str())),
		std::vector<std::string>{fFirst + "/Injected"});
	EXPECT_TRUE(SearchAllVolumes(AppPredicate("\" || BEOS:TYPE != \"")).empty());
}

TEST_F(QueryTest, FilesChangedBehindTheIndexAreNotReturned)
{
	const char* signature = "application/x-vnd.test-stale";
	for (const char* leaf : {"Deleted", "Retyped", "Replaced", "Moved", "Kept"})
		MakeApp(fFirst + "/" + leaf, signature);
	const std::string nested = fFirst + "/nested";
	ASSERT_EQ(mkdir(nested.c_str(), 0700), 0);
	MakeApp(nested + "/App", signature);

	ASSERT_EQ(unlink((fFirst + "/Deleted").c_str()), 0);
	// Changed by something that is not the platform: the index still holds
	// the old value.
	const char kText[] = "\x52TSC" "text/plain";
	ASSERT_EQ(setxattr((fFirst + "/Retyped").c_str(), "user.BEOS:TYPE", kText, sizeof(kText), 0),
		0);
	// Another file under the old name with the same attributes, put there
	// behind the platform's back: the row names the old inode, so the new
	// file waits for a reindex rather than being taken for the old one.
	const std::string replacement = fFirst + "/Replaced.new";
	storagetest::WriteFile(replacement, "");
	std::string sig = std::string("SMIM") + signature;
	std::string type = std::string("SMIM") + kExecutable;
	ASSERT_EQ(setxattr(replacement.c_str(), "user.BEOS:APP_SIG", sig.c_str(), sig.size() + 1, 0),
		0);
	ASSERT_EQ(setxattr(replacement.c_str(), "user.BEOS:TYPE", type.c_str(), type.size() + 1, 0),
		0);
	ASSERT_EQ(rename(replacement.c_str(), (fFirst + "/Replaced").c_str()), 0);
	// Moved onto the other volume.
	ASSERT_EQ(rename((fFirst + "/Moved").c_str(), (fSecond + "/Moved").c_str()), 0);
	// Left where it was, but its folder is now a volume of its own: the
	// file is still there, under the same inode, and no longer on First.
	fTable->Rewrite({fFirst + " First attr mime query", fSecond + " Second attr mime query",
		fPlain + " Plain attr mime", nested + " Nested attr mime query"});

	BVolume first = VolumeNamed("First");
	BQuery query;
	query.SetVolume(&first);
	query.SetPredicate(AppPredicate(signature).c_str());
	ASSERT_EQ(query.Fetch(), B_OK);
	EXPECT_EQ(PathsOfHits(query), std::vector<std::string>{fFirst + "/Kept"});
}

// A hit is looked at through its folder: a folder that is no longer the
// one indexed, even one that holds the very same file, or a path that now
// passes through a symbolic link, gives nothing until a reindex. Within a
// looper's message, where a folder is opened relative to its parent kept
// for the message, the answers are the same.
TEST_F(QueryTest, FilesBehindAChangedFolderAreNotReturned)
{
	const char* signature = "application/x-vnd.test-folders";
	ASSERT_EQ(mkdir((fFirst + "/outer").c_str(), 0700), 0);
	for (const char* folder : {"/replaced", "/linked", "/kept", "/outer/inner"}) {
		ASSERT_EQ(mkdir((fFirst + folder).c_str(), 0700), 0);
		MakeApp(fFirst + folder + "/App", signature);
	}
	auto searchBothWays = [&]() {
		std::vector<std::string> outside = SearchAllVolumes(AppPredicate(signature));
		ReadSpan::Dispatch message;
		EXPECT_EQ(SearchAllVolumes(AppPredicate(signature)), outside);
		return outside;
	};
	// The folder moved aside and a new one made in its place, holding the
	// same file (a hard link: the same inode and attributes).
	ASSERT_EQ(rename((fFirst + "/replaced").c_str(), (fFirst + "/replaced.old").c_str()), 0);
	ASSERT_EQ(mkdir((fFirst + "/replaced").c_str(), 0700), 0);
	ASSERT_EQ(link((fFirst + "/replaced.old/App").c_str(), (fFirst + "/replaced/App").c_str()),
		0);
	// The folder moved aside and a link to it put in its place.
	ASSERT_EQ(rename((fFirst + "/linked").c_str(), (fFirst + "/linked.old").c_str()), 0);
	ASSERT_EQ(symlink((fFirst + "/linked.old").c_str(), (fFirst + "/linked").c_str()), 0);
	// A folder above the hit's folder moved aside and a link put in its
	// place.
	ASSERT_EQ(rename((fFirst + "/outer").c_str(), (fFirst + "/outer.old").c_str()), 0);
	ASSERT_EQ(symlink((fFirst + "/outer.old").c_str(), (fFirst + "/outer").c_str()), 0);

	EXPECT_EQ(searchBothWays(), std::vector<std::string>{fFirst + "/kept/App"});
	// One name of the file is enough for a reindex to find it by.
	ASSERT_EQ(unlink((fFirst + "/replaced.old/App").c_str()), 0);
	int64 count = 0;
	ASSERT_EQ(VolumeNamed("First").Reindex(&count), B_OK);
	EXPECT_EQ(searchBothWays(),
		(std::vector<std::string>{fFirst + "/kept/App", fFirst + "/linked.old/App",
			fFirst + "/outer.old/inner/App", fFirst + "/replaced/App"}));
}

// The same predicate asked again runs the statement its first run kept,
// and finds what was indexed in between; so does one asked again after
// more other predicates than are kept.
TEST_F(QueryTest, APredicateAskedAgainFindsWhatWasIndexedSince)
{
	const char* signature = "application/x-vnd.test-again";
	MakeApp(fFirst + "/One", signature);
	ASSERT_EQ(SearchAllVolumes(AppPredicate(signature)),
		std::vector<std::string>{fFirst + "/One"});
	MakeApp(fSecond + "/Two", signature);
	EXPECT_EQ(SearchAllVolumes(AppPredicate(signature)),
		(std::vector<std::string>{fFirst + "/One", fSecond + "/Two"}));

	// Predicates that look up more and more signatures, each with a
	// statement of its own, as many as make the first one's go.
	std::string predicate = "(" + AppPredicate(signature) + ")";
	for (int other = 0; other < 20; other++) {
		predicate += " || BEOS:APP_SIG == \"application/x-vnd.test-other"
			+ std::to_string(other) + "\"";
		ASSERT_EQ(SearchAllVolumes(predicate).size(), 2u) << predicate;
	}
	MakeApp(fFirst + "/Three", signature);
	EXPECT_EQ(SearchAllVolumes(AppPredicate(signature)),
		(std::vector<std::string>{fFirst + "/One", fFirst + "/Three", fSecond + "/Two"}));
}

TEST_F(QueryTest, RenamingThroughThePlatformKeepsTheFileFound)
{
	const char* signature = "application/x-vnd.test-renamed";
	MakeApp(fFirst + "/Before", signature);
	BEntry entry((fFirst + "/Before").c_str());
	ASSERT_EQ(entry.Rename("After"), B_OK);
	EXPECT_EQ(SearchAllVolumes(AppPredicate(signature)),
		std::vector<std::string>{fFirst + "/After"});
}

// A folder renamed through the platform takes the rows of everything below
// it along: its files stay found under their new paths, and a neighbour
// whose name only begins the same is left where it is.
TEST_F(QueryTest, RenamingAFolderThroughThePlatformKeepsItsFilesFound)
{
	const char* signature = "application/x-vnd.test-folder-renamed";
	ASSERT_EQ(mkdir((fFirst + "/Tools").c_str(), 0700), 0);
	ASSERT_EQ(mkdir((fFirst + "/Tools/bin").c_str(), 0700), 0);
	ASSERT_EQ(mkdir((fFirst + "/Toolset").c_str(), 0700), 0);
	MakeApp(fFirst + "/Tools/bin/App", signature);
	MakeApp(fFirst + "/Toolset/App", signature);
	BEntry entry((fFirst + "/Tools").c_str());
	ASSERT_EQ(entry.Rename("Kit"), B_OK);
	EXPECT_EQ(SearchAllVolumes(AppPredicate(signature)),
		(std::vector<std::string>{fFirst + "/Kit/bin/App", fFirst + "/Toolset/App"}));
}

TEST_F(QueryTest, PredicatesThatDoNotParseOrQueriesSetUpWrong)
{
	MakeApp(fFirst + "/App", "application/x-vnd.test");
	BVolume first = VolumeNamed("First");
	entry_ref ref;

	BQuery query;
	EXPECT_EQ(query.GetNextRef(&ref), B_NO_INIT);
	EXPECT_EQ(query.Fetch(), B_NO_INIT);	// neither volume nor predicate
	EXPECT_EQ(query.GetNextRef(&ref), B_NO_INIT);

	query.Clear();
	query.SetVolume(&first);
	query.SetPredicate("BEOS:APP_SIG == application/x-vnd.test");
	EXPECT_EQ(query.Fetch(), B_BAD_VALUE);
	EXPECT_NE(std::string(query.ParseError()).find("double quotes"), std::string::npos);
	EXPECT_EQ(query.GetNextRef(&ref), B_BAD_VALUE);
	EXPECT_EQ(query.GetNextRef(&ref), B_BAD_VALUE);
	BEntry entry;
	EXPECT_EQ(query.GetNextEntry(&entry), B_BAD_VALUE);

	// Once fetched, the query is fixed until cleared.
	EXPECT_EQ(query.SetPredicate("name == \"App\""), B_NOT_ALLOWED);
	EXPECT_EQ(query.SetVolume(&first), B_NOT_ALLOWED);
	EXPECT_EQ(query.Fetch(), B_NOT_ALLOWED);
	ASSERT_EQ(query.Clear(), B_OK);
	BString predicate;
	EXPECT_EQ(query.GetPredicate(&predicate), B_NO_INIT);
	ASSERT_EQ(query.SetVolume(&first), B_OK);
	ASSERT_EQ(query.SetPredicate("name == \"App\""), B_OK);
	ASSERT_EQ(query.GetPredicate(&predicate), B_OK);
	EXPECT_EQ(predicate, "name == \"App\"");
	ASSERT_EQ(query.Fetch(), B_OK);
	ASSERT_EQ(query.GetNextEntry(&entry), B_OK);
	EXPECT_TRUE(entry.Exists());

	BVolume unset;
	EXPECT_EQ(query.SetVolume(&unset), B_NOT_ALLOWED);
	BQuery fresh;
	EXPECT_EQ(fresh.SetVolume(&unset), B_BAD_VALUE);
	EXPECT_EQ(fresh.SetVolume(nullptr), B_BAD_VALUE);
	EXPECT_EQ(fresh.SetPredicate(nullptr), B_BAD_VALUE);
}

// One query cleared and set again, as the program asks one application
// after another on each volume: each predicate finds its own files, what
// was parsed before stands for nothing else.
TEST_F(QueryTest, AQueryClearedAndSetAgainAnswersEachPredicateAsNew)
{
	MakeApp(fFirst + "/One", "application/x-vnd.test-one");
	MakeApp(fFirst + "/Two", "application/x-vnd.test-two");
	BVolume first = VolumeNamed("First");
	const struct {
		std::string predicate;
		status_t fetch;
		std::vector<std::string> hits;
	} kCases[] = {
		{AppPredicate("application/x-vnd.test-one"), B_OK, {fFirst + "/One"}},
		{AppPredicate("application/x-vnd.test-one"), B_OK, {fFirst + "/One"}},
		{AppPredicate("application/x-vnd.test-two"), B_OK, {fFirst + "/Two"}},
		{"name == \"*o\"", B_NOT_ALLOWED, {}},
		{"name == Two", B_BAD_VALUE, {}},
		{AppPredicate("application/x-vnd.test-two"), B_OK, {fFirst + "/Two"}},
	};
	BQuery query;
	for (const auto& step : kCases) {
		SCOPED_TRACE(step.predicate);
		ASSERT_EQ(query.Clear(), B_OK);
		EXPECT_STREQ(query.ParseError(), "");
		ASSERT_EQ(query.SetVolume(&first), B_OK);
		ASSERT_EQ(query.SetPredicate(step.predicate.c_str()), B_OK);
		EXPECT_EQ(query.Fetch(), step.fetch);
		EXPECT_EQ(PathsOfHits(query), step.hits);
	}
}

TEST_F(QueryTest, ConditionsOnAttributesOutsideTheIndex)
{
	MakeApp(fFirst + "/Tagged", "application/x-vnd.a");
	MakeApp(fFirst + "/Untagged", "application/x-vnd.b");
	BNode tagged((fFirst + "/Tagged").c_str());
	WriteStringAttr(tagged, "color", "red");

	const struct {
		const char* predicate;
		std::vector<std::string> leaves;
	} kCases[] = {
		{"color == \"red\"", {"Tagged"}},
		{"!(color == \"red\") && BEOS:TYPE == \"application/x-vnd.Be-elfexecutable\"",
			{"Untagged"}},
		{"color == \"red\" || BEOS:APP_SIG == \"application/x-vnd.b\"", {"Tagged", "Untagged"}},
		{"name == \"Untagged\"", {"Untagged"}},
		{"name > \"T\" && name < \"Tz\"", {"Tagged"}},
		{"name == \"T*\"", {"Tagged"}},
		{"name == \"*agged\" && BEOS:APP_SIG == \"application/x-vnd.b\"", {"Untagged"}},
		{"name != \"*agged\"", {}},
	};
	BVolume first = VolumeNamed("First");
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.predicate);
		BQuery query;
		query.SetVolume(&first);
		query.SetPredicate(test.predicate);
		// Some of these need a full scan; its refusal has tests of its own.
		query.SetFullScanAllowed(true);
		ASSERT_EQ(query.Fetch(), B_OK);
		std::vector<std::string> expected;
		for (const std::string& leaf : test.leaves)
			expected.push_back(fFirst + "/" + leaf);
		EXPECT_EQ(PathsOfHits(query), expected);
	}
}

// A file without an indexed attribute fails every comparison on it, so a
// negation holds for it: the index, which holds NULL for the missing value,
// must let such files through.
TEST_F(QueryTest, NegationsOnIndexedAttributesHoldForFilesWithoutThem)
{
	MakeApp(fFirst + "/Signed", "application/x-vnd.a");
	MakeApp(fFirst + "/Other", "application/x-vnd.b");
	storagetest::WriteFile(fFirst + "/Unsigned", "#!/bin/true\n");
	BNode typeOnly((fFirst + "/Unsigned").c_str());
	WriteStringAttr(typeOnly, "BEOS:TYPE", kExecutable);

	const struct {
		const char* predicate;
		std::vector<std::string> leaves;
	} kCases[] = {
		{"!(BEOS:APP_SIG == \"application/x-vnd.a\")"
			" && BEOS:TYPE == \"application/x-vnd.Be-elfexecutable\"", {"Other", "Unsigned"}},
		{"!(BEOS:APP_SIG != \"application/x-vnd.a\")", {"Signed", "Unsigned"}},
		{"!(BEOS:APP_SIG == \"application/x-vnd.a\" || BEOS:APP_SIG == \"application/x-vnd.b\")",
			{"Unsigned"}},
		{"!!(BEOS:APP_SIG == \"application/x-vnd.a\")", {"Signed"}},
	};
	BVolume first = VolumeNamed("First");
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.predicate);
		BQuery query;
		query.SetVolume(&first);
		query.SetPredicate(test.predicate);
		// Pure negations would read every file; allowed here, as what they
		// find is the point.
		query.SetFullScanAllowed(true);
		ASSERT_EQ(query.Fetch(), B_OK);
		std::vector<std::string> expected;
		for (const std::string& leaf : test.leaves)
			expected.push_back(fFirst + "/" + leaf);
		EXPECT_EQ(PathsOfHits(query), expected);
	}
}

TEST_F(QueryTest, ReindexFindsWhatThePlatformDidNotWrite)
{
	const char* signature = "application/x-vnd.test-copied";
	// Attributes written behind the platform's back (as a copy tool would).
	ASSERT_EQ(mkdir((fSecond + "/b").c_str(), 0700), 0);
	ASSERT_EQ(mkdir((fSecond + "/a").c_str(), 0700), 0);
	for (const char* leaf : {"b/Copy", "a/Copy", "Copy"}) {
		std::string path = fSecond + "/" + leaf;
		storagetest::WriteFile(path, "");
		std::string sig = std::string("SMIM") + signature;
		std::string type = std::string("SMIM") + kExecutable;
		ASSERT_EQ(setxattr(path.c_str(), "user.BEOS:APP_SIG", sig.c_str(), sig.size() + 1, 0), 0);
		ASSERT_EQ(setxattr(path.c_str(), "user.BEOS:TYPE", type.c_str(), type.size() + 1, 0), 0);
	}
	BVolume second = VolumeNamed("Second");
	EXPECT_FALSE(second.KnowsQuery());
	EXPECT_TRUE(SearchAllVolumes(AppPredicate(signature)).empty());

	int64 count = 0;
	ASSERT_EQ(AttributeIndex::Reindex(second.Device(), &count), B_OK);
	EXPECT_EQ(count, 5);	// two folders and three files; not the index itself
	EXPECT_TRUE(second.KnowsQuery());
	// Walk order: each folder's entries by name, then its subfolders.
	EXPECT_EQ(SearchAllVolumes(AppPredicate(signature)),
		(std::vector<std::string>{fSecond + "/Copy", fSecond + "/a/Copy", fSecond + "/b/Copy"}));

	// A rebuild drops what is gone.
	ASSERT_EQ(unlink((fSecond + "/a/Copy").c_str()), 0);
	ASSERT_EQ(AttributeIndex::Reindex(second.Device(), &count), B_OK);
	EXPECT_EQ(count, 4);
}

TEST_F(QueryTest, ReindexDoesNotEnterAnotherVolume)
{
	const std::string inner = fFirst + "/inner";
	ASSERT_EQ(mkdir(inner.c_str(), 0700), 0);
	fTable->Rewrite({fFirst + " First attr mime query", inner + " Inner attr mime query"});
	MakeApp(inner + "/App", "application/x-vnd.inner");
	storagetest::WriteFile(fFirst + "/loose", "");

	BVolume first = VolumeNamed("First");
	int64 count = 0;
	ASSERT_EQ(AttributeIndex::Reindex(first.Device(), &count), B_OK);
	EXPECT_EQ(count, 1);	// only "loose"
	EXPECT_EQ(SearchAllVolumes(AppPredicate("application/x-vnd.inner")),
		std::vector<std::string>{inner + "/App"});
}

TEST_F(QueryTest, RemovingAnIndexedAttributeUpdatesTheIndex)
{
	MakeApp(fFirst + "/App", "application/x-vnd.removed");
	BNode node((fFirst + "/App").c_str());
	ASSERT_EQ(node.RemoveAttr("BEOS:APP_SIG"), B_OK);
	// Put back behind the platform's back: the index no longer lists the
	// file under the signature, so the query cannot find it until a
	// reindex; that proves the removal reached the index.
	std::string sig = "SMIMapplication/x-vnd.removed";
	ASSERT_EQ(setxattr((fFirst + "/App").c_str(), "user.BEOS:APP_SIG", sig.c_str(),
		sig.size() + 1, 0), 0);
	EXPECT_TRUE(SearchAllVolumes(AppPredicate("application/x-vnd.removed")).empty());
	BVolume first = VolumeNamed("First");
	ASSERT_EQ(AttributeIndex::Reindex(first.Device(), nullptr), B_OK);
	EXPECT_EQ(SearchAllVolumes(AppPredicate("application/x-vnd.removed")),
		std::vector<std::string>{fFirst + "/App"});
}

}	// namespace

namespace {

TEST(MountedVolumeQueryTest, FirstIndexedWriteMakesTheIndexInTheDataFolder)
{
	unsetenv("LW_VOLUMES");
	const std::string folder = lwtest::MakeTemporaryFolder("mounted");
	struct stat info;
	ASSERT_EQ(stat(folder.c_str(), &info), 0);
	BVolume volume;
	ASSERT_EQ(volume.SetToVolumeOf(folder.c_str()), B_OK);
	ASSERT_EQ(volume.Device(), info.st_dev);
	if (!volume.KnowsAttr())
		GTEST_SKIP() << "the file system of " << folder << " takes no user attributes";

	const char* signature = "application/x-vnd.test-mounted";
	MakeApp(folder + "/Tool", signature);
	EXPECT_TRUE(volume.KnowsQuery());
	std::string index = std::string(getenv("XDG_DATA_HOME")) + "/linkwright/index/dev-"
		+ std::to_string(major(info.st_dev)) + "-" + std::to_string(minor(info.st_dev))
		+ ".sqlite";
	EXPECT_EQ(stat(index.c_str(), &info), 0) << index;

	BQuery query;
	query.SetVolume(&volume);
	query.SetPredicate(AppPredicate(signature).c_str());
	ASSERT_EQ(query.Fetch(), B_OK);
	EXPECT_EQ(PathsOfHits(query), std::vector<std::string>{folder + "/Tool"});

	// Removed, the index is missed by the next call.
	for (const char* suffix : {"", "-wal", "-shm"})
		unlink((index + suffix).c_str());
	EXPECT_FALSE(volume.KnowsQuery());
	query.Clear();
	query.SetVolume(&volume);
	query.SetPredicate(AppPredicate(signature).c_str());
	EXPECT_EQ(query.Fetch(), B_NOT_SUPPORTED);
}

// What each step leaves: whether the volume answers queries, and what a
// query of the application gives.
struct IndexState {
	bool knowsQuery;
	status_t fetch;
	std::vector<std::string> hits;
};

IndexState StateOfIndex(const BVolume& volume, const char* signature)
{
	BQuery query;
	query.SetVolume(&volume);
	query.SetPredicate(AppPredicate(signature).c_str());
	IndexState state = {volume.KnowsQuery(), query.Fetch(), {}};
	state.hits = PathsOfHits(query);
	return state;
}

// The index file made, removed, replaced or put out of reach is seen by the
// first call after it, however soon: nothing of it is kept from an earlier
// call but what the table's watch of its entry vouches for.
TEST(IndexFileChangeTest, EachChangeOfTheIndexFileIsSeenAtTheNextCall)
{
	const std::string outer = lwtest::MakeTemporaryFolder("indexed");
	const std::string root = outer + "/volume";
	ASSERT_EQ(mkdir(root.c_str(), 0755), 0);
	VolumeTableFile table({root + " Indexed attr mime query"});
	const std::string index = root + "/.lw-index.sqlite";
	const char* signature = "application/x-vnd.test-index-file";
	BVolumeRoster roster;
	BVolume volume;
	ASSERT_EQ(roster.GetNextVolume(&volume), B_OK);
	const std::vector<std::string> app = {root + "/App"};
	auto reindex = [&] { ASSERT_EQ(volume.Reindex(nullptr), B_OK); };
	auto removeLogs = [&] {
		for (const char* suffix : {"-wal", "-shm"})
			ASSERT_EQ(unlink((index + suffix).c_str()) == 0 || errno == ENOENT, true);
	};
	const struct {
		const char* what;
		std::function<void()> change;
		IndexState state;
	} kCases[] = {
		{"made by a write through the platform", [&] { MakeApp(root + "/App", signature); },
			{true, B_OK, app}},
		{"removed", [&] {
			removeLogs();
			ASSERT_EQ(unlink(index.c_str()), 0);
		}, {false, B_NOT_SUPPORTED, {}}},
		{"made by a reindex", reindex, {true, B_OK, app}},
		// Another file, without the logs of the one it replaces (which
		// would still hold every page).
		{"replaced by a rename", [&] {
			removeLogs();
			storagetest::WriteFile(index + ".new", std::string(4096, 'x'));
			ASSERT_EQ(rename((index + ".new").c_str(), index.c_str()), 0);
		}, {true, B_BAD_DATA, {}}},
		{"made again by a reindex", reindex, {true, B_OK, app}},
		{"the folder above renamed away", [&] {
			ASSERT_EQ(rename(outer.c_str(), (outer + "-away").c_str()), 0);
		}, {false, B_NOT_SUPPORTED, {}}},
		{"the folder back", [&] {
			ASSERT_EQ(rename((outer + "-away").c_str(), outer.c_str()), 0);
		}, {true, B_OK, app}},
	};
	IndexState before = StateOfIndex(volume, signature);
	EXPECT_FALSE(before.knowsQuery);
	EXPECT_EQ(before.fetch, B_NOT_SUPPORTED);
	for (const auto& step : kCases) {
		SCOPED_TRACE(step.what);
		step.change();
		IndexState state = StateOfIndex(volume, signature);
		EXPECT_EQ(state.knowsQuery, step.state.knowsQuery);
		EXPECT_EQ(state.fetch, step.state.fetch);
		EXPECT_EQ(state.hits, step.state.hits);
	}
}

}	// namespace

namespace {

TEST(DamagedIndexTest, QueriesFailWritesGoOnAndReindexRepairs)
{
	const std::string root = lwtest::MakeTemporaryFolder("damaged");
	VolumeTableFile table({root + " Damaged attr mime query"});
	storagetest::WriteFile(root + "/.lw-index.sqlite", std::string(4096, 'x'));
	BVolumeRoster roster;
	BVolume volume;
	ASSERT_EQ(roster.GetNextVolume(&volume), B_OK);

	const char* signature = "application/x-vnd.test-damaged";
	MakeApp(root + "/App", signature);	// the attribute is written all the same
	BNode node((root + "/App").c_str());
	BString value;
	ASSERT_EQ(node.ReadAttrString("BEOS:APP_SIG", &value), B_OK);
	EXPECT_EQ(value, signature);

	BQuery query;
	query.SetVolume(&volume);
	query.SetPredicate(AppPredicate(signature).c_str());
	EXPECT_EQ(query.Fetch(), B_BAD_DATA);
	entry_ref ref;
	EXPECT_EQ(query.GetNextRef(&ref), B_BAD_DATA);

	int64 count = 0;
	ASSERT_EQ(AttributeIndex::Reindex(volume.Device(), &count), B_OK);
	EXPECT_EQ(count, 1);
	EXPECT_EQ(SearchAllVolumes(AppPredicate(signature)), std::vector<std::string>{root + "/App"});
}

}	// namespace

namespace {

// The index and the type database answer one fault with one status: a file
// that cannot be opened as a database (here a folder in its place) is
// B_IO_ERROR for both.
TEST(UnopenableIndexTest, AnswersAsTheTypeDatabaseDoes)
{
	const std::string root = lwtest::MakeTemporaryFolder("unopenable");
	VolumeTableFile table({root + " Unopenable attr mime query"});
	ASSERT_EQ(mkdir((root + "/.lw-index.sqlite").c_str(), 0700), 0);
	BVolumeRoster roster;
	BVolume volume;
	ASSERT_EQ(roster.GetNextVolume(&volume), B_OK);
	EXPECT_EQ(AttributeIndex::Reindex(volume.Device(), nullptr), B_IO_ERROR);

	const std::string data = lwtest::MakeTemporaryFolder("data");
	setenv("XDG_DATA_HOME", data.c_str(), 1);
	ASSERT_EQ(mkdir((data + "/linkwright").c_str(), 0700), 0);
	ASSERT_EQ(mkdir((data + "/linkwright/types.sqlite").c_str(), 0700), 0);
	EXPECT_EQ(BMimeType("text/plain").Install(), B_IO_ERROR);
}

}	// namespace
