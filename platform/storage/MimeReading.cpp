// MimeReading: see MimeReading.h.
#include "MimeReading.h"

#include "DesktopSync.h"
#include "MimeDatabase.h"

status_t MimeReading::Run(const std::function<status_t()>& body)
{
	bool choicesChanged = false;
	status_t status = MimeDatabase::Shared(false, [&](MimeDatabase& database) {
		bool current = false;
		status_t status = DesktopSync::UserChoicesAreCurrent(database, &current);
		choicesChanged = !current;
		return status != B_OK || !current ? status : body();
	});
	if (status != B_OK || !choicesChanged)
		return status;
	// B_OK with choicesChanged set means the check found the choices out of date and skipped body,
	// so it still has to run; the second transaction does not check again.
	MimeDatabase::FollowUserChoices();
	return MimeDatabase::Shared(false, [&](MimeDatabase&) { return body(); });
}
