// An account's history over the fiscal year: its balance at the start of the year,
// every journal line of the year that touches it with the balance after the line, and
// its year-to-date balance at the end. The year's lines are those dated from the start
// of the fiscal year, in the journal and in the history files cleared during the year.
//
// Nothing stores the balance at the start of the year: it is the year-to-date balance
// less what the year's lines moved, so it is known only while no line of the year is
// missing. A transaction number that no journal of the folder holds, after the last
// line dated before the year, may be such a line; then no balance but the stored
// year-to-date one is given.
#pragma once
#include <string>
#include <vector>

#include "ledger/journal_history.h"
#include "reports/reports.h"

namespace tf {

// Accounts `first` to `last` (six-digit numbers, both included).
struct AccountRange {
  std::string first, last;
};
// "100000" or "100000-199999"; false for anything else, or a range that runs backwards.
bool ParseAccountRange(std::string_view text, AccountRange& range);

struct AccountHistoryLine {
  CalendarDate date;
  int16_t transactionNumber = 0;
  std::string memo;     // the transaction's memo, on its last line; empty when it has none
  Real6 debit, credit;  // what the line debits and credits the account
  Real6 balance;        // after the line, on the account's own side as stored
};

struct AccountHistory {
  std::string accountNumber, title, debitCredit;
  Real6 startBalance;       // at the start of the fiscal year
  Real6 yearToDateBalance;  // as stored; the last line's balance
  std::vector<AccountHistoryLine> lines;
};

struct AccountHistories {
  std::vector<AccountHistory> accounts;  // in account-number order
  // Transactions that may be of the year and are in no journal of the folder: while
  // there are any, the start and running balances are not known (they are left 0).
  std::vector<MissingTransactions> missing;
  std::vector<std::string> historyFiles;  // the history files that hold lines of the year
  bool BalancesKnown() const { return missing.empty(); }
};

// The histories of the accounts in `ranges`, each account once. Needs the account files
// open, the journal open when there is one, and l.control read; the history files are
// opened for reading and closed again. An empty text, else for the user why not: a
// range that holds no account, a history file that cannot be read or is damaged.
std::string ReadAccountHistories(Ledger& l, const std::vector<AccountRange>& ranges, AccountHistories& histories);

// The report of the histories: 132 columns, the header of the books, one block an
// account. Where balances are not known it names the missing transactions instead.
void PrintAccountHistories(Reports& r, const AccountHistories& histories);

}  // namespace tf
