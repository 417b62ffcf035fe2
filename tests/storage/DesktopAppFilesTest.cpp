// The files that stand for the desktop's applications: named by the
// entry's localized Name ('/' replaced, the same Name told apart by IDs,
// renamed when the locale changes), found by the program's own query, and
// drawn with the entry's icon: the exact 16 and 32 pixel pictures, a larger
// one scaled down, the generic executable icon for an icon drawn only as
// SVG.
#include <DesktopAppFiles.h>
#include <DesktopApplications.h>
#include <GenericIcons.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <IconPixels.h>
#include <Mime.h>
#include <Node.h>
#include <Path.h>
#include <PngWriter.h>
#include <Query.h>
#include <Volume.h>
#include <VolumeRoster.h>

#include "DesktopFixtures.h"
#include "ScopedVariable.h"
#include "StorageFixtures.h"

namespace {

typedef std::vector<std::string> Strings;
using storagetest::FixtureDesktop;

std::string Entry(const std::string& nameLines, const std::string& extra = "")
{
	return "[Desktop Entry]\nType=Application\n" + nameLines + "\nExec=mailer %u\n"
		"MimeType=x-scheme-handler/mailto;\n" + extra + "\n";
}

Strings FilesOfTheFolder()
{
	Strings names;
	if (!std::filesystem::exists(DesktopAppFiles::Folder()))
		return names;
	for (const auto& item : std::filesystem::directory_iterator(DesktopAppFiles::Folder())) {
		std::string name = item.path().filename().string();
		if (name[0] != '.')
			names.push_back(name);
	}
	std::sort(names.begin(), names.end());
	return names;
}

void Sync()
{
	DesktopApplications::SyncResult result;
	ASSERT_EQ(DesktopApplications::Synchronize(&result), B_OK);
}

// The program's own query for an application's executables, on every
// volume that answers queries: the names of the files found.
Strings FoundByQuery(const std::string& signature)
{
	BString predicate;
	predicate << "(BEOS:APP_SIG == \"" << BQuery::EscapeStringLiteral(signature.c_str())
		<< "\") && (BEOS:TYPE == \"" << B_APP_MIME_TYPE << "\")";
	Strings found;
	BVolumeRoster roster;
	BVolume volume;
	while (roster.GetNextVolume(&volume) == B_OK) {
		if (!volume.KnowsAttr() || !volume.KnowsMime() || !volume.KnowsQuery())
			continue;
		BQuery query;
		query.SetVolume(&volume);
		query.SetPredicate(predicate.String());
		query.Fetch();
		entry_ref ref;
		while (query.GetNextRef(&ref) == B_OK)
			found.push_back(ref.name);
	}
	return found;
}

TEST(DesktopAppFilesTest, NamesComeFromTheEntriesNames)
{
	typedef std::vector<DesktopAppFiles::Naming> Namings;
	const std::string longName(300, 'x');
	std::string wide;
	for (int i = 0; i < 150; i++)
		wide += "\xc3\xa9";	// é, two bytes each
	const struct {
		const char* name;
		Namings namings;
		Strings names;
	} kCases[] = {
		{"the Name as it is", {{"sylpheed.desktop", "Sylpheed"}}, {"Sylpheed"}},
		{"a slash looks the same", {{"acdc.desktop", "AC/DC Player"}},
			{"AC\xe2\x88\x95" "DC Player"}},
		{"control characters become blanks", {{"tab.desktop", "A\tB\nC"}}, {"A B C"}},
		{"a leading dot is the folder's own", {{"dot.desktop", ".Hidden"}}, {"_.Hidden"}},
		{"the same Name twice: both with their IDs",
			{{"firefox.desktop", "Firefox"}, {"org.mozilla.firefox.desktop", "Firefox"},
				{"other.desktop", "Other"}},
			{"Firefox (firefox)", "Firefox (org.mozilla.firefox)", "Other"}},
		{"what still collides gets a number",
			{{"a.desktop", "Mail"}, {"b.desktop", "Mail (a)"}, {"a", "Mail"}},
			{"Mail (a)", "Mail (a) (2)", "Mail (a) (3)"}},
		{"too long: cut to a file name", {{"long.desktop", longName}}, {longName.substr(0, 255)}},
		{"too long: cut between characters", {{"wide.desktop", wide}}, {wide.substr(0, 254)}},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.name);
		Strings names = DesktopAppFiles::FileNames(test.namings);
		EXPECT_EQ(names, test.names);
		for (const std::string& name : names)
			EXPECT_LE(name.size(), 255u);
	}
}

