#include "tests/support/ledger/ledger_contents.h"

#include <gtest/gtest.h>

#include <map>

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
double SideSign(const AccountRecord& a, bool debit) { return (a.debitCredit == "D") == debit ? 1.0 : -1.0; }
}  // namespace

void ExpectJournalAgreesWithBalances(const LedgerContents& c) {
  std::map<std::string, const AccountRecord*> byNumber;
  for (const AccountRecord& a : c.accounts) byNumber[a.accountNumber] = &a;
  std::map<std::string, double> moved;
  for (const JournalRecord& j : c.journal) {
    for (const auto& [number, debit] : {std::pair{j.debitAccount, true}, std::pair{j.creditAccount, false}}) {
      if (number.empty()) continue;
      ASSERT_TRUE(byNumber.count(number)) << "journal names a missing account " << number;
      moved[number] += SideSign(*byNumber[number], debit) * j.amount.value();
    }
  }
  for (const AccountRecord& a : c.accounts)
    EXPECT_NEAR(a.periodBalance.value(), moved[a.accountNumber], 0.005) << a.accountNumber;
}

void ExpectBooksInBalance(const LedgerContents& c) {
  double debits = 0, credits = 0;
  for (const AccountRecord& a : c.accounts) (a.debitCredit == "D" ? debits : credits) += a.yearToDateBalance.value();
  EXPECT_NEAR(debits, credits, 0.005);
}

}  // namespace tf
