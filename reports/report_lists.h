// ProgramList and FundList: what the by-program and by-fund reports go through.
#pragma once
#include "reports/reports.h"

namespace tf {

// The fourth digits, and the fifth and sixth digits, of the accounts from "500000"
// on, each once, ascending; empty when there are none.
void BuildProgramList(Reports& r);
void BuildFundList(Reports& r);

}  // namespace tf
