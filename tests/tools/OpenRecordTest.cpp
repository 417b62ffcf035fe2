// lw open keeps what it found for a type (OpenRecord): an open while
// nothing it was found under changed starts the recorded entry or program
// without opening the type database, and every change that could change
// the answer (a choice made by lw, by another program or by the platform,
// an entry edited or removed, another environment, a database replaced)
// is looked up again; a record that is torn, foreign or cannot be written
// costs only that lookup.
#include <DesktopApplications.h>
#include <MimeDatabase.h>

#include <filesystem>
#include <functional>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include <Entry.h>
#include <MimeType.h>
#include <Node.h>

#include "BuiltPrograms.h"
#include "DesktopFixtures.h"
#include "ScopedVariable.h"

namespace {

typedef std::vector<std::string> Strings;

const char kHttp[] = "application/x-vnd.Be.URL.http";
const char kFirst[] = "application/x-vnd.desktop.first";
const char kSecond[] = "application/x-vnd.desktop.second";
const char kProgramSignature[] = "application/x-vnd.test-RecordedOpener";
const char kLink[] = "http://example.org/a b";

// Records its arguments, one a line, into $LW_OPEN_TEST_RECORD.
const char kRecorder[] =
	"#!/bin/sh\n"
	"for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$LW_OPEN_TEST_RECORD\"\n";

// Whether anything opened the type database's files (the database, its
// log, its index of the log) since the last look.
class DatabaseOpens {
public:
	DatabaseOpens()
		:
		fFd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
	{
		std::string folder = std::filesystem::path(MimeDatabase::DefaultPath()).parent_path();
		EXPECT_GE(inotify_add_watch(fFd, folder.c_str(), IN_OPEN), 0) << folder;
	}
	~DatabaseOpens() { close(fFd); }

	bool Any()
	{
		bool any = false;
		alignas(inotify_event) char buffer[4096];
		ssize_t size;
		while ((size = read(fFd, buffer, sizeof(buffer))) > 0) {
			for (char* at = buffer; at < buffer + size;) {
				auto* event = reinterpret_cast<inotify_event*>(at);
				any = any || (event->len > 0 && std::string(event->name).rfind("types.sqlite", 0) == 0);
				at += sizeof(inotify_event) + event->len;
			}
		}
		return any;
	}

private:
	int fFd;
};

class OpenRecordTest : public testing::Test {
protected:
	void SetUp() override
	{
		storagetest::WriteFile(fDesktop.Bin() + "/recorder", kRecorder);
		std::filesystem::permissions(fDesktop.Bin() + "/recorder", std::filesystem::perms::owner_all);
		fArguments = lwtest::MakeTemporaryFolder("arguments") + "/arguments";
		fArgumentsVariable = std::make_unique<lwtest::ScopedVariable>("LW_OPEN_TEST_RECORD",
			fArguments.c_str());
		fPath = std::make_unique<lwtest::ScopedVariable>("PATH", fDesktop.Bin().c_str());
		fCache = lwtest::MakeTemporaryFolder("cache");
		fCacheVariable = std::make_unique<lwtest::ScopedVariable>("XDG_CACHE_HOME", fCache.c_str());
		fRecords = fCache + "/linkwright/open";
		// The database's files are always new here: they count as settled
		// at once. The desktop's stamps keep their own rule (Settle below).
		fSettle = std::make_unique<lwtest::ScopedVariable>("LW_OPEN_SETTLE_TIME", "0");
	}

	std::string AddEntry(const char* id, const char* exec)
	{
		return fDesktop.AddEntry(1, std::string(id) + ".desktop", storagetest::EntryText({
			"Type=Application", std::string("Name=") + id, std::string("Exec=") + exec,
			"MimeType=x-scheme-handler/http;"}));
	}

