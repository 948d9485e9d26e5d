/*
 * Takes a snapshot of a ledger and checks it. ReadLedger walks the index for the accounts, then
 * reads the journal as a plain file; the Expect functions work from that snapshot and do not touch
 * the disk. They rely on CompareDates giving 1 when the first date is later and 2 when it is
 * earlier.
 */
#include "tests/support/ledger/ledger_contents.h"

#include <gtest/gtest.h>

#include <map>

#include "console/dates.h"
#include "ledger/data_files.h"

namespace tf {

LedgerContents ReadLedger(Dos& dos) {
  LedgerContents c;
  LedgerSession session(dos);
  Ledger& l = session.ledger;
  Store& store = l.store;
  OpenAccountFiles(l);
  c.control = l.control;
  int32_t ref = 0;
  std::string key;
  ResetKeyPosition(l.files.index);
  // NextKey clears storeOK once it has passed the last key, which ends the walk. The position is
  // reset first so that it starts at the lowest key.
  for (NextKey(store, l.files.index, ref, key); store.storeOK; NextKey(store, l.files.index, ref, key)) {
    AccountBytes bytes{};
    ReadRecord(store, l.files.ledger, ref, bytes);
    c.accounts.push_back(DecodeAccountRecord(bytes));
  }
  CloseAccountFiles(l);
  FileHandle h;
  if (!DosOpen(dos, "C:TRANJRNL.TFD", OpenMode::ReadOnly, h).ok()) return c;
  for (int32_t i = 0, n = PlainRecordCount(dos, h, JournalRecordSize); i < n; ++i) {
    JournalBytes bytes{};
    ReadPlainRecord(dos, h, i, bytes);
    c.journal.push_back(DecodeJournalRecord(bytes));
  }
  DosClose(dos, h);
  return c;
}

namespace {
// A debit raises a "D" account and lowers the others; a credit does the reverse. So a credit of 50
// to a "D" account counts as -50.
double SideSign(const AccountRecord& a, bool debit) { return (a.debitCredit == "D") == debit ? 1.0 : -1.0; }
}  // namespace

void ExpectJournalAgreesWithBalances(const LedgerContents& c, double periodOpening) {
  // The pointers refer into c.accounts, which stays unchanged while they are in use.
  std::map<std::string, const AccountRecord*> byNumber;
  for (const AccountRecord& a : c.accounts) byNumber[a.accountNumber] = &a;
  std::map<std::string, double> moved;
  for (const JournalRecord& j : c.journal) {
    if (CompareDates(j.transactionDate, c.control.periodStart) == 2 ||
        CompareDates(j.transactionDate, c.control.periodEnd) == 1)
      continue;
    for (const auto& [number, debit] : {std::pair{j.debitAccount, true}, std::pair{j.creditAccount, false}}) {
      // A line may name one side only; the blank side moves nothing.
      if (number.empty()) continue;
      // A failed ASSERT returns from this function, not from the calling test.
      ASSERT_TRUE(byNumber.count(number)) << "journal names a missing account " << number;
      moved[number] += SideSign(*byNumber[number], debit) * j.amount.value();
    }
  }
  // An account without journal lines gets 0 from the map, so its balance must equal the opening
  // one. Half a cent of tolerance absorbs rounding in the sums.
  for (const AccountRecord& a : c.accounts)
    EXPECT_NEAR(a.periodBalance.value(), periodOpening + moved[a.accountNumber], 0.005) << a.accountNumber;
}

void ExpectJournalInPostingOrder(const LedgerContents& c) {
  ASSERT_FALSE(c.journal.empty());
  EXPECT_EQ(c.journal.front().transactionNumber, 1);
  for (size_t i = 0; i < c.journal.size(); ++i) {
    const JournalRecord& j = c.journal[i];
    EXPECT_NE(CompareDates(j.transactionDate, c.control.periodStart), 2) << "line " << i;
    EXPECT_NE(CompareDates(j.transactionDate, c.control.lastProcessingDate), 1) << "line " << i;
    if (i == 0) continue;
    const JournalRecord& before = c.journal[i - 1];
    EXPECT_NE(CompareDates(j.transactionDate, before.transactionDate), 2) << "line " << i << " goes back";
    // Lines of one transaction share its number and must share its date. Numbers 1, 1, 2 pass,
    // while 1, 3 or 2, 1 fail.
    const int step = j.transactionNumber - before.transactionNumber;
    EXPECT_TRUE(step == 0 || step == 1) << "line " << i << " number " << j.transactionNumber;
    if (step == 0) {
      EXPECT_EQ(j.transactionDate, before.transactionDate) << "line " << i;
    }
  }
  // The control record must name the number of the last line written, or the next posting would
  // not continue the sequence.
  EXPECT_EQ(c.journal.back().transactionNumber, c.control.lastTransactionNumber);
  EXPECT_NE(CompareDates(c.control.lastProcessingDate, c.control.periodEnd), 1);
}

void ExpectBooksInBalance(const LedgerContents& c) {
  double debits = 0, credits = 0;
  for (const AccountRecord& a : c.accounts) (a.debitCredit == "D" ? debits : credits) += a.yearToDateBalance.value();
  EXPECT_NEAR(debits, credits, 0.005);
}

}  // namespace tf
