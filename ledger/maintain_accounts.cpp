// Main-menu choices 5, 6 and 7.
#include "ledger/account_screen.h"

namespace tf {

void MaintainAccounts(Ledger& l, int mode) {
  switch (mode) {
    case AddMode: AddAccounts(l); break;
    case DeleteMode: DeleteAccounts(l); break;
    case ViewMode: ViewAccounts(l); break;
    default: break;
  }
  // Without this, a FieldEscape left by one of these screens would make RunMainMenu return and end
  // the program.
  l.con.fieldStep = 1;
}

}  // namespace tf
