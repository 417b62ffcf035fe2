// The lw commands of the type database: lw types, lw register and
// unregister, lw watch, each run as a child process on this test's database.
#include <cstring>
#include <filesystem>
#include <fstream>

#include <Bitmap.h>
#include <Entry.h>
#include <GraphicsDefs.h>
#include <Messenger.h>
#include <MimeType.h>
#include <Node.h>
#include <Path.h>
#include <PngWriter.h>
#include <Resources.h>

#include "BuiltPrograms.h"
#include "MimeTestSupport.h"

using lwtest::ChildProcess;
using lwtest::CommandResult;
using lwtest::ReadFile;
using lwtest::RunLw;
using lwtest::WaitFor;
using mimetest::DatabaseTest;
using mimetest::NoticeLooper;

namespace {

// Runs the built lw program as a child process and checks it from two sides: by its exit status
// and text, and by what it left behind, read back here through BMimeType and BNode. Most commands
// run to their end in one call of RunLw. lw watch is different: StartWatch leaves it running in
// fWatch while the test changes types in this process, and the test then waits for its exit before
// it reads the output file. The free helpers turn message fields and attributes into plain strings
// and bytes, so that a missing value shows up as a failed comparison.
class MimeCommandTest : public DatabaseTest {
protected:
	// Starts lw watch --count count; true once it says on standard error
	// that it is watching. What it prints lands in fWatchOutput.
	bool StartWatch(const char* count)
	{
		// Output and errors go to separate files, which keeps the "watching" line out of the text
		// that the tests compare exactly.
		const std::string folder = lwtest::MakeTemporaryFolder("watch");
		const std::string errors = folder + "/errors";
		fWatchOutput = folder + "/output";
		// A child that did not start is not waited for. The wait matters to callers: a change made
		// before the watch is in place could go unnoticed, and the child would then never reach
		// its count.
		return fWatch.Start({lwtest::BuiltLw(), "watch", "--count", count}, fWatchOutput, errors)
			&& WaitFor([&] { return ReadFile(errors).find("watching") != std::string::npos; });
	}

	// A member, because the child has to outlive StartWatch: the tests make their changes while it
	// runs and then collect its exit status.
	ChildProcess fWatch;
	std::string fWatchOutput;
};

// Reads the field's values from index 0 up to the first failed lookup, in their order. A field
// that is absent gives an empty vector.
std::vector<std::string> Strings(const BMessage& message, const char* field)
{
	std::vector<std::string> strings;
	const char* text;
	for (int32 i = 0; message.FindString(field, i, &text) == B_OK; i++)
		strings.push_back(text);
	return strings;
}

// A copy of the sample application (see helpers/SampleApp.rdef).
std::string CopySampleApp(const std::string& folder, const char* leaf)
{
	std::string path = folder + "/" + leaf;
	// Without an overwrite option copy_file throws when the target exists, so each copy in a
	// folder needs a leaf name of its own.
	std::filesystem::copy_file(lwtest::BuildDirectory() + "/tests/storage/helpers/sample_app",
		path);
	return path;
}

entry_ref RefFor(const std::string& path)
{
	entry_ref ref;
	// An ASSERT macro returns without a value and so cannot stand in a function that returns one.
	// After a failure here the test goes on with the ref as it is.
	EXPECT_EQ(B_OK, BEntry(path.c_str()).GetRef(&ref));
	return ref;
}

std::string Attribute(const std::string& path, const char* name)
{
	BNode node(path.c_str());
	BString value;
	// Every failed read gives "(absent)", which keeps a missing attribute apart from one that
	// holds an empty string.
	return node.ReadAttrString(name, &value) == B_OK ? value.String() : "(absent)";
}

// Gives an empty vector when the attribute is missing, has another type code or is read short.
// Callers therefore assert the size before they index or copy the bytes.
std::vector<uint8> RawAttribute(const std::string& path, const char* name, type_code type)
{
	BNode node(path.c_str());
	attr_info info;
	if (node.GetAttrInfo(name, &info) != B_OK || info.type != type)
		return {};
	std::vector<uint8> data(info.size);
	if (node.ReadAttr(name, type, 0, data.data(), data.size()) != (ssize_t)data.size())
		return {};
	return data;
}

// A square RGBA picture: every pixel the colour, the first one transparent.
std::string WritePng(const std::string& path, uint32 size, rgb_color color)
{
	Framebuffer pixels(size, size);
	// Packs the colour as 0xAARRGGBB with full alpha, whatever alpha the colour itself has: red
	// 10, green 20, blue 30 become 0xff0a141e.
	uint32 opaque = 0xff000000 | ((uint32)color.red << 16) | ((uint32)color.green << 8) | color.blue;
	// The comparison binds tighter than the conditional, so only the pixel at 0,0 gets the value
	// 0, whose alpha is 0 too.
	for (uint32 y = 0; y < size; y++) {
		for (uint32 x = 0; x < size; x++)
			pixels.Row(y)[x] = x == 0 && y == 0 ? 0 : opaque;
	}
	EXPECT_EQ(PngWriter::WriteWithAlpha(path.c_str(), pixels), B_OK);
	return path;
}

}	// namespace


