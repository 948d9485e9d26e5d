// The account form of the opening chart. Unlike TFD's forms it takes the year-to-date
// balance, and a change may correct the side and the balance as well.
#include "ledger/account_screen.h"
#include "startup/tfdstart.h"

namespace tf {

namespace {

constexpr int16_t BalanceField = 4;
constexpr int16_t YearlyBudgetField = 5;
constexpr int16_t SaveField = 7;

void RunStartupAccountField(Ledger& l, uint8_t& save) {
  Console& c = l.con;
  AccountRecord& a = l.account;
  switch (c.fieldStep) {
    case 1:
      EditAccountNumber(c, a.accountNumber, 33, 6);
      if (c.fieldStep == 2) AcceptNewAccountNumber(l);
      break;
    case 2: EditText(c, a.title, 28, 33, 8); break;
    case 3: EditDebitCredit(l, 4); break;
    case BalanceField: EditAmount(c, a.yearToDateBalance, 9, 2, 33, 12); break;
    case YearlyBudgetField: EditYearlyBudget(l); break;
    case 6: EditPeriodBudget(l, SaveField); break;
    default: SaveChangesPrompt(c, save); break;
  }
}

}  // namespace

bool EditStartupAccount(Ledger& l, int16_t firstField) {
  uint8_t save = 0;
  l.con.fieldStep = firstField;
  while (l.con.fieldStep <= SaveField) {
    RunStartupAccountField(l, save);
    AfterAccountField(l, save, firstField, YearlyBudgetField, BalanceField);
  }
  return save == 1;
}

}  // namespace tf
