// Posting a balanced transaction: every line onto its account, then the journal lines
// and the counters of the ControlRecord.
#include <algorithm>
#include <array>
#include <vector>

#include "ledger/book_change.h"
#include "ledger/data_files.h"
#include "ledger/transaction_entry.h"

namespace tf {

namespace {

int UsedLines(const TransactionEntry& e, int first) {
  int used = 0;
  for (int n = first; n < first + LinesPerColumn; ++n) used += Line(e, n).accountNumber.empty() ? 0 : 1;
  return used;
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
  // The posting's change is undone on the way out, account records and all.
  if (code != DosOK) IoErrorFatal(l.con, code, l.files.journalFileName);
  ++l.files.journalPosition;
  ++l.control.journalEntriesUsed;
}

// The bytes every line of the transaction shares, encoded once for all of them.
JournalBytes JournalHead(const Ledger& l, const TransactionEntry& e) {
  JournalRecord r;
  r.transactionDate = e.lineDate.IsSet() ? e.lineDate : l.control.lastProcessingDate;
  r.transactionNumber = e.transactionNumber;
  r.memo = ContinuationMemo;
  return EncodeJournalRecord(r);
}

// The record of each used line's account (by line number), looked up once for both the
// regions kept ahead and the posting itself.
using LineRecords = std::array<int32_t, EntryLineCount + 1>;
LineRecords FindLineRecords(Ledger& l, const TransactionEntry& e) {
  LineRecords records{};
  for (int n = 1; n <= EntryLineCount; ++n) {
    const EntryLine& line = Line(e, n);
    if (line.accountNumber.empty()) continue;
    FindKey(l.store, l.files.index, records[n], line.accountNumber);
    if (!l.store.storeOK) AccountNotFoundFatal(l, line.accountNumber);
  }
  return records;
}

// The account records, journal lines and control record the posting will write, kept
// ahead in one write of the rollback file.
void KeepPostingAhead(Ledger& l, const TransactionEntry& e, const LineRecords& records, int needed) {
  LedgerFiles& f = l.files;
  std::vector<KeptRegion> regions;
  for (int n = 1; n <= EntryLineCount; ++n)
    if (!Line(e, n).accountNumber.empty()) regions.push_back(RecordRegion(f.ledger, records[n]));
  regions.push_back({&f.journal, uint64_t(f.journalPosition) * JournalRecordSize, uint64_t(needed) * JournalRecordSize});
  regions.push_back(ControlRecordRegion(l));
  KeepAhead(l, regions);
}

}  // namespace

void PostLine(Ledger& l, TransactionEntry& e, int n, int32_t recordNumber) {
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
  // The account records, the journal lines and the counters in SCR.TFD: all or none.
  BookChange change(l);
  const LineRecords records = FindLineRecords(l, e);
  KeepPostingAhead(l, e, records, needed);
  const JournalBytes head = JournalHead(l, e);
  const std::string none;
  if (simple) {
    const int credit = LinesPerColumn + 1;
    PostLine(l, e, 1, records[1]);
    PostLine(l, e, credit, records[credit]);
    AppendJournalLine(l, e, head, Line(e, 1).accountNumber, Line(e, credit).accountNumber, Line(e, 1).amount, true);
  } else {
    int written = 0;
    for (int n = 1; n <= EntryLineCount; ++n) {
      const EntryLine& line = Line(e, n);
      if (line.accountNumber.empty()) continue;
      PostLine(l, e, n, records[n]);
      const bool debit = IsDebitLine(n);
      AppendJournalLine(l, e, head, debit ? line.accountNumber : none, debit ? none : line.accountNumber, line.amount,
                        ++written == needed);
    }
  }
  l.control.lastTransactionNumber = e.transactionNumber;
  WriteControlRecord(l);
  change.Commit();
  WriteAt(l.con, "POSTED        ", 9, 23);
}

}  // namespace tf
