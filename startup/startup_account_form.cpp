// The account form of the opening chart: TFD's form for a new account with the
// year-to-date balance as field 4. Changing starts at the title, so a correction may
// take the side and the balance as well, never the number.
#include "ledger/account_screen.h"
#include "startup/tfdstart.h"

namespace tf {

namespace {

constexpr int16_t BalanceField = 4;
constexpr int16_t YearlyBudgetField = 5;
constexpr int16_t SaveField = 7;

}  // namespace

bool EditStartupAccount(Ledger& l, int16_t firstField) {
  uint8_t save = 0;
  l.con.fieldStep = firstField;
  while (l.con.fieldStep <= SaveField) {
    RunAccountFormField(l, save, true);
    AfterAccountField(l, save, firstField, YearlyBudgetField, BalanceField);
  }
  return save == 1;
}

}  // namespace tf