	// Two entries, the first chosen for http, the desktop settled and read
	// as it is, so that a record can be kept.
	void InstallEntries()
	{
		fFirstPath = AddEntry("first", "recorder first %u");
		AddEntry("second", "recorder second %u");
		fDesktop.Settle();
		DesktopApplications::SyncResult result;
		ASSERT_EQ(DesktopApplications::Synchronize(&result), B_OK);
		ASSERT_EQ(BMimeType(kHttp).SetPreferredApp(kFirst), B_OK);
		// The choice was published to the user's association file.
		Resettle();
	}

	// A program of kProgramSignature, chosen for http; typed as an
	// executable, the volumes' query finds it.
	void InstallProgram(const std::string& path, const std::string& script, bool typed)
	{
		storagetest::WriteFile(path, script);
		std::filesystem::permissions(path, std::filesystem::perms::owner_all);
		BNode node(path.c_str());
		BString value(kProgramSignature);
		ASSERT_EQ(node.WriteAttrString("BEOS:APP_SIG", &value), B_OK);
		value.SetTo("application/x-vnd.Be-elfexecutable");
		if (typed) {
			ASSERT_EQ(node.WriteAttrString("BEOS:TYPE", &value), B_OK);
		}
		ASSERT_EQ(BMimeType(kHttp).Install(), B_OK);
		ASSERT_EQ(BMimeType(kHttp).SetPreferredApp(kProgramSignature), B_OK);
	}

	// A program that the type's hint names.
	void InstallHintedProgram()
	{
		fProgram = fDesktop.Bin() + "/hinted";
		InstallProgram(fProgram,
			std::string(kRecorder) + "echo hinted >> \"$LW_OPEN_TEST_RECORD\"\n", false);
		BMimeType http(kHttp);
		entry_ref hint;
		ASSERT_EQ(BEntry(fProgram.c_str()).GetRef(&hint), B_OK);
		ASSERT_EQ(http.SetAppHint(&hint), B_OK);
		Resettle();
	}

	// Settles the desktop's files again and reads it as it is.
	void Resettle()
	{
		fDesktop.Settle();
		DesktopApplications::SyncResult result;
		ASSERT_EQ(DesktopApplications::Synchronize(&result), B_OK);
	}

	// lw open --wait of the link: its arguments as the handler got them
	// ("" when it failed, its message in *errors), and whether it opened
	// the database.
	Strings Open(bool* readDatabase, std::string* errors = nullptr)
	{
		std::filesystem::remove(fArguments);
		if (fOpens == nullptr)
			fOpens = std::make_unique<DatabaseOpens>();
		fOpens->Any();
		lwtest::CommandResult result = lwtest::RunLw({"open", "--wait", kLink});
		*readDatabase = fOpens->Any();
		if (errors != nullptr)
			*errors = result.errors;
		if (result.exitStatus != 0)
			return {};
		return lwtest::ReadLines(fArguments);
	}

	// The first open looks up and keeps what it found; the next ones start
	// it without opening the database.
	void ExpectKeptAndUsed(const Strings& arguments)
	{
		bool readDatabase = false;
		EXPECT_EQ(Open(&readDatabase), arguments);
		EXPECT_TRUE(readDatabase);
		struct stat info;
		ASSERT_EQ(stat(RecordPath().c_str(), &info), 0);
		EXPECT_EQ(info.st_mode & 0777, 0600u);
		for (int again = 0; again < 2; again++) {
			EXPECT_EQ(Open(&readDatabase), arguments);
			EXPECT_FALSE(readDatabase);
		}
	}

	std::string RecordPath() const { return fRecords + "/application%2Fx-vnd.Be.URL.http"; }

