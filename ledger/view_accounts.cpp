// Main-menu choice 7: looking up ledger accounts, browsing them in number order and
// changing their titles and budgets.
#include <cctype>

#include "ledger/account_screen.h"
#include "ledger/data_files.h"

namespace tf {

namespace {

// After a failed search: offers the first account above the number, or the highest one.
bool OfferClosestAccount(Ledger& l) {
  Console& c = l.con;
  WriteAt(c, "ACCOUNT NOT FOUND", 9, 9);
  WriteAt(c, "Do you wish to view the closest one found? (Y/N)", 9, 11);
  uint8_t answer = Unanswered;
  EditYesNo(c, answer, 59, 11);
  // Leaving the answer upwards (a step below 2) or with Esc counts as a no, whatever was typed.
  if (c.fieldStep != FieldEscape && c.fieldStep >= 2 && answer == 1) {
    std::string key;
    int32_t ref = 0;
    // The position left by the caller's failed FindKey decides what comes next, so no other index
    // call may come between. With accounts 100 and 300, a search for 200 offers 300; one for 400
    // has nothing above it and falls back to 300. In an empty index both calls fail and the search
    // ends like a no.
    NextKey(l.store, l.files.index, ref, key);
    if (!l.store.storeOK) PrevKey(l.store, l.files.index, ref, key);
    if (l.store.storeOK) {
      l.accountKey = key;
      l.accountRecordNumber = ref;
      return true;
    }
  }
  ClearLineFrom(c, 9, 9);
  ClearLineFrom(c, 9, 11);
  return false;
}

// Keys outside the menu row are swallowed here, and small letters come back as capitals, so the
// callers compare with capitals alone.
EditKey ReadBrowseKey(Console& c) {
  for (;;) {
    const EditKey key = EditKey(std::toupper(ReadEditKey(c)));
    switch (key) {
      case KeyEsc: case 'C': case 'F': case 'L': case 'N': case 'P': return key;
      default: break;
    }
  }
}

// P, N, F or L: the account there, or at an end the one shown stays, with a buzz.
void StepThroughIndex(Ledger& l, EditKey key) {
  KeyIndex& index = l.files.index;
  // From the reset position NextKey gives the first key and PrevKey the last, which lets F share
  // the branch of N, and L that of P.
  if (key == 'F' || key == 'L') ResetKeyPosition(index);
  std::string found;
  int32_t ref = 0;
  if (key == 'N' || key == 'F') NextKey(l.store, index, ref, found);
  else PrevKey(l.store, index, ref, found);
  if (l.store.storeOK) {
    l.accountKey = found;
    l.accountRecordNumber = ref;
    ReadAccount(l);
    return;
  }
  // The key and record number in the ledger state are still those of the account on the screen;
  // the index position has to match them again, since the next P or N steps from it.
  FindKey(l.store, index, ref, l.accountKey);  // back on the account shown
  InvalidKeyBuzz(l.con);
}

}  // namespace

// On true, the key and record number are set and the index stands on that account, but the record
// itself is not read: the caller must call ReadAccount before showing it. False means Esc.
bool ChooseAccountToShow(Ledger& l, std::string_view title, int titleColumn) {
  Console& c = l.con;
  ClearScreen(c);
  WriteAt(c, title, titleColumn, 2);
  WriteAt(c, "Please enter the account number, or press ESC to cancel", 9, 5);
  WriteAt(c, "==>", 9, 7);
  l.accountKey.clear();
  c.fieldStep = 1;
  for (;;) {
    EditAccountNumber(c, l.accountKey, 13, 7);
    if (c.fieldStep == FieldEscape) return false;
    if (c.fieldStep >= 2) {
      int32_t ref = 0;
      FindKey(l.store, l.files.index, ref, l.accountKey);
      if (l.store.storeOK) {
        l.accountRecordNumber = ref;
        return true;
      }
      if (OfferClosestAccount(l)) return true;
    }
    c.fieldStep = 1;
  }
}

// Expects the account already read, the labels drawn and the index standing on the account's key.
// `change` works on the current account, which is drawn again afterwards.
void BrowseAccounts(Ledger& l, const std::function<void(Ledger&)>& change) {
  Console& c = l.con;
  for (;;) {
    ShowAccount(l);
    ReverseVideo(c);
    WriteAt(c, " Account: P=Previous  N=Next  F=First  L=Last;  C=Change information  Esc=Quit ", 1, 22);
    NormalVideo(c);
    const EditKey key = ReadBrowseKey(c);
    if (key == KeyEsc) return;
    if (key == 'C') {
      change(l);
      continue;
    }
    StepThroughIndex(l, key);
    ClearLineFrom(c, 1, 23);
  }
}

void ViewAccounts(Ledger& l) {
  Console& c = l.con;
  OpenAccountFiles(l);
  // Esc while browsing comes back to the number prompt for another lookup; Esc at the prompt ends
  // the loop.
  while (ChooseAccountToShow(l, "VIEW LEDGER ACCOUNT", 30)) {
    ReadAccount(l);
    ClearScreen(c);
    WriteAt(c, "You may change the account title and, for revenues and expenses,", 9, 3);
    WriteAt(c, "the budget amounts.  Press ESC to cancel.", 9, 4);
    DrawAccountLabels(l);
    BrowseAccounts(l, ChangeAccount);
  }
  CloseAccountFiles(l);
  // The loop ends with FieldEscape still in fieldStep, so it is reset before the caller looks at
  // it.
  c.fieldStep = 1;
}

}  // namespace tf