// lw types, step by step on one database: each row's exit status, and the
// output it must print or the complaint it must make.
TEST_F(MimeCommandTest, TypesCommands)
{
	std::string editor = lwtest::MakeTemporaryFolder("apps") + "/Editor";
	std::ofstream(editor) << "#!/bin/sh\n";
	// With B_MIME_TYPE_LENGTH at 240 this is the shortest text that is refused, so its row tests
	// the limit itself.
	const std::string tooLong(B_MIME_TYPE_LENGTH, 'x');
	// The rows depend on their order, since each works on what the earlier ones left: "delete"
	// succeeds once and then finds nothing installed. Exit status 2 stands for arguments that are
	// wrong in themselves, 1 for a request that the database or the file system cannot meet. The
	// row with image/png sits between two equal set-supported rows to show that a new list
	// replaces the old one.
	const struct {
		std::vector<std::string> arguments;
		int exitStatus;
		std::string output;	// exact, unless it is empty
		const char* complaint;	// found in standard error, unless null
	} kSteps[] = {
		{{"types", "install", "text/plain"}, 0, "", nullptr},
		{{"types", "install", "TEXT/PLAIN"}, 1, "", "already installed"},
		{{"types", "install", "none"}, 2, "", "not a valid type name"},
		{{"types", "set-description", "text/plain", "long", "Plain 'text'; --"}, 0, "", nullptr},
		{{"types", "get-description", "Text/Plain", "long"}, 0, "Plain 'text'; --\n", nullptr},
		{{"types", "get-description", "text/plain", "short"}, 1, "", "has no such description"},
		{{"types", "get-description", "text/plain", "medium"}, 2, "", "short"},
		{{"types", "set-description", "text/plain", "long", tooLong}, 2, "", "shorter than 240"},
		{{"types", "get-description", "text/rtf", "long"}, 1, "", "not installed"},
		{{"types", "set-preferred", "text/plain", "application/x-vnd.Ed"}, 0, "", nullptr},
		{{"types", "get-preferred", "text/plain"}, 0, "application/x-vnd.Ed\n", nullptr},
		{{"types", "set-preferred", "text/plain", "not a signature"}, 2, "", "not a valid"},
		{{"types", "set-preferred", "text/plain", "--none"}, 0, "", nullptr},
		{{"types", "get-preferred", "text/plain"}, 1, "", "has no preferred application"},
		{{"types", "set-hint", "text/plain", editor}, 0, "", nullptr},
		{{"types", "set-hint", "text/plain", editor + ".missing"}, 1, "", "no such file"},
		{{"types", "set-supported", "application/x-vnd.Ed", "text/plain", "text"}, 0, "", nullptr},
		{{"types", "set-supported", "application/x-vnd.Ed", "bad type"}, 2, "", "valid type"},
		{{"types", "set-supported", "application/x-vnd.Ed", "image/png"}, 0, "", nullptr},
		{{"types", "set-supported", "application/x-vnd.Ed", "text/plain", "text"}, 0, "", nullptr},
		{{"types", "show", "text/plain"}, 0,
			"type:                   text/plain\n"
			"short description:      (none)\n"
			"long description:       Plain 'text'; --\n"
			"preferred application:  (none)\n"
			"app hint:               " + editor + "\n"
			"supported types:\n"
			"supporting applications: (1 for the type, 0 for its supertype)\n"
			"  application/x-vnd.Ed\n", nullptr},
		{{"types", "list"}, 0, "text/plain\napplication/x-vnd.Ed\n", nullptr},
		{{"types", "list", "application"}, 0, "application/x-vnd.Ed\n", nullptr},
		{{"types", "list", "text/plain"}, 2, "", "not a valid supertype"},
		{{"types", "set-hint", "text/plain", "--none"}, 0, "", nullptr},
		{{"types", "delete", "TEXT/plain"}, 0, "", nullptr},
		{{"types", "delete", "text/plain"}, 1, "", "not installed"},
		{{"types", "show", "text/plain"}, 1, "", "not installed"},
		{{"types"}, 2, "", "usage"},
		{{"types", "frobnicate", "text/plain"}, 2, "", "usage"},
	};
	for (const auto& step : kSteps) {
		std::string command;
		// Cut to 40 characters each, so that the overlong description does not flood the trace;
		// shorter arguments stay whole.
		for (const std::string& argument : step.arguments)
			command += argument.substr(0, 40) + " ";
		SCOPED_TRACE(command);
		CommandResult result = RunLw(step.arguments);
		EXPECT_EQ(step.exitStatus, result.exitStatus) << result.errors;
		// An empty string cannot mean "prints nothing" here: such rows leave the output unchecked.
		if (!step.output.empty()) {
			EXPECT_EQ(step.output, result.output);
		}
		// A row without a complaint must leave standard error empty, so a stray warning fails it
		// even when the exit status is right.
		if (step.complaint != nullptr) {
			EXPECT_NE(std::string::npos, result.errors.find(step.complaint)) << result.errors;
		} else {
			EXPECT_EQ("", result.errors);
		}
	}
	EXPECT_FALSE(BMimeType("text/plain").IsInstalled());
	BMessage supported;
	// Asked in lower case although the rows wrote x-vnd.Ed, so the lookup has to ignore case.
	ASSERT_EQ(B_OK, BMimeType("application/x-vnd.ed").GetSupportedTypes(&supported));
	// Deleting text/plain did not take it out of the application's own list, and nothing is left
	// of the image/png list.
	EXPECT_EQ((std::vector<std::string>{"text/plain", "text"}), Strings(supported, "types"));
}


