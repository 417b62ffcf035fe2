// Queries at the bounds of the language and of the index: every predicate
// that parses runs and finds its files, however long or deep; one that the
// index cannot narrow is refused unless a full scan is allowed; a scan's
// progress counts its candidates.
#include <Node.h>
#include <Path.h>
#include <Query.h>
#include <TypeConstants.h>
#include <Volume.h>
#include <VolumeRoster.h>

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "AttributeIndex.h"
#include "StorageFixtures.h"

namespace {

const char kExecutable[] = "application/x-vnd.Be-elfexecutable";

std::string Repeated(const std::string& text, int count)
{
	std::string result;
	for (int i = 0; i < count; i++)
		result += text;
	return result;
}

// count comparisons made by comparison(i), joined by joiner.
template <typename Comparison>
std::string Chain(int count, const char* joiner, Comparison comparison)
{
	std::string chain = comparison(0);
	for (int i = 1; i < count; i++)
		chain += std::string(" ") + joiner + " " + comparison(i);
	return chain;
}

// Four files, indexed by a walk of the volume, so that the index holds
// each of them (in name order) whatever attributes it has:
//   Bare       no attributes
//   Notes.txt  BEOS:TYPE text/plain
//   Tagged     application/x-vnd.a, an executable, color red
//   Untagged   application/x-vnd.b, an executable
class QueryLimitsTest : public testing::Test {
protected:
	void SetUp() override
	{
		fRoot = lwtest::MakeTemporaryFolder("limits");
		ASSERT_TRUE(storagetest::FolderTakesUserAttributes(fRoot));
		fTable = std::make_unique<storagetest::VolumeTableFile>(
			std::vector<std::string>{fRoot + " Limits attr mime query"});
		for (const char* leaf : {"Bare", "Notes.txt", "Tagged", "Untagged"})
			storagetest::WriteFile(fRoot + "/" + leaf, "");
		WriteString("Notes.txt", "BEOS:TYPE", "text/plain");
		WriteString("Tagged", "BEOS:APP_SIG", "application/x-vnd.a");
		WriteString("Tagged", "BEOS:TYPE", kExecutable);
		WriteString("Tagged", "color", "red");
		WriteString("Untagged", "BEOS:APP_SIG", "application/x-vnd.b");
		WriteString("Untagged", "BEOS:TYPE", kExecutable);

		BVolumeRoster roster;
		ASSERT_EQ(roster.GetNextVolume(&fVolume), B_OK);
		int64 count = 0;
		ASSERT_EQ(AttributeIndex::Reindex(fVolume.Device(), &count), B_OK);
		ASSERT_EQ(count, 4);
	}

	void WriteString(const char* leaf, const char* name, const std::string& value)
	{
		BNode node((fRoot + "/" + leaf).c_str());
		ASSERT_EQ(node.WriteAttr(name, B_MIME_STRING_TYPE, 0, value.c_str(), value.size() + 1),
			static_cast<ssize_t>(value.size() + 1));
	}

	void Prepare(BQuery& query, const std::string& predicate, bool allowFullScan)
	{
		ASSERT_EQ(query.SetVolume(&fVolume), B_OK);
		ASSERT_EQ(query.SetPredicate(predicate.c_str()), B_OK);
		ASSERT_EQ(query.SetFullScanAllowed(allowFullScan), B_OK);
	}

	// The leaves of the hits, in order; the status of the first call that
	// failed otherwise than by running out of hits.
	status_t Hits(BQuery& query, std::vector<std::string>* leaves)
	{
		leaves->clear();
		status_t status = query.Fetch();
		if (status != B_OK)
			return status;
		entry_ref ref;
		while ((status = query.GetNextRef(&ref)) == B_OK)
			leaves->push_back(ref.name);
		return status == B_ENTRY_NOT_FOUND ? B_OK : status;
	}

