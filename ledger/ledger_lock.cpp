// The ledger's locks: SCR.TFD is the anchor, since it is the one data file that every
// ledger has from its creation on and that is never renamed or replaced.
#include "changes/rollback.h"
#include "ledger/data_files.h"
#include "ledger/end_of_run_notes.h"

namespace tf {

// Takes the lock on SCR.TFD, kept in l.files.dataLock, and ends the run where a writer cannot have
// it. HoldDataFiles takes it exclusively for existing files and HoldNewDataFiles for new ones,
// while OpenLedgerForReading asks for a shared lock and leaves the outcome to its caller. Refusals
// pass through RefuseDataFiles, which does not return.
[[noreturn]] void RefuseDataFiles(Ledger& l, std::string_view first, std::string_view second,
                                  std::string_view third) {
  Console& c = l.con;
  ClearLineFrom(c, 1, 7);
  ClearLineFrom(c, 1, 9);
  ClearLineFrom(c, 1, 10);
  WriteAt(c, first, 9, 7);
  WriteAt(c, second, 9, 9);
  WriteAt(c, third, 9, 10);
  WriteLine(c.dos.screen);
  WriteLine(c.dos.screen);
  ErrorBeep(c);
  EndProgram(0);
}

namespace {

[[noreturn]] void RefuseInUse(Ledger& l) {
  // Noted first, since the refusal ends the program.
  NoteDataFolder(l, DataFolderTrouble::InUse);
  RefuseDataFiles(l, DataFilesInUseText(l), "Another program or station is working with them.  Run this",
                  "program again when that one has ended.");
}

}  // namespace

std::string DataFilesInUseText(const Ledger& l) { return "DATA FILES IN USE ON DRIVE " + l.files.dataDrive; }

std::string DataFilesBusyText() {
  return "the data files are being changed by another program or station, and the change did not end within " +
         std::to_string(DataLockWait.count() / 1000) + " seconds; try again";
}

void HoldDataFiles(Ledger& l) {
  bool undone = false;
  // The refusing cases need no break, as they never return. Missing goes on without a refusal,
  // like Granted.
  switch (TakeDataFiles(l.con.dos, l.files.controlFileName, FileLock::Exclusive, l.files.dataLock, undone)) {
    case DataAccess::InUse:
    case DataAccess::Busy:  // (a reader's)
      RefuseInUse(l);
    case DataAccess::CannotUndo:
      RefuseDataFiles(l, "DATA FILES ON DRIVE " + l.files.dataDrive + " WERE LEFT HALF CHANGED",
                      "The interrupted change could not be undone, as the drive takes",
                      "no writes.  Make it writable and run this program again.");
    case DataAccess::Missing:
    case DataAccess::Granted:
      break;
  }
  if (undone) ShowError(l.con, ChangeUndoneNotice);
}

DosResult HoldNewDataFiles(Ledger& l) {
  // A lock already held is kept, so a repeated call does no harm.
  if (l.files.dataLock.held()) return {};
  const DosResult r = l.files.dataLock.Take(l.con.dos, l.files.controlFileName, FileLock::Exclusive, true);
  // Only a lock conflict ends the run here; another failure goes back to the caller. The whole
  // screen is cleared first because RefuseDataFiles clears just its three rows.
  if (r.code == DosLockViolation) {
    ClearScreen(l.con);
    RefuseInUse(l);
  }
  return r;
}

DataAccess OpenLedgerForReading(Ledger& l, bool& undone) {
  return TakeDataFiles(l.con.dos, l.files.controlFileName, FileLock::Shared, l.files.dataLock, undone);
}

}  // namespace tf