	storagetest::FixtureDesktop fDesktop{1, storagetest::Configuration::kOwn};
	std::string fArguments;
	std::string fCache;
	std::string fRecords;
	std::string fFirstPath;
	std::string fProgram;
	std::unique_ptr<lwtest::ScopedVariable> fArgumentsVariable;
	std::unique_ptr<lwtest::ScopedVariable> fPath;
	std::unique_ptr<lwtest::ScopedVariable> fCacheVariable;
	std::unique_ptr<lwtest::ScopedVariable> fSettle;
	std::unique_ptr<DatabaseOpens> fOpens;	// once the database is there
};

TEST_F(OpenRecordTest, AnUnchangedOpenStartsTheEntryWithoutTheDatabase)
{
	InstallEntries();
	ExpectKeptAndUsed({"first", kLink});
}

TEST_F(OpenRecordTest, AnUnchangedOpenStartsTheHintedProgramWithoutTheDatabase)
{
	InstallHintedProgram();
	ExpectKeptAndUsed({kLink, "hinted"});

	// Gone: looked up again, which finds nothing.
	std::filesystem::remove(fProgram);
	bool readDatabase = false;
	std::string errors;
	EXPECT_EQ(Open(&readDatabase, &errors), Strings{});
	EXPECT_TRUE(readDatabase);
	EXPECT_NE(errors.find("chosen for http links cannot be found"), std::string::npos) << errors;
}

// A choice written to the user's association file since the desktop was
// last read (as Linkwright or lw types set-preferred write it, and nothing
// reads the desktop again) is kept once everything has settled.
TEST_F(OpenRecordTest, AChoiceMadeSinceTheDesktopWasReadIsKeptOnceSettled)
{
	fFirstPath = AddEntry("first", "recorder first %u");
	fDesktop.Settle();
	DesktopApplications::SyncResult result;
	ASSERT_EQ(DesktopApplications::Synchronize(&result), B_OK);
	lwtest::CommandResult chosen = lwtest::RunLw({"types", "set-preferred", kHttp, kFirst});
	ASSERT_EQ(chosen.exitStatus, 0) << chosen.errors;
	// The file written a minute ago; the folders stay as they were read.
	timespec past[2];
	clock_gettime(CLOCK_REALTIME, &past[0]);
	past[0].tv_sec -= 60;
	past[1] = past[0];
	ASSERT_EQ(utimensat(AT_FDCWD, (fDesktop.ConfigHome() + "/mimeapps.list").c_str(), past, 0), 0);
	ExpectKeptAndUsed({"first", kLink});
}

// A program found by the query of the volumes is looked up every time: the
// order of the files a query finds can change with nothing that a record
// could see.
TEST_F(OpenRecordTest, AProgramTheQueryFoundIsNotKept)
{
	const std::string volume = lwtest::MakeTemporaryFolder("volume");
	storagetest::VolumeTableFile table({volume + " apps attr mime query"});
	InstallProgram(volume + "/queried", kRecorder, true);
	Resettle();

	bool readDatabase = false;
	for (int open = 0; open < 2; open++) {
		EXPECT_EQ(Open(&readDatabase), (Strings{kLink}));
		EXPECT_TRUE(readDatabase);
	}
	EXPECT_FALSE(std::filesystem::exists(RecordPath()));
}

TEST_F(OpenRecordTest, WhatChangedSinceIsLookedUpAgain)
{
	const std::string config = fDesktop.ConfigHome() + "/mimeapps.list";
	const struct {
		const char* name;
		std::function<void()> change;
		Strings arguments;	// empty: refused
		bool readDatabase;
	} kCases[] = {
		{"a choice made with lw types set-preferred", [] {
			lwtest::CommandResult result = lwtest::RunLw({"types", "set-preferred", kHttp, kSecond});
			EXPECT_EQ(result.exitStatus, 0) << result.errors;
		}, {"second", kLink}, true},
		{"a choice another program wrote into mimeapps.list", [&] {
			storagetest::WriteFile(config, "[Default Applications]\nx-scheme-handler/http=second.desktop\n");
		}, {"second", kLink}, true},
		{"a choice the platform made in the type database", [] {
			EXPECT_EQ(BMimeType(kHttp).SetPreferredApp(kSecond), B_OK);
		}, {"second", kLink}, true},
		{"the entry's Exec edited in place", [&] {
			storagetest::WriteFile(fFirstPath, storagetest::EntryText({"Type=Application",
				"Name=first", "Exec=recorder --edited %u", "MimeType=x-scheme-handler/http;"}));
		}, {"--edited", kLink}, false},
		{"the entry removed", [&] { std::filesystem::remove(fFirstPath); }, {}, true},
		{"another PATH", [&] {
			setenv("PATH", (fDesktop.Bin() + ":/nonexistent").c_str(), 1);
		}, {"first", kLink}, true},
		{"another desktop", [] { setenv("XDG_CURRENT_DESKTOP", "Other", 1); }, {"first", kLink},
			true},
		{"a volume table", [] { setenv("LW_VOLUMES", "/nonexistent/volumes", 1); },
			{"first", kLink}, true},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.name);
		lwtest::ScopedVariable path("PATH", fDesktop.Bin().c_str());
		lwtest::ScopedVariable desktop("XDG_CURRENT_DESKTOP", nullptr);
		lwtest::ScopedVariable volumes("LW_VOLUMES", nullptr);
		std::filesystem::remove_all(fRecords);
		InstallEntries();
		bool readDatabase = false;
		ASSERT_EQ(Open(&readDatabase), (Strings{"first", kLink}));
		ASSERT_EQ(Open(&readDatabase), (Strings{"first", kLink}));
		ASSERT_FALSE(readDatabase) << "the record was not used";

		test.change();
		std::string errors;
		EXPECT_EQ(Open(&readDatabase, &errors), test.arguments) << errors;
		EXPECT_EQ(readDatabase, test.readDatabase);
		if (test.arguments.empty()) {
			EXPECT_NE(errors.find("no usable desktop entry first.desktop"), std::string::npos)
				<< errors;
		}
	}
}