// Registration from the resources: the attributes of the file and the
// application type in the database, icons included.
TEST_F(MimeCommandTest, RegisterWritesAttributesAndTheApplicationType)
{
	std::string folder = lwtest::MakeTemporaryFolder("apps");
	std::string sample = CopySampleApp(folder, "Sample");
	CommandResult result = RunLw({"register", sample});
	ASSERT_EQ(0, result.exitStatus) << result.errors;

	const char* const kSignature = "application/x-vnd.Test-Sample";
	EXPECT_EQ(kSignature, Attribute(sample, "BEOS:APP_SIG"));
	EXPECT_EQ("application/x-vnd.Be-elfexecutable", Attribute(sample, "BEOS:TYPE"));
	std::vector<uint8> flags = RawAttribute(sample, "BEOS:APP_FLAGS", B_APP_FLAGS_TYPE);
	// Guards the memcpy below, which reads exactly four bytes; a missing attribute has size 0 and
	// stops the test here.
	ASSERT_EQ(sizeof(uint32), flags.size());
	uint32 flagValue;
	memcpy(&flagValue, flags.data(), sizeof(flagValue));
	EXPECT_EQ((uint32)B_SINGLE_LAUNCH, flagValue);
	std::vector<uint8> version = RawAttribute(sample, "BEOS:APP_VERSION", B_VERSION_INFO_TYPE);
	// The attribute may be longer than one version_info; only the first one is looked at.
	ASSERT_GE(version.size(), sizeof(version_info));
	version_info info;
	memcpy(&info, version.data(), sizeof(info));
	EXPECT_EQ(2u, info.major);
	EXPECT_STREQ("Sample", info.short_info);
	std::vector<uint8> mini = RawAttribute(sample, "BEOS:M:STD_ICON", B_MINI_ICON_TYPE);
	// A mini icon is 16 by 16 pixels of one byte each, 256 in all; the large one below is 32 by
	// 32, so 1024.
	ASSERT_EQ(256u, mini.size());
	EXPECT_EQ((std::vector<uint8>{7, 42, 0xff, 7}), std::vector<uint8>(mini.begin(), mini.begin() + 4));
	EXPECT_EQ(1024u, RawAttribute(sample, "BEOS:L:STD_ICON", B_LARGE_ICON_TYPE).size());
	std::vector<uint8> fileTypes = RawAttribute(sample, "BEOS:FILE_TYPES", B_MESSAGE_TYPE);
	BMessage declared;
	// The attribute holds a flattened BMessage, so the list is compared after unflattening and not
	// as raw bytes.
	ASSERT_EQ(B_OK, declared.Unflatten(reinterpret_cast<const char*>(fileTypes.data()),
		fileTypes.size()));
	EXPECT_EQ((std::vector<std::string>{"text/plain", "image"}), Strings(declared, "types"));

	BMimeType application(kSignature);
	EXPECT_TRUE(application.IsInstalled());
	BMessage supported;
	ASSERT_EQ(B_OK, application.GetSupportedTypes(&supported));
	EXPECT_EQ((std::vector<std::string>{"text/plain", "image"}), Strings(supported, "types"));
	entry_ref hint;
	ASSERT_EQ(B_OK, application.GetAppHint(&hint));
	EXPECT_EQ(RefFor(sample), hint);
	// BRect includes both its edges: 0 to 15 makes 16 pixels, and 0 to 31 below makes 32.
	BBitmap icon(BRect(0, 0, 15, 15), B_CMAP8);
	ASSERT_EQ(B_OK, application.GetIcon(&icon, B_MINI_ICON));
	// Compares the first row only, 16 pixels of one byte each, so the length of a row in the
	// bitmap does not matter.
	EXPECT_EQ(0, memcmp(icon.Bits(), mini.data(), 16));
	BBitmap large(BRect(0, 0, 31, 31), B_CMAP8);
	EXPECT_EQ(B_OK, application.GetIcon(&large, B_LARGE_ICON));

	// The application declared "image" and not "image/png", so it can be found here only through
	// the supertype. The type is installed after the registration, which shows that the order of
	// the two does not matter.
	BMimeType("image/png").Install();
	BMessage supporting;
	ASSERT_EQ(B_OK, BMimeType("image/png").GetSupportingApps(&supporting));
	EXPECT_EQ(std::vector<std::string>{kSignature}, Strings(supporting, "applications"));
}


