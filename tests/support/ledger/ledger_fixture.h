// A small ledger on a test machine's drive C, written through the store: SCR.TFD with
// the dates of a July 1989 period, LEDGER.TFD and INDEX.TFD holding the clearing
// account, and whatever accounts and journal lines a test adds.
#pragma once
#include <string>
#include <vector>

#include "console/console.h"
#include "ledger/ledger.h"
#include "store/store.h"
#include "tests/support/test_dos.h"

namespace tf {

struct LedgerFixture {
  LedgerFixture();
  TestDos t;
  Console con{t.dos};
  Store store{con.dos};
  Ledger ledger{con, store};

  std::string File(std::string_view name) const { return t.File(name); }
  // Writes SCR.TFD from the control record given (the files must exist).
  void WriteControl(const ControlRecord& r);
  ControlRecord ReadControl();
  void AddAccount(const AccountRecord& a);
  void AddAccount(std::string number, std::string title, Real6 yearToDate = Real6(0.0),
                  Real6 yearlyBudget = Real6(0.0), Real6 periodBudget = Real6(0.0));
  // Adds accounts 100000 + i (assets) until the ledger holds `count` accounts.
  void FillWithAssets(int count);
  bool HasAccount(const std::string& number);
  AccountRecord ReadAccount(const std::string& number);  // fails the test when missing
  std::vector<AccountRecord> AllAccounts();               // in key order
  void WriteJournal(const std::vector<JournalRecord>& lines);
  // One transaction posted through the posting code, as the entry screen hands it
  // over, dated `date`: the files opened around it. Fails the test for an account not
  // in the ledger.
  using PostingLines = std::vector<std::pair<std::string, double>>;
  void Post(CalendarDate date, const PostingLines& debits, const PostingLines& credits, const std::string& memo);
  std::vector<JournalRecord> ReadJournal();
  void DeleteIndexKey(const std::string& number);         // as a damaged index would be
  // What is wrong with the books on the drive, one line each; empty when they are sound:
  // the store checker passes, the journal holds as many lines as SCR.TFD counts, and
  // the debit-side balances equal the credit-side ones.
  std::vector<std::string> BooksProblems();

 private:
  void OpenFiles();
  void CloseFiles();
  RecordFile ledgerFile_;
  KeyIndex index_;
};

// Another program or station on a fixture's data files: a machine of its own whose
// drive C is the fixture's folder, so that a thread of its own shares no file layer.
struct LedgerStation {
  explicit LedgerStation(const LedgerFixture& f) { t.posix->SetDriveRoot('C', f.t.driveC.path()); }
  TestDos t;
};

ControlRecord JulyControlRecord();

// A journal record as posting or a close writes it.
inline JournalRecord JournalEntry(CalendarDate date, int16_t number, std::string debit, std::string credit,
                                  double amount, std::string memo) {
  JournalRecord r;
  r.transactionDate = date;
  r.transactionNumber = number;
  r.debitAccount = std::move(debit);
  r.creditAccount = std::move(credit);
  r.amount = Real6(amount);
  r.memo = std::move(memo);
  return r;
}

// An expected screen row: texts placed at 1-based columns, trailing blanks dropped.
std::string ScreenLine(std::initializer_list<std::pair<int, std::string>> parts);  // fiscal 1989, period 07/01-07/31, last date 07/15/1989

}  // namespace tf
