// The ledger's notes for standard error once the program has ended
// (platform/dos/end_notes.h): what its screens, which stay as they always were, cannot
// say about the folder behind a drive letter or the way on from the year's last period.
#pragma once
#include <string>
#include <string_view>

#include "ledger/ledger.h"

namespace tf {

// The kinds of the ledger's notes, so a later step can replace or drop one.
inline constexpr std::string_view DataFolderNoteKind = "data folder";
inline constexpr std::string_view YearEndNoteKind = "year end";

enum class DataFolderTrouble { NotFound, InUse };

// Where a drive letter leads: its folder, or empty when the letter is no folder.
struct DriveFolders {
  char letter = 'C';
  std::string folder;   // the data drive's current folder
  std::string cFolder;  // drive C's, for the advice to answer C instead
};

std::string DataFolderNote(DataFolderTrouble trouble, const DriveFolders& drives);
// The note for the data drive of `l` as it stands (the file names set).
void NoteDataFolder(Ledger& l, DataFolderTrouble trouble);

// In the year's last period no period close can be right; the year-end close is.
bool InLastPeriodOfYear(const ControlRecord& r);
void NoteYearEndCloseIsTheWayOn(Ledger& l);
void DropYearEndNote(Ledger& l);  // the year was closed after all

}  // namespace tf