// The refused calls all come first, while the database is still empty, so that a single check
// after the loop shows that none of them wrote anything. The registrations that succeed follow
// only then.
TEST_F(MimeCommandTest, RegisterOptionsAndFaults)
{
	std::string folder = lwtest::MakeTemporaryFolder("apps");
	std::string sample = CopySampleApp(folder, "Sample");
	std::string script = folder + "/script";
	std::ofstream(script) << "#!/bin/sh\n";
	const struct {
		std::vector<std::string> arguments;
		int exitStatus;
		const char* complaint;
	} kCases[] = {
		{{"register"}, 2, "usage"},
		{{"register", folder + "/missing"}, 1, "no such file"},
		{{"register", script}, 1, "has no signature"},
		{{"register", sample, "--signature", "not valid"}, 2, "not a valid signature"},
		{{"register", sample, "--supports", "bad type"}, 2, "not a valid type"},
		{{"register", sample, "--supports"}, 2, "usage"},
		{{"register", sample, "--colour", "red"}, 2, "usage"},
		{{"unregister", script}, 1, "not registered"},
	};
	for (const auto& testCase : kCases) {
		// The last argument names the case in a failure; back() needs a row that is not empty, and
		// each has at least the command.
		SCOPED_TRACE(testCase.arguments.back());
		CommandResult result = RunLw(testCase.arguments);
		EXPECT_EQ(testCase.exitStatus, result.exitStatus);
		EXPECT_NE(std::string::npos, result.errors.find(testCase.complaint)) << result.errors;
	}
	BMessage types;
	ASSERT_EQ(B_OK, BMimeType::GetInstalledTypes(&types));
	EXPECT_TRUE(types.IsEmpty()) << "a refused registration wrote to the database";
	EXPECT_EQ("(absent)", Attribute(sample, "BEOS:APP_SIG"));

	// The options win over the resources; a script registers with them.
	ASSERT_EQ(0, RunLw({"register", sample, "--signature", "application/x-vnd.Test-Other",
		"--supports", "text/html"}).exitStatus);
	EXPECT_EQ("application/x-vnd.Test-Other", Attribute(sample, "BEOS:APP_SIG"));
	BMessage supported;
	ASSERT_EQ(B_OK, BMimeType("application/x-vnd.Test-Other").GetSupportedTypes(&supported));
	// The list from --supports replaces the one in the resources and is not added to it:
	// text/plain and image are gone.
	EXPECT_EQ(std::vector<std::string>{"text/html"}, Strings(supported, "types"));
	// The same script was refused above for want of a signature; the option supplies it.
	ASSERT_EQ(0, RunLw({"register", script, "--signature", "application/x-vnd.Test-Script"})
		.exitStatus);
	EXPECT_TRUE(BMimeType("application/x-vnd.Test-Script").IsInstalled());
}


