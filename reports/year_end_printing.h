// The year-end close (main-menu choice 4) with the reports it prints.
#pragma once
#include "ledger/ledger.h"

namespace tf {

void CloseYearWithReports(Ledger& l);

}  // namespace tf
