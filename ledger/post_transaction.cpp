// Posting a balanced transaction: every line onto its account, then the journal lines
// and the counters of the ControlRecord.
#include <algorithm>

#include "ledger/data_files.h"
#include "ledger/transaction_entry.h"

namespace tf {

namespace {

int UsedLines(const TransactionEntry& e, int first) {
  int used = 0;
  for (int n = first; n < first + LinesPerColumn; ++n) used += Line(e, n).accountNumber.empty() ? 0 : 1;
  return used;
}

// Before the program ends in the middle of a posting: the transactions posted
// earlier in this mode reach SCR.TFD, the lines of this one are not counted (they
// will be written over), and the files are closed.
void AbandonPosting(Ledger& l, const TransactionEntry& e) {
  l.control.journalEntriesUsed = e.journalEntriesBefore;
  if (l.controlUnsaved && l.files.controlFile.isOpen()) WriteControlRecord(l);
  CloseJournal(l);
}

// Where the fields of a line stand in a stored JournalRecord.
constexpr size_t DebitAccountAt = 8, CreditAccountAt = 15, AmountAt = 22, MemoAt = 28;

// Appends one line: the transaction's date and number from `head`, which carries the
// continuation memo, with the line's accounts, amount and (on the last line) memo.
void AppendJournalLine(Ledger& l, const TransactionEntry& e, const JournalBytes& head, const std::string& debitAccount,
                       const std::string& creditAccount, Real6 amount, bool last) {
  JournalBytes bytes = head;
  PutCountedText(bytes, DebitAccountAt, 6, debitAccount);
  PutCountedText(bytes, CreditAccountAt, 6, creditAccount);
  PutReal6(bytes, AmountAt, amount);
  if (last) {
    std::fill(bytes.begin() + MemoAt, bytes.end(), uint8_t(0));
    PutCountedText(bytes, MemoAt, 67, e.memo);
  }
  const int code = WritePlainRecord(l.con.dos, l.files.journal, l.files.journalPosition, bytes);
  if (code != DosOK) {
    AbandonPosting(l, e);
    CloseAccountFiles(l);
    IoErrorFatal(l.con, code, l.files.journalFileName);
  }
  ++l.files.journalPosition;
  ++l.control.journalEntriesUsed;
}

// The bytes every line of the transaction shares, encoded once for all of them.
JournalBytes JournalHead(const Ledger& l, const TransactionEntry& e) {
  JournalRecord r;
  r.transactionDate = l.control.lastProcessingDate;
  r.transactionNumber = e.transactionNumber;
  r.memo = ContinuationMemo;
  return EncodeJournalRecord(r);
}

}  // namespace

void PostLine(Ledger& l, TransactionEntry& e, int n) {
  EntryLine& line = Line(e, n);
  AccountRecord& a = line.account;
  const bool ownSide = (a.debitCredit == "D" && IsDebitLine(n)) || (a.debitCredit == "C" && !IsDebitLine(n));
  if (ownSide) {
    a.periodBalance += line.amount;
    a.yearToDateBalance += line.amount;
  } else {
    a.periodBalance -= line.amount;
    a.yearToDateBalance -= line.amount;
  }
  int32_t recordNumber = 0;
  FindKey(l.store, l.files.index, recordNumber, line.accountNumber);
  if (!l.store.storeOK) {
    AbandonPosting(l, e);
    AccountNotFoundFatal(l, line.accountNumber);
  }
  // The record goes back as it was read but for its balances.
  PutReal6(line.stored, AccountYearToDateAt, a.yearToDateBalance);
  PutReal6(line.stored, AccountPeriodBalanceAt, a.periodBalance);
  WriteRecord(l.store, l.files.ledger, recordNumber, line.stored);
  // Later lines of the same account post onto the balances just written.
  for (int i = n + 1; i <= EntryLineCount; ++i) {
    EntryLine& later = Line(e, i);
    if (later.accountNumber != line.accountNumber) continue;
    later.account.yearToDateBalance = a.yearToDateBalance;
    later.account.periodBalance = a.periodBalance;
    std::copy(line.stored.begin() + AccountYearToDateAt, line.stored.begin() + AccountBalancesEnd,
              later.stored.begin() + AccountYearToDateAt);
  }
}

void PostTransaction(Ledger& l, TransactionEntry& e) {
  const int debits = UsedLines(e, 1), credits = UsedLines(e, LinesPerColumn + 1);
  const bool simple = debits == 1 && credits == 1;
  const int needed = simple ? 1 : debits + credits;
  if (l.control.journalCapacity - l.control.journalEntriesUsed < needed) {
    ShowError(l.con, "CAN'T POST -- NOT ENOUGH ROOM IN TRANSACTION FILE");
    return;
  }
  if (needed == 0) return;
  WriteAt(l.con, "Posting . . . ", 9, 23);
  e.journalEntriesBefore = l.control.journalEntriesUsed;
  const JournalBytes head = JournalHead(l, e);
  const std::string none;
  if (simple) {
    const int credit = LinesPerColumn + 1;
    PostLine(l, e, 1);
    PostLine(l, e, credit);
    AppendJournalLine(l, e, head, Line(e, 1).accountNumber, Line(e, credit).accountNumber, Line(e, 1).amount, true);
  } else {
    int written = 0;
    for (int n = 1; n <= EntryLineCount; ++n) {
      const EntryLine& line = Line(e, n);
      if (line.accountNumber.empty()) continue;
      PostLine(l, e, n);
      const bool debit = IsDebitLine(n);
      AppendJournalLine(l, e, head, debit ? line.accountNumber : none, debit ? none : line.accountNumber, line.amount,
                        ++written == needed);
    }
  }
  WriteAt(l.con, "POSTED        ", 9, 23);
  l.control.lastTransactionNumber = e.transactionNumber;
  e.somethingPosted = true;
  l.controlUnsaved = true;
}

}  // namespace tf
