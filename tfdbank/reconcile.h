// A statement against the bank account's journal lines: each row matched with a line,
// the lines no statement has cleared, and the figures of the reconciliation.
#pragma once
#include <string>
#include <vector>

#include "console/console.h"
#include "tfdbank/bank_register.h"
#include "tfdbank/bank_rules.h"
#include "tfdbank/statement.h"

namespace tf {

struct BankLine {
  LineKey key;
  bool deposit = false;     // the line debits the bank account
  std::string checkNumber;  // "#1234" at the start of its transaction's memo
  std::string memo;         // its transaction's memo
  bool cleared = false;
};

// The lines of a journal (or history file) that name the bank account on one side,
// in the file's order. `memos` come from each transaction's last line.
void AddBankLines(const std::vector<JournalRecord>& journal, const std::string& bankAccount,
                  std::vector<BankLine>& lines);

struct RowOutcome {
  const StatementRow* row = nullptr;
  int line = -1;           // the BankLine it cleared; -1: none
  bool clearedBefore = false;  // an earlier reconciliation matched it
  int candidates = 0;      // lines it could have matched
};

struct Reconciliation {
  int64_t endingBalance = 0;  // cents, as the statement gives it
  std::vector<RowOutcome> rows;
  std::vector<int> depositsInTransit, outstandingChecks;  // uncleared BankLines
  AmountSum inTransit, outstanding, adjustedBank, books, difference;
  std::vector<RegisterEntry> newlyCleared;
};

// Matches the rows (by date, the statement's order among equals) with the lines not yet
// cleared: the same amount and side, the same check number where both have one, dates
// at most rules.matchDays apart; of several, the oldest. Lines and rows the register
// holds as cleared stay so. `bookBalance` is the bank account's balance in the books.
Reconciliation Reconcile(const Statement& statement, const BankRules& rules, std::vector<BankLine>& lines,
                         const BankRegister& reg, Real6 bookBalance, int64_t endingBalance);

int DaysApart(const CalendarDate& a, const CalendarDate& b);  // b - a

// Whether the row may be the line: not cleared yet, the same amount and side, the same
// check number where both have one, dates at most rules.matchDays apart.
bool RowFitsLine(const StatementRow& row, const BankLine& line, const BankRules& rules);
// Whether line a comes before line b: by date, then as kept.
bool OlderLine(const std::vector<BankLine>& lines, int a, int b);

}  // namespace tf
