// IconTheme: the base folders and the user's theme, the size chosen among
// a theme's folders, the order of themes (Inherits, hicolor last), unthemed
// files, absolute paths, stray extensions, and themes without an index.
#include <IconTheme.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DesktopFixtures.h"

namespace {

// Builds throwaway trees of icon folders on disk and checks which theme, folder and file IconTheme
// picks from them. IconFolders names base folders under a temporary root and fills them with index
// files and placeholder icons; a test passes Bases() and a theme name to SetTo, then compares the
// path and size that Find reports. The order of the bases matters, because the index in an earlier
// one counts before that in a later one. The tests of base folders and the user's theme set
// environment variables instead and call static functions.
typedef std::vector<std::string> Strings;

// Icon folders below the test home: base folders holding themes.
class IconFolders {
public:
	// The bases are just named here, base0 and base1 by default; their folders come with the first
	// index or icon written into them.
	explicit IconFolders(int bases = 2)
		: fRoot(lwtest::MakeTemporaryFolder("icons"))
	{
		for (int i = 0; i < bases; i++)
			fBases.push_back(fRoot + "/base" + std::to_string(i));
	}

	const Strings& Bases() const { return fBases; }

	// An index.theme naming <N>x<N>/apps folders of the given sizes.
	void AddIndex(int base, const std::string& theme, const std::vector<int>& sizes,
		const std::string& inherits = "") const
	{
		// Sizes {16, 32} give "16x16/apps,32x32/apps" as the directory list and one group for each
		// of the two folders.
		std::string directories, groups;
		for (int size : sizes) {
			std::string folder = std::to_string(size) + "x" + std::to_string(size) + "/apps";
			directories += (directories.empty() ? "" : ",") + folder;
			groups += "\n[" + folder + "]\nSize=" + std::to_string(size) + "\nType=Fixed\n";
		}
		std::string text = "[Icon Theme]\nName=" + theme + "\nDirectories=" + directories + "\n";
		// Inherits has to go in before the size groups are appended, since a key belongs to the
		// group header above it.
		if (!inherits.empty())
			text += "Inherits=" + inherits + "\n";
		storagetest::WriteTree(fBases.at(base) + "/" + theme + "/index.theme", text + groups);
	}

