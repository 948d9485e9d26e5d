/*
 * Lists, restores and removes the kept copies of a ledger's books, answering each command with a
 * BooksOutcome for the caller to print. All three commands start with FindPlace, which finds the
 * books' folder, the folder of copies and the copies' names. Restore and remove then check the
 * name given and take the writer's lock before they touch a file, while listing takes no writer's
 * lock. A copy is read through a session of its own whose file names point into the copy's folder.
 * The helpers return an empty string for success and the reason otherwise, which Refused turns
 * into an outcome.
 */
#include "tfdbooks/books_tool.h"

#include <cstdio>

#include "changes/data_lock.h"
#include "console/console.h"
#include "export/read_books.h"
#include "ledger/book_change.h"
#include "ledger/data_files.h"
#include "ledger/kept_books.h"

namespace tf {

namespace {

// In the same order as `targets` in RestoreKeptCopy, which pairs the two by index; changing one
// order alone would put a file's bytes under another's name.
const char* const DataFileNames[] = {"SCR.TFD", "LEDGER.TFD", "INDEX.TFD", "TRANJRNL.TFD"};

// The status is 2 unless the caller says otherwise; failed writes and a hang-up pass
// BooksNotWritten.
BooksOutcome Refused(std::string why, int status = BooksRefused) {
  BooksOutcome o;
  o.status = status;
  o.error = std::move(why);
  return o;
}

std::string IsoDate(const CalendarDate& d) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
  return text;
}

std::string Bytes(uint64_t n) { return FormatThousands(Real6(double(n)), 15, 0); }

// The data file names of the books of drive C, or of the ledger folder `folder`.
void NameFilesIn(Ledger& l, const std::string& folder) {
  l.files.controlFileName = folder + "/SCR.TFD";
  l.files.ledgerFileName = folder + "/LEDGER.TFD";
  l.files.indexFileName = folder + "/INDEX.TFD";
  l.files.journalFileName = folder + "/TRANJRNL.TFD";
}

// A copy's control record, read as every reading tool reads a ledger; empty, else why not.
std::string ReadKeptControl(Dos& dos, const std::string& folder, ControlRecord& control) {
  // A separate session, because NameFilesIn changes its file names; the caller's session goes on
  // naming the books themselves.
  LedgerSession session(dos);
  Ledger& l = session.ledger;
  NameFilesIn(l, folder);
  std::string failure;
  ReportStoreFailureIn(l.store, failure);
  bool undone = false;
  try {
    failure = OpenBooksForReading(l, undone);
    if (failure.empty()) failure = ReadCheckedControl(l, control);
  } catch (const ProgramEnd&) {
    // The store's own message, if one was caught, says more than this general one and is kept.
    if (failure.empty()) failure = "its files cannot be read";
  }
  CloseBooksAfterReading(l);
  return failure;
}

// The copy's own name, however the user named it (kept/NAME/ too).
std::string CopyName(std::string name) {
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  // "kept/NAME/" has lost its last slash by now, so the cut after the slash at 4 leaves "NAME". A
  // lone "/" ends as an empty name.
  const size_t slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// `copies` has to stay in the order KeptCopyNames gives it, since the removal takes the last entry
// for the newest.
struct Place {
  std::string books, kept;
  std::vector<std::string> copies;
};

std::string FindPlace(Ledger& l, Place& p) {
  if (const DosResult r = BooksFolder(l, p.books); !r.ok()) return "the books' folder: " + DosResultReason(r);
  p.kept = KeptFolder(p.books);
  p.copies = KeptCopyNames(*l.con.dos.files, p.kept);
  return {};
}

bool Listed(const Place& p, const std::string& name) {
  for (const std::string& copy : p.copies)
    if (copy == name) return true;
  return false;
}

// The writer's lock on the books; empty, else why the books cannot be changed now.
// Without any books there is no lock to take; a restore then takes it on an SCR.TFD
// made for it, a removal needs none.
std::string TakeWritersLock(Ledger& l, bool& undone, bool restoring) {
  switch (TakeDataFiles(l.con.dos, l.files.controlFileName, FileLock::Exclusive, l.files.dataLock, undone)) {
    case DataAccess::Granted: return {};
    case DataAccess::InUse:
      return "the books are in use by another program (tfd or tfdstart); run this again when it has ended";
    case DataAccess::Missing: {
      if (!restoring) return {};
      const DosResult r = l.files.dataLock.Take(l.con.dos, l.files.controlFileName, FileLock::Exclusive, true);
      // Another program may have made and locked the file since the first attempt, so this too is
      // reported as books in use.
      if (r.code == DosLockViolation)
        return "the books are in use by another program (tfd or tfdstart); run this again when it has ended";
      if (!r.ok()) return "the books cannot be locked: " + DosResultReason(r);
      return {};
    }
    case DataAccess::Busy: return DataFilesBusyText();
    case DataAccess::CannotUndo: return "an interrupted change to the books cannot be undone on this disk";
  }
  return "the books cannot be locked";
}

// Copies one file's bytes over the books' file of that name within the change under way.
DosResult PutFileInPlace(FileSystem& files, const std::string& from, const std::string& to) {
  // The change under way flushes what it wrote when it ends.
  bool missing = false;
  // `missing` tells a source file that is not there from a copy that failed; only the first goes
  // on to the deletion below.
  const DosResult r = CopyWholeFile(files, from, to, false, missing);
  if (!missing) return r;
  // A copy without a journal: the books then hold none either.
  FileHandle there;
  // Opened only to see whether the books have such a file; with none there, nothing needs deleting
  // and the step counts as done.
  if (!files.Open(to, OpenMode::ReadOnly, there).ok()) return {};
  files.Close(there);
  return files.Delete(to);
}

// Whether the books are all there (a journal may be missing): only then is there
// anything to keep before they are replaced.
bool BooksWhole(Ledger& l) {
  for (const std::string* name : {&l.files.controlFileName, &l.files.ledgerFileName, &l.files.indexFileName}) {
    FileHandle h;
    if (!l.con.dos.files->Open(*name, OpenMode::ReadOnly, h).ok()) return false;
    uint64_t size = 0;
    // An empty file counts as absent. Otherwise an SCR.TFD made only to carry the lock could pass
    // for part of the books.
    const bool empty = !l.con.dos.files->Size(h, size).ok() || size == 0;
    l.con.dos.files->Close(h);
    if (empty) return false;
  }
  return true;
}

// The processing date the books stand at, for the name of their copy.
CalendarDate BooksProcessingDate(Ledger& l) {
  // A control record that cannot be read does not stop the restore: the date only names the copy,
  // and whatever the session holds is used.
  try {
    OpenControlFile(l);
    ReadControlRecord(l);
    CloseControlFile(l);
  } catch (const ProgramEnd&) {
  }
  return l.control.lastProcessingDate;
}

// The books' place, with `name` among its copies; else why not.
std::string FindListedCopy(Ledger& l, const std::string& name, Place& p) {
  if (std::string failure = FindPlace(l, p); !failure.empty()) return failure;
  if (!Listed(p, name)) return "no kept copy named '" + name + "' in " + p.kept + " (tfdbooks list shows them)";
  return {};
}

}  // namespace

BooksOutcome ListKeptCopies(Dos& dos) {
  LedgerSession session(dos);
  Place p;
  if (std::string failure = FindPlace(session.ledger, p); !failure.empty()) return Refused(failure);
  BooksOutcome o;
  if (p.copies.empty()) {
    o.output = "No kept copies in " + p.kept + "\n";
    return o;
  }
  uint64_t total = 0;
  for (const std::string& name : p.copies) {
    const std::string folder = p.kept + "/" + name;
    const uint64_t bytes = FolderBytes(*dos.files, folder);
    total += bytes;
    ControlRecord control;
    // A copy that cannot be read still gets its line, with the reason in place of the dates, and
    // its bytes still count in the total.
    const std::string failure = ReadKeptControl(dos, folder, control);
    std::string line = name;
    // Pads to column 40 but leaves at least two blanks: a name of 27 characters fills up to 40,
    // one of 45 to 47.
    line.resize(std::max<size_t>(line.size() + 2, 40), ' ');
    if (failure.empty())
      line += "processed " + IsoDate(control.lastProcessingDate) + "  period " + IsoDate(control.periodStart) + " to " +
              IsoDate(control.periodEnd);
    else
      line += "cannot be read: " + failure;
    o.output += line + "  " + Bytes(bytes) + " bytes\n";
  }
  o.output += std::to_string(p.copies.size()) + (p.copies.size() == 1 ? " copy takes " : " copies take ") +
              Bytes(total) + " bytes in " + p.kept + "\n";
  return o;
}

// The order protects the books: the copy is proved readable, the lock taken, the present books
// kept as another copy, and only then are files replaced.
BooksOutcome RestoreKeptCopy(Dos& dos, const std::string& given) {
  const std::string name = CopyName(given);
  LedgerSession session(dos);
  Ledger& l = session.ledger;
  Place p;
  if (std::string failure = FindListedCopy(l, name, p); !failure.empty()) return Refused(failure);
  const std::string copy = p.kept + "/" + name;
  ControlRecord kept;
  if (std::string failure = ReadKeptControl(dos, copy, kept); !failure.empty())
    return Refused("the copy '" + name + "' cannot be read, so it is not restored: " + failure);
  bool undone = false;
  if (std::string failure = TakeWritersLock(l, undone, true); !failure.empty()) return Refused(failure + "; nothing was restored");
  BooksOutcome o;
  if (undone) o.notice = ChangeUndoneNotice;
  KeptCopy before;
  // Asked only after the lock is held, so that no other writer changes the answer before the books
  // are copied.
  const bool keep = BooksWhole(l);
  if (keep && !KeepBooksBefore(l, BooksProcessingDate(l), BeforeRestore, &before))
    return Refused("nothing was restored: no copy of the books as they stand could be kept first (" + before.problem + ")",
                   BooksNotWritten);
  // The last point at which a hang-up stops the restore. The copy of the present books already
  // exists by then, so the message names it.
  if (HangUpPending())
    return Refused("hung up before the restore began; the books are as they were" +
                       (keep ? ", and kept as '" + before.name + "'" : std::string()),
                   BooksNotWritten);
  const std::string* const targets[] = {&l.files.controlFileName, &l.files.ledgerFileName, &l.files.indexFileName,
                                        &l.files.journalFileName};
  std::string failure;
  try {
    BookChange change(l);
    DosResult r;
    // Stops at the first file that fails and keeps its name and reason; the files already replaced
    // are then taken back by Undo, as all four belong to one change.
    for (size_t i = 0; i < 4 && r.ok(); ++i) {
      r = PutFileInPlace(*dos.files, copy + "/" + DataFileNames[i], *targets[i]);
      if (!r.ok()) failure = std::string(DataFileNames[i]) + ": " + DosResultReason(r);
    }
    if (r.ok())
      change.Commit();
    else
      change.Undo();
  } catch (const ProgramEnd&) {
    // Reached with no reason noted when the files were copied but ending the change failed; a
    // reason from the loop is not overwritten.
    if (failure.empty()) failure = "the restored files could not be flushed to the disk";
  }
  if (!failure.empty())
    return Refused("the restore failed and was undone, the books are as they were (" + failure + ")", BooksNotWritten);
  o.output = "Restored '" + name + "'; " +
             (keep ? "the books as they stood before are kept as '" + before.name + "'"
                   : std::string("the books were not all there, so there was nothing of them to keep")) +
             "\n";
  return o;
}

BooksOutcome RemoveKeptCopyNamed(Dos& dos, const std::string& given) {
  const std::string name = CopyName(given);
  LedgerSession session(dos);
  Ledger& l = session.ledger;
  Place p;
  if (std::string failure = FindListedCopy(l, name, p); !failure.empty()) return Refused(failure);
  // back() needs a list with something in it, which FindListedCopy has just shown by finding the
  // name there.
  if (name == p.copies.back()) return Refused("'" + name + "' is the newest copy, which is never removed");
  bool undone = false;
  if (std::string failure = TakeWritersLock(l, undone, false); !failure.empty()) return Refused(failure + "; nothing was removed");
  BooksOutcome o;
  if (undone) o.notice = ChangeUndoneNotice;
  // Comes after the lock, so that a copy a running tfd is still making is not cleared away as
  // unfinished.
  ClearUnfinishedCopies(*dos.files, p.kept);
  if (const DosResult r = RemoveKeptCopy(*dos.files, p.kept, name); !r.ok())
    return Refused("cannot remove '" + name + "': " + DosResultReason(r), BooksNotWritten);
  o.output = "Removed '" + name + "'\n";
  return o;
}

}  // namespace tf
