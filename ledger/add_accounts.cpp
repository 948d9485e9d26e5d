// Main-menu choice 5: adding ledger accounts, one form after another.
#include "ledger/account_screen.h"
#include "ledger/book_change.h"
#include "ledger/data_files.h"

namespace tf {

namespace {

constexpr int LastAddField = 6;

// One new account: the form, then whether it is kept. True when it was added.
bool AddOneAccount(Ledger& l) {
  Console& c = l.con;
  StartNewAccount(l);
  uint8_t save = 0;
  c.fieldStep = 1;
  while (c.fieldStep <= LastAddField) {
    RunAccountFormField(l, save, false);
    AfterAccountField(l, save, 1, 4, 3);
  }
  return save == 1 && StoreNewAccount(l);
}

}  // namespace

void StartNewAccount(Ledger& l) {
  AccountRecord& a = l.account;
  a.recordStatus = 0;
  a.accountNumber.clear();
  a.title.clear();
  a.debitCredit.clear();
  a.yearToDateBalance = a.periodBalance = a.yearlyBudget = a.periodBudget = Real6(0.0);
  ClearAccountValues(l);
}

bool StoreNewAccount(Ledger& l) {
  LedgerFiles& f = l.files;
  const AccountBytes bytes = EncodeAccountRecord(l.account);
  // The record, the index pages, both headers and SCR.TFD's count: all or none.
  BookChange change(l);
  AddRecord(l.store, f.ledger, f.index, l.accountRecordNumber, bytes);
  AddKey(l.store, f.index, l.accountRecordNumber, l.account.accountNumber);
  if (!l.store.storeOK) {
    // The number was free when it was entered; an index that says otherwise is damaged,
    // and the record must not stay behind without a key.
    DeleteRecord(l.store, f.ledger, l.accountRecordNumber);
    change.Commit();
    return false;
  }
  l.control.accountsUsed = int16_t(UsedRecordCount(f.ledger));
  WriteControlRecord(l);
  change.Commit();
  return true;
}

bool RoomForAnotherAccount(Ledger& l, bool again) {
  // After the first form the values are cleared either way: by a refusal here, or by
  // the next form.
  if (again) ClearAccountValues(l);
  if (l.control.accountsUsed >= l.control.maxAccounts) {
    ShowAccountCounts(l);
    ShowError(l.con, "THE LEDGER FILE IS FULL");
    return false;
  }
  // A freed record is reused in place, so only a ledger without one needs the room.
  const bool noFreeRecord = FileRecordCount(l.files.ledger) - UsedRecordCount(l.files.ledger) == 1;
  if (noFreeRecord && !EnoughSpaceOnDataDrive(l)) return false;
  l.account.recordStatus = 0;
  return true;
}

void AddAccounts(Ledger& l) {
  Console& c = l.con;
  OpenAccountFiles(l);
  ClearScreen(c);
  WriteAt(c, "ADD A NEW LEDGER ACCOUNT", 29, 2);
  WriteAt(c, "Press ESC to cancel without saving the information.", 9, 4);
  DrawAccountLabels(l);
  bool another = RoomForAnotherAccount(l, false);
  while (another) {
    if (AddOneAccount(l)) {
      WriteAt(c, "SAVED", 9, 23);
    } else {
      WriteAt(c, "NOT SAVED", 9, 23);
    }
    WriteAt(c, "Do you wish to add another ledger account? (Y/N)", 9, 24);
    uint8_t answer = 0;
    AskYesNo(c, answer, 57, 24);
    another = answer != 0 && RoomForAnotherAccount(l, true);
    ClearLineFrom(c, 9, 24);
    ClearLineFrom(c, 9, 23);
  }
  CloseAccountFiles(l);
  c.fieldStep = 1;
}

}  // namespace tf
