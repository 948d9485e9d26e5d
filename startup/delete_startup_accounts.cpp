// Menu entry 7: opening accounts deleted, whatever their balances.
#include "ledger/account_screen.h"
#include "ledger/book_change.h"
#include "startup/tfdstart.h"

namespace tf {

// Deletes one chosen account per pass until the user answers no or leaves the choice, then has
// EndOpeningChartChange recompute the clearing balance if anything was deleted.
void DeleteStartupAccounts(Ledger& l) {
  Console& c = l.con;
  OpenLedgerFiles(l);
  const int32_t clearing = FindClearingRecord(l);
  bool deleted = false;
  uint8_t another = 1;
  while (another != 0 && ChooseAccountToDelete(l)) {
    ReadAccount(l);
    ShowStartupScreen(l, StartupDeleteAccountsScreen);
    ShowAccount(l);
    WriteAt(c, "Is this the ledger account you wish to delete? (Y/N)", 9, 24);
    uint8_t answer = 0;
    AskYesNo(c, answer, 62, 24);
    if (answer == 0) {
      WriteAt(c, "NOT DELETED", 9, 23);
    } else {
      BookChange change(l);  // the account and the clearing balance it leaves
      // Taken while the record is still in l.account, before the removal. Its negative undoes the
      // account's effect: a debit balance of 300.00 lowers the clearing balance by 300.00, a
      // credit balance of 300.00 raises it.
      const Real6 share = ClearingShare(l.account);
      if (RemoveAccount(l)) {
        MoveClearingBalance(l, clearing, -share);
        deleted = l.clearingBalanceStale = true;
        WriteAt(c, "DELETED", 9, 23);
      }
      change.Commit();
    }
    WriteAt(c, "Do you wish to delete another ledger account?  (Y/N)", 9, 24);
    AskYesNo(c, another, 62, 24);
  }
  ClearLineFrom(c, 1, 23);
  ClearLineFrom(c, 1, 24);
  EndOpeningChartChange(l, deleted);
}

}  // namespace tf
