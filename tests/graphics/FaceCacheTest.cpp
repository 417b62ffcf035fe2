// The face cache: a face is found again while everything its stamp names is
// as it was, and never once anything changed, the file is damaged, or a
// change was too recent to stamp; FontLookup takes a cached face only while
// its stamp holds and asks fontconfig otherwise.
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <FaceCache.h>
#include <FontLookup.h>

#include "ScopedVariable.h"
#include "TestEnvironment.h"

namespace {

// Well after every file the test made, so that all of them count as settled.
time_t Settled()
{
	return time(nullptr) + 10;
}

void WriteFile(const std::string& path, const std::string& content)
{
	std::ofstream(path, std::ios::trunc) << content;
}

std::string ReadFile(const std::string& path)
{
	std::ifstream file(path);
	return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A configuration file, a folder, a place that does not exist and a face
// file; the cache stamps the first three and the face.
struct Fixture {
	std::string folder = lwtest::MakeTemporaryFolder("face-cache");
	std::string cache = folder + "/cache/faces";
	std::string configuration = folder + "/fonts.conf";
	std::string fontFolder = folder + "/fonts";
	std::string absent = folder + "/user.conf";
	std::string face = folder + "/fonts/Face.ttf";

	Fixture()
	{
		std::filesystem::create_directories(fontFolder);
		WriteFile(configuration, "<fontconfig/>");
		WriteFile(face, "a face");
	}

	void Store(time_t since = Settled())
	{
		FaceCache(cache).Store("Family", "Style", FaceLocation{face, 2},
			{configuration, fontFolder, absent}, since);
	}

	bool Found(FaceLocation* location)
	{
		return FaceCache(cache).Find("Family", "Style", location);
	}
};

TEST(FaceCacheTest, AStoredFaceIsFoundWhileNothingChanged)
{
	Fixture fixture;
	fixture.Store();
	FaceLocation location;
	ASSERT_TRUE(fixture.Found(&location));
	EXPECT_EQ(location.file, fixture.face);
	EXPECT_EQ(location.index, 2);
	EXPECT_FALSE(FaceCache(fixture.cache).Find("Family", "Bold", &location));
	EXPECT_FALSE(FaceCache(fixture.cache).Find("Other", "Style", &location));

	// A second face under the same stamp joins the first; a new choice for
	// the same family and style replaces its old one, whether stored by a
	// cache that read the file or by the one that wrote it.
	std::string other = fixture.folder + "/Other.ttf";
	WriteFile(other, "another face");
	std::filesystem::remove(fixture.cache);
	FaceCache writer(fixture.cache);
	writer.Store("Family", "Style", FaceLocation{fixture.face, 2},
		{fixture.configuration, fixture.fontFolder, fixture.absent}, Settled());
	writer.Store("Family", "Bold", FaceLocation{fixture.face, 0},
		{fixture.configuration, fixture.fontFolder, fixture.absent}, Settled());
	writer.Store("Family", "Style", FaceLocation{other, 0},
		{fixture.configuration, fixture.fontFolder, fixture.absent}, Settled());
	FaceCache(fixture.cache).Store("Family", "Mono", FaceLocation{other, 1},
		{fixture.configuration, fixture.fontFolder, fixture.absent}, Settled());
	FaceCache cache(fixture.cache);
	ASSERT_TRUE(cache.Find("Family", "Bold", &location));
	EXPECT_EQ(location.file, fixture.face);
	ASSERT_TRUE(cache.Find("Family", "Style", &location));
	EXPECT_EQ(location.file, other);
	ASSERT_TRUE(cache.Find("Family", "Mono", &location));
	EXPECT_EQ(location.index, 1);
}

TEST(FaceCacheTest, AnyChangeToWhatTheStampNamesMakesTheCacheUntrusted)
{
	const struct {
		const char* change;
		std::function<void(Fixture&)> make;
	} kCases[] = {
		{"the configuration edited", [](Fixture& f) { WriteFile(f.configuration, "<fontconfig></fontconfig>"); }},
		{"the configuration removed", [](Fixture& f) { std::filesystem::remove(f.configuration); }},
		{"a font added to the folder", [](Fixture& f) { WriteFile(f.fontFolder + "/New.ttf", "new"); }},
		{"a missing place made", [](Fixture& f) { WriteFile(f.absent, "<fontconfig/>"); }},
		{"the face file replaced", [](Fixture& f) {
			WriteFile(f.folder + "/replacement", "a face");
			std::filesystem::rename(f.folder + "/replacement", f.face);
		}},
	};
	for (const auto& testCase : kCases) {
		SCOPED_TRACE(testCase.change);
		Fixture fixture;
		fixture.Store();
		testCase.make(fixture);
		FaceLocation location;
		EXPECT_FALSE(fixture.Found(&location));
	}
}

TEST(FaceCacheTest, AnotherEnvironmentMakesTheCacheUntrusted)
{
	for (const char* variable : {"LANG", "FONTCONFIG_FILE", "XDG_CONFIG_HOME"}) {
		SCOPED_TRACE(variable);
		Fixture fixture;
		fixture.Store();
		lwtest::ScopedVariable changed(variable, "/somewhere/else");
		FaceLocation location;
		EXPECT_FALSE(fixture.Found(&location));
	}
}

TEST(FaceCacheTest, ADamagedFileIsNotTrustedAndIsWrittenAnew)
{
	Fixture fixture;
	fixture.Store();
	std::string good = ReadFile(fixture.cache);
	ASSERT_NE(good.find("face\t2\tFamily\tStyle\t"), std::string::npos) << good;
	std::string sizeField = " " + std::to_string(std::string("<fontconfig/>").size()) + " ";
	ASSERT_NE(good.find(sizeField), std::string::npos) << good;

	const struct {
		const char* damage;
		std::string content;
	} kCases[] = {
		{"empty", ""},
		{"another format", "linkwright faces 2\n" + good.substr(good.find('\n') + 1)},
		{"cut in a line", good.substr(0, good.size() - 5)},
		{"a line of no known kind", good + "font\tFamily\n"},
		{"an index that is no number", std::string(good).replace(good.find("face\t2"), 6, "face\tx")},
		{"a path's state edited", std::string(good).replace(good.find(sizeField), sizeField.size(), " 1 ")},
	};
	for (const auto& testCase : kCases) {
		SCOPED_TRACE(testCase.damage);
		WriteFile(fixture.cache, testCase.content);
		FaceLocation location;
		EXPECT_FALSE(fixture.Found(&location));
		fixture.Store();
		EXPECT_TRUE(fixture.Found(&location));
	}
}

TEST(FaceCacheTest, AChangeTooRecentToStampIsNotWritten)
{
	Fixture fixture;
	fixture.Store(time(nullptr));
	FaceLocation location;
	EXPECT_FALSE(fixture.Found(&location));
	EXPECT_FALSE(std::filesystem::exists(fixture.cache));
}

// A copy of the plain face that fontconfig never names: found through the
// cache while it is as stamped, and not once it changed.
TEST(FaceCacheTest, FontLookupTakesACachedFaceOnlyWhileItsStampHolds)
{
	std::string folder = lwtest::MakeTemporaryFolder("face-lookup");
	std::string cache = folder + "/faces";
	FaceLocation system;
	if (!FontLookup(folder + "/unused").Find("DejaVu Sans", "Book", &system))
		GTEST_SKIP() << "no face installed for the plain font";
	std::string copy = folder + "/Copy.ttf";
	std::filesystem::copy_file(system.file, copy);
	FaceCache(cache).Store("DejaVu Sans", "Book", FaceLocation{copy, 0}, {}, Settled());

	FaceLocation found;
	ASSERT_TRUE(FontLookup(cache).Find("DejaVu Sans", "Book", &found));
	EXPECT_EQ(found.file, copy);

	std::ofstream(copy, std::ios::app) << '\0';
	ASSERT_TRUE(FontLookup(cache).Find("DejaVu Sans", "Book", &found));
	EXPECT_EQ(found.file, system.file);
	EXPECT_EQ(found.index, system.index);
}

}	// namespace
