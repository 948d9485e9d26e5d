// The change form of the view dialogue: the title and, for revenues and expenses, the
// budgets of the account in the buffer.
#include "ledger/account_screen.h"

namespace tf {

namespace {

constexpr int LastChangeField = 4;

void RunChangeField(Ledger& l, uint8_t& save) {
  switch (l.con.fieldStep) {
    case 1: EditText(l.con, l.account.title, 28, 33, 8); break;
    case 2: EditYearlyBudget(l); break;
    case 3: EditPeriodBudget(l, 4); break;
    default: SaveChangesPrompt(l.con, save); break;
  }
}

}  // namespace

void ChangeAccount(Ledger& l) {
  Console& c = l.con;
  ClearLineFrom(c, 1, 23);
  if (l.account.accountNumber == ClearingAccountNumber) {
    ShowError(c, "THIS IS A RESERVED ACCOUNT -- YOU MAY NOT CHANGE IT");
    c.fieldStep = 1;
    return;
  }
  ClearLineFrom(c, 1, 22);
  uint8_t save = 0;
  c.fieldStep = 1;
  while (c.fieldStep <= LastChangeField) {
    RunChangeField(l, save);
    AfterAccountField(l, save, 1, 2, 1);  // without budgets only the title can be changed
  }
  if (save == 1) {
    WriteAccount(l);
    WriteAt(c, "  SAVED  ", 36, 23);
  } else {
    ReadAccount(l);  // drops the edits
    ShowAccount(l);
    WriteAt(c, "NOT SAVED", 36, 23);
  }
  c.fieldStep = 1;
}

}  // namespace tf