TEST(DesktopAppFilesTest, TheFileIsFoundByTheProgramsQueryAndFollowsTheLocale)
{
	FixtureDesktop desktop(1, storagetest::Configuration::kOwn);
	desktop.AddProgram("mailer");
	// Volume tables list the platform's folder after their own volumes.
	std::string other = lwtest::MakeTemporaryFolder("volume");
	storagetest::VolumeTableFile table({other + " other attr mime query"});
	desktop.AddEntry(1, "mail.desktop", Entry("Name=Mail\nName[fr]=Courrier\nName[de]=Post"));
	desktop.AddEntry(1, "org.example.mail.desktop", Entry("Name=Mail\nName[fr]=Messagerie"));
	Sync();
	EXPECT_EQ(FilesOfTheFolder(), (Strings{"Mail (mail)", "Mail (org.example.mail)"}));
	EXPECT_EQ(FoundByQuery("application/x-vnd.desktop.mail"), (Strings{"Mail (mail)"}));
	BVolumeRoster roster;
	BVolume volume;
	Strings roots;
	while (roster.GetNextVolume(&volume) == B_OK) {
		BPath root;
		volume.GetRootPath(&root);
		roots.push_back(root.Path());
	}
	EXPECT_EQ(roots, (Strings{std::filesystem::canonical(other).string(),
		std::filesystem::canonical(DesktopAppFiles::Folder()).string()}));

	{
		lwtest::ScopedVariable locale("LC_ALL", "fr_FR.UTF-8");
		Sync();
		EXPECT_EQ(FilesOfTheFolder(), (Strings{"Courrier", "Messagerie"}));
		EXPECT_EQ(FoundByQuery("application/x-vnd.desktop.mail"), (Strings{"Courrier"}));
		EXPECT_EQ(FoundByQuery("application/x-vnd.desktop.org.example.mail"),
			(Strings{"Messagerie"}));
	}
	lwtest::ScopedVariable locale("LC_ALL", "de_DE.UTF-8");
	Sync();
	EXPECT_EQ(FilesOfTheFolder(), (Strings{"Mail", "Post"}));
	EXPECT_EQ(FoundByQuery("application/x-vnd.desktop.org.example.mail"), (Strings{"Mail"}));

	// An application that goes takes its file along; whatever else lies in
	// the folder goes at the next change too, but the folder's own files.
	std::filesystem::remove(desktop.Applications(1) + "/mail.desktop");
	storagetest::WriteFile(DesktopAppFiles::Folder() + "/left behind", "x");
	Sync();
	EXPECT_EQ(FilesOfTheFolder(), (Strings{"Mail"}));
	EXPECT_TRUE(std::filesystem::exists(DesktopAppFiles::Folder() + "/.lw-index.sqlite"));
	EXPECT_TRUE(FoundByQuery("application/x-vnd.desktop.mail").empty());
}

class DesktopIconsTest : public testing::Test {
protected:
	// A picture of a size: a red square on transparency, with a blue corner
	// that tells scaled pictures from others.
	static Framebuffer Picture(int32 size)
	{
		Framebuffer picture(size, size);
		for (int32 y = 0; y < size; y++) {
			for (int32 x = 0; x < size; x++) {
				bool inside = x >= size / 4 && x < size * 3 / 4 && y >= size / 4 && y < size * 3 / 4;
				picture.Row(y)[x] = !inside ? 0 : x < size / 2 && y < size / 2 ? 0xff0000ff : 0xffff0000;
			}
		}
		return picture;
	}