// A database put in the place of the one a record was found in is never
// taken for it, even a copy with the same bytes and times.
TEST_F(OpenRecordTest, AReplacedDatabaseIsReadAgain)
{
	InstallEntries();
	bool readDatabase = false;
	ASSERT_EQ(Open(&readDatabase), (Strings{"first", kLink}));
	ASSERT_EQ(Open(&readDatabase), (Strings{"first", kLink}));
	ASSERT_FALSE(readDatabase);

	const std::string database = MimeDatabase::DefaultPath();
	std::filesystem::copy_file(database, database + ".copy");
	struct stat info;
	ASSERT_EQ(stat(database.c_str(), &info), 0);
	timespec times[2] = {info.st_atim, info.st_mtim};
	ASSERT_EQ(utimensat(AT_FDCWD, (database + ".copy").c_str(), times, 0), 0);
	ASSERT_EQ(rename((database + ".copy").c_str(), database.c_str()), 0);
	EXPECT_EQ(Open(&readDatabase), (Strings{"first", kLink}));
	EXPECT_TRUE(readDatabase);
}

TEST_F(OpenRecordTest, ATornOrForeignRecordIsIgnoredAndWrittenAgain)
{
	InstallEntries();
	bool readDatabase = false;
	ASSERT_EQ(Open(&readDatabase), (Strings{"first", kLink}));
	const std::string kept = storagetest::ReadFile(RecordPath());
	ASSERT_FALSE(kept.empty());
	std::string flipped = kept;
	flipped[flipped.find("first")] = 'F';
	std::string foreign = kept;
	foreign.replace(foreign.find("first.desktop"), 13, "second.desktop");
	// A sum that matches a text that is not whole: its last line break cut.
	std::string cut = kept.substr(0, kept.rfind("sum ") - 1);
	char sum[32];
	snprintf(sum, sizeof(sum), "%016zx", std::hash<std::string>()(cut));
	cut += std::string("sum ") + sum + "\n";
	const struct {
		const char* name;
		std::string text;
	} kCases[] = {
		{"torn", kept.substr(0, kept.size() / 2)},
		{"without its sum", kept.substr(0, kept.rfind("sum "))},
		{"a byte changed", flipped},
		{"another answer under the old sum", foreign},
		{"its last line cut under a sum of its own", cut},
		{"empty", ""},
		{"not a record", "[Default Applications]\nx-scheme-handler/http=second.desktop\n"},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.name);
		storagetest::WriteFile(RecordPath(), test.text);
		EXPECT_EQ(Open(&readDatabase), (Strings{"first", kLink}));
		EXPECT_TRUE(readDatabase);
		EXPECT_EQ(storagetest::ReadFile(RecordPath()), kept);
		EXPECT_EQ(Open(&readDatabase), (Strings{"first", kLink}));
		EXPECT_FALSE(readDatabase);
	}
}