	std::string AddIcon(int base, const std::string& relative) const
	{
		std::string path = fBases.at(base) + "/" + relative;
		// The content is no real PNG, so the tests hold as long as the lookup goes by file names
		// and does not decode pictures.
		storagetest::WriteTree(path, "picture");
		return path;
	}

private:
	std::string fRoot;
	Strings fBases;
};

TEST(IconThemeTest, TheBaseFolders)
{
	lwtest::ScopedVariable home("HOME", "/home/someone");
	lwtest::ScopedVariable dataHome("XDG_DATA_HOME", "/u");
	lwtest::ScopedVariable dataDirs("XDG_DATA_DIRS", "/s1:/s2");
	// The order is part of the result: the home's .icons, then "icons" below the data home and
	// each data folder, then the pixmaps folder as it is.
	EXPECT_EQ(IconTheme::BaseFolders(), (Strings{"/home/someone/.icons", "/u/icons", "/s1/icons",
		"/s2/icons", "/usr/share/pixmaps"}));
}

TEST(IconThemeTest, TheUserThemeFromTheToolkitSettings)
{
	std::string root = lwtest::MakeTemporaryFolder("settings");
	lwtest::ScopedVariable configHome("XDG_CONFIG_HOME", (root + "/user").c_str());
	lwtest::ScopedVariable configDirs("XDG_CONFIG_DIRS", (root + "/system").c_str());
	// Neither settings file exists yet, so the fallback theme is the answer.
	EXPECT_EQ(IconTheme::UserThemeName(), "hicolor");
	storagetest::WriteTree(root + "/system/gtk-3.0/settings.ini",
		"[Settings]\ngtk-icon-theme-name=Tango\n");
	EXPECT_EQ(IconTheme::UserThemeName(), "Tango");
	storagetest::WriteTree(root + "/user/gtk-3.0/settings.ini",
		"[Settings]\ngtk-theme-name=Adwaita\ngtk-icon-theme-name=Papirus\n");
	// The user's file now wins over the system's, and the similar key gtk-theme-name is not
	// mistaken for the icon theme.
	EXPECT_EQ(IconTheme::UserThemeName(), "Papirus");
	// A name that is no folder name is not taken.
	storagetest::WriteTree(root + "/user/gtk-3.0/settings.ini",
		"[Settings]\ngtk-icon-theme-name=../../etc\n");
	// The refused name does not end the search: the system's file is still asked, hence Tango and
	// not hicolor.
	EXPECT_EQ(IconTheme::UserThemeName(), "Tango");
}

TEST(IconThemeTest, SizeChoice)
{
	const struct {
		std::vector<int> available;
		int wanted;
		int chosen;
	} kCases[] = {
		{{16, 22, 32, 48}, 16, 16},
		{{16, 22, 32, 48}, 32, 32},
		// The nearest larger one, to be scaled down.
		{{22, 48, 128}, 16, 22},
		{{22, 48, 128}, 32, 48},
		{{24, 256}, 32, 256},
		// Else the nearest smaller one.
		{{8, 12}, 16, 12},
		{{8, 16, 24}, 32, 24},
		{{48}, 16, 48},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(testing::PrintToString(test.available) + " for " + std::to_string(test.wanted));
		IconFolders folders(1);
		// The index lists more sizes than a case has icons for, so listed folders without the icon
		// must be passed over: with {22, 48, 128} and 16 wanted, 16x16/apps is listed but lacks
		// the file, and 22 is chosen.
		folders.AddIndex(0, "hicolor", {8, 12, 16, 22, 24, 32, 48, 128, 256});
		for (int size : test.available) {
			std::string edge = std::to_string(size);
			folders.AddIcon(0, "hicolor/" + edge + "x" + edge + "/apps/viewer.png");
		}
		IconTheme theme;
		theme.SetTo(folders.Bases(), "hicolor");
		IconTheme::IconFile file;
		ASSERT_EQ(theme.Find("viewer", test.wanted, &file), B_OK);
		std::string edge = std::to_string(test.chosen);
		EXPECT_EQ(file.path, folders.Bases()[0] + "/hicolor/" + edge + "x" + edge + "/apps/viewer.png");
		// The size reported is that of the folder found, not the one wanted: 256 when 32 was asked
		// of {24, 256}.
		EXPECT_EQ(file.size, test.chosen);
	}
}

TEST(IconThemeTest, OnlyPictureFilesInPNGCount)
{
	IconFolders folders(1);
	folders.AddIndex(0, "hicolor", {16, 32});
	folders.AddIcon(0, "hicolor/16x16/apps/vector.svg");
	folders.AddIcon(0, "hicolor/32x32/apps/old.xpm");
	folders.AddIcon(0, "hicolor/32x32/apps/mixed.svg");
	std::string mixed = folders.AddIcon(0, "hicolor/16x16/apps/mixed.png");
	IconTheme theme;
	theme.SetTo(folders.Bases(), "hicolor");
	IconTheme::IconFile file;
	EXPECT_EQ(theme.Find("vector", 16, &file), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(theme.Find("old", 32, &file), B_ENTRY_NOT_FOUND);
	// The exact size has just an SVG, so the smaller PNG is taken, although its folder fits worse.
	ASSERT_EQ(theme.Find("mixed", 32, &file), B_OK);
	EXPECT_EQ(file.path, mixed);
	EXPECT_EQ(file.size, 16);
}

TEST(IconThemeTest, ThemesInheritsAndHicolorLast)
{
	IconFolders folders(2);
	// Parent and hicolor both inherit Child again, so following the lists without remembering
	// visited themes would never end.
	folders.AddIndex(0, "Child", {16, 32}, "Parent, hicolor");
	folders.AddIndex(1, "Parent", {16, 32}, "Grandparent,Child");
	folders.AddIndex(1, "Grandparent", {32});
	folders.AddIndex(1, "hicolor", {16, 32, 48}, "Child");
	// An index in a later base folder does not count once one was found,
	// but its files do.
	folders.AddIndex(1, "Child", {48});
	IconTheme theme;
	theme.SetTo(folders.Bases(), "Child");
	// Child names hicolor right after Parent, yet Grandparent comes before it: hicolor is held
	// back to the end, and the loops back to Child add no second entry.
	EXPECT_EQ(theme.Themes(), (Strings{"Child", "Parent", "Grandparent", "hicolor"}));

	// The icons are written after SetTo, so the cases below pass only if Find itself looks for the
	// files.
	std::string childs = folders.AddIcon(1, "Child/16x16/apps/a.png");
	folders.AddIcon(0, "Child/48x48/apps/a.png");	// not a folder of Child's index
	folders.AddIcon(0, "hicolor/16x16/apps/a.png");
	std::string grandparents = folders.AddIcon(1, "Grandparent/32x32/apps/b.png");
	folders.AddIcon(1, "hicolor/32x32/apps/b.png");
	std::string hicolors = folders.AddIcon(1, "hicolor/48x48/apps/c.png");
	// "a" at 32 yields Child's 16 pixel file and "b" at 16 yields Grandparent's 32 pixel one;
	// hicolor's copies are not considered, even where one would fit better or as well.
	const struct {
		const char* name;
		int size;
		std::string path;
	} kCases[] = {
		// The first theme that has the icon at all decides, in any size.
		{"a", 32, childs},
		{"b", 16, grandparents},
		{"c", 16, hicolors},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.name);
		IconTheme::IconFile file;
		ASSERT_EQ(theme.Find(test.name, test.size, &file), B_OK);
		EXPECT_EQ(file.path, test.path);
	}

	IconTheme plain;
	plain.SetTo(folders.Bases(), "hicolor");
	// The Inherits line in hicolor's own index adds nothing here.
	EXPECT_EQ(plain.Themes(), Strings{"hicolor"});
	IconTheme missing;
	missing.SetTo(folders.Bases(), "NoSuchTheme");
	// A theme found in no base is left out of the list, which leaves the fallback.
	EXPECT_EQ(missing.Themes(), Strings{"hicolor"});
}

TEST(IconThemeTest, UnthemedFilesAbsolutePathsAndStrayExtensions)
{
	IconFolders folders(2);
	folders.AddIndex(0, "hicolor", {16, 32});
	std::string themed = folders.AddIcon(0, "hicolor/16x16/apps/viewer.png");
	std::string unthemed = folders.AddIcon(1, "mailer.png");
	folders.AddIcon(1, "vector.svg");
	std::string absolute = folders.AddIcon(1, "somewhere/picture.svg");
	IconTheme theme;
	theme.SetTo(folders.Bases(), "hicolor");
	// One known extension is dropped, in either case, before the search; "viewer.png.png" still
	// leaves "viewer.png" and so fails. Size 0 goes with files outside a theme's folders, whose
	// size is not known.
	const struct {
		std::string icon;
		status_t status;
		std::string path;
		int32 size;
	} kCases[] = {
		{"viewer", B_OK, themed, 16},
		{"viewer.png", B_OK, themed, 16},
		{"viewer.svg", B_OK, themed, 16},
		{"viewer.XPM", B_OK, themed, 16},
		{"viewer.png.png", B_ENTRY_NOT_FOUND, "", 0},
		{"mailer", B_OK, unthemed, 0},
		{"vector", B_ENTRY_NOT_FOUND, "", 0},
		// An absolute path is taken as it is, whatever its kind.
		{absolute, B_OK, absolute, 0},
		{folders.Bases()[1] + "/none.png", B_ENTRY_NOT_FOUND, "", 0},
		{"", B_BAD_VALUE, "", 0},
		{"apps/viewer", B_BAD_VALUE, "", 0},
		{"..", B_BAD_VALUE, "", 0},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.icon);
		// These starting values show that a failed Find leaves the caller's result as it was.
		IconTheme::IconFile file = {"unchanged", 7};
		EXPECT_EQ(theme.Find(test.icon, 32, &file), test.status);
		EXPECT_EQ(file.path, test.status == B_OK ? test.path : "unchanged");
		EXPECT_EQ(file.size, test.status == B_OK ? test.size : 7);
	}
}

