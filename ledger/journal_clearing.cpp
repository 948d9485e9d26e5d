// After a complete journal printout: the user may turn the journal into a history file
// and start an empty one.
#include "ledger/book_change.h"
#include "ledger/closes.h"
#include "ledger/data_files.h"
#include "ledger/kept_books.h"

namespace tf {

namespace {

// A failed step of the clearing ends the program; the store files are closed first so
// that their cached pages and headers reach the disk.
[[noreturn]] void ClearingFailed(Ledger& l, int code, std::string_view fileName) {
  CloseAccountFiles(l);
  IoErrorFatal(l.con, code, fileName);
}

void ShowJournalCounts(Ledger& l) {
  Console& c = l.con;
  WriteAt(c, "TRANSACTION JOURNAL", 23, 2);
  WriteAt(c, "Maximum entries allowed: ", 9, 4);
  WriteIntAt(c, l.control.journalCapacity, 5, 34, 4);
  WriteAt(c, "Number used:", 9, 5);
  WriteIntAt(c, l.control.journalEntriesUsed, 5, 34, 5);
  WriteAt(c, "Number left:", 9, 6);
  // Worked out from the two counts above: 1000 allowed and 250 used leave 750.
  WriteIntAt(c, int16_t(l.control.journalCapacity - l.control.journalEntriesUsed), 5, 34, 6);
}

// A clearing of its own keeps the books first; one inside a change under way (the
// year-end close's, at a full journal) is covered by the copy kept before that change.
bool KeepBooksBeforeClearing(Ledger& l) {
  if (l.con.dos.rollback && l.con.dos.rollback->Active()) return true;
  return KeepBooksBefore(l, l.control.lastProcessingDate, BeforeJournalClearing);
}

}  // namespace

std::string HistoryFileName(const Ledger& l) {
  const std::string& journal = l.files.journalFileName;
  // The search ignores case, but the place is cut from the name as it stands. C:TRANJRNL.TFD keeps
  // C: in front of the history name, so the file stays on the data drive; a name without that
  // ending gives no place.
  const size_t at = UpperText(journal).rfind("TRANJRNL.TFD");
  const std::string place = at == std::string::npos ? std::string() : journal.substr(0, at);
  return place + JournalHistoryFileName(l.control.lastTransactionNumber);
}

void ClearJournal(Ledger& l) {
  Dos& dos = l.con.dos;
  LedgerFiles& f = l.files;
  // The old history file's removal, the journal's rename, the new journal and its
  // counter in SCR.TFD: all or none, so that a failure at any point leaves the old
  // history file and the journal as they were.
  BookChange change(l);
  const std::string history = HistoryFileName(l);
  if (FileExists(dos, history)) {
    if (const DosResult r = DosDelete(dos, history); !r.ok()) ClearingFailed(l, r.code, history);
  }
  if (f.journal.isOpen()) {
    if (const DosResult r = DosClose(dos, f.journal); !r.ok()) ClearingFailed(l, r.code, f.journalFileName);
  }
  if (const DosResult r = DosRename(dos, f.journalFileName, history); !r.ok())
    ClearingFailed(l, r.code, f.journalFileName);
  WriteAt(l.con, "TRANSACTION JOURNAL CLEARED -- HISTORY FILE IS " + history, 9, 18);
  OpenJournal(l);
  f.journalPosition = 0;
  l.control.journalEntriesUsed = 0;
  WriteControlRecord(l);
  change.Commit();
}

void JournalClearingDialogue(Ledger& l) {
  Console& c = l.con;
  ClearScreen(c);
  ShowJournalCounts(l);
  WriteAt(c, "The Transaction Journal should be cleared to make", 9, 8);
  WriteAt(c, "room for more entries only if your Transaction", 9, 9);
  WriteAt(c, "Journal Report was printed correctly.", 9, 10);
  WriteAt(c, "Did you receive a complete, legible report?", 9, 12);
  AttentionChirp(c, 6);
  uint8_t complete = 0, clear = 0;
  AskYesNo(c, complete, 55, 12);
  if (complete) {
    WriteAt(c, "Do you wish to clear the Transaction Journal", 9, 14);
    const std::string question = "to make room for more entries?";
    WriteAt(c, question, 9, 15);
    EmphasisOn(c);
    WriteAt(c, "  (Have you made a back-up?)", 9 + int(question.size()), 15);
    EmphasisOff(c);
    AskYesNo(c, clear, 68, 15);
  }
  if (complete && clear && KeepBooksBeforeClearing(l))
    ClearJournal(l);
  else
    WriteAt(c, "TRANSACTION JOURNAL NOT CLEARED", 9, 18);
  PauseForSpace(c);
}

}  // namespace tf
