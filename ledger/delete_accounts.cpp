// Main-menu choice 6: deleting ledger accounts whose balances are zero.
#include "ledger/account_screen.h"
#include "ledger/book_change.h"
#include "ledger/data_files.h"

namespace tf {

namespace {

void ShowNumberPrompt(Console& c) {
  ClearScreen(c);
  WriteAt(c, "DELETE A LEDGER ACCOUNT", 27, 2);
  WriteAt(c, "Please enter the account number, or press ESC to cancel", 9, 5);
  WriteAt(c, "==>", 9, 7);
}

// An account that nets to zero for the period can still carry a year-to-date balance, so both
// fields must be zero before deletion is offered.
bool BalancesAreZero(const AccountRecord& a) {
  return AmountsEqual(a.yearToDateBalance, Real6(0.0)) && AmountsEqual(a.periodBalance, Real6(0.0));
}

// The account on the screen: asks, and deletes it. True when it was deleted.
bool OfferDeletion(Ledger& l) {
  Console& c = l.con;
  // The answer starts at no and is asked for only when the balances are zero, so a refused account
  // falls through to NOT DELETED.
  uint8_t answer = 0;
  if (BalancesAreZero(l.account)) {
    WriteAt(c, "Is this the ledger account you wish to delete? (Y/N)", 9, 24);
    AskYesNo(c, answer, 62, 24);
  } else {
    ShowError(c, "CAN'T DELETE -- BALANCE IS NOT ZERO");
    GotoXY(c.dos.screen, 7, 23);
  }
  if (answer == 0) {
    WriteAt(c, "NOT DELETED", 9, 23);
    return false;
  }
  // RemoveAccount has already put up its own message when it fails, so nothing more is written
  // here.
  if (!RemoveAccount(l)) return false;
  WriteAt(c, "DELETED", 9, 23);
  return true;
}

}  // namespace

// True means the key exists, with l.accountKey and l.accountRecordNumber both set to the account
// chosen; false means Esc.
bool ChooseAccountToDelete(Ledger& l) {
  Console& c = l.con;
  ShowNumberPrompt(c);
  l.accountKey.clear();
  for (;;) {
    c.fieldStep = 1;
    EditAccountNumber(c, l.accountKey, 13, 7);
    if (c.fieldStep == FieldEscape) return false;
    // A step still below 2 means the field was not left forward, so the number is asked for again
    // before any test or search.
    if (c.fieldStep < 2) continue;
    if (l.accountKey == ClearingAccountNumber) {
      ShowError(c, "THIS IS A RESERVED ACCOUNT -- YOU MAY NOT DELETE IT");
      continue;
    }
    int32_t ref = 0;
    FindKey(l.store, l.files.index, ref, l.accountKey);
    if (l.store.storeOK) {
      l.accountRecordNumber = ref;
      return true;
    }
    ShowError(c, "ACCOUNT NUMBER NOT FOUND");
  }
}

bool RemoveAccount(Ledger& l) {
  int32_t ref = 0;
  // The key, the index pages, the freed record, both headers and SCR.TFD's count.
  BookChange change(l);
  // The key goes first because DeleteKey also supplies ref, the record that DeleteRecord frees
  // below.
  DeleteKey(l.store, l.files.index, ref, l.accountKey);
  if (!l.store.storeOK) {
    // No key was removed, so the change is ended here, and before the message, to keep it from
    // staying open while the message is up.
    change.Commit();
    ShowError(l.con, "ACCOUNT NUMBER NOT FOUND");
    return false;
  }
  DeleteRecord(l.store, l.files.ledger, ref);
  // Counted after the record is freed, so the figure stored in SCR.TFD agrees with the ledger
  // file.
  l.control.accountsUsed = int16_t(UsedRecordCount(l.files.ledger));
  WriteControlRecord(l);
  change.Commit();
  return true;
}

void DeleteAccounts(Ledger& l) {
  Console& c = l.con;
  OpenAccountFiles(l);
  uint8_t another = 1;
  while (another != 0) {
    if (!ChooseAccountToDelete(l)) break;
    ReadAccount(l);
    ClearScreen(c);
    WriteAt(c, "DELETE A LEDGER ACCOUNT", 29, 2);
    DrawAccountLabels(l);
    ShowAccount(l);
    // The result is not needed: deleted or refused, the user gets the same question about another
    // account.
    OfferDeletion(l);
    WriteAt(c, "Do you wish to delete another ledger account?  (Y/N)", 9, 24);
    AskYesNo(c, another, 62, 24);
  }
  CloseAccountFiles(l);
  c.fieldStep = 1;
}

}  // namespace tf
