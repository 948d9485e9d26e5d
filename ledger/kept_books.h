// Copies of the books kept before a change that cannot be taken back (a period close, a
// year-end close, a journal clearing, a restore), in the folder `kept` beside the data
// files, one folder a copy: "kept/1990-01-15 before period close/" holds SCR.TFD,
// LEDGER.TFD, INDEX.TFD and TRANJRNL.TFD as they stood, and is itself a ledger folder
// that every reading tool reads.
//
// A copy is whole or absent: it is made under a name starting with a dot, each file
// flushed, then renamed into place and the folder flushed. Only the holder of the
// writer's lock makes or removes copies, so a dotted folder it finds was left by a
// crash and is cleared away. A copy is never written again.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/ledger.h"

namespace tf {

inline constexpr const char* KeptFolderName = "kept";
inline constexpr std::string_view KeptBooksNoteKind = "kept books";
// What followed each copy, the end of its name.
inline constexpr const char* BeforePeriodClose = "period close";
inline constexpr const char* BeforeYearEndClose = "year-end close";
inline constexpr const char* BeforeJournalClearing = "journal clearing";
inline constexpr const char* BeforeRestore = "restore";

struct KeptCopy {
  bool made = false;
  std::string name;       // "1990-01-15 before period close", " 2" on when taken
  DosResult failure;      // when not made
  std::string problem;    // when not made: what failed, for the user
  bool diskFull = false;  // the disk had no room for it
};

// The host folder of the ledger's data files, and its kept folder.
DosResult BooksFolder(Ledger& l, std::string& folder);
std::string KeptFolder(const std::string& booksFolder);

// "YYYY-MM-DD before WHAT": the name a copy of the books at `processingDate` starts with.
std::string KeptCopyBaseName(const CalendarDate& processingDate, std::string_view what);

// Copies the data files as they stand on the disk; the caller holds the writer's lock and
// no change is under way.
KeptCopy KeepBooks(Ledger& l, const CalendarDate& processingDate, std::string_view what);

// The ledger's side: keeps the books before `what`; when no copy can be made, notes why
// for the end of the run and returns false, and the change must not start.
bool KeepBooksBefore(Ledger& l, const CalendarDate& processingDate, std::string_view what,
                     KeptCopy* copy = nullptr);

// The bytes the ledger's data files hold now: what a copy of them takes.
uint64_t BooksBytes(Ledger& l);

// The copies in `keptFolder`, oldest first: by name, a " N" suffix counted as a number.
std::vector<std::string> KeptCopyNames(FileSystem& files, const std::string& keptFolder);
bool KeptNameBefore(const std::string& a, const std::string& b);

// The bytes the files of a folder hold (not its subfolders).
uint64_t FolderBytes(FileSystem& files, const std::string& folder);

// Copies `from` whole into `to` (made or emptied), flushed to the disk when `flush`;
// `missing` tells that there was no `from`, and then nothing is made.
DosResult CopyWholeFile(FileSystem& files, std::string_view from, const std::string& to, bool flush, bool& missing);

// Removes a copy: renamed to a dotted name first, so that it is never seen half gone.
DosResult RemoveKeptCopy(FileSystem& files, const std::string& keptFolder, const std::string& name);
// Clears the dotted folders a crash left while a copy was made or removed.
void ClearUnfinishedCopies(FileSystem& files, const std::string& keptFolder);

}  // namespace tf
