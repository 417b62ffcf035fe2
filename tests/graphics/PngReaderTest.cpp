// PngReader: every kind of PNG reads as 0xAARRGGBB pixels, and a file that
// is missing, no PNG, damaged or too large fails with a status and leaves
// the pixels empty. The files are built here byte by byte (zlib for the
// image data), so the reader meets kinds that the platform's writer never
// makes, and sizes it must refuse without decoding them.
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include <PngReader.h>
#include <PngWriter.h>

#include "TestEnvironment.h"

namespace {

enum ColorType : uint8 { kGrey = 0, kRGB = 2, kPalette = 3, kRGBA = 6 };

void PutBigEndian(std::string* bytes, uint32 value)
{
	for (int shift = 24; shift >= 0; shift -= 8)
		bytes->push_back((char)((value >> shift) & 0xff));
}

std::string Chunk(const char* type, const std::string& data)
{
	std::string chunk;
	PutBigEndian(&chunk, (uint32)data.size());
	std::string body = std::string(type) + data;
	chunk += body;
	PutBigEndian(&chunk, (uint32)crc32(0, (const Bytef*)body.data(), (uInt)body.size()));
	return chunk;
}

// A PNG file of the given header whose image data is the rows (each with
// its filter byte) compressed; extra chunks go between header and data.
std::string MakePng(uint32 width, uint32 height, uint8 depth, ColorType type,
	const std::string& rows, const std::string& extra = "")
{
	std::string header;
	PutBigEndian(&header, width);
	PutBigEndian(&header, height);
	header += std::string{(char)depth, (char)type, 0, 0, 0};
	std::vector<Bytef> compressed(compressBound((uLong)rows.size()));
	uLongf length = compressed.size();
	EXPECT_EQ(compress(compressed.data(), &length, (const Bytef*)rows.data(), (uLong)rows.size()),
		Z_OK);
	return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", header) + extra
		+ Chunk("IDAT", std::string((const char*)compressed.data(), length)) + Chunk("IEND", "");
}

std::string WriteFile(const std::string& name, const std::string& bytes)
{
	std::string path = lwtest::MakeTemporaryFolder("png") + "/" + name;
	std::ofstream(path, std::ios::binary) << bytes;
	return path;
}

// One row of samples after its filter byte, 0 for none.
std::string Row(std::initializer_list<int> samples)
{
	std::string row(1, '\0');
	for (int sample : samples)
		row.push_back((char)sample);
	return row;
}

TEST(PngReaderTest, EveryKindReadsAsArgbPixels)
{
	const struct {
		const char* name;
		std::string file;
		bool hasAlpha;
		uint32 left;
		uint32 right;
	} kCases[] = {
		{"grey", MakePng(2, 1, 8, kGrey, Row({0x00, 0x80})), false, 0xff000000u, 0xff808080u},
		{"rgb", MakePng(2, 1, 8, kRGB, Row({0x10, 0x20, 0x30, 0xff, 0xfe, 0xfd})), false,
			0xff102030u, 0xfffffefdu},
		{"rgba", MakePng(2, 1, 8, kRGBA, Row({0x10, 0x20, 0x30, 0x00, 1, 2, 3, 0xff})), true,
			0x00102030u, 0xff010203u},
		// A palette of two colours, the first one transparent (tRNS).
		{"palette",
			MakePng(2, 1, 8, kPalette, Row({0, 1}),
				Chunk("PLTE", std::string("\x10\x20\x30\xff\x00\x00", 6))
					+ Chunk("tRNS", std::string(1, '\0'))),
			true, 0x00102030u, 0xffff0000u},
		// 16 bits a sample: the high byte counts.
		{"grey16", MakePng(2, 1, 16, kGrey, Row({0xff, 0xff, 0x00, 0x00})), false, 0xffffffffu,
			0xff000000u},
	};
	for (const auto& kind : kCases) {
		SCOPED_TRACE(kind.name);
		Framebuffer pixels;
		bool hasAlpha = !kind.hasAlpha;
		ASSERT_EQ(PngReader::Read(WriteFile(kind.name, kind.file).c_str(), &pixels, &hasAlpha),
			B_OK);
		EXPECT_EQ(pixels.Width(), 2);
		EXPECT_EQ(pixels.Height(), 1);
		EXPECT_EQ(hasAlpha, kind.hasAlpha);
		// With alpha 0 the colour may be dropped; only its transparency counts.
		uint32 left = pixels.Pixel(0, 0);
		if (kind.left >> 24 == 0)
			EXPECT_EQ(left >> 24, 0u);
		else
			EXPECT_EQ(left, kind.left);
		EXPECT_EQ(pixels.Pixel(1, 0), kind.right);
	}
}

TEST(PngReaderTest, ReadsWhatTheWriterWrote)
{
	Framebuffer written(3, 2);
	written.Row(0)[0] = 0x80112233u;
	written.Row(1)[2] = 0xff445566u;
	std::string path = lwtest::MakeTemporaryFolder("png") + "/written.png";
	ASSERT_EQ(PngWriter::WriteWithAlpha(path.c_str(), written), B_OK);
	Framebuffer read;
	ASSERT_EQ(PngReader::Read(path.c_str(), &read), B_OK);
	ASSERT_EQ(read.Width(), 3);
	ASSERT_EQ(read.Height(), 2);
	for (int32 y = 0; y < 2; y++) {
		for (int32 x = 0; x < 3; x++)
			EXPECT_EQ(read.Pixel(x, y), written.Pixel(x, y)) << x << ", " << y;
	}
}

TEST(PngReaderTest, FailuresLeaveNoPixels)
{
	std::string good = MakePng(2, 1, 8, kGrey, Row({1, 2}));
	// One column more than the limit allows, with image data that would
	// decode: only the header may decide that it is refused. One bit a
	// pixel keeps the file small.
	const uint32 wide = PngReader::kMaxPixels / 1024 + 1;
	std::string rowOfZeros(1 + (wide + 7) / 8, '\0');
	std::string rows;
	for (int i = 0; i < 1024; i++)
		rows += rowOfZeros;
	const struct {
		const char* name;
		std::string bytes;
		status_t status;
	} kCases[] = {
		{"empty", "", B_BAD_DATA},
		{"text", "not a picture at all\n", B_BAD_DATA},
		{"truncated", good.substr(0, good.size() / 2), B_BAD_DATA},
		{"bad-crc", good.substr(0, 30) + "\xff" + good.substr(31), B_BAD_DATA},
		{"too-large", MakePng(wide, 1024, 1, kGrey, rows), B_BAD_DATA},
	};
	for (const auto& file : kCases) {
		SCOPED_TRACE(file.name);
		Framebuffer pixels(4, 4);
		EXPECT_EQ(PngReader::Read(WriteFile(file.name, file.bytes).c_str(), &pixels),
			file.status);
		EXPECT_EQ(pixels.Width(), 0);
		EXPECT_EQ(pixels.Height(), 0);
	}

	Framebuffer pixels(4, 4);
	std::string missing = lwtest::MakeTemporaryFolder("png") + "/missing.png";
	EXPECT_EQ(PngReader::Read(missing.c_str(), &pixels), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(pixels.Width(), 0);
	EXPECT_EQ(PngReader::Read(nullptr, &pixels), B_BAD_VALUE);
	EXPECT_EQ(PngReader::Read(missing.c_str(), nullptr), B_BAD_VALUE);
}

}	// namespace
