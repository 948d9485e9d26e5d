// The transaction browser: the journal a transaction at a time on the entry screen,
// with the memo as the only thing that can be changed.
#include <algorithm>

#include "ledger/account_screen.h"
#include "ledger/book_change.h"
#include "ledger/data_files.h"
#include "ledger/posting.h"
#include "ledger/transaction_entry.h"

namespace tf {

namespace {

constexpr size_t MemoOffset = 28;
constexpr size_t MemoCapacity = 67;

void DrawBrowserKeyLine(Console& c) {
  ReverseVideo(c);
  WriteAt(c, " Transaction: P=Previous  N=Next  F=First  L=Last;  C=Change memo  Esc=Quit ", 1, 22);
  NormalVideo(c);
}

// A record that cannot be read ends the run it would have belonged to.
bool ReadJournalLine(Ledger& l, int32_t recordNumber, JournalRecord& r) {
  JournalBytes bytes{};
  if (ReadPlainRecord(l.con.dos, l.files.journal, recordNumber, bytes) != DosOK) return false;
  r = DecodeJournalRecord(bytes);
  return true;
}

void ClearTransactionArea(Console& c) {
  for (int row = 4; row <= 19; ++row) ClearLineFrom(c, 1, row);
  ClearLineFrom(c, 9, 20);
  ClearLineFrom(c, 7, 21);
  ClearLineFrom(c, 1, 23);
  ClearLineFrom(c, 1, 24);
}

void BeginRun(Ledger& l, TransactionView& v) {
  ClearTransactionArea(l.con);
  v.count = 0;
  v.memoRecord = -1;
  v.memo.clear();
}

// One line of the run being read: its memo when it is not the continuation text, and
// a place in the buffer while there is one.
void TakeLine(TransactionView& v, const JournalRecord& r, int32_t recordNumber) {
  if (r.memo != ContinuationMemo) {
    v.memo = ScreenSafe(r.memo);
    v.memoRecord = recordNumber;
  }
  if (v.count < int(v.buffer.size())) v.buffer[size_t(v.count++)] = r;
}

// Reads the run that holds record `from`, stepping by `direction`, and returns the
// record number of its far end.
int32_t ReadRun(Ledger& l, TransactionView& v, int32_t from, int direction) {
  JournalRecord r;
  if (!ReadJournalLine(l, from, r)) return from;
  v.currentNumber = r.transactionNumber;
  int32_t at = from;
  for (;;) {
    TakeLine(v, r, at);
    const int32_t next = at + direction;
    if (next < 0 || next > v.lastRecord) break;
    if (!ReadJournalLine(l, next, r) || r.transactionNumber != v.currentNumber) break;
    at = next;
  }
  return at;
}

// One side of a buffered line: number, amount and title while the side has room.
void ShowSide(Ledger& l, TransactionView& v, const std::string& number, Real6 amount, int& count, int column) {
  if (++count > LinesPerColumn) {
    v.notAllShown = true;
    return;
  }
  const int row = 2 * count + 2;
  ShowAccountNumber(l.con, ScreenSafe(number), column, row);
  WriteAmountAt(l.con, amount, 9, 2, column + 11, row);
  AccountBytes stored{};
  int32_t recordNumber = 0;
  if (FindAccount(l, number, stored, recordNumber))
    WriteAt(l.con, ScreenSafe(DecodeAccountRecord(stored).title), column + 3, row + 1);
  else
    ShowError(l.con, "ACCOUNT NUMBER NOT FOUND");
}

}  // namespace

void StepTransactionForward(Ledger& l, TransactionView& v) {
  if (v.lastLine >= v.lastRecord) {
    InvalidKeyBuzz(l.con);
    return;
  }
  BeginRun(l, v);
  v.firstLine = v.lastLine + 1;
  v.lastLine = ReadRun(l, v, v.firstLine, +1);
  ShowTransaction(l, v);
}

void StepTransactionBack(Ledger& l, TransactionView& v) {
  if (v.firstLine <= 0) {
    InvalidKeyBuzz(l.con);
    return;
  }
  BeginRun(l, v);
  v.lastLine = v.firstLine - 1;
  v.firstLine = ReadRun(l, v, v.lastLine, -1);
  std::reverse(v.buffer.begin(), v.buffer.begin() + v.count);
  ShowTransaction(l, v);
}

void ShowTransaction(Ledger& l, TransactionView& v) {
  Console& c = l.con;
  v.notAllShown = false;
  v.debitTotal = Real6(0.0);
  v.creditTotal = Real6(0.0);
  int debits = 0, credits = 0;
  for (int i = 0; i < v.count; ++i) {
    const JournalRecord& r = v.buffer[size_t(i)];
    if (!r.debitAccount.empty()) {
      ShowSide(l, v, r.debitAccount, r.amount, debits, 1);
      v.debitTotal += r.amount;
    }
    if (!r.creditAccount.empty()) {
      ShowSide(l, v, r.creditAccount, r.amount, credits, 43);
      v.creditTotal += r.amount;
    }
  }
  WriteAmountAt(c, v.debitTotal, 12, 2, 9, 20);
  WriteAmountAt(c, v.creditTotal, 12, 2, 51, 20);
  WriteAt(c, v.memo, 7, 21);
  const std::string number = "Transaction # " + IntToText(v.currentNumber);
  if (!v.notAllShown) {
    WriteAt(c, CentreText(number, 76), 1, 23);
    return;
  }
  WriteAt(c, number, 1, 23);
  EmphasisOn(c);
  WriteText(c.dos.screen, "  System-generated; entire transaction not shown.     ");
  EmphasisOff(c);
}

void ChangeMemo(Ledger& l, TransactionView& v) {
  Console& c = l.con;
  if (v.memoRecord < 0 || v.notAllShown) {
    ShowError(c, "THIS IS A SYSTEM-GENERATED TRANSACTION.  YOU CANNOT EDIT THE MEMO.");
    return;
  }
  const std::string copy = v.memo;
  ClearLineFrom(c, 1, 22);
  ReverseVideo(c);
  WriteAt(c, CentreText("Press Enter (\x11\xd9) to save changes or Esc to cancel", 76), 1, 22);
  NormalVideo(c);
  do {
    c.fieldStep = 1;
    EditText(c, v.memo, int(MemoCapacity), 7, 21);
  } while (c.fieldStep < 2);
  if (c.fieldStep == FieldEscape) {
    ClearLineFrom(c, 7, 21);
    v.memo = copy;
    WriteAt(c, v.memo, 7, 21);
  } else if (v.memo != copy) {
    // Only the memo bytes change; the rest of the record stays as it was on disk. A
    // change of its own, so that no reader reads the record half written.
    BookChange change(l);
    JournalBytes bytes{};
    int code = ReadPlainRecord(c.dos, l.files.journal, v.memoRecord, bytes);
    if (code == DosOK) {
      PutCountedText(bytes, MemoOffset, MemoCapacity, v.memo);
      code = WritePlainRecord(c.dos, l.files.journal, v.memoRecord, bytes);
    }
    if (code != DosOK) IoErrorFatal(c, code, l.files.journalFileName);
    change.Commit();
  }
  DrawBrowserKeyLine(c);
  c.fieldStep = 1;
}

void ViewTransactions(Ledger& l) {
  Console& c = l.con;
  ClearScreen(c);
  DrawEntryFrame(c);
  DrawBrowserKeyLine(c);
  TransactionView v;
  v.lastRecord = PlainRecordCount(c.dos, l.files.journal, JournalRecordSize) - 1;
  if (v.lastRecord < 0) {
    ShowError(c, "THE TRANSACTION FILE CONTAINS NO TRANSACTIONS");
    c.fieldStep = 1;
    return;
  }
  v.firstLine = v.lastRecord + 1;
  StepTransactionBack(l, v);
  for (;;) {
    const EditKey key = ReadEditKey(c);
    if (key == KeyEsc) break;
    switch (key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key) {
      case 'N': StepTransactionForward(l, v); break;
      case 'P': StepTransactionBack(l, v); break;
      case 'F':
        v.lastLine = -1;
        StepTransactionForward(l, v);
        break;
      case 'L':
        v.firstLine = v.lastRecord + 1;
        StepTransactionBack(l, v);
        break;
      case 'C': ChangeMemo(l, v); break;
      default: break;
    }
  }
  // Later postings go after the counted lines, where the posting menu put them: lines
  // past the count (left by a posting that ended half way) are written over, so the
  // file and SCR.TFD's counter never part ways.
  l.files.journalPosition = l.control.journalEntriesUsed;
  c.fieldStep = 1;
}

}  // namespace tf
