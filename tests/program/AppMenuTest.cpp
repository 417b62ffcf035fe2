// The preferred-application menu: which entries a selected type gets, which
// one is marked, what is written to standard output, and what choosing an
// entry writes to the type database.
#include <filesystem>

#include <Entry.h>
#include <MimeType.h>
#include <Path.h>

#include "ProgramFixture.h"

namespace lwtest {
namespace {

const char* kHttp = "application/x-vnd.Be.URL.http";
const int32 kHttpRow = 2;	// file, ftp, http, ...

std::string PreferredApp(const char* type)
{
	char buffer[B_MIME_TYPE_LENGTH] = "";
	if (BMimeType(type).GetPreferredApp(buffer, B_OPEN) != B_OK)
		return "<none>";
	return buffer;
}

std::string AppHintPath(const char* type)
{
	entry_ref ref;
	if (BMimeType(type).GetAppHint(&ref) != B_OK)
		return "<none>";
	BPath path(&ref);
	return path.InitCheck() == B_OK ? path.Path() : "<no path>";
}

std::string PathOf(const entry_ref& ref)
{
	BPath path(&ref);
	return path.Path() != nullptr ? path.Path() : "";
}

int Occurrences(const std::string& text, const std::string& word)
{
	int count = 0;
	for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
		count++;
	return count;
}

class AppMenuTest : public ProgramFixture {
protected:
	void SetUp() override
	{
		ProgramFixture::SetUp();
		RegisterApplication("application/x-vnd.test-Browser", {kHttp});
		fBrowser = AddExecutable(kQueryVolume, "apps/Browser", "application/x-vnd.test-Browser");
	}

