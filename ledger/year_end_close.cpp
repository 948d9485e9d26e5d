// CLOSE BOOKS AT END OF YEAR: the warnings, the new dates, then the reports, the close
// and the printouts after it.
#include <algorithm>

#include "console/dates.h"
#include "ledger/book_change.h"
#include "ledger/closes.h"
#include "ledger/data_files.h"
#include "ledger/end_of_run_notes.h"
#include "ledger/kept_books.h"

namespace tf {

namespace {

const char* const ClosingMessage = "Closing the books . . . please do NOT interrupt!";

void ShowClosingMessage(Console& c) {
  ClearScreen(c);
  WriteAt(c, ClosingMessage, 9, 5);
}

char DataDriveLetter(const Ledger& l) { return l.files.dataDrive.empty() ? 'C' : l.files.dataDrive[0]; }

[[noreturn]] void CloseFailed(Ledger& l, int code, std::string_view fileName) {
  CloseAccountFiles(l);
  CloseJournal(l);
  IoErrorFatal(l.con, code, fileName);
}

// Writes `count` closing lines from `first` in one transfer after the counted ones.
void WriteJournalLines(Ledger& l, const JournalRecord* first, size_t count) {
  std::vector<uint8_t> bytes(count * JournalRecordSize);
  for (size_t i = 0; i < count; ++i) {
    const JournalBytes line = EncodeJournalRecord(first[i]);
    std::copy(line.begin(), line.end(), bytes.begin() + ptrdiff_t(i * JournalRecordSize));
  }
  size_t put = 0;
  const DosResult r =
      DosWrite(l.con.dos, l.files.journal, uint64_t(l.files.journalPosition) * JournalRecordSize, bytes, put);
  if (!r.ok()) CloseFailed(l, r.code, l.files.journalFileName);
  if (put != bytes.size()) CloseFailed(l, DosDiskWriteError, l.files.journalFileName);
  l.files.journalPosition += int32_t(count);
  l.control.journalEntriesUsed = int16_t(l.control.journalEntriesUsed + int16_t(count));
}

// The lines in order, each batch up to a full journal: the journal-full dialogue comes
// where the next line finds no room, with lastTransactionNumber (the name of the
// history file) as the transactions written so far left it. False when the user left
// the close at the dialogue.
bool AppendClosingLines(Ledger& l, ClosePrinter& printer, const YearEndClosing& y) {
  const std::vector<JournalRecord>& lines = y.lines;
  size_t next = 0;
  while (next < lines.size()) {
    l.control.lastTransactionNumber = TransactionNumberBefore(y, next);
    if (!MakeRoomInJournal(l, printer, 1)) return false;
    const size_t room = size_t(std::max(0, l.control.journalCapacity - l.control.journalEntriesUsed));
    const size_t count = std::min(room, lines.size() - next);
    // A damaged SCR.TFD can give a journal without any room at all.
    if (count == 0) CloseFailed(l, DosDiskWriteError, l.files.journalFileName);
    WriteJournalLines(l, lines.data() + next, count);
    next += count;
  }
  return true;
}

void WriteClosedAccounts(Ledger& l, const YearEndClosing& y) {
  // Kept ahead whole, with SCR.TFD that follows, rather than one account at a time.
  const KeptRegion closed[] = {AllRecordsRegion(l.files.ledger), ControlRecordRegion(l)};
  KeepAhead(l, closed);
  for (const ClosingAccount& a : y.accounts)
    if (a.changed) WriteRecord(l.store, l.files.ledger, a.recordNumber, a.stored);
}

void StartNewFiscalYear(Ledger& l, const YearEndClosing& y, const YearEndDialogue& d) {
  ControlRecord& c = l.control;
  c.fiscalYearStart = c.periodStart = c.lastProcessingDate = d.nextYearBegins;
  c.periodEnd = d.nextPeriodEnds;
  c.fiscalYearEnd = d.nextYearEnds;
  c.lastTransactionNumber = y.lastTransactionNumber;
  WriteControlRecord(l);
}

// The reports as the year stands, each only while none was stopped, and the last
// chance; false when the close is not to go on.
bool PrintBeforeClosing(Ledger& l, ClosePrinter& printer) {
  Console& c = l.con;
  printer.TrialBalance();
  if (!printer.Cancelled()) printer.IncomeStatements();
  if (!printer.Cancelled()) printer.BalanceSheet();
  if (printer.Cancelled()) return false;
  ClearScreen(c);
  ErrorBeep(c);
  WriteAt(c, "Last chance to cancel!  Press space bar to continue or ESC to cancel.", 9, 5);
  PauseForSpace(c);
  return c.fieldStep != FieldEscape;
}

// The files as the undone change left them: the journal may be another file again and
// SCR.TFD holds the counters of before.
void ReopenAfterUndo(Ledger& l) {
  CloseJournal(l);
  CloseAccountFiles(l);
  OpenAccountFiles(l);
  OpenJournal(l);
  l.files.journalPosition = l.control.journalEntriesUsed;
}

void ShowNotEnoughSpace(Ledger& l, const Real6& needed) {
  const char drive = DataDriveLetter(l);
  ShowError(l.con, "THERE IS NOT ENOUGH SPACE ON DRIVE " + std::string(1, drive) + " " + FormatThousands(needed, 15, 0) +
                       " bytes needed");
}

// The books as they stand, kept before the close changes anything; without the copy
// the close does not start (the end of the run says why; a full disk, with the close's
// own message, counting the copy's bytes too).
bool KeepBooksBeforeYearEnd(Ledger& l, const YearEndDialogue& d) {
  KeptCopy copy;
  if (KeepBooksBefore(l, d.savedProcessingDate, BeforeYearEndClose, &copy)) return true;
  if (copy.diskFull) ShowNotEnoughSpace(l, Real6(double(YearEndBytesNeeded(l.control) + BooksBytes(l))));
  return false;
}

void ShowJournalRoom(Ledger& l) {
  Console& c = l.con;
  const ControlRecord& r = l.control;
  WriteAt(c, "Transaction Journal", 21, 19);
  WriteAt(c, "Maximum entries allowed: ", 25, 20);
  WriteIntAt(c, r.journalCapacity, 5, 50, 20);
  WriteAt(c, "Number used:", 25, 21);
  WriteIntAt(c, r.journalEntriesUsed, 5, 50, 21);
  WriteAt(c, "Number left:", 25, 22);
  WriteIntAt(c, int16_t(r.journalCapacity - r.journalEntriesUsed), 5, 50, 22);
}

void ShowDateRow(Console& c, const char* label, const CalendarDate& d, int row) {
  WriteAt(c, label, 24, row);
  ShowDate(c, d, 49, row);
}

}  // namespace

uint64_t YearEndBytesNeeded(const ControlRecord& c) {
  return (uint64_t(std::max<int16_t>(c.accountsUsed, 0)) + 4) * JournalRecordSize + MinimumFreeBytes;
}

bool MakeRoomInJournal(Ledger& l, ClosePrinter& printer, size_t needed) {
  Console& c = l.con;
  if (size_t(std::max(0, l.control.journalCapacity - l.control.journalEntriesUsed)) >= needed) return true;
  for (;;) {
    ShowError(c, "TRAN JOURNAL IS FULL -- YOU MUST PRINT AND CLEAR IT");
    printer.ResetCancelled();
    printer.Journal();
    ShowClosingMessage(c);
    if (l.control.journalEntriesUsed == 0) return true;
    // A printer that cannot print it must not hold the user here for good.
    WriteAt(c, "The Transaction Journal was not cleared.  Press space bar to print it", 9, 7);
    WriteAt(c, "again, or ESC to cancel the close and leave the books as they were.", 9, 8);
    c.fieldStep = 1;
    PauseForSpace(c);
    if (c.fieldStep == FieldEscape) return false;
  }
}

bool ApplyYearEndClose(Ledger& l, ClosePrinter& printer, const YearEndClosing& y, const YearEndDialogue& d) {
  if (!AppendClosingLines(l, printer, y)) return false;
  WriteClosedAccounts(l, y);
  StartNewFiscalYear(l, y, d);
  return true;
}

void ShowYearEndWarnings(Ledger& l, ClosePrinter& printer, YearEndDialogue& d) {
  Console& c = l.con;
  ClearScreen(c);
  WriteAt(c, "CLOSE BOOKS AT END OF YEAR", 28, 1);
  WriteAt(c, "Press ESC to cancel", 31, 3);
  WriteAt(c, "     This closes all revenue and expense accounts to the appropriate fund", 1, 5);
  WriteAt(c, "balances.  It prints the trial balance and financial statements beforehand and", 1, 6);
  WriteAt(c, "the transaction journal and a post-closing trial balance afterwards.  Be sure", 1, 7);
  WriteAt(c, "your printer has plenty of paper.", 1, 8);
  ShowBackUpWarning(c, 10);
  const char drive = DataDriveLetter(l);
  WriteAt(c, "You have " + FormatThousands(DiskFreeBytes(c.dos, drive), 15, 0) + " bytes free on drive " +
                 std::string(1, drive) + ".",
          6, 13);
  WriteAt(c, "     If the Transaction Journal fills up during the process the program will", 1, 15);
  WriteAt(c, "print it and will not proceed until you clear it out to make room for more", 1, 16);
  WriteAt(c, "transactions.  You'll need about " + IntToText(long(l.control.accountsUsed) + 4) + " entries.", 1, 17);
  ShowJournalRoom(l);
  WriteAt(c, "Do you wish to print the Transaction Journal first? (Y/N)", 9, 24);
  do {
    c.fieldStep = 1;
    EditYesNo(c, d.printJournalFirst, 67, 24);
  } while (c.fieldStep < 2);
  if (d.printJournalFirst && c.fieldStep != FieldEscape) {
    // The printout's own waits do not steer the screens.
    const int16_t step = c.fieldStep;
    printer.Journal();
    c.fieldStep = step;
  }
  AdvanceScreenStep(c);
}

void EnterYearEndDates(Ledger& l, YearEndDialogue& d) {
  Console& c = l.con;
  const ControlRecord& r = l.control;
  ClearScreen(c);
  WriteAt(c, "CLOSE BOOKS AT END OF YEAR", 28, 1);
  WriteAt(c, "Enter period and year ending dates", 24, 4);
  WriteAt(c, "Press ESC to cancel", 31, 5);
  ShowDateRow(c, "Current processing date:", r.lastProcessingDate, 8);
  ShowDateRow(c, "Current period ends:", r.periodEnd, 9);
  ShowDateRow(c, "Current year ends:", r.fiscalYearEnd, 10);
  ShowDateRow(c, "Next year begins:", d.nextYearBegins, 12);
  ShowDateRow(c, "Next period begins:", d.nextYearBegins, 13);
  ShowDateRow(c, "Next period ends     ==>", d.nextPeriodEnds, 14);
  ShowDateRow(c, "Next year ends       ==>", d.nextYearEnds, 15);
  c.fieldStep = 1;
  while (c.fieldStep >= 1 && c.fieldStep <= 3) {
    const int16_t field = c.fieldStep;
    if (field == 1) {
      EditDate(c, d.nextPeriodEnds, 49, 14);
      if (c.fieldStep == 2 && CompareDates(d.nextPeriodEnds, d.nextYearBegins) == 2) {
        ShowError(c, "DATE MAY NOT BE EARLIER THAN BEGINNING OF NEXT PERIOD");
        c.fieldStep = 1;
      }
    } else if (field == 2) {
      EditDate(c, d.nextYearEnds, 49, 15);
      if (c.fieldStep == 3 && CompareDates(d.nextYearEnds, d.nextPeriodEnds) == 2) {
        ShowError(c, "DATE MAY NOT BE EARLIER THAN END OF NEXT PERIOD");
        c.fieldStep = 2;
      }
    } else {
      PauseOrGoBack(c);
    }
  }
  AdvanceScreenStep(c);
}

void RunYearEndClose(Ledger& l, ClosePrinter& printer, YearEndDialogue& d) {
  Console& c = l.con;
  c.screenStep = 4;
  d.savedProcessingDate = l.control.lastProcessingDate;
  const CalendarDate yearEnd = l.control.fiscalYearEnd;
  l.control.lastProcessingDate = yearEnd;  // the reports and the closing lines carry the year-end date
  if (!PrintBeforeClosing(l, printer) || !KeepBooksBeforeYearEnd(l, d)) {
    l.control.lastProcessingDate = d.savedProcessingDate;
    return;
  }
  ShowClosingMessage(c);
  l.files.journalPosition = l.control.journalEntriesUsed;
  const YearEndClosing closing = PlanYearEndClose(l, yearEnd);
  // The close as a whole, with the clearings of a full journal in it: all or none. A
  // hang-up at any of its key waits, a failure or a cancel undoes all of it, so the
  // year-end date a clearing writes to SCR.TFD never outlives it.
  BookChange change(l);
  if (!ApplyYearEndClose(l, printer, closing, d)) {
    change.Undo();
    ReopenAfterUndo(l);
    ClearScreen(c);
    WriteAt(c, "YEAR-END CLOSE CANCELLED -- THE BOOKS ARE AS THEY WERE", 9, 5);
    PauseForSpace(c);
    return;
  }
  change.Commit();
  DropYearEndNote(l);
  printer.Journal();
  if (!printer.Cancelled()) printer.TrialBalance();
}

void CloseYear(Ledger& l, ClosePrinter& printer) {
  Console& c = l.con;
  const char drive = DataDriveLetter(l);
  // Opened first so that the requirement counts the accounts the ledger holds now.
  OpenAccountFiles(l);
  const Real6 needed(double(YearEndBytesNeeded(l.control)));
  if (AmountGreater(needed, DiskFreeBytes(c.dos, drive))) {
    ShowNotEnoughSpace(l, needed);
    CloseAccountFiles(l);
    c.fieldStep = 1;
    return;
  }
  OpenJournal(l);
  YearEndDialogue d;
  d.printJournalFirst = l.control.journalEntriesUsed != 0 ? 1 : 0;
  d.nextYearBegins = l.control.fiscalYearEnd;
  NextDay(d.nextYearBegins);
  printer.ResetCancelled();
  c.screenStep = 1;
  while (c.screenStep < 4) {
    if (c.screenStep == 1)
      ShowYearEndWarnings(l, printer, d);
    else if (c.screenStep == 2)
      EnterYearEndDates(l, d);
    else
      RunYearEndClose(l, printer, d);
    if (c.screenStep < 1) c.screenStep = 1;
  }
  CloseAccountFiles(l);
  CloseJournal(l);
  c.fieldStep = 1;
}

}  // namespace tf