	static std::string AddIcon(const std::string& folder, const std::string& name, int32 size)
	{
		std::filesystem::create_directories(folder);
		std::string path = folder + "/" + name;
		EXPECT_EQ(PngWriter::WriteWithAlpha(path.c_str(), Picture(size)), B_OK);
		return path;
	}

	static std::vector<uint8> IconOf(const std::string& file, const char* attribute, size_t size)
	{
		BNode node((DesktopAppFiles::Folder() + "/" + file).c_str());
		std::vector<uint8> bits(size);
		ssize_t read = node.ReadAttr(attribute, 0, 0, bits.data(), bits.size());
		EXPECT_EQ(read, (ssize_t)size) << file << " " << attribute;
		return bits;
	}
};

TEST_F(DesktopIconsTest, IconsFromTheThemeScaledOrGeneric)
{
	FixtureDesktop desktop(1, storagetest::Configuration::kOwn);
	desktop.AddProgram("mailer");
	std::string hicolor = desktop.DataHome() + "/icons/hicolor";
	AddIcon(hicolor + "/16x16/apps", "exact.png", 16);
	AddIcon(hicolor + "/32x32/apps", "exact.png", 32);
	AddIcon(hicolor + "/64x64/apps", "larger.png", 64);
	std::filesystem::create_directories(hicolor + "/scalable/apps");
	storagetest::WriteFile(hicolor + "/scalable/apps/vector.svg", "<svg/>");
	std::string absolute = AddIcon(desktop.Root() + "/pictures", "own.png", 48);
	const struct {
		const char* name;
		std::string icon;
		std::vector<uint8> mini;
		std::vector<uint8> large;
	} kCases[] = {
		{"Exact", "exact", icon_from_pixels(Picture(16), 16), icon_from_pixels(Picture(32), 32)},
		// A stray extension is no part of the icon's name.
		{"Exact with extension", "exact.png", icon_from_pixels(Picture(16), 16),
			icon_from_pixels(Picture(32), 32)},
		{"Larger", "larger", icon_from_pixels(Picture(64), 16), icon_from_pixels(Picture(64), 32)},
		{"Absolute", absolute, icon_from_pixels(Picture(48), 16),
			icon_from_pixels(Picture(48), 32)},
		{"Vector", "vector", generic_icon(GenericIconKind::kExecutable, 16),
			generic_icon(GenericIconKind::kExecutable, 32)},
		{"Missing", "missing", generic_icon(GenericIconKind::kExecutable, 16),
			generic_icon(GenericIconKind::kExecutable, 32)},
		{"None", "", generic_icon(GenericIconKind::kExecutable, 16),
			generic_icon(GenericIconKind::kExecutable, 32)},
	};
	for (const auto& test : kCases) {
		std::string id = std::string(test.name) + ".desktop";
		std::replace(id.begin(), id.end(), ' ', '-');
		desktop.AddEntry(1, id, Entry(std::string("Name=") + test.name,
			test.icon.empty() ? "" : "Icon=" + test.icon));
	}
	desktop.Settle();
	Sync();
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.name);
		EXPECT_EQ(IconOf(test.name, "BEOS:M:STD_ICON", 256), test.mini);
		EXPECT_EQ(IconOf(test.name, "BEOS:L:STD_ICON", 1024), test.large);
	}
	// The scaled pictures are the picture, not the generic icon.
	EXPECT_NE(icon_from_pixels(Picture(64), 16), generic_icon(GenericIconKind::kExecutable, 16));

	// A picture that changes is read again; the others are left alone.
	AddIcon(hicolor + "/16x16/apps", "larger.png", 16);
	desktop.AddEntry(1, "unrelated.desktop", Entry("Name=Unrelated"));
	DesktopApplications::SyncResult result;
	ASSERT_EQ(DesktopApplications::Synchronize(&result), B_OK);
	EXPECT_EQ(result.changed, (Strings{"Larger.desktop"}));
	EXPECT_EQ(IconOf("Larger", "BEOS:M:STD_ICON", 256), icon_from_pixels(Picture(16), 16));
}

}	// namespace
