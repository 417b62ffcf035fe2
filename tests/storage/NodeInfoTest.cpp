// BNodeInfo: type and signature attributes, icon attributes, and the three
// sources of the icon shown for a file in their order.
#include <Bitmap.h>
#include <Entry.h>
#include <MimeType.h>
#include <Node.h>
#include <NodeInfo.h>
#include <TypeConstants.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "StorageFixtures.h"

namespace {

// An icon_size is the edge length in pixels, and a BRect includes its right and bottom edges: a
// mini icon of 16 pixels spans 0 to 15.
BRect IconBounds(icon_size size)
{
	return BRect(0, 0, size - 1, size - 1);
}

// An icon whose pixels follow a pattern seeded by `seed`, so that icons
// from different sources tell themselves apart.
void Paint(BBitmap& icon, uint8 seed)
{
	uint8* bits = static_cast<uint8*>(icon.Bits());
	// IntegerWidth is right minus left, 15 for a mini icon, hence the 1 added.
	int32 size = icon.Bounds().IntegerWidth() + 1;
	// With seed 10 the pixel at x 2, y 1 becomes 10 + 2 + 3 = 15. The remainder of 255 keeps
	// values within 0 to 254, so no painted pixel equals B_TRANSPARENT_MAGIC_CMAP8, which is 255.
	// Rows are found through BytesPerRow, as a bitmap may pad them.
	for (int32 y = 0; y < size; y++) {
		for (int32 x = 0; x < size; x++)
			bits[y * icon.BytesPerRow() + x] = static_cast<uint8>((seed + x + 3 * y) % 255);
	}
}

// Copies the visible part of each row and leaves out any padding, whose bytes mean nothing. The
// result has size * size entries, so two icons can be compared with == and the pixel at x, y is at
// y * size + x.
std::vector<uint8> Pixels(const BBitmap& icon)
{
	int32 size = icon.Bounds().IntegerWidth() + 1;
	std::vector<uint8> pixels;
	const uint8* bits = static_cast<const uint8*>(icon.Bits());
	for (int32 y = 0; y < size; y++)
		pixels.insert(pixels.end(), bits + y * icon.BytesPerRow(),
			bits + y * icon.BytesPerRow() + size);
	return pixels;
}

// The expected side of a comparison: what Pixels returns for an icon painted with this seed.
std::vector<uint8> PaintedPixels(icon_size size, uint8 seed)
{
	BBitmap icon(IconBounds(size), B_CMAP8);
	Paint(icon, seed);
	return Pixels(icon);
}

struct Extent {
	// Starts out empty: left and top lie beyond any icon coordinate, right and bottom before the
	// first, so the first opaque pixel sets all four. An icon with no such pixel keeps these
	// values.
	int32 left = 1000, top = 1000, right = -1, bottom = -1;
};

// The smallest rectangle that holds every pixel that is not transparent.
Extent ExtentOf(const std::vector<uint8>& pixels, int32 size)
{
	Extent extent;
	for (int32 y = 0; y < size; y++) {
		for (int32 x = 0; x < size; x++) {
			if (pixels[y * size + x] == B_TRANSPARENT_MAGIC_CMAP8)
				continue;
			extent.left = std::min(extent.left, x);
			extent.top = std::min(extent.top, y);
			extent.right = std::max(extent.right, x);
			extent.bottom = std::max(extent.bottom, y);
		}
	}
	return extent;
}

// Gives each test a folder of its own and helpers that make files, give types an icon and fetch
// the icon shown for a path as plain pixels. SetUp does not reset the type database, so the tests
// that give types an icon use type names of their own.
class NodeInfoTest : public testing::Test {
protected:
	void SetUp() override { fFolder = lwtest::MakeTemporaryFolder("nodeinfo"); }

	std::string MakeFile(const char* leaf, mode_t mode = 0644)
	{
		std::string path = fFolder + "/" + leaf;
		storagetest::WriteFile(path, "x");
		// Set after the file exists, so that the mode is exact and not reduced by the umask.
		chmod(path.c_str(), mode);
		return path;
	}

