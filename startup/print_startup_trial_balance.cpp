// Menu entry 8: the trial balance of the opening chart, with the budgets.
#include "reports/printer_output.h"
#include "reports/reports.h"
#include "startup/tfdstart.h"

namespace tf {

void PrintStartupTrialBalance(Ledger& l) {
  OpenLedgerFiles(l);
  Reports r(l);
  PrintAsJob(r, PrintTrialBalanceWithBudgets);
  CloseLedgerFiles(l);
  l.con.fieldStep = 1;
}

}  // namespace tf
