// Menu entry 6: opening accounts looked up, browsed in number order and corrected.
#include "ledger/account_screen.h"
#include "ledger/book_change.h"
#include "startup/tfdstart.h"

namespace tf {

namespace {

// C on the account shown: true when the corrected account was written back.
bool ChangeStartupAccount(Ledger& l, int32_t clearing) {
  Console& c = l.con;
  if (l.account.accountNumber == ClearingAccountNumber) {
    ShowError(c, "THIS IS A RESERVED ACCOUNT -- YOU MAY NOT CHANGE IT");
    return false;
  }
  ClearLineFrom(c, 1, 22);
  ClearLineFrom(c, 1, 23);
  const Real6 shareBefore = ClearingShare(l.account);
  const bool save = EditStartupAccount(l, 2);
  c.fieldStep = 1;
  if (save) {
    BookChange change(l);  // the account and the clearing balance it moves
    WriteAccount(l);
    MoveClearingBalance(l, clearing, ClearingShare(l.account) - shareBefore);
    change.Commit();
    WriteAt(c, "  SAVED  ", 36, 23);
    return true;
  }
  ReadAccount(l);  // drops the edits
  ShowAccount(l);
  WriteAt(c, "NOT SAVED", 36, 23);
  return false;
}

}  // namespace

void ChangeStartupAccounts(Ledger& l) {
  OpenLedgerFiles(l);
  const int32_t clearing = FindClearingRecord(l);
  bool changed = false;
  while (ChooseAccountToShow(l, "CHANGE LEDGER ACCOUNTS", 30)) {
    ReadAccount(l);
    ShowStartupScreen(l, StartupChangeAccountsScreen);
    BrowseAccounts(l, [&changed, clearing](Ledger& ledger) {
      if (ChangeStartupAccount(ledger, clearing)) changed = ledger.clearingBalanceStale = true;
    });
  }
  EndOpeningChartChange(l, changed);
}

}  // namespace tf
