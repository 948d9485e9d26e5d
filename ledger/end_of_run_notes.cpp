/*
 * Builds the advice printed after the program ends when the data folder is unusable, and the
 * reminder that only a year-end close can follow the year's last period. NoteDataFolder resolves
 * the data drive and drive C to folders, DataFolderNote turns these into one sentence, and the
 * result is stored in the Dos object's end notes. Each note is filed under a kind, which is how
 * DropYearEndNote finds the year-end reminder again. The data file names must be set first, since
 * the drive letter comes from them.
 */
#include "ledger/end_of_run_notes.h"

#include <algorithm>

#include "console/dates.h"

namespace tf {

namespace {

// The folder a DOS file name of that drive lands in; empty when the letter has none.
std::string FolderOfDrive(Dos& dos, char letter) {
  std::string path;
  // The file need not be there for its path to be useful: only the part before the last slash is
  // kept. /books/SCR.TFD gives /books.
  if (!dos.files || !dos.files->Resolve(std::string(1, letter) + ":SCR.TFD", path).ok()) return {};
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  // A file directly under the root has its slash at 0; returning "/" keeps it apart from the empty
  // string, which means no folder.
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string DriveVariable(char letter) { return std::string("DOS_DRIVE_") + letter + "=FOLDER"; }

// How to name another ledger's folder: by drive C, or by the letter that was answered.
std::string ElsewhereAdvice(const DriveFolders& d, std::string_view folder) {
  std::string advice = "name " + std::string(folder) + " with ";
  // With C as the data drive, answering C again would lead to the same folder, so the alternative
  // offered is drive D.
  if (d.letter == 'C') return advice + DriveVariable('C') + " (or " + DriveVariable('D') + " and answer D)";
  advice += DriveVariable(d.letter);
  // Answering C is suggested only when C leads to a folder.
  if (!d.cFolder.empty()) advice += ", or answer C for " + d.cFolder;
  return advice;
}

std::string DateWithoutBlanks(const CalendarDate& d) {
  std::string text = FormatDate(d);
  // Blanks inside the formatted date would look wrong in the middle of a sentence, so all of them
  // are removed.
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  return text;
}

}  // namespace

std::string DataFolderNote(DataFolderTrouble trouble, const DriveFolders& d) {
  const std::string drive = std::string("drive ") + d.letter;
  if (trouble == DataFolderTrouble::InUse) {
    // The folder may be empty here, and then the drive alone is named.
    return "the ledger in " + (d.folder.empty() ? drive : d.folder + ", " + drive) +
           ", is open in another program or station; run this program again once that one has ended, or work "
           "on another ledger: " + ElsewhereAdvice(d, "its folder");
  }
  if (d.folder.empty()) {
    return drive + " is no folder, so it holds no ledger: " + ElsewhereAdvice(d, "the ledger's folder") + "; tfdstart makes a new ledger";
  }
  const std::string start = d.letter == 'C' ? "start tfd in the ledger's folder or " : "";
  return "no ledger (SCR.TFD, LEDGER.TFD, INDEX.TFD) in " + d.folder + ", " + drive + ": " + start +
         ElsewhereAdvice(d, d.letter == 'C' ? "it" : "the ledger's folder") + "; tfdstart makes a new ledger";
}

void NoteDataFolder(Ledger& l, DataFolderTrouble trouble) {
  Dos& dos = l.con.dos;
  DriveFolders d;
  // With no drive settled yet, the note speaks of drive C.
  d.letter = l.files.dataDrive.empty() ? 'C' : l.files.dataDrive[0];
  d.folder = FolderOfDrive(dos, d.letter);
  d.cFolder = FolderOfDrive(dos, 'C');
  dos.endNotes.Set(DataFolderNoteKind, DataFolderNote(trouble, d));
}

bool InLastPeriodOfYear(const ControlRecord& r) {
  // A copy is moved on, so the control record keeps its date. If period and year both end on 31
  // December, next is 1 January, past the year's end, and the answer is true.
  CalendarDate next = r.periodEnd;
  NextDay(next);
  return CompareDates(next, r.fiscalYearEnd) == 1;
}

void NoteYearEndCloseIsTheWayOn(Ledger& l) {
  l.con.dos.endNotes.Set(YearEndNoteKind,
                         "the current period ends with the fiscal year (" + DateWithoutBlanks(l.control.fiscalYearEnd) +
                             "), so no period close can follow it: close the year with choice 4, \"Close books -- "
                             "end of year\", which starts the new year and its first period");
}

void DropYearEndNote(Ledger& l) { l.con.dos.endNotes.Drop(YearEndNoteKind); }

}  // namespace tf