// The record names a program to run: one that another user could have
// written, or a link to elsewhere, is not taken, and is replaced by the
// user's own.
TEST_F(OpenRecordTest, ARecordOthersCouldWriteIsNotTaken)
{
	InstallEntries();
	bool readDatabase = false;
	ASSERT_EQ(Open(&readDatabase), (Strings{"first", kLink}));
	const std::string kept = storagetest::ReadFile(RecordPath());
	ASSERT_FALSE(kept.empty());
	const std::string elsewhere = fCache + "/elsewhere";
	const struct {
		const char* name;
		std::function<bool()> make;	// false: cannot be made here
	} kCases[] = {
		{"writable by its group", [&] { return chmod(RecordPath().c_str(), 0620) == 0; }},
		{"writable by everyone", [&] { return chmod(RecordPath().c_str(), 0602) == 0; }},
		{"another user's", [&] {
			return geteuid() == 0 && chown(RecordPath().c_str(), 4321, 4321) == 0;
		}},
		{"a link to the same text", [&] {
			storagetest::WriteFile(elsewhere, kept);
			chmod(elsewhere.c_str(), 0600);
			std::filesystem::remove(RecordPath());
			std::filesystem::create_symlink(elsewhere, RecordPath());
			return true;
		}},
	};
	for (const auto& test : kCases) {
		SCOPED_TRACE(test.name);
		if (!test.make())
			continue;
		EXPECT_EQ(Open(&readDatabase), (Strings{"first", kLink}));
		EXPECT_TRUE(readDatabase);
		struct stat info;
		ASSERT_EQ(lstat(RecordPath().c_str(), &info), 0);
		EXPECT_TRUE(S_ISREG(info.st_mode));
		EXPECT_EQ(info.st_mode & 0777, 0600u);
		EXPECT_EQ(info.st_uid, geteuid());
		EXPECT_EQ(Open(&readDatabase), (Strings{"first", kLink}));
		EXPECT_FALSE(readDatabase);
	}
}

// A new home may have no cache folder yet: it is made, private, as the
// record is kept.
TEST_F(OpenRecordTest, AMissingCacheFolderIsMade)
{
	fCache += "/not/yet";
	fRecords = fCache + "/linkwright/open";
	lwtest::ScopedVariable cache("XDG_CACHE_HOME", fCache.c_str());
	InstallEntries();
	ExpectKeptAndUsed({"first", kLink});
	struct stat info;
	ASSERT_EQ(stat(fCache.c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(OpenRecordTest, WithoutARecordFolderTheLinkStillOpens)
{
	InstallEntries();
	std::filesystem::create_directories(fCache + "/linkwright");
	storagetest::WriteFile(fRecords, "a file where the folder would be\n");
	bool readDatabase = false;
	for (int open = 0; open < 2; open++) {
		EXPECT_EQ(Open(&readDatabase), (Strings{"first", kLink}));
		EXPECT_TRUE(readDatabase);
	}
	EXPECT_EQ(storagetest::ReadFile(fRecords), "a file where the folder would be\n");
}

}	// namespace
