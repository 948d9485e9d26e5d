// The clearing account keeps the opening ledger in balance: its balance is whatever
// the other accounts' debit side exceeds their credit side by.
#include "ledger/account_screen.h"
#include "ledger/book_change.h"
#include "ledger/data_files.h"
#include "startup/tfdstart.h"

namespace tf {

void RecomputeClearingBalance(Ledger& l) {
  WriteAt(l.con, "PROCESSING -- PLEASE WAIT", 22, 23);
  RecordFile& ledger = l.files.ledger;
  AmountSum debitSum, creditSum;  // in cents: no drift over a large opening chart
  AccountBytes bytes{};
  // In file order, free records skipped: every stored account once, whatever the index holds.
  for (int32_t n = 1; n < FileRecordCount(ledger); ++n) {
    ReadRecord(l.store, ledger, n, bytes);
    const AccountRecord a = DecodeAccountRecord(bytes);
    if (a.recordStatus != 0 || a.accountNumber == ClearingAccountNumber) continue;
    if (a.debitCredit == "D") debitSum += a.yearToDateBalance;
    else creditSum += a.yearToDateBalance;
  }
  l.accountKey = ClearingAccountNumber;
  int32_t ref = 0;
  FindKey(l.store, l.files.index, ref, l.accountKey);
  if (!l.store.storeOK) {
    ShowError(l.con, "FATAL ERROR -- CAN'T FIND CLEARING ACCOUNT");
    return;
  }
  l.accountRecordNumber = ref;
  ReadAccount(l);
  l.account.yearToDateBalance = (debitSum - creditSum).amount();
  WriteAccount(l);
}

Real6 ClearingShare(const AccountRecord& a) {
  return a.debitCredit == "D" ? a.yearToDateBalance : -a.yearToDateBalance;
}

int32_t FindClearingRecord(Ledger& l) {
  std::string key = ClearingAccountNumber;
  int32_t ref = 0;
  FindKey(l.store, l.files.index, ref, key);
  if (!l.store.storeOK) return 0;  // the end of the entry says so
  return ref;
}

void MoveClearingBalance(Ledger& l, int32_t clearingRecord, Real6 by) {
  if (clearingRecord == 0 || by == Real6(0.0)) return;
  AccountBytes bytes{};
  ReadRecord(l.store, l.files.ledger, clearingRecord, bytes);
  AccountRecord clearing = DecodeAccountRecord(bytes);
  clearing.yearToDateBalance += by;
  WriteRecord(l.store, l.files.ledger, clearingRecord, EncodeAccountRecord(clearing));
}

void EndOpeningChartChange(Ledger& l, bool changed) {
  if (changed) {
    BookChange change(l);  // the clearing balance and SCR.TFD together
    RecomputeClearingBalance(l);
    WriteControlRecord(l);
    change.Commit();
  }
  l.clearingBalanceStale = false;
  CloseLedgerFiles(l);
  l.con.fieldStep = 1;
}

void InstallOpeningChartHangUpHook(Ledger& l) {
  l.con.dos.hangUpHooks.push_back([&l] {
    if (!l.clearingBalanceStale || !l.files.accountFilesOpen) return;
    l.clearingBalanceStale = false;
    // A change of its own, as at the end of an entry, so that no reader sees the
    // clearing balance without SCR.TFD; the ledger's hook closes the files.
    BookChange change(l);
    RecomputeClearingBalance(l);
    WriteControlRecord(l);
    change.Commit();
  });
}

}  // namespace tf
