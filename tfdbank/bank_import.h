// What a statement adds to the books: each row's other account by the rules, the rows
// left with their reason, and the posting of the rest as one change.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "ledger/ledger.h"
#include "tfdbank/bank_register.h"
#include "tfdbank/bank_rules.h"
#include "tfdbank/reconcile.h"
#include "tfdbank/statement.h"

namespace tf {

enum class LeaveReason {
  None, NoRule, BeforePeriod, AfterPeriod, AfterProcessingDate, AlreadyPosted, AccountNotInChart, RuleNamesTheBank,
  ZeroAmount, TooLargeForOnePosting, InTheJournal,
};
const char* LeaveReasonText(LeaveReason reason);

// The entry screen takes 999999.99 at most on a line.
constexpr int64_t MostCentsOnALine = 99999999;

struct PlannedRow {
  const StatementRow* row = nullptr;
  const AccountRule* rule = nullptr;  // the one that chose the account, when one did
  LeaveReason reason = LeaveReason::None;
  int16_t inJournalAs = 0;  // InTheJournal: the transaction that holds it
  bool Posts() const { return reason == LeaveReason::None; }
};

struct ImportPlan {
  std::vector<PlannedRow> rows;  // in the statement's order
  int toPost = 0;
};

// Decides for every row; `inChart` says whether an account number is in the chart.
// `bankLines` are the bank account's journal lines (AddBankLines): a row that would post
// but that a line no import posted already holds (typed at the entry screen, matched as a
// reconciliation matches) is left, each line standing for one row at most.
ImportPlan PlanImport(const Statement& statement, const BankRules& rules, const ControlRecord& control,
                      const BankRegister& reg, const std::vector<BankLine>& bankLines,
                      const std::function<bool(const std::string&)>& inChart);

// The preview: one line a row, those to post first.
std::string PreviewText(const ImportPlan& plan, const BankRules& rules, const std::string& bankTitle);

// The journal's memo of a posted row: the check number and the description, as code
// page 437 cut to the memo's 67 characters.
std::string MemoOfRow(const StatementRow& row);
// "01/05/2025"
std::string DateText(const CalendarDate& d);
// "-1,234.50"
std::string CommaCentsText(int64_t cents);

// Posts the rows of the plan, one transaction each through the posting code, and adds
// them to the register, all in one change, the journal opened (or made) in it. The
// account files are open and the journal has room for every row (the caller checked).
// Returns the first transaction number.
int16_t PostPlan(Ledger& l, const ImportPlan& plan, const BankRules& rules, const BankRegister& reg);

}  // namespace tf
