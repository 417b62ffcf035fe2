// OpenRecord: see OpenRecord.h.
#include "OpenRecord.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

#include "DesktopStamp.h"
#include "DesktopSync.h"
#include "Entry.h"
#include "FindDirectory.h"
#include "MimeDatabase.h"
#include "MimeType.h"
#include "Path.h"
#include "PercentEncoding.h"
#include "StandardFolders.h"

namespace {

const char kHeader[] = "lw-open-record 1\n";
const char kSum[] = "sum ";
const char kDatabase[] = "database";
const char kLog[] = "log";
// Larger files are no record of ours.
const size_t kMaximumSize = 64 * 1024;

// What the lookup reads from the environment: where the database, the
// association files and the entries are, which desktop's files count,
// where programs are found, and which volumes are queried.
const char* const kVariables[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
	"XDG_DATA_DIRS", "XDG_CONFIG_DIRS", "XDG_CURRENT_DESKTOP", "PATH", "LW_VOLUMES"};

// Fields are separated by blanks and lines by line breaks: both, '%' and
// control characters are escaped in every text the record holds.
bool IsPlain(unsigned char c)
{
	return c > 0x20 && c != 0x7f && c != '%';
}

std::string Encoded(const std::string& text)
{
	return PercentEncoding::Encode(text, IsPlain);
}

bool IsNamePlain(unsigned char c)
{
	return isalnum(c) || c == '.' || c == '-' || c == '+' || c == '_';
}

std::string SumOf(const std::string& body)
{
	char sum[32];
	snprintf(sum, sizeof(sum), "%016zx", std::hash<std::string>()(body));
	return sum;
}

std::vector<std::string> Fields(const std::string& line)
{
	std::vector<std::string> fields;
	size_t start = 0;
	while (start <= line.size()) {
		size_t end = std::min(line.find(' ', start), line.size());
		fields.push_back(line.substr(start, end - start));
		start = end + 1;
	}
	return fields;
}

bigtime_t Microseconds(const timespec& time)
{
	return (bigtime_t)time.tv_sec * 1000000 + time.tv_nsec / 1000;
}

std::string TimeText(const timespec& time)
{
	return std::to_string(time.tv_sec) + "." + std::to_string(time.tv_nsec);
}

bigtime_t SettleTime()
{
	const char* given = getenv("LW_OPEN_SETTLE_TIME");
	return given != nullptr && *given != '\0' ? atoll(given) : DesktopStamp::kSettleTime;
}

// A record names a program that lw runs: only a file of the user's own,
// that nobody else may write, reached without a link, is one.
bool IsTheUsersOwn(const struct stat& info)
{
	return S_ISREG(info.st_mode) && info.st_uid == geteuid()
		&& (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The record's text, "" when it is missing, not the user's own, too large
// or not whole.
std::string ReadBody(const std::string& path)
{
	int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
	if (fd < 0)
		return std::string();
	struct stat info;
	std::string text;
	if (fstat(fd, &info) == 0 && IsTheUsersOwn(info) && info.st_size > 0
		&& (size_t)info.st_size <= kMaximumSize)
		text.resize(info.st_size);
	ssize_t size = text.empty() ? -1 : read(fd, text.data(), text.size());
	close(fd);
	if (size != (ssize_t)text.size())
		return std::string();
	size_t sum = text.rfind(kSum);
	if (sum == std::string::npos || text.back() != '\n'
		|| text.compare(0, sizeof(kHeader) - 1, kHeader) != 0)
		return std::string();
	std::string body = text.substr(0, sum);
	if (text.substr(sum) != kSum + SumOf(body) + "\n")
		return std::string();
	return body;
}

std::string AnswerLine(bool isEntry, const std::string& id, const std::string& target)
{
	return isEntry ? "answer entry " + Encoded(id) + " " + Encoded(target) + "\n"
		: "answer program " + Encoded(target) + "\n";
}


}	// namespace

OpenRecord::OpenRecord(const std::string& urlType)
	:
	fType(urlType),
	fDatabase(MimeDatabase::DefaultPath())
{
	BPath cache;
	if (find_directory(B_USER_CACHE_DIRECTORY, &cache) == B_OK && cache.Path() != nullptr)
		fPath = std::string(cache.Path()) + "/linkwright/open/"
			+ PercentEncoding::Encode(urlType, IsNamePlain);
}

std::string OpenRecord::FileLine(const char* kind, const std::string& path, bool* settled) const
{
	struct stat info;
	std::string line = std::string("file ") + kind + " ";
	const bool log = strcmp(kind, kLog) == 0;
	const bool found = stat(path.c_str(), &info) == 0;
	// A log that is missing or empty holds nothing: the file is the whole
	// database either way. The first opening after a writer's close makes
	// it anew, empty, and that must not count as a change. A commit leaves
	// frames in it until a checkpoint has written them into the file, whose
	// stamp then moves.
	if (log && (!found || info.st_size == 0))
		return line + "empty " + Encoded(path) + "\n";
	if (!found)
		return line + "missing " + Encoded(path) + "\n";
	// The log's change time moves at every opening of the database by the
	// superuser (SQLite gives the log the database's owner again): its
	// contents show in its size and modification time, as for CheckStamp.
	*settled = *settled && Microseconds(info.st_mtim) <= fSettledBefore
		&& (log || Microseconds(info.st_ctim) <= fSettledBefore);
	return line + std::to_string(info.st_dev) + " " + std::to_string(info.st_ino) + " "
		+ std::to_string(info.st_size) + " " + TimeText(info.st_mtim) + " "
		+ (log ? std::string("-") : TimeText(info.st_ctim)) + " " + Encoded(path) + "\n";
}

std::string OpenRecord::DatabaseLines(bool* settled) const
{
	return FileLine(kDatabase, fDatabase, settled) + FileLine(kLog, fDatabase + "-wal", settled);
}

std::string OpenRecord::Body(const std::string& answer, const std::vector<std::string>& hints,
	const std::string& choices, const std::string* desktop, bool* settled) const
{
	std::string body = kHeader;
	body += "type " + Encoded(fType) + "\n";
	for (const char* variable : kVariables) {
		const char* value = getenv(variable);
		body += std::string("env ") + variable + (value != nullptr ? " set " + Encoded(value) : " unset")
			+ "\n";
	}
	body += answer;
	body += DatabaseLines(settled);
	for (const std::string& hint : hints)
		body += FileLine("hint", hint, settled);
	body += "choices " + Encoded(choices) + "\n";
	if (desktop != nullptr)
		body += "desktop " + Encoded(*desktop) + "\n";
	return body;
}

bool OpenRecord::Recall(Answer* answer)
{
	if (fPath.empty() || fDatabase.empty())
		return false;
	const std::string body = ReadBody(fPath);
	std::vector<std::string> hints;
	std::string id;
	std::string target;
	std::string desktop;
	bool isEntry = false;
	bool hasDesktop = false;
	size_t start = 0;
	while (start < body.size()) {
		size_t end = std::min(body.find('\n', start), body.size());
		std::vector<std::string> fields = Fields(body.substr(start, end - start));
		start = end + 1;
		std::string text;
		if (PercentEncoding::Decode(fields.back(), &text) != B_OK)
			return false;
		if (fields[0] == "answer" && fields.size() == 4 && fields[1] == "entry") {
			isEntry = true;
			target = text;
			if (PercentEncoding::Decode(fields[2], &id) != B_OK)
				return false;
		} else if (fields[0] == "answer" && fields.size() == 3 && fields[1] == "program") {
			target = text;
		} else if (fields[0] == "file" && fields.size() > 2 && fields[1] == "hint") {
			hints.push_back(text);
		} else if (fields[0] == "desktop" && fields.size() == 2) {
			hasDesktop = true;
			desktop = text;
		}
	}
	if (target.empty() || isEntry != hasDesktop)
		return false;
	const std::string desktopNow = isEntry ? DesktopStamp::Current(desktop) : std::string();
	bool settled = true;
	if (Body(AnswerLine(isEntry, id, target), hints, DesktopStamp::CurrentUserChoices(),
			isEntry ? &desktopNow : nullptr, &settled) != body)
		return false;
	Answer recalled;
	recalled.isEntry = isEntry;
	recalled.executable = target;
	std::string error;
	if (isEntry && DesktopLaunch::FindAt(id, target, &recalled.entry, &error) != B_OK)
		return false;
	*answer = recalled;
	return true;
}

void OpenRecord::Begin()
{
	// The lookup first reads the user's choices back when their files
	// changed, which writes the database: done here, before the stamps, so
	// that the lookup's own write is not taken for another's.
	MimeDatabase::FollowUserChoices();
	fNoted = false;
	bool settled = true;
	fFilesBefore = DatabaseLines(&settled);
	fChoicesBefore = DesktopStamp(DesktopStamp::Scope::kUserChoices).Text();
}

void OpenRecord::Note(const char* signature)
{
	fNoted = true;
	fHints.clear();
	for (const char* type : {fType.c_str(), signature}) {
		entry_ref ref;
		if (BMimeType(type).GetAppHint(&ref) != B_OK)
			continue;
		BPath path(&ref);
		if (path.InitCheck() != B_OK || path.Path() == nullptr) {
			fNoted = false;
			continue;
		}
		fHints.push_back(path.Path());
	}
	status_t status = MimeDatabase::WithShared([this](MimeDatabase& database) {
		return DesktopSync::CurrentStamp(database, &fDesktop, &fDesktopSettled);
	});
	if (status != B_OK)
		fDesktop.clear();
}

void OpenRecord::Keep(const Answer& answer)
{
	if (fPath.empty() || fDatabase.empty() || !fNoted
		|| (answer.isEntry && (fDesktop.empty() || !fDesktopSettled)))
		return;
	timespec now;
	clock_gettime(CLOCK_REALTIME, &now);
	fSettledBefore = Microseconds(now) - SettleTime();
	bool settled = true;
	std::string files = DatabaseLines(&settled);
	DesktopStamp choices(DesktopStamp::Scope::kUserChoices);
	std::string body = Body(answer.isEntry
			? AnswerLine(true, answer.entry.ID(), answer.entry.Path())
			: AnswerLine(false, "", answer.executable),
		fHints, choices.Text(), answer.isEntry ? &fDesktop : nullptr, &settled);
	if (!settled || !choices.Settled() || files != fFilesBefore || choices.Text() != fChoicesBefore
		|| (answer.isEntry && DesktopStamp::Current(fDesktop) != fDesktop))
		return;
	size_t folderEnd = fPath.rfind('/');
	std::string folder = fPath.substr(0, folderEnd);
	// The cache folder itself may be missing too, as in a new home.
	if (StandardFolders::Make(folder) != B_OK)
		return;
	std::string temporary = fPath + ".XXXXXX";
	int fd = mkstemp(temporary.data());
	if (fd < 0)
		return;
	std::string text = body + kSum + SumOf(body) + "\n";
	bool written = write(fd, text.data(), text.size()) == (ssize_t)text.size();
	close(fd);
	if (!written || rename(temporary.c_str(), fPath.c_str()) != 0)
		unlink(temporary.c_str());
}

void OpenRecord::Forget()
{
	if (!fPath.empty())
		unlink(fPath.c_str());
}
