// The list of URL types: which installed types become rows, and how it is
// refilled when types are created or deleted while the window is open.
#include <cstdlib>

#include <MimeType.h>

#include "ProgramFixture.h"
#include "TestEnvironment.h"

namespace lwtest {
namespace {

using TypeListTest = ProgramFixture;

void Install(const char* type)
{
	ASSERT_EQ(BMimeType(type).Install(), B_OK) << type;
}

TEST_F(TypeListTest, ShowsOnlyTypesThatBeginWithThePrefixIgnoringCase)
{
	Install("application/x-vnd.be.url.ftp");	// lower-case prefix
	Install("application/x-vnd.other");	// another family
	Install("application/x-vnd.Be.URL");	// the prefix without its full stop
	Install("application/x-vnd.Be.URL.");	// the bare prefix
	Install("application/x-vnd.Be.URL.gopher");
	Install("text/x-vnd.Be.URL.news");	// the prefix, but not at the start

	StartProgram();

	EXPECT_EQ(Rows(), (std::vector<std::string>{"ftp", "", "gopher", "file", "http", "https",
		"rtsp", "telnet", "mailto", "beshare"}));
}

TEST_F(TypeListTest, RowsNameTheirFullTypeWithThePrefixAsSpelledByTheProgram)
{
	Install("application/x-vnd.be.url.ftp");
	Install("application/x-vnd.Be.URL.");
	StartProgram();

	// The lower-case listing still reads the description of the type.
	SelectRow(0);
	EXPECT_EQ(DescriptionText(), "(no description)");
	// The bare prefix is a row of its own, with no description either.
	SelectRow(1);
	EXPECT_EQ(Rows()[1], "");
	EXPECT_EQ(DescriptionText(), "(no description)");
	SelectRow(3);
	EXPECT_EQ(DescriptionText(), "The HyperText Transfer Protocol. HTTP links point to webservers.");
}

TEST_F(TypeListTest, ClickingARowSelectsItAndShowsItsDescription)
{
	StartProgram();
	ClickRow(2);
	EXPECT_EQ(SelectedRow(), 2);
	EXPECT_EQ(DescriptionText(), "The HyperText Transfer Protocol. HTTP links point to webservers.");
	SelectRow(1);
	EXPECT_EQ(DescriptionText(), "The File Transfer Protocol. FTP links point to FTP servers.");
}

TEST_F(TypeListTest, ACreatedTypeRefillsTheListWithNothingSelected)
{
	StartProgram();
	ASSERT_EQ(SelectedRow(), 0);

	Install("application/x-vnd.Be.URL.gopher");

	ASSERT_TRUE(WaitUntil([&] { return Rows().size() == 9; }));
	EXPECT_EQ(Rows().back(), "gopher");
	EXPECT_LT(SelectedRow(), 0);
	// Emptying the list takes the selected row away, which the list reports
	// as a change of selection: menu and description show the no-type state.
	EXPECT_EQ(MenuLabels(), (std::vector<std::string>{"None", "---"}));
	EXPECT_EQ(DescriptionText(), "(no description)");
}

TEST_F(TypeListTest, CreatingOrDeletingAnyTypeRefillsTheList)
{
	StartProgram();
	ASSERT_EQ(SelectedRow(), 0);

	Install("text/x-linkwright-unrelated");
	ASSERT_TRUE(WaitUntil([&] { return SelectedRow() < 0; }));
	EXPECT_EQ(Rows().size(), 8u);
	EXPECT_EQ(DescriptionText(), "(no description)");

	SelectRow(3);
	ASSERT_EQ(DescriptionText(), "The Secure HyperText Transfer Protocol. HTTPS links point to secure webpages.");
	ASSERT_EQ(BMimeType("application/x-vnd.Be.URL.rtsp").Delete(), B_OK);
	ASSERT_TRUE(WaitUntil([&] { return Rows().size() == 7; }));
	EXPECT_LT(SelectedRow(), 0);
	EXPECT_EQ(MenuLabels(), (std::vector<std::string>{"None", "---"}));
	EXPECT_EQ(DescriptionText(), "(no description)");
}

TEST_F(TypeListTest, AChangeFromAnotherProcessReachesTheWindow)
{
	StartProgram();
	std::string command = BuildDirectory() + "/tools/lw/lw types install application/x-vnd.Be.URL.news";
	ASSERT_EQ(system(command.c_str()), 0);
	ASSERT_TRUE(WaitUntil([&] { return Rows().size() == 9; }));
	EXPECT_EQ(Rows().back(), "news");
}

}	// namespace
}	// namespace lwtest
