// The scale factor's sources in their order, what each accepts and refuses,
// and the rounding of logical pixels to device pixels.
#include <cmath>

#include <gtest/gtest.h>

#include <ScaleFactor.h>

namespace {

const char* kDpi96 = "Xft.antialias:\t1\nXft.dpi:\t96\n";
const char* kDpi120 = "Xft.dpi:\t120\n";
const char* kDpi144 = "*background:\tgrey\nXft.dpi: 144\nXft.hinting:\t1\n";
const char* kDpi192 = "Xft.dpi:\t192";
const char* kDpi100 = "Xft.dpi:\t100\n";	// 1.04: to 1
const char* kDpi72 = "Xft.dpi:\t72\n";	// below 96: never shrinks
const char* kDpiBad = "Xft.dpi:\tlarge\n";
const char* kDpiHuge = "Xft.dpi:\t9600\n";
const char* kNoDpi = "Xft.antialias:\t1\nXft.dpi.extra:\t192\n";

TEST(ScaleFactorTest, SourcesInTheirOrder)
{
	const struct {
		const char* lwScale;
		const char* gdkScale;
		const char* resources;
		float factor;
		bool warns;
	} kCases[] = {
		{nullptr, nullptr, nullptr, 1, false},
		{nullptr, nullptr, kDpi96, 1, false},
		{nullptr, nullptr, kDpi120, 1.25f, false},
		{nullptr, nullptr, kDpi144, 1.5f, false},
		{nullptr, nullptr, kDpi192, 2, false},
		{nullptr, nullptr, kDpi100, 1, false},
		{nullptr, nullptr, kDpi72, 1, false},
		{nullptr, nullptr, kDpiBad, 1, true},
		{nullptr, nullptr, kDpiHuge, 1, true},
		{nullptr, nullptr, kNoDpi, 1, false},
		{nullptr, nullptr, "", 1, false},
		// GDK_SCALE before the resources, whole numbers only.
		{nullptr, "2", kDpi144, 2, false},
		{nullptr, "3", nullptr, 3, false},
		{nullptr, "1.5", kDpi120, 1.25f, true},
		{nullptr, "two", nullptr, 1, true},
		{nullptr, "0", kDpi192, 2, true},
		{nullptr, "", kDpi192, 2, false},
		// LW_SCALE before both, any number in range.
		{"1.5", "2", kDpi192, 1.5f, false},
		{"1.25", nullptr, nullptr, 1.25f, false},
		{"2", nullptr, kDpi120, 2, false},
		{"1.1", nullptr, nullptr, 1.1f, false},
		{"0.5", "2", nullptr, 2, true},
		{"9", nullptr, kDpi144, 1.5f, true},
		{"2x", nullptr, nullptr, 1, true},
		{"nan", nullptr, nullptr, 1, true},
		{"inf", "3", nullptr, 3, true},
		{"", nullptr, kDpi120, 1.25f, false},
	};
	for (const auto& scaleCase : kCases) {
		SCOPED_TRACE(testing::Message()
			<< "LW_SCALE " << (scaleCase.lwScale ? scaleCase.lwScale : "unset") << ", GDK_SCALE "
			<< (scaleCase.gdkScale ? scaleCase.gdkScale : "unset") << ", resources "
			<< (scaleCase.resources ? scaleCase.resources : "none"));
		testing::internal::CaptureStderr();
		DeviceScale scale
			= scale_factor_from(ScaleSources{scaleCase.lwScale, scaleCase.gdkScale, scaleCase.resources});
		std::string warning = testing::internal::GetCapturedStderr();
		EXPECT_FLOAT_EQ(scale.Factor(), scaleCase.factor);
		EXPECT_EQ(!warning.empty(), scaleCase.warns) << warning;
	}
}

// The window of 351 x 265 logical pixels at each factor, and every edge
// coming back to its logical pixel.
TEST(ScaleFactorTest, DevicePixelsRoundHalfUpAndComeBack)
{
	const struct {
		float factor;
		int32 width;
		int32 height;
	} kCases[] = {{1, 351, 265}, {1.25f, 439, 331}, {1.5f, 527, 398}, {2, 702, 530},
		{1.1f, 386, 292}, {3, 1053, 795}};
	for (const auto& scaleCase : kCases) {
		SCOPED_TRACE(scaleCase.factor);
		DeviceScale scale(scaleCase.factor);
		EXPECT_EQ(scale.Count(351), scaleCase.width);
		EXPECT_EQ(scale.Count(265), scaleCase.height);
		for (int32 logical = -40; logical <= 400; logical++) {
			int32 edge = scale.Edge(logical);
			ASSERT_EQ(scale.LogicalLength((float)edge), logical);
			// Each logical pixel is at least one device pixel, and every
			// device pixel of it maps back to it.
			int32 next = scale.Edge(logical + 1);
			ASSERT_GE(next - edge, 1);
			ASSERT_EQ(scale.Logical(edge), logical);
			ASSERT_EQ(scale.Logical(next - 1), logical);
		}
	}
	// 1.25: the blocks are 1, 2, 1, 1 device pixels, again and again.
	DeviceScale quarter(1.25f);
	EXPECT_EQ(quarter.Device(PixelRect{0, 0, 3, 0}), (PixelRect{0, 0, 4, 0}));
	EXPECT_EQ(quarter.Device(PixelRect{1, 1, 1, 2}), (PixelRect{1, 1, 2, 3}));
	EXPECT_TRUE(quarter.Device(PixelRect{}).IsEmpty());
	EXPECT_FALSE(quarter.IsInteger());
	EXPECT_TRUE(DeviceScale(2).IsInteger());
	// Out of range or not a number: clamped, never zero or negative.
	EXPECT_EQ(DeviceScale(0.25f).Factor(), DeviceScale::kSmallest);
	EXPECT_EQ(DeviceScale(100).Factor(), DeviceScale::kLargest);
	EXPECT_EQ(DeviceScale(NAN).Factor(), 1.0f);
}

}	// namespace
