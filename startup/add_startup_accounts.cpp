// Menu entry 5: opening accounts added one form after another.
#include "ledger/account_screen.h"
#include "ledger/book_change.h"
#include "startup/tfdstart.h"

namespace tf {

namespace {

// The new account and the clearing balance it moves, as one change.
bool StoreBalancedAccount(Ledger& l, int32_t clearing) {
  BookChange change(l);
  const bool stored = StoreNewAccount(l);
  if (stored) MoveClearingBalance(l, clearing, ClearingShare(l.account));
  change.Commit();
  return stored;
}

}  // namespace

void AddStartupAccounts(Ledger& l) {
  Console& c = l.con;
  OpenLedgerFiles(l);
  const int32_t clearing = FindClearingRecord(l);
  ShowStartupScreen(l, StartupAddAccountsScreen);
  bool saved = false;
  bool another = RoomForAnotherAccount(l, false);
  while (another) {
    StartNewAccount(l);
    if (EditStartupAccount(l, 1) && StoreBalancedAccount(l, clearing)) {
      WriteAt(c, "SAVED", 9, 23);
      saved = l.clearingBalanceStale = true;
    } else {
      WriteAt(c, "NOT SAVED", 9, 23);
    }
    WriteAt(c, "Do you wish to enter another ledger account? (Y/N)", 9, 24);
    uint8_t answer = 0;
    AskYesNo(c, answer, 60, 24);
    another = answer != 0 && RoomForAnotherAccount(l, true);
    ClearLineFrom(c, 9, 24);
    ClearLineFrom(c, 9, 23);
  }
  EndOpeningChartChange(l, saved);
}

}  // namespace tf
