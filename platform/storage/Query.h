// BQuery: a one-time search of one volume for the files that match a
// predicate (the language is in private/QueryPredicate.h and
// docs/storage-files.md).
//
// Fetch parses the predicate and asks the volume's attribute index for
// candidates, in index order: the rows that the predicate's lookups find and
// whose indexed values do not rule a match out. GetNextRef then checks each
// candidate against the file itself (it must still exist as the same inode,
// and its attributes read now must match) before answering, so a stale index
// never yields a wrong or vanished file. The query never reports later
// changes.
//
// A predicate that the index cannot narrow would read every file of the
// volume, which on a large one takes minutes; Fetch refuses it unless the
// caller asked for a full scan (SetFullScanAllowed), and a caller that does
// can follow the scan's progress (SetProgressHook). Both are extensions of
// this platform.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "EntryRef.h"
#include "String.h"
#include "Volume.h"

class BEntry;
class QueryPredicate;
class VolumeTable;
struct IndexRow;

class BQuery {
public:
	BQuery();
	~BQuery();
	BQuery(const BQuery&) = delete;
	BQuery& operator=(const BQuery&) = delete;

	// Forgets volume, predicate and results; the query can be set up again.
	status_t Clear();
	// B_NOT_ALLOWED once fetched (until Clear).
	status_t SetVolume(const BVolume* volume);
	status_t SetPredicate(const char* predicate);
	status_t GetPredicate(BString* predicate) const;
	// Lets Fetch take a predicate that needs a full scan
	// (QueryPredicate::NeedsFullScan): every file of the volume is then a
	// candidate. Off until allowed, and again after Clear.
	status_t SetFullScanAllowed(bool allowed);
	// Called by GetNextRef after each candidate it checks, with the number
	// checked so far and the number of candidates, so that a caller can show
	// how far a long search has come.
	using ProgressHook = std::function<void(size_t checked, size_t candidates)>;
	status_t SetProgressHook(ProgressHook hook);

	// B_NO_INIT without a volume or predicate, B_BAD_VALUE for a predicate
	// that does not parse, B_NOT_ALLOWED for one that needs a full scan when
	// none was allowed, B_NOT_SUPPORTED for a volume without queries,
	// B_NOT_ALLOWED when already fetched. After a failed fetch GetNextRef
	// answers the same status.
	status_t Fetch();
	// What the parser said about the last predicate that did not parse.
	const char* ParseError() const;

	// B_OK and the next hit; B_ENTRY_NOT_FOUND after the last one.
	status_t GetNextRef(entry_ref* ref);
	status_t GetNextEntry(BEntry* entry, bool traverse = false);
	// Starts the hits over (each is checked against its file again).
	status_t Rewind();

	// The contents of a double-quoted literal that compares equal to value
	// and to nothing else: quotes, backslashes and the wildcards * and ? get
	// a backslash before them. A predicate built as
	//     BEOS:APP_SIG == "<EscapeStringLiteral(signature)>"
	// compares the signature as a value whatever it holds.
	static BString EscapeStringLiteral(const char* value);

	// The platform's own: B_OK when predicate parses, else B_BAD_VALUE and
	// what the parser said in error; no volume is asked. When it parses,
	// needsFullScan (if given) tells whether Fetch would refuse it unless a
	// full scan is allowed.
	static status_t CheckPredicate(const char* predicate, BString* error,
		bool* needsFullScan = nullptr);

private:
	bool Verify(const IndexRow& row, entry_ref* ref) const;

	BVolume fVolume;
	bool fHasVolume;
	std::string fPredicateText;
	bool fHasPredicate;
	bool fFullScanAllowed;
	ProgressHook fProgress;
	std::unique_ptr<QueryPredicate> fPredicate;
	// What Fetch worked out of the text that fPredicate holds parsed. Clear
	// keeps it, as it depends on nothing but that text: the same predicate
	// asked of the next volume is not parsed again.
	std::string fParsedText;
	bool fNeedsFullScan;
	std::string fCondition;
	std::vector<std::string> fConditionValues;
	bool fFetched;
	status_t fFetchStatus;
	std::vector<IndexRow> fCandidates;
	// The volume table as Fetch found it: the hits are the volume's as it
	// was then.
	std::shared_ptr<const VolumeTable> fTable;
	size_t fNext;
};
