// Transaction posting (main-menu choice 1) and the browsers reached from its menu.
#pragma once
#include "ledger/ledger.h"

namespace tf {

void PostLedgerAccounts(Ledger& l);
void ViewTransactions(Ledger& l);
void ViewChartOfAccounts(Ledger& l);

}  // namespace tf
