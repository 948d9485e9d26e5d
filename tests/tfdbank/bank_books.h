// A July 1989 ledger with a bank account and the accounts its statements post to, and
// the statements of the tests in the three layouts tfdbank reads.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/support/ledger/ledger_fixture.h"
#include "tfdbank/statement.h"
#include "tfdbank/tfdbank_run.h"

namespace tf {

// Bank 100000 opens the year with 1000.00 (against the fund balance); processing date
// July 20, period July 1-31.
inline void BankLedger(LedgerFixture& f) {
  f.AddAccount("100000", "Cash in bank", Real6(1000.0));
  f.AddAccount("300000", "Fund balance", Real6(1000.0));
  f.AddAccount("510101", "Grants");
  f.AddAccount("610101", "Rent", Real6(0.0), Real6(1200.0), Real6(100.0));
  f.AddAccount("620101", "Supplies");
  f.AddAccount("630101", "Postage");
  ControlRecord control = JulyControlRecord();
  control.lastProcessingDate = {1989, 7, 20};
  f.WriteControl(control);
}

inline const char* const JulyRulesEnd =
    "rule 510101 GRANT*\n"
    "rule 610101 RENT*\n"
    "rule 620101 *SUPPLIES*\n"
    "rule 630101 STAMPS\n";

using Folder = std::map<std::string, std::string>;

// Every file of the folder but the rollback files, with its bytes.
Folder Snapshot(const std::string& folder);

inline BankRules ParsedRules(const std::string& text) {
  BankRules rules;
  EXPECT_EQ(ParseBankRules(text, "bank.rules", rules), "");
  return rules;
}

}  // namespace tf