TEST(IconThemeTest, AThemeWithoutAnIndexHasItsSizedFolders)
{
	IconFolders folders(2);
	std::string small = folders.AddIcon(0, "hicolor/16x16/apps/viewer.png");
	std::string scaled = folders.AddIcon(1, "hicolor/16x16@2/apps/viewer.png");
	folders.AddIcon(1, "hicolor/scalable/apps/viewer.png");
	folders.AddIcon(1, "hicolor/48x32/apps/viewer.png");
	std::string large = folders.AddIcon(1, "hicolor/64x64/apps/mailer.png");
	IconTheme theme;
	theme.SetTo(folders.Bases(), "hicolor");
	EXPECT_EQ(theme.Themes(), Strings{"hicolor"});
	// Without an index the sizes come from folder names: 16x16@2 counts as 16 times 2, so it
	// serves the request for 32. The folders "scalable" and 48x32 hold the viewer icon too, but
	// must not be picked.
	const struct {
		const char* name;
		int32 wanted;
		std::string path;
		int32 size;
	} kCases[] = {
		{"viewer", 16, small, 16},
		{"viewer", 32, scaled, 32},
		{"mailer", 16, large, 64},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(std::string(test.name) + " " + std::to_string(test.wanted));
		IconTheme::IconFile file;
		ASSERT_EQ(theme.Find(test.name, test.wanted, &file), B_OK);
		EXPECT_EQ(file.path, test.path);
		EXPECT_EQ(file.size, test.size);
	}
}

}	// namespace
