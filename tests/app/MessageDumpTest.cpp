// The readable dump: the exact text for a message of every kind, codes that
// are not printable, long raw data, and the interleaving with printf.
#include <Message.h>

#include <cstdio>

#include <gtest/gtest.h>

namespace {

// The dump is compared as one string, so a change in field order, indentation or number format
// fails here. Fields appear in the order they were added.
TEST(MessageDumpTest, EveryKindOfField)
{
	BMessage message('sett');
	message.AddRect("winframe", BRect(100, 100, 500.5f, 400));
	message.AddString("applications", "application/x-vnd.a");
	// A second value under one name gives both lines an index, [0] and [1]; fields with a single
	// value show none. Quotes are escaped with a backslash and the newline becomes \x0a.
	message.AddString("applications", "say \"hi\"\n");
	message.AddInt8("i8", -8);
	message.AddInt16("i16", 300);
	message.AddInt32("i32", -7);
	// The LL suffix is needed: shifting a 32-bit int by 40 is undefined.
	message.AddInt64("i64", 1LL << 40);
	message.AddBool("yes", true);
	message.AddFloat("f", 0.1f);
	message.AddDouble("d", 2);
	message.AddPoint("where", BPoint(1.5f, -2));
	entry_ref ref(3, 1234, "Linkwright");
	message.AddRef("app_hint", &ref);
	// A default entry_ref is printed too, with -1 for device and directory and an empty name.
	entry_ref unnamed;
	message.AddRef("unnamed", &unnamed);
	BMessage inner('innr');
	inner.AddInt32("depth", 1);
	// These four bytes are not printable characters, so the dump falls back to hex for the code.
	BMessage innermost(0x01020304);
	inner.AddMessage("deeper", &innermost);
	message.AddMessage("inner", &inner);
	// The length is explicit because the data starts with a NUL byte, which would end a C string
	// at once.
	message.AddData("raw", B_RAW_TYPE, "\x00\x01\xab", 3);
	message.AddData("empty", 0x00000001, "", 0, false);
	// Ten characters and the closing NUL make 11; the NUL is not shown in the dump.
	message.AddData("mime", B_MIME_STRING_TYPE, "text/plain", 11);

	EXPECT_EQ(std::string(message.ToString().String()),
		"BMessage('sett') {\n"
		"        winframe = BRect(l:100.0, t:100.0, r:500.5, b:400.0)\n"
		"        applications[0] = string(\"application/x-vnd.a\")\n"
		"        applications[1] = string(\"say \\\"hi\\\"\\x0a\")\n"
		"        i8 = int8(-8)\n"
		"        i16 = int16(300)\n"
		"        i32 = int32(-7)\n"
		"        i64 = int64(1099511627776)\n"
		"        yes = bool(true)\n"
		"        f = float(0.1)\n"
		"        d = double(2.0)\n"
		"        where = BPoint(x:1.5, y:-2.0)\n"
		"        app_hint = entry_ref(device:3, directory:1234, name:\"Linkwright\")\n"
		"        unnamed = entry_ref(device:-1, directory:-1, name:\"\")\n"
		"        inner = BMessage('innr') {\n"
		"                depth = int32(1)\n"
		"                deeper = BMessage(0x01020304) {\n"
		"                }\n"
		"        }\n"
		"        raw = data('RAWT', 3 bytes: 00 01 ab)\n"
		"        empty = data(0x00000001, 0 bytes)\n"
		"        mime = mime(\"text/plain\")\n"
		"}\n");
}

TEST(MessageDumpTest, RealNumbersReadBackAsPrinted)
{
	// The text is the short decimal that yields the same float again, so 0.3f gives 0.3 and not a
	// long tail of digits. Whole numbers get ".0" unless they are printed with an exponent, as
	// 1e+20 is.
	const struct {
		float value;
		const char* text;
	} cases[] = {
		{0, "float(0.0)"},
		{-1.25f, "float(-1.25)"},
		{1e20f, "float(1e+20)"},
		{0.00001f, "float(1e-05)"},
		{16777216, "float(16777216.0)"},
		{0.3f, "float(0.3)"},
	};
	for (const auto& c : cases) {
		BMessage message;
		message.AddFloat("v", c.value);
		std::string text = message.ToString().String();
		// Searching from the name to the line end pins the whole value; extra digits would not
		// match.
		EXPECT_NE(text.find(std::string("v = ") + c.text + "\n"), std::string::npos) << text;
	}
	BMessage message;
	message.AddDouble("v", 0.1);
	EXPECT_NE(std::string(message.ToString().String()).find("double(0.1)"), std::string::npos);
}

TEST(MessageDumpTest, LongRawDataIsAnExcerpt)
{
	BMessage message;
	std::string data(100, '\x11');
	message.AddData("blob", 'BLOB', data.data(), (ssize_t)data.size());
	std::string text = message.ToString().String();
	EXPECT_NE(text.find("blob = data('BLOB', 100 bytes: 11 11"), std::string::npos) << text;
	EXPECT_NE(text.find(" 11 ...)\n"), std::string::npos) << text;
	// 32 bytes of excerpt, three characters each.
	size_t start = text.find("bytes:") + 6;
	// start lies just behind the colon. Each byte prints as a space and two digits, so 32 bytes
	// take 96 characters before the " ..." that marks the cut.
	EXPECT_EQ(text.find(" ...", start) - start, 32u * 3);
}

TEST(MessageDumpTest, PrintToStreamInterleavesWithPrintf)
{
	BMessage apps;
	apps.AddString("applications", "application/x-vnd.a");
	testing::internal::CaptureStdout();
	printf("SupportingApps\n");
	// The dump has to go through the same buffered stdout as printf. Written straight to the
	// descriptor, it could come out ahead of "SupportingApps", which may still be in the buffer.
	apps.PrintToStream();
	printf("after\n");
	// Pushes out what stdio still holds before the capture is read.
	fflush(stdout);
	std::string output = testing::internal::GetCapturedStdout();
	EXPECT_EQ(output,
		"SupportingApps\n"
		"BMessage(0x00000000) {\n"
		"        applications = string(\"application/x-vnd.a\")\n"
		"}\n"
		"after\n");
}

}	// namespace