	std::string fRoot;
	std::unique_ptr<storagetest::VolumeTableFile> fTable;
	BVolume fVolume;
};

// Each case failed before: long chains and many negations with "input/
// output error" (SQLite's limits on the depth of an expression and on its
// parser's stack), 64 levels of nesting with a parse error.
TEST_F(QueryLimitsTest, EveryPredicateThatParsesRunsAndFindsItsFiles)
{
	const std::vector<std::string> kTagged = {"Tagged"};
	const std::string tagged = "name == \"Tagged\"";
	// 64 levels, or and and taking turns.
	std::string alternating = tagged;
	for (int level = 1; level <= 64; level++) {
		alternating = "name == \"z" + std::to_string(level)
			+ "\" || BEOS:APP_SIG == \"application/x-vnd.a\" && (" + alternating + ")";
	}
	const struct {
		const char* what;
		std::string predicate;
		std::vector<std::string> leaves;
	} kCases[] = {
		{"1000 values joined by ||",
			Chain(999, "||", [](int i) {
				return "BEOS:APP_SIG == \"application/x-vnd.n" + std::to_string(i) + "\"";
			}) + " || BEOS:APP_SIG == \"application/x-vnd.a\"",
			kTagged},
		{"1000 prefixes joined by ||",
			Chain(999, "||", [](int i) { return "name == \"Q" + std::to_string(i) + "*\""; })
				+ " || name == \"Unt*\"",
			{"Untagged"}},
		{"1000 comparisons outside the index joined by ||",
			Chain(999, "||", [](int i) { return "color == \"c" + std::to_string(i) + "\""; })
				+ " || color == \"red\"",
			kTagged},
		{"1000 comparisons joined by &&",
			"BEOS:TYPE == \"" + std::string(kExecutable) + "\" && "
				+ Chain(999, "&&", [](int i) {
					return "!(name == \"x" + std::to_string(i) + "\")";
				}),
			{"Tagged", "Untagged"}},
		{"1000 comparisons outside the index joined by &&",
			Chain(1000, "&&", [](int) { return std::string("color == \"red\""); }), kTagged},
		{"46 !", Repeated("!", 46) + tagged, kTagged},
		{"63 !", Repeated("!", 63) + tagged, {"Bare", "Notes.txt", "Untagged"}},
		{"64 !", Repeated("!", 64) + tagged, kTagged},
		{"63 (", Repeated("(", 63) + tagged + Repeated(")", 63), kTagged},
		{"64 (", Repeated("(", 64) + tagged + Repeated(")", 64), kTagged},
		{"32 !(", Repeated("!(", 32) + tagged + Repeated(")", 32), kTagged},
		{"64 levels of || and &&", alternating, kTagged},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.what);
		// Some need a full scan; what is asked here is that they run.
		BQuery query;
		Prepare(query, test.predicate, true);
		std::vector<std::string> leaves;
		status_t status = Hits(query, &leaves);
		EXPECT_EQ(status, B_OK) << status_text(status) << " " << query.ParseError();
		EXPECT_EQ(leaves, test.leaves);
	}
}

// Past the bounds the parser refuses, and says where.
TEST_F(QueryLimitsTest, PredicatesPastTheBoundsAreRefusedByTheParser)
{
	const std::string tagged = "name == \"Tagged\"";
	const struct {
		const char* what;
		std::string predicate;
		const char* error;
	} kCases[] = {
		{"65 !", Repeated("!", 65) + tagged, "nested too deeply at offset 64"},
		{"65 (", Repeated("(", 65) + tagged + Repeated(")", 65), "nested too deeply at offset 64"},
		{"1001 comparisons",
			Chain(1001, "||", [](int i) { return "name == \"" + std::to_string(i) + "\""; }),
			"too many comparisons at offset"},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.what);
		BQuery query;
		Prepare(query, test.predicate, true);
		EXPECT_EQ(query.Fetch(), B_BAD_VALUE);
		EXPECT_EQ(std::string(query.ParseError()).rfind(test.error, 0), 0u) << query.ParseError();
		entry_ref ref;
		EXPECT_EQ(query.GetNextRef(&ref), B_BAD_VALUE);
	}
}

