// What the text engine loads, in fresh processes: Latin text in a face the
// cache remembers loads neither fontconfig nor FriBidi; a character the
// plain face lacks still finds its fallback face, through fontconfig loaded
// then; right-to-left text loads FriBidi. (This program links HarfBuzz
// itself, for the scripts' tests, so its loading is not seen here.)
#include <chrono>
#include <csignal>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include <TextEngine.h>

#include "ScopedVariable.h"
#include "TestEnvironment.h"
#include "WaitFor.h"

namespace {

const char kLatin[] = "Linkwright opens http links";
const char kChinese[] = "\xe6\x96\x87";	// U+6587, in no DejaVu face
const char kHebrew[] = "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d";

bool Loaded(const char* library)
{
	void* handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
	if (handle != nullptr)
		dlclose(handle);
	return handle != nullptr;
}

// What a child saw after laying out one text.
struct Step {
	int32 width = 0;
	bool anyMissing = false;
	bool fontconfig = false;
	bool fribidi = false;
};

Step LayOut(const char* text)
{
	std::vector<PlacedGlyph> glyphs;
	Step step;
	step.width = TextEngine::Default().Layout(FontSpec(), text, (int32)strlen(text), &glyphs);
	for (const PlacedGlyph& glyph : glyphs)
		step.anyMissing = step.anyMissing || glyph.image->missing;
	step.fontconfig = Loaded("libfontconfig.so.1");
	step.fribidi = Loaded("libfribidi.so.0");
	return step;
}

// The steps of the texts laid out one after another in a fresh child (the
// engine is a process's own: this process never touches it).
std::vector<Step> InAChild(const std::vector<const char*>& texts)
{
	int ends[2];
	if (pipe(ends) != 0)
		return {};
	pid_t child = fork();
	if (child == 0) {
		close(ends[0]);
		for (const char* text : texts) {
			Step step = LayOut(text);
			if (write(ends[1], &step, sizeof(step)) != (ssize_t)sizeof(step))
				_exit(1);
		}
		_exit(0);
	}
	close(ends[1]);
	std::vector<Step> steps;
	int status = 0;
	bool ended = child > 0 && lwtest::WaitFor([&] { return waitpid(child, &status, WNOHANG) == child; });
	if (child > 0 && !ended) {
		kill(child, SIGKILL);
		waitpid(child, &status, 0);
	}
	Step step;
	while (ended && read(ends[0], &step, sizeof(step)) == (ssize_t)sizeof(step))
		steps.push_back(step);
	close(ends[0]);
	EXPECT_TRUE(ended) << "the child did not end in time";
	return steps;
}

class TextLoadingTest : public testing::Test {
protected:
	// ctest runs each test in a process of its own; run with the others in
	// one process, an earlier test may have loaded the libraries already.
	void SetUp() override
	{
		if (Loaded("libfontconfig.so.1") || Loaded("libfribidi.so.0"))
			GTEST_SKIP() << "an earlier test of this process loaded the text libraries";
	}

	// A cache folder of the test's own, so that the first child surely
	// chooses through fontconfig and writes the cache.
	std::string fCache = lwtest::MakeTemporaryFolder("text-loading-cache");
	lwtest::ScopedVariable fCacheHome{"XDG_CACHE_HOME", fCache.c_str()};
};

TEST_F(TextLoadingTest, LatinInARememberedFaceLoadsNoFontconfigAndFallbacksStillWork)
{
	std::vector<Step> first = InAChild({kLatin});
	ASSERT_EQ(first.size(), 1u);
	if (!first[0].fontconfig)
		GTEST_SKIP() << "fontconfig could not be loaded; the text is in the standard files";

	std::vector<Step> later = InAChild({kLatin, kChinese});
	ASSERT_EQ(later.size(), 2u);
	EXPECT_EQ(later[0].width, first[0].width);
	EXPECT_FALSE(later[0].anyMissing);
	EXPECT_FALSE(later[0].fontconfig) << "Latin text loaded fontconfig";
	EXPECT_FALSE(later[0].fribidi) << "Latin text loaded FriBidi";

	EXPECT_TRUE(later[1].fontconfig) << "the fallback face was not looked for";
	EXPECT_FALSE(later[1].fribidi);
	std::vector<Step> alone = InAChild({kChinese});
	ASSERT_EQ(alone.size(), 1u);
	EXPECT_EQ(later[1].width, alone[0].width);
	EXPECT_EQ(later[1].anyMissing, alone[0].anyMissing);
}

TEST_F(TextLoadingTest, RightToLeftTextLoadsFriBidi)
{
	std::vector<Step> steps = InAChild({kLatin, kHebrew});
	ASSERT_EQ(steps.size(), 2u);
	EXPECT_FALSE(steps[0].fribidi);
	EXPECT_TRUE(steps[1].fribidi);
}

}	// namespace