	entry_ref fBrowser;
};

TEST_F(AppMenuTest, AnApplicationWithOneExecutableIsListedByFileName)
{
	StartProgram();
	SelectRow(kHttpRow);

	EXPECT_EQ(MenuLabels(), (std::vector<std::string>{"None", "---", "Browser"}));
	EXPECT_EQ(MarkedLabel(), "None");
	EXPECT_EQ(FieldLabel(), "None");
}

TEST_F(AppMenuTest, TwoExecutablesAreListedByFullPathAndTheHintDecidesTheMark)
{
	entry_ref copy = AddExecutable(kSecondQueryVolume, "Browser", "application/x-vnd.test-Browser");
	BMimeType http(kHttp);
	StartProgram();
	ASSERT_EQ(http.SetPreferredApp("application/x-vnd.test-Browser", B_OPEN), B_OK);
	ASSERT_EQ(http.SetAppHint(&copy), B_OK);
	SelectRow(kHttpRow);

	// The first volume's copy first.
	EXPECT_EQ(MenuLabels(),
		(std::vector<std::string>{"None", "---", PathOf(fBrowser), PathOf(copy)}));
	EXPECT_EQ(MarkedLabel(), PathOf(copy));
	EXPECT_EQ(FieldLabel(), PathOf(copy));

	// A hint that names neither copy leaves "None" marked. A changed hint
	// alone does not rebuild the menu; selecting the row again does.
	ASSERT_EQ(http.SetAppHint(nullptr), B_OK);
	SelectRow(0);
	SelectRow(kHttpRow);
	EXPECT_EQ(MarkedLabel(), "None");
	EXPECT_EQ(MenuLabels().size(), 4u);
}

TEST_F(AppMenuTest, APreferredApplicationStoredInOtherCaseIsStillMarked)
{
	StartProgram();
	ASSERT_EQ(BMimeType(kHttp).SetPreferredApp("APPLICATION/X-VND.TEST-BROWSER", B_OPEN), B_OK);
	SelectRow(kHttpRow);
	EXPECT_EQ(MarkedLabel(), "Browser");
	EXPECT_EQ(FieldLabel(), "Browser");
}

TEST_F(AppMenuTest, AnApplicationWithoutExecutableOnAQueryVolumeGetsNoEntry)
{
	RegisterApplication("application/x-vnd.test-Hidden", {kHttp});
	AddExecutable(kPlainVolume, "Hidden", "application/x-vnd.test-Hidden");
	// The right signature, but not an executable.
	AddExecutable(kQueryVolume, "Hidden.txt", "application/x-vnd.test-Hidden", "text/plain");
	StartProgram();
	ASSERT_EQ(BMimeType(kHttp).SetPreferredApp("application/x-vnd.test-Hidden", B_OPEN), B_OK);
	SelectRow(kHttpRow);

	EXPECT_EQ(MenuLabels(), (std::vector<std::string>{"None", "---", "Browser"}));
	EXPECT_EQ(MarkedLabel(), "None");
}

// '*' is a type character: in the query it is part of the signature, not a
// pattern that also finds another application's executables.
TEST_F(AppMenuTest, ASignatureWithAStarFindsOnlyItsOwnExecutables)
{
	RegisterApplication("application/x-vnd.test-a*", {kHttp});
	AddExecutable(kQueryVolume, "Star", "application/x-vnd.test-a*");
	AddExecutable(kSecondQueryVolume, "Stranger", "application/x-vnd.test-aXYZ");
	StartProgram();
	SelectRow(kHttpRow);

	EXPECT_EQ(MenuLabels(), (std::vector<std::string>{"None", "---", "Browser", "Star"}));
}

TEST_F(AppMenuTest, ATypeThatNothingSupportsGetsNoneAndTheSeparator)
{
	StartProgram();
	SelectRow(3);	// https
	EXPECT_EQ(MenuLabels(), (std::vector<std::string>{"None", "---"}));
	EXPECT_EQ(MarkedLabel(), "None");
	EXPECT_NE(Output().find("SupportingApps"), std::string::npos);
}

TEST_F(AppMenuTest, EveryRebuildForASelectedTypeWritesTheDumpAndNoneNever)
{
	StartProgram();
	// Start-up: one rebuild for "none" in the constructor (nothing written),
	// one for the first row.
	EXPECT_EQ(Occurrences(Output(), "SupportingApps\n"), 1);

	SelectRow(kHttpRow);
	std::string output = Output();
	EXPECT_EQ(Occurrences(output, "SupportingApps\n"), 2);
	size_t dump = output.rfind("SupportingApps\n");
	EXPECT_NE(output.find("application/x-vnd.test-Browser", dump), std::string::npos);

	// With no row selected a notice for the selected type cannot match, and
	// a refill only empties the menu: nothing more is written.
	ASSERT_EQ(BMimeType("text/x-linkwright-unrelated").Install(), B_OK);
	ASSERT_TRUE(WaitUntil([&] { return SelectedRow() < 0; }));
	ASSERT_EQ(BMimeType(kHttp).SetPreferredApp("application/x-vnd.test-Browser", B_OPEN), B_OK);
	ASSERT_TRUE(WaitForNotice(kHttp));
	EXPECT_EQ(Occurrences(Output(), "SupportingApps\n"), 2);
	EXPECT_EQ(MenuLabels(), (std::vector<std::string>{"None", "---"}));
}

TEST_F(AppMenuTest, ChoosingAnEntryWritesTheSignatureAsListedAndTheHint)
{
	StartProgram();
	SelectRow(kHttpRow);
	ChooseMenuEntry("Browser");

	ASSERT_TRUE(WaitUntil([&] { return MarkedLabel() == "Browser"; }));
	EXPECT_EQ(PreferredApp(kHttp), "application/x-vnd.test-Browser");
	EXPECT_EQ(AppHintPath(kHttp), PathOf(fBrowser));
	EXPECT_EQ(FieldLabel(), "Browser");
}

TEST_F(AppMenuTest, ChoosingTheOtherCopyChangesOnlyTheHint)
{
	entry_ref copy = AddExecutable(kSecondQueryVolume, "Browser", "application/x-vnd.test-Browser");
	StartProgram();
	SelectRow(kHttpRow);
	ChooseMenuEntry(PathOf(fBrowser));
	ASSERT_TRUE(WaitUntil([&] { return MarkedLabel() == PathOf(fBrowser); }));
	ChooseMenuEntry(PathOf(copy));

	ASSERT_TRUE(WaitUntil([&] { return AppHintPath(kHttp) == PathOf(copy); }));
	EXPECT_EQ(PreferredApp(kHttp), "application/x-vnd.test-Browser");
}

TEST_F(AppMenuTest, ChoosingNoneClearsPreferredApplicationAndHint)
{
	StartProgram();
	BMimeType http(kHttp);
	ASSERT_EQ(http.SetPreferredApp("application/x-vnd.test-Browser", B_OPEN), B_OK);
	ASSERT_EQ(http.SetAppHint(&fBrowser), B_OK);
	SelectRow(kHttpRow);
	ASSERT_EQ(MarkedLabel(), "Browser");

	ChooseMenuEntry("None");

	ASSERT_TRUE(WaitUntil([&] { return PreferredApp(kHttp) == "<none>"; }));
	EXPECT_EQ(AppHintPath(kHttp), "<none>");
	EXPECT_EQ(MarkedLabel(), "None");
}

TEST_F(AppMenuTest, AStaleEntrySetsTheApplicationAndLeavesTheHint)
{
	entry_ref other = AddExecutable(kSecondQueryVolume, "Other", "application/x-vnd.test-Other");
	StartProgram();
	BMimeType http(kHttp);
	ASSERT_EQ(http.SetAppHint(&other), B_OK);
	SelectRow(kHttpRow);

	std::filesystem::remove(PathOf(fBrowser));
	ChooseMenuEntry("Browser");

	ASSERT_TRUE(WaitUntil([&] { return PreferredApp(kHttp) == "application/x-vnd.test-Browser"; }));
	EXPECT_EQ(AppHintPath(kHttp), PathOf(other));
}

TEST_F(AppMenuTest, APreferredApplicationChangedElsewhereShowsInTheMenu)
{
	StartProgram();
	SelectRow(kHttpRow);
	ASSERT_EQ(MarkedLabel(), "None");

	ASSERT_EQ(BMimeType(kHttp).SetPreferredApp("application/x-vnd.test-Browser", B_OPEN), B_OK);
	ASSERT_TRUE(WaitUntil([&] { return MarkedLabel() == "Browser"; }));

	// A notice for another type changes nothing.
	size_t rebuilds = Output().size();
	ASSERT_EQ(BMimeType("application/x-vnd.Be.URL.ftp").SetPreferredApp("application/x-vnd.x", B_OPEN),
		B_OK);
	ASSERT_TRUE(WaitForNotice("application/x-vnd.Be.URL.ftp"));
	EXPECT_EQ(Output().size(), rebuilds);
}

TEST_F(AppMenuTest, ANoticeWithoutWhatChangedChangesNothing)
{
	StartProgram();
	SelectRow(kHttpRow);
	int before = Occurrences(Output(), "SupportingApps\n");

	BMessage notice(B_META_MIME_CHANGED);
	notice.AddString("be:type", kHttp);
	PostToWindow(&notice);

	EXPECT_EQ(SelectedRow(), kHttpRow);
	EXPECT_EQ(Rows().size(), 8u);
	EXPECT_EQ(Occurrences(Output(), "SupportingApps\n"), before);
}

TEST_F(AppMenuTest, ANoticeForTheBeginningOfTheSelectedTypeRebuildsTheMenu)
{
	RegisterApplication("application/x-vnd.test-Secure", {"application/x-vnd.Be.URL.https"});
	AddExecutable(kQueryVolume, "Secure", "application/x-vnd.test-Secure");
	// Holds the http type's name, but not at its start.
	const char* containing = "cation/x-vnd.Be.URL.http";
	ASSERT_EQ(BMimeType(containing).Install(), B_OK);
	StartProgram();
	SelectRow(3);	// https
	ASSERT_EQ(MarkedLabel(), "None");
	ASSERT_EQ(BMimeType("application/x-vnd.Be.URL.https").SetPreferredApp(
		"application/x-vnd.test-Secure", B_OPEN), B_OK);
	ASSERT_TRUE(WaitUntil([&] { return MarkedLabel() == "Secure"; }));

	// A notice for http, which the selected https begins with, rebuilds too.
	int before = Occurrences(Output(), "SupportingApps\n");
	ASSERT_EQ(BMimeType(kHttp).SetPreferredApp("application/x-vnd.test-Browser", B_OPEN), B_OK);
	ASSERT_TRUE(WaitForNotice(kHttp));
	EXPECT_EQ(Occurrences(Output(), "SupportingApps\n"), before + 1);

	// With http selected, a notice for https does not.
	SelectRow(kHttpRow);
	before = Occurrences(Output(), "SupportingApps\n");
	ASSERT_EQ(BMimeType("application/x-vnd.Be.URL.https").SetPreferredApp(nullptr, B_OPEN), B_OK);
	ASSERT_TRUE(WaitForNotice("application/x-vnd.Be.URL.https"));
	EXPECT_EQ(Occurrences(Output(), "SupportingApps\n"), before);

	// Nor does one for a type that only contains the selected type.
	ASSERT_EQ(BMimeType(containing).SetPreferredApp("application/x-vnd.test-Browser", B_OPEN), B_OK);
	ASSERT_TRUE(WaitForNotice(containing));
	EXPECT_EQ(Occurrences(Output(), "SupportingApps\n"), before);
	EXPECT_EQ(SelectedRow(), kHttpRow);
}

}	// namespace
}	// namespace lwtest