// Unregister takes back the attributes, and the type only when its app
// hint is this executable.
TEST_F(MimeCommandTest, UnregisterTakesBackOnlyItsOwnRegistration)
{
	std::string folder = lwtest::MakeTemporaryFolder("apps");
	std::string first = CopySampleApp(folder, "First");
	std::string second = CopySampleApp(folder, "Second");
	ASSERT_EQ(0, RunLw({"register", first}).exitStatus);
	// Both copies carry the same signature, so this second registration moves the type's app hint
	// from First to Second. The rest of the test relies on that order.
	ASSERT_EQ(0, RunLw({"register", second}).exitStatus);
	BMimeType application("application/x-vnd.Test-Sample");

	// The hint names Second by now, so the command succeeds and clears First's attributes but
	// leaves the type in place and says why.
	CommandResult result = RunLw({"unregister", first});
	EXPECT_EQ(0, result.exitStatus) << result.errors;
	EXPECT_NE(std::string::npos, result.output.find("another executable"));
	for (const char* name : {"BEOS:APP_SIG", "BEOS:TYPE", "BEOS:FILE_TYPES", "BEOS:M:STD_ICON"})
		EXPECT_EQ("(absent)", Attribute(first, name)) << name;
	EXPECT_TRUE(application.IsInstalled());
	entry_ref hint;
	ASSERT_EQ(B_OK, application.GetAppHint(&hint));
	EXPECT_EQ(RefFor(second), hint);

	// Now the hint matches the executable, so the type goes together with the attributes. A second
	// try finds nothing to take back and exits with 1.
	ASSERT_EQ(0, RunLw({"unregister", second}).exitStatus);
	EXPECT_FALSE(application.IsInstalled());
	EXPECT_EQ("(absent)", Attribute(second, "BEOS:APP_SIG"));
	EXPECT_EQ(1, RunLw({"unregister", second}).exitStatus);
}


// Two calls make three notices: setting a description on a type that is not installed first
// creates it, then changes the description, and the deletion is the third. That reaches the count
// of 3 and ends the child.
TEST_F(MimeCommandTest, WatchPrintsEachNotice)
{
	ASSERT_TRUE(StartWatch("3")) << "lw watch never said that it watches";
	ASSERT_EQ(B_OK, BMimeType("text/plain").SetLongDescription("plain"));
	// Deleted under another spelling, yet the notice is expected to carry the name as it was
	// installed.
	ASSERT_EQ(B_OK, BMimeType("TEXT/PLAIN").Delete());
	ASSERT_TRUE(fWatch.WaitForExit()) << "lw watch still runs at the deadline";
	EXPECT_EQ(0, fWatch.ExitStatus());
	EXPECT_EQ("which=0x00000100 (created) type=text/plain\n"
		"which=0x00000020 (long-description) type=text/plain\n"
		"which=0x00000200 (deleted) type=text/plain\n", ReadFile(fWatchOutput));
	EXPECT_EQ(2, RunLw({"watch", "--count", "zero"}).exitStatus);
}


// Notices that are already queued when the count is reached are not
// printed: --count N prints N lines, however fast the changes come.
TEST_F(MimeCommandTest, WatchStopsPrintingAtItsCount)
{
	ASSERT_TRUE(StartWatch("1")) << "lw watch never said that it watches";
	BMimeType type("text/plain");
	// The first call alone makes two notices, created and long-description, so there is more to
	// print than the count of 1 allows. The alternating texts make each call a real change.
	for (int i = 0; i < 40; i++)
		ASSERT_EQ(B_OK, type.SetLongDescription(i % 2 == 0 ? "even" : "odd"));
	ASSERT_TRUE(fWatch.WaitForExit()) << "lw watch still runs at the deadline";
	EXPECT_EQ(0, fWatch.ExitStatus());
	EXPECT_EQ("which=0x00000100 (created) type=text/plain\n", ReadFile(fWatchOutput));
}


