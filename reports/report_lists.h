// ProgramList and FundList: what the by-program and by-fund reports go through.
#pragma once
#include "reports/reports.h"

namespace tf {

// The fourth digits, and the fifth and sixth digits, of the accounts from "500000"
// on, each once, ascending; empty when there are none.
void BuildProgramList(Reports& r);
void BuildFundList(Reports& r);
// The same lists of revenue and expense accounts already read, in key order.
std::vector<char> ProgramListOf(const std::vector<AccountRecord>& accounts);
std::vector<std::string> FundListOf(const std::vector<AccountRecord>& accounts);

}  // namespace tf
