// The interface kit's colours: the tints of a colour, and the colours of
// the user interface.
#include <cmath>

#include <gtest/gtest.h>

#include <InterfaceDefs.h>

TEST(BitmapTest, TintLightensAndDarkens)
{
	rgb_color panel = make_color(200, 100, 0, 128);
	EXPECT_EQ(tint_color(panel, B_NO_TINT), panel);
	EXPECT_EQ(tint_color(panel, B_LIGHTEN_MAX_TINT), make_color(255, 255, 255, 128));
	EXPECT_EQ(tint_color(panel, B_DARKEN_MAX_TINT), make_color(0, 0, 0, 128));
	rgb_color darker = tint_color(panel, B_DARKEN_1_TINT);
	EXPECT_LT(darker.red, panel.red);
	rgb_color lighter = tint_color(panel, B_LIGHTEN_1_TINT);
	EXPECT_GT(lighter.green, panel.green);
	EXPECT_EQ(tint_color(panel, NAN), panel);
	EXPECT_EQ(ui_color(B_PANEL_BACKGROUND_COLOR), make_color(216, 216, 216));
}
