// The bank reconciliation as a printed report, in the manner of the ledger's reports.
#pragma once
#include <string>
#include <vector>

#include "reports/reports.h"
#include "tfdbank/reconcile.h"

namespace tf {

struct ReconciliationPrint {
  const Reconciliation& rec;
  const std::vector<BankLine>& lines;
  std::string bankAccount, bankTitle, statementName;
};

void PrintBankReconciliation(Reports& r, const ReconciliationPrint& p);

}  // namespace tf