// The program's road: another process changes a preferred application and
// the notice reaches a looper here.
TEST_F(MimeCommandTest, ANoticeOfAnotherProcessReachesALooper)
{
	// Installed before the watch starts, so that its own notice does not count among those the
	// looper gets; exactly one is expected below.
	ASSERT_EQ(B_OK, BMimeType("application/x-vnd.Be.URL.http").Install());
	NoticeLooper* looper = new NoticeLooper;
	looper->Run();
	BMessenger target(nullptr, looper);
	ASSERT_EQ(B_OK, BMimeType::StartWatching(target));
	EXPECT_EQ(0, RunLw({"types", "set-preferred", "application/x-vnd.be.url.http",
		"application/x-vnd.Test-Browser"}).exitStatus);
	EXPECT_TRUE(looper->WaitFor(1)) << "no notice at the deadline";
	std::vector<mimetest::Notice> notices = looper->Notices();
	// Ends the watch while the looper still exists, so that no later notice is sent to a target
	// that is gone.
	BMimeType::StopWatching(target);
	looper->Lock();
	// Quit must be called with the looper locked, and it deletes the looper. The notices were
	// copied out before, and the assertion that may leave the test early comes after this cleanup.
	looper->Quit();
	ASSERT_EQ(1u, notices.size());
	EXPECT_EQ(B_PREFERRED_APP_CHANGED, notices[0].which);
	EXPECT_EQ("application/x-vnd.Be.URL.http", notices[0].type);
}


// --icon takes the place of the resources' icon of the picture's size.
TEST_F(MimeCommandTest, RegisterTakesIconsFromPngPictures)
{
	std::string folder = lwtest::MakeTemporaryFolder("apps");
	std::string sample = CopySampleApp(folder, "Sample");
	// A colour taken from the system palette, so turning the picture into palette indices loses
	// nothing and the pixels can be compared exactly.
	const rgb_color kColour = system_colors()->color_list[42];
	std::string mini = WritePng(folder + "/mini.png", 16, kColour);
	// 20 pixels is the size of neither icon, so this picture is refused as a wrong argument with
	// 2, while an unreadable or missing file gives 1.
	std::string odd = WritePng(folder + "/odd.png", 20, kColour);
	std::string notPng = folder + "/not.png";
	std::ofstream(notPng) << "plain text";

	EXPECT_EQ(2, RunLw({"register", sample, "--icon", odd}).exitStatus);
	EXPECT_EQ(1, RunLw({"register", sample, "--icon", notPng}).exitStatus);
	EXPECT_EQ(1, RunLw({"register", sample, "--icon", folder + "/missing.png"}).exitStatus);
	// The sample could be registered without the option, so a bad picture has to stop the whole
	// registration and not just the icon.
	EXPECT_EQ("(absent)", Attribute(sample, "BEOS:APP_SIG"));

	CommandResult result = RunLw({"register", sample, "--icon", mini});
	ASSERT_EQ(0, result.exitStatus) << result.errors;
	std::vector<uint8> bits = RawAttribute(sample, "BEOS:M:STD_ICON", B_MINI_ICON_TYPE);
	ASSERT_EQ(256u, bits.size());
	EXPECT_EQ(B_TRANSPARENT_MAGIC_CMAP8, bits[0]);
	// Starts at 1 because pixel 0 is the transparent one. Colours are compared and not indices, so
	// any index that holds the colour will do.
	for (size_t i = 1; i < bits.size(); i++)
		ASSERT_EQ(kColour, system_colors()->color_list[bits[i]]) << "pixel " << i;
	BBitmap icon(BRect(0, 0, 15, 15), B_CMAP8);
	ASSERT_EQ(B_OK, BMimeType("application/x-vnd.Test-Sample").GetIcon(&icon, B_MINI_ICON));
	EXPECT_EQ(0, memcmp(icon.Bits(), bits.data(), 16));
	// The large icon still comes from the resources.
	std::vector<uint8> large = RawAttribute(sample, "BEOS:L:STD_ICON", B_LARGE_ICON_TYPE);
	ASSERT_EQ(1024u, large.size());
	// The picture's first pixel is transparent, so a 7 in this place cannot have come from it.
	EXPECT_EQ(7, large[0]);
}