	entry_ref RefOf(const std::string& path)
	{
		entry_ref ref;
		// EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and compile
		// only in void functions.
		EXPECT_EQ(BEntry(path.c_str()).GetRef(&ref), B_OK);
		return ref;
	}

	std::vector<uint8> TrackerIcon(const std::string& path, icon_size size)
	{
		BBitmap icon(IconBounds(size), B_CMAP8);
		entry_ref ref = RefOf(path);
		EXPECT_EQ(BNodeInfo::GetTrackerIcon(&ref, &icon, size), B_OK);
		return Pixels(icon);
	}

	// The tests call this without installing the type first and rely on SetIcon for that. A failed
	// ASSERT leaves only this helper; the test that called it goes on, marked as failed.
	void SetTypeIcon(const char* type, icon_size size, uint8 seed)
	{
		BBitmap icon(IconBounds(size), B_CMAP8);
		Paint(icon, seed);
		ASSERT_EQ(BMimeType(type).SetIcon(&icon, size), B_OK);
	}

	std::string fFolder;
};

TEST_F(NodeInfoTest, TypeAndSignatureAttributes)
{
	std::string path = MakeFile("doc");
	BNode node(path.c_str());
	BNodeInfo info(&node);
	ASSERT_EQ(info.InitCheck(), B_OK);
	char value[B_MIME_TYPE_LENGTH];

	EXPECT_EQ(info.GetType(value), B_ENTRY_NOT_FOUND);
	// value was never initialised, so the empty string must come from GetType: it clears the
	// buffer even when it fails.
	EXPECT_STREQ(value, "");
	ASSERT_EQ(info.SetType("text/plain"), B_OK);
	ASSERT_EQ(info.GetType(value), B_OK);
	EXPECT_STREQ(value, "text/plain");
	attr_info attribute;
	ASSERT_EQ(node.GetAttrInfo("BEOS:TYPE", &attribute), B_OK);
	EXPECT_EQ(attribute.type, static_cast<uint32>(B_MIME_STRING_TYPE));

	ASSERT_EQ(info.SetAppSignature("application/x-vnd.test"), B_OK);
	ASSERT_EQ(info.GetAppSignature(value), B_OK);
	EXPECT_STREQ(value, "application/x-vnd.test");

	EXPECT_EQ(info.SetType("not a type"), B_BAD_VALUE);
	EXPECT_EQ(info.SetType(std::string(300, 'a').c_str()), B_BAD_VALUE);
	// Both refused names must leave the type set earlier in place.
	ASSERT_EQ(info.GetType(value), B_OK);
	EXPECT_STREQ(value, "text/plain");
	ASSERT_EQ(info.SetType(nullptr), B_OK);
	EXPECT_EQ(info.GetType(value), B_ENTRY_NOT_FOUND);
	// Removing a type that is already gone succeeds, unlike BNode::RemoveAttr, which reports
	// B_ENTRY_NOT_FOUND for a missing attribute.
	EXPECT_EQ(info.SetType(nullptr), B_OK);

	BNodeInfo unset;
	EXPECT_EQ(unset.InitCheck(), B_NO_INIT);
	EXPECT_EQ(unset.GetType(value), B_NO_INIT);
	EXPECT_EQ(unset.SetTo(nullptr), B_BAD_VALUE);
	BNode closed;
	// A null node is a bad argument, while a node that was never opened passes on its own
	// B_NO_INIT.
	EXPECT_EQ(unset.SetTo(&closed), B_NO_INIT);
}

TEST_F(NodeInfoTest, IconAttributesRoundTripAtBothSizes)
{
	std::string path = MakeFile("app");
	BNode node(path.c_str());
	BNodeInfo info(&node);
	const struct {
		icon_size size;
		const char* attribute;
		type_code type;
	} kSizes[] = {
		{B_MINI_ICON, "BEOS:M:STD_ICON", B_MINI_ICON_TYPE},
		{B_LARGE_ICON, "BEOS:L:STD_ICON", B_LARGE_ICON_TYPE},
	};
	for (const auto& test : kSizes) {
		SCOPED_TRACE(test.attribute);
		BBitmap icon(IconBounds(test.size), B_CMAP8);
		Paint(icon, 7);
		ASSERT_EQ(info.SetIcon(&icon, test.size), B_OK);
		attr_info attribute;
		ASSERT_EQ(node.GetAttrInfo(test.attribute, &attribute), B_OK);
		EXPECT_EQ(attribute.type, test.type);
		// One byte per pixel and no row padding: 256 bytes for the mini icon, 1024 for the large
		// one.
		EXPECT_EQ(attribute.size, test.size * test.size);

		BBitmap read(IconBounds(test.size), B_CMAP8);
		ASSERT_EQ(info.GetIcon(&read, test.size), B_OK);
		EXPECT_EQ(Pixels(read), Pixels(icon));
	}
	// A null bitmap removes the attribute for that size.
	ASSERT_EQ(info.SetIcon(nullptr, B_MINI_ICON), B_OK);
	BBitmap read(IconBounds(B_MINI_ICON), B_CMAP8);
	EXPECT_EQ(info.GetIcon(&read, B_MINI_ICON), B_ENTRY_NOT_FOUND);
}

TEST_F(NodeInfoTest, TrackerIconSourcesInOrder)
{
	const char* appType = "application/x-vnd.test-iconapp";
	const char* docType = "text/x-test-icondoc";
	// The seeds tell which source an icon came from: 10 for the application's type, 20 for the
	// document type, 30 for the file itself.
	SetTypeIcon(appType, B_MINI_ICON, 10);
	SetTypeIcon(docType, B_MINI_ICON, 20);

	// Own icon first, over the application's and the type's.
	std::string own = MakeFile("own");
	{
		BNode node(own.c_str());
		BNodeInfo info(&node);
		ASSERT_EQ(info.SetAppSignature(appType), B_OK);
		ASSERT_EQ(info.SetType(docType), B_OK);
		BBitmap icon(IconBounds(B_MINI_ICON), B_CMAP8);
		Paint(icon, 30);
		ASSERT_EQ(info.SetIcon(&icon, B_MINI_ICON), B_OK);
	}
	// All three sources have a mini icon here, so only the order decides.
	EXPECT_EQ(TrackerIcon(own, B_MINI_ICON), PaintedPixels(B_MINI_ICON, 30));

	// The application's icon before the type's.
	std::string app = MakeFile("app", 0755);
	{
		BNode node(app.c_str());
		BNodeInfo info(&node);
		ASSERT_EQ(info.SetAppSignature(appType), B_OK);
		ASSERT_EQ(info.SetType(docType), B_OK);
	}
	EXPECT_EQ(TrackerIcon(app, B_MINI_ICON), PaintedPixels(B_MINI_ICON, 10));

	// The type's icon.
	std::string doc = MakeFile("doc");
	{
		BNode node(doc.c_str());
		BNodeInfo info(&node);
		ASSERT_EQ(info.SetType(docType), B_OK);
	}
	EXPECT_EQ(TrackerIcon(doc, B_MINI_ICON), PaintedPixels(B_MINI_ICON, 20));

	// The type database has no large icons: the file's kind decides.
	std::string plain = MakeFile("plain");
	// Only mini icons were set for docType, so at the large size doc must look like a file without
	// a type; the mini icon is not scaled up in its place.
	EXPECT_EQ(TrackerIcon(doc, B_LARGE_ICON), TrackerIcon(plain, B_LARGE_ICON));
}

// The application's type and the file's own are read together: whichever
// comes first with an icon of the size asked for wins, however the
// signature is spelled, and a name that is no type is passed over.
TEST_F(NodeInfoTest, TheApplicationsTypeComesBeforeTheFilesOwnAtEachSize)
{
	const char* docType = "text/x-test-orderdoc";
	// This type gets no mini icon, so the same signature has to give different sources at the two
	// sizes.
	SetTypeIcon("application/x-vnd.test-largeonly", B_LARGE_ICON, 40);
	SetTypeIcon("application/x-vnd.test-spelled", B_MINI_ICON, 50);
	ASSERT_EQ(BMimeType("application/x-vnd.test-bare").Install(), B_OK);
	// The document type has an icon at both sizes: 20 or 21 as the result means that the
	// signature's type was passed over, 40 or 50 that it was used.
	SetTypeIcon(docType, B_MINI_ICON, 20);
	SetTypeIcon(docType, B_LARGE_ICON, 21);
	const struct {
		const char* signature;
		icon_size size;
		uint8 seed;
	} kCases[] = {
		{"application/x-vnd.test-bare", B_MINI_ICON, 20},	// installed, no icon
		{"application/x-vnd.test-missing", B_MINI_ICON, 20},	// not installed
		{"application/x-vnd.test-largeonly", B_MINI_ICON, 20},
		{"application/x-vnd.test-largeonly", B_LARGE_ICON, 40},
		{"application/X-VND.Test-Spelled", B_MINI_ICON, 50},
		{"application", B_MINI_ICON, 20},	// a supertype alone
		{"text/x-test-orderdoc", B_LARGE_ICON, 21},	// the same as the type
	};
	int index = 0;
	for (const auto& test : kCases) {
		// The size is part of the trace because one signature appears in two cases.
		SCOPED_TRACE(std::string(test.signature) + (test.size == B_MINI_ICON ? " mini" : " large"));
		// A new file for each case, so that no attribute of an earlier case is left on it.
		std::string path = MakeFile(("file" + std::to_string(index++)).c_str());
		{
			BNode node(path.c_str());
			BNodeInfo info(&node);
			// As another program may write it: a supertype alone included.
			size_t length = strlen(test.signature) + 1;
			ASSERT_EQ(node.WriteAttr("BEOS:APP_SIG", B_MIME_STRING_TYPE, 0, test.signature,
				length), static_cast<ssize_t>(length));
			ASSERT_EQ(info.SetType(docType), B_OK);
		}
		EXPECT_EQ(TrackerIcon(path, test.size), PaintedPixels(test.size, test.seed));
	}
}

TEST_F(NodeInfoTest, GenericIconsForEachKind)
{
	std::string file = MakeFile("file");
	std::string program = MakeFile("program", 0755);
	std::string typed = MakeFile("typed");
	{
		BNode node(typed.c_str());
		BNodeInfo info(&node);
		// This file keeps mode 0644, so its type alone must give it the program icon; the file
		// "program" gets the same icon from its execute bits, without a type.
		ASSERT_EQ(info.SetType("application/x-vnd.Be-elfexecutable"), B_OK);
	}
	for (icon_size size : {B_MINI_ICON, B_LARGE_ICON}) {
		SCOPED_TRACE(size);
		std::vector<uint8> fileIcon = TrackerIcon(file, size);
		std::vector<uint8> programIcon = TrackerIcon(program, size);
		std::vector<uint8> folderIcon = TrackerIcon(fFolder, size);
		EXPECT_NE(fileIcon, programIcon);
		EXPECT_NE(fileIcon, folderIcon);
		EXPECT_NE(programIcon, folderIcon);
		EXPECT_EQ(TrackerIcon(typed, size), programIcon);
		for (const std::vector<uint8>* icon : {&fileIcon, &programIcon, &folderIcon}) {
			// For the 256 pixels of a mini icon the bounds below mean more than 25 and fewer than
			// 230 transparent ones; for the 1024 of a large icon, more than 102 and fewer than
			// 921.
			size_t transparent = 0;
			for (uint8 pixel : *icon)
				transparent += pixel == B_TRANSPARENT_MAGIC_CMAP8;
			// A shape on a transparent ground: neither empty nor a block.
			EXPECT_GT(transparent, icon->size() / 10);
			EXPECT_LT(transparent, icon->size() * 9 / 10);
			EXPECT_EQ((*icon)[0], B_TRANSPARENT_MAGIC_CMAP8);
		}
	}
	// Both sizes show the same shape: the large one covers twice the extent.
	for (const std::string& path : {file, program, fFolder}) {
		SCOPED_TRACE(path);
		Extent mini = ExtentOf(TrackerIcon(path, B_MINI_ICON), 16);
		Extent large = ExtentOf(TrackerIcon(path, B_LARGE_ICON), 32);
		// A mini pixel at x covers 2x and 2x + 1 in the large icon. Left and top edges therefore
		// double, while right and bottom edges double and add one: a mini shape from 2 to 13 spans
		// 4 to 27.
		EXPECT_EQ(large.left, 2 * mini.left);
		EXPECT_EQ(large.top, 2 * mini.top);
		EXPECT_EQ(large.right, 2 * mini.right + 1);
		EXPECT_EQ(large.bottom, 2 * mini.bottom + 1);
	}
}

TEST_F(NodeInfoTest, BrokenIconAttributeFallsThrough)
{
	std::string path = MakeFile("broken");
	BNode node(path.c_str());
	ASSERT_EQ(node.WriteAttr("BEOS:M:STD_ICON", B_MINI_ICON_TYPE, 0, "short", 5), 5);
	BNodeInfo info(&node);
	BBitmap icon(IconBounds(B_MINI_ICON), B_CMAP8);
	// Five bytes are not the 256 of a mini icon. Asked directly, GetIcon reports the damage.
	EXPECT_EQ(info.GetIcon(&icon, B_MINI_ICON), B_BAD_DATA);
	// GetTrackerIcon passes over the damaged attribute without an error and ends at the icon of a
	// plain file.
	EXPECT_EQ(TrackerIcon(path, B_MINI_ICON), TrackerIcon(MakeFile("plain"), B_MINI_ICON));
}

TEST_F(NodeInfoTest, WrongBitmapsAndMissingFiles)
{
	std::string path = MakeFile("file");
	entry_ref ref = RefOf(path);
	// Each case breaks one rule: the bitmap must match the size asked for, its colour space must
	// be B_CMAP8, and the size must be one of the two icon sizes, even when the bitmap fits it as
	// in the last case.
	const struct {
		const char* label;
		BRect bounds;
		color_space space;
		icon_size size;
	} kBad[] = {
		{"large bitmap for a mini icon", IconBounds(B_LARGE_ICON), B_CMAP8, B_MINI_ICON},
		{"mini bitmap for a large icon", IconBounds(B_MINI_ICON), B_CMAP8, B_LARGE_ICON},
		{"true colour", IconBounds(B_MINI_ICON), B_RGB32, B_MINI_ICON},
		{"odd size", BRect(0, 0, 23, 23), B_CMAP8, static_cast<icon_size>(24)},
	};
	for (const auto& test : kBad) {
		SCOPED_TRACE(test.label);
		BBitmap icon(test.bounds, test.space);
		// A known fill, so that the check after the call can tell whether a refused request has
		// drawn into the bitmap.
		memset(icon.Bits(), 0x42, icon.BitsLength());
		EXPECT_EQ(BNodeInfo::GetTrackerIcon(&ref, &icon, test.size), B_BAD_VALUE);
		EXPECT_EQ(static_cast<uint8*>(icon.Bits())[0], 0x42);
	}

	BBitmap icon(IconBounds(B_MINI_ICON), B_CMAP8);
	EXPECT_EQ(BNodeInfo::GetTrackerIcon(&ref, nullptr, B_MINI_ICON), B_BAD_VALUE);
	EXPECT_EQ(BNodeInfo::GetTrackerIcon(nullptr, &icon, B_MINI_ICON), B_BAD_VALUE);
	// The ref was taken while the file existed. It names a device, a folder and a leaf, so it
	// stays set after the unlink, and the missing file is noticed only when the icon is asked for.
	ASSERT_EQ(unlink(path.c_str()), 0);
	EXPECT_EQ(BNodeInfo::GetTrackerIcon(&ref, &icon, B_MINI_ICON), B_ENTRY_NOT_FOUND);
	entry_ref unknown(1, 2, "nothing");
	EXPECT_EQ(BNodeInfo::GetTrackerIcon(&unknown, &icon, B_MINI_ICON), B_ENTRY_NOT_FOUND);
}

}	// namespace
