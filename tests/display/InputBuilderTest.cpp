// The double-click rule that both back ends count presses by: the same
// window and button, within half a second and four pixels (on each axis) of
// the press before.
#include <gtest/gtest.h>

#include <InputBuilder.h>
#include <InputDefs.h>

namespace {

const bigtime_t kStart = 1000000;
const BPoint kFirst(10, 10);

TEST(InputBuilderTest, APressCloseInTimeAndPlaceIsOneMoreClick)
{
	// Two windows as the builder knows them: by address.
	char window = 0;
	char otherWindow = 0;
	const struct {
		const char* name;
		const void* window;
		uint32 button;
		BPoint where;
		bigtime_t after;	// since the first press
		int32 clicks;
	} kSecondPresses[] = {
		{"at once, in the same place", &window, B_PRIMARY_MOUSE_BUTTON, kFirst, 0, 2},
		{"a little later and away", &window, B_PRIMARY_MOUSE_BUTTON, BPoint(12, 7), 300000, 2},
		{"just within the time", &window, B_PRIMARY_MOUSE_BUTTON, kFirst, 499999, 2},
		{"at the time limit", &window, B_PRIMARY_MOUSE_BUTTON, kFirst, 500000, 1},
		{"much later", &window, B_PRIMARY_MOUSE_BUTTON, kFirst, 5000000, 1},
		{"four pixels across", &window, B_PRIMARY_MOUSE_BUTTON, BPoint(14, 6), 100000, 2},
		{"five pixels across", &window, B_PRIMARY_MOUSE_BUTTON, BPoint(15, 10), 100000, 1},
		{"five pixels down", &window, B_PRIMARY_MOUSE_BUTTON, BPoint(10, 15), 100000, 1},
		{"far away", &window, B_PRIMARY_MOUSE_BUTTON, BPoint(300, 200), 100000, 1},
		{"another button", &window, B_SECONDARY_MOUSE_BUTTON, kFirst, 100000, 1},
		{"another window", &otherWindow, B_PRIMARY_MOUSE_BUTTON, kFirst, 100000, 1},
		{"on no window", nullptr, B_PRIMARY_MOUSE_BUTTON, kFirst, 100000, 1},
	};
	for (const auto& second : kSecondPresses) {
		SCOPED_TRACE(second.name);
		InputBuilder builder;
		EXPECT_EQ(builder.CountClick(&window, B_PRIMARY_MOUSE_BUTTON, kFirst, kStart), 1);
		EXPECT_EQ(builder.CountClick(second.window, second.button, second.where,
			kStart + second.after), second.clicks);
	}
}

// Each press is measured from the one before it, not from the first; a
// press that starts a new count is the first of the next.
TEST(InputBuilderTest, ClicksChainFromPressToPress)
{
	char window = 0;
	InputBuilder builder;
	const struct {
		BPoint where;
		bigtime_t when;
		int32 clicks;
	} kPresses[] = {
		{BPoint(10, 10), kStart, 1},
		{BPoint(13, 10), kStart + 400000, 2},
		{BPoint(16, 10), kStart + 800000, 3},	// six pixels and 0.8 s from the first
		{BPoint(16, 10), kStart + 1400000, 1},
		{BPoint(17, 11), kStart + 1500000, 2},
	};
	for (const auto& press : kPresses) {
		EXPECT_EQ(builder.CountClick(&window, B_PRIMARY_MOUSE_BUTTON, press.where, press.when),
			press.clicks) << press.where.x << " at " << press.when;
	}
}

// A window made where a closed one was must not continue its clicks.
TEST(InputBuilderTest, AForgottenWindowStartsAgain)
{
	char window = 0;
	InputBuilder builder;
	EXPECT_EQ(builder.CountClick(&window, B_PRIMARY_MOUSE_BUTTON, kFirst, kStart), 1);
	builder.Forget(&window);
	EXPECT_EQ(builder.CountClick(&window, B_PRIMARY_MOUSE_BUTTON, kFirst, kStart + 1000), 1);
	char other = 0;
	builder.Forget(&other);	// another window: the count goes on
	EXPECT_EQ(builder.CountClick(&window, B_PRIMARY_MOUSE_BUTTON, kFirst, kStart + 2000), 2);
}

}	// namespace
