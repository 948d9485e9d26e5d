// The POST LEDGER ACCOUNTS menu: the three posting modes, the transaction browser
// and the chart of accounts, all on the files it opens once.
#include "ledger/data_files.h"
#include "ledger/posting.h"
#include "ledger/transaction_entry.h"

namespace tf {

namespace {

void DrawPostingMenu(Console& c) {
  ClearScreen(c);
  WriteAt(c, "POST LEDGER ACCOUNTS", 28, 2);
  WriteAt(c, "Please select:", 13, 5);
  WriteAt(c, "1    General journal postings", 13, 7);
  WriteAt(c, "2    Debit one account with multiple credits (post Deposits)", 13, 9);
  WriteAt(c, "3    Credit one account with multiple debits (post Checks)", 13, 11);
  WriteAt(c, "4    View transactions", 13, 13);
  WriteAt(c, "5    View chart of accounts", 13, 15);
  WriteAt(c, "ESC  Return to Main Menu", 13, 17);
  WriteAt(c, "==>", 13, 19);
}

// Field 2 of choices 2 and 3: false when the user went back to the choice.
bool ChooseFixedAccount(Ledger& l, int choice, int32_t& recordNumber) {
  Console& c = l.con;
  WriteAt(c, choice == DepositMode ? "Please enter the debit account number:" : "Please enter the credit account number:",
          13, 21);
  std::string number;
  for (;;) {
    c.fieldStep = 2;
    EditNumberField(c, number, 53, 21, false);
    if (c.fieldStep == FieldEscape || c.fieldStep < 2) {
      ClearLineFrom(c, 13, 21);
      return false;
    }
    FindKey(l.store, l.files.index, recordNumber, number);
    if (l.store.storeOK) return true;
    ShowError(c, "ACCOUNT NUMBER NOT FOUND");
  }
}

// The choice and, for modes 2 and 3, their account; 0 when the user pressed Esc.
// The choice keeps what was typed while it is edited again, also after field 2.
int ChooseAction(Ledger& l, int32_t& fixedRecordNumber) {
  Console& c = l.con;
  int16_t choice = 0;
  for (;;) {
    c.fieldStep = 1;
    do EditInteger(c, choice, 1, 18, 19);
    while (c.fieldStep != FieldEscape && (choice < 1 || choice > 5));
    if (c.fieldStep == FieldEscape) return 0;
    if (choice != DepositMode && choice != CheckMode) return choice;
    if (ChooseFixedAccount(l, choice, fixedRecordNumber)) return choice;
  }
}

}  // namespace

void PostLedgerAccounts(Ledger& l) {
  Console& c = l.con;
  OpenAccountFiles(l);
  OpenJournal(l);
  l.files.journalPosition = l.control.journalEntriesUsed;
  for (;;) {
    DrawPostingMenu(c);
    int32_t fixedRecordNumber = 0;
    const int choice = ChooseAction(l, fixedRecordNumber);
    if (choice == 0) break;
    if (choice == 4)
      ViewTransactions(l);
    else if (choice == 5)
      ViewChartOfAccounts(l);
    else if (EnoughSpaceOnDataDrive(l))
      EnterTransactions(l, choice, fixedRecordNumber);
  }
  WriteAt(c, " ", 18, 19);
  CloseAccountFiles(l);
  CloseJournal(l);
  c.fieldStep = 1;
}

}  // namespace tf
