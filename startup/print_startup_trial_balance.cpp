// Menu entry 8: the trial balance of the opening chart, with the budgets.
#include "reports/reports.h"
#include "startup/tfdstart.h"

namespace tf {

void PrintStartupTrialBalance(Ledger& l) {
  OpenLedgerFiles(l);
  Reports r(l);
  PrintTrialBalanceWithBudgets(r);
  CloseLedgerFiles(l);
  l.con.fieldStep = 1;
}

}  // namespace tf
