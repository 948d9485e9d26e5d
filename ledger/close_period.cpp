// CLOSE BOOKS AT END OF PERIOD: the next period's dates, and every account's period
// balance zeroed.
#include "console/dates.h"
#include "ledger/book_change.h"
#include "ledger/closes.h"
#include "ledger/data_files.h"
#include "ledger/end_of_run_notes.h"
#include "ledger/kept_books.h"

namespace tf {

namespace {

void DrawPeriodCloseScreen(Ledger& l, const CalendarDate& nextBegins) {
  Console& c = l.con;
  ClearScreen(c);
  WriteAt(c, "CLOSE BOOKS AT END OF PERIOD", 27, 1);
  WriteAt(c, "This zeroes out all the period revenue and expense", 16, 3);
  WriteAt(c, "amounts and resets the processing dates for the next period.", 11, 4);
  ShowBackUpWarning(c, 6);
  WriteAt(c, "Enter period ending date or", 27, 11);
  WriteAt(c, "press ESC to cancel", 31, 12);
  WriteAt(c, "Current processing date:", 23, 14);
  ShowDate(c, l.control.lastProcessingDate, 48, 14);
  WriteAt(c, "Current period ends:", 23, 15);
  ShowDate(c, l.control.periodEnd, 48, 15);
  WriteAt(c, "Current year ends:", 23, 16);
  ShowDate(c, l.control.fiscalYearEnd, 48, 16);
  WriteAt(c, "Next period begins:", 23, 18);
  ShowDate(c, nextBegins, 48, 18);
  WriteAt(c, "Next period ends     ==>", 23, 19);
}

// The ending date, until it is left forward within the rules; false on Esc.
bool EnterPeriodEnd(Ledger& l, const CalendarDate& nextBegins, CalendarDate& ends) {
  Console& c = l.con;
  c.fieldStep = 1;
  while (c.fieldStep != FieldEscape && c.fieldStep < 2) {
    EditDate(c, ends, 48, 19);
    if (c.fieldStep == 2) {
      const bool early = CompareDates(ends, nextBegins) == 2;
      const bool late = CompareDates(ends, l.control.fiscalYearEnd) == 1;
      // The messages stay as they were; what to do instead is said once the program
      // ends (noted first, since a message waits for a key, and a hang-up may come).
      if ((early || late) && InLastPeriodOfYear(l.control)) NoteYearEndCloseIsTheWayOn(l);
      if (early) {
        ShowError(c, "DATE MAY NOT BE EARLIER THAN BEGINNING OF NEXT PERIOD");
        c.fieldStep = 1;
      }
      if (late) {
        ShowError(c, "DATE MAY NOT BE LATER THAN END OF CURRENT YEAR");
        c.fieldStep = 1;
      }
    }
    if (c.fieldStep <= 0) c.fieldStep = 1;
  }
  return c.fieldStep != FieldEscape;
}

}  // namespace

void ShowBackUpWarning(Console& c, int row) {
  EmphasisOn(c);
  WriteAt(c, "BACK UP YOUR FILES BEFORE YOU DO THIS!  IF YOU HAVE NOT BACKED UP YOUR", 6, row);
  WriteAt(c, "FILES, PRESS ESC TO CANCEL, EXIT THE PROGRAM, AND THEN BACK THEM UP!", 6, row + 1);
  EmphasisOff(c);
}

void ApplyPeriodClose(Ledger& l, const CalendarDate& nextPeriodBegins, const CalendarDate& nextPeriodEnds) {
  // The new dates and every zeroed period balance: all or none.
  BookChange change(l);
  const KeptRegion everyAccount[] = {AllRecordsRegion(l.files.ledger), ControlRecordRegion(l)};
  KeepAhead(l, everyAccount);
  l.control.periodStart = nextPeriodBegins;
  l.control.periodEnd = nextPeriodEnds;
  l.control.lastProcessingDate = nextPeriodBegins;
  WriteControlRecord(l);
  LedgerFiles& f = l.files;
  ResetKeyPosition(f.index);
  int32_t recordNumber = 0;
  std::string key;
  for (NextKey(l.store, f.index, recordNumber, key); l.store.storeOK; NextKey(l.store, f.index, recordNumber, key)) {
    AccountBytes bytes{};
    ReadRecord(l.store, f.ledger, recordNumber, bytes);
    PutReal6(bytes, AccountPeriodBalanceAt, Real6(0.0));
    WriteRecord(l.store, f.ledger, recordNumber, bytes);
  }
  change.Commit();
}

void ClosePeriod(Ledger& l) {
  Console& c = l.con;
  OpenAccountFiles(l);
  CalendarDate nextBegins = l.control.periodEnd;
  NextDay(nextBegins);
  DrawPeriodCloseScreen(l, nextBegins);
  CalendarDate ends;
  if (EnterPeriodEnd(l, nextBegins, ends)) {
    ClearLineFrom(c, 1, 6);
    ClearLineFrom(c, 1, 7);
    WriteAt(c, "Processing -- please wait . . . ", 23, 21);
    // Without a copy of the books as they stand the close does not start; the end of
    // the run says why.
    if (KeepBooksBefore(l, l.control.lastProcessingDate, BeforePeriodClose)) {
      ApplyPeriodClose(l, nextBegins, ends);
      WriteAt(c, "Processing complete", 23, 22);
      PauseForSpace(c);
    }
  }
  CloseAccountFiles(l);
  c.fieldStep = 1;
}

}  // namespace tf