// Without an exact value or a prefix of an indexed attribute that every
// hit must have, the query would read every file of the volume: Fetch
// refuses it, and GetNextRef answers the same, unless a full scan was
// allowed; allowed, it finds what the predicate says.
TEST_F(QueryLimitsTest, PredicatesThatWouldReadEveryFileAreRefusedUnlessAllowed)
{
	const std::string executable = std::string("BEOS:TYPE == \"") + kExecutable + "\"";
	const struct {
		std::string predicate;
		bool needsFullScan;
		std::vector<std::string> leaves;
	} kCases[] = {
		// The program's own query.
		{"(BEOS:APP_SIG == \"application/x-vnd.a\") && " + executable, false, {"Tagged"}},
		{"BEOS:TYPE == \"text/plain\"", false, {"Notes.txt"}},
		{"name == \"T*\"", false, {"Tagged"}},
		{"name == \"*agged\"", true, {"Tagged", "Untagged"}},
		{"name == \"*\"", true, {"Bare", "Notes.txt", "Tagged", "Untagged"}},
		{"!(BEOS:APP_SIG == \"application/x-vnd.a\")", true, {"Bare", "Notes.txt", "Untagged"}},
		{"BEOS:APP_SIG != \"application/x-vnd.a\"", true, {"Untagged"}},
		{"color == \"red\"", true, {"Tagged"}},
		{"name > \"T\"", true, {"Tagged", "Untagged"}},
		{"color == \"red\" && " + executable, false, {"Tagged"}},
		{"!(color == \"red\") && " + executable, false, {"Untagged"}},
		{"color == \"red\" || BEOS:APP_SIG == \"application/x-vnd.b\"", true,
			{"Tagged", "Untagged"}},
		{"(name == \"Notes*\" || BEOS:APP_SIG == \"application/x-vnd.b\") && !(color == \"red\")",
			false, {"Notes.txt", "Untagged"}},
		{"!(!(name == \"Bare\") || color == \"red\")", false, {"Bare"}},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.predicate);
		BQuery query;
		Prepare(query, test.predicate, false);
		std::vector<std::string> leaves;
		if (test.needsFullScan) {
			EXPECT_EQ(Hits(query, &leaves), B_NOT_ALLOWED);
			entry_ref ref;
			EXPECT_EQ(query.GetNextRef(&ref), B_NOT_ALLOWED);
			EXPECT_TRUE(leaves.empty());
		} else {
			ASSERT_EQ(Hits(query, &leaves), B_OK);
			EXPECT_EQ(leaves, test.leaves);
		}

		BQuery scan;
		Prepare(scan, test.predicate, true);
		ASSERT_EQ(Hits(scan, &leaves), B_OK);
		EXPECT_EQ(leaves, test.leaves);
	}
}

// The hook sees every candidate checked; the candidates of a full scan are
// the rows whose indexed values do not rule a match out, those of a bounded
// query the rows its lookups find.
TEST_F(QueryLimitsTest, ProgressCountsTheCandidatesAsTheyAreChecked)
{
	using Calls = std::vector<std::pair<size_t, size_t>>;
	const struct {
		const char* predicate;
		Calls calls;
		std::vector<std::string> leaves;
	} kCases[] = {
		{"color == \"red\"", {{1, 4}, {2, 4}, {3, 4}, {4, 4}}, {"Tagged"}},
		{"color == \"red\" && !(name == \"Bare\")", {{1, 3}, {2, 3}, {3, 3}}, {"Tagged"}},
		{"name == \"T*\"", {{1, 1}}, {"Tagged"}},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.predicate);
		BQuery query;
		Prepare(query, test.predicate, true);
		Calls calls;
		ASSERT_EQ(query.SetProgressHook([&calls](size_t checked, size_t candidates) {
			calls.emplace_back(checked, candidates);
		}), B_OK);
		std::vector<std::string> leaves;
		ASSERT_EQ(Hits(query, &leaves), B_OK);
		EXPECT_EQ(leaves, test.leaves);
		EXPECT_EQ(calls, test.calls);

		// Fixed once fetched; forgotten by Clear.
		EXPECT_EQ(query.SetFullScanAllowed(false), B_NOT_ALLOWED);
		EXPECT_EQ(query.SetProgressHook(nullptr), B_NOT_ALLOWED);
	}

	BQuery query;
	Prepare(query, "color == \"red\"", true);
	ASSERT_EQ(query.Fetch(), B_OK);
	ASSERT_EQ(query.Clear(), B_OK);
	ASSERT_EQ(query.SetVolume(&fVolume), B_OK);
	ASSERT_EQ(query.SetPredicate("color == \"red\""), B_OK);
	EXPECT_EQ(query.Fetch(), B_NOT_ALLOWED);
}

}	// namespace
