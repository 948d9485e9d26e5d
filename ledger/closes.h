// Closing the books (main-menu choices 3 and 4) and clearing the transaction journal.
//
// The year-end close works out every change it will make before it makes the first:
// it reads the accounts once, closes them in memory in the documented order, and only
// then writes the journal lines, the accounts and SCR.TFD (ApplyYearEndClose). So a
// fatal condition (a digit that does not convert, a missing clearing account) and the
// journal-full dialogue both come before anything is written, and a hang-up at any key
// wait finds the books either untouched or wholly closed.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "ledger/ledger.h"

namespace tf {

// Main-menu choice 3.
void ClosePeriod(Ledger& l);
// Both closes' emphasised warning, on `row` and the row below.
void ShowBackUpWarning(Console& c, int row);
// Steps 5 and 6 of the period close, its only writes: the new dates to SCR.TFD, then
// every account's period balance zeroed.
void ApplyPeriodClose(Ledger& l, const CalendarDate& nextPeriodBegins, const CalendarDate& nextPeriodEnds);

// What the year-end close prints. The reports are built on this library, so they
// hand the close an implementation (reports/year_end_printing.cpp).
class ClosePrinter {
 public:
  virtual ~ClosePrinter() = default;
  virtual void TrialBalance() = 0;
  virtual void IncomeStatements() = 0;  // all accounts, by service program, by funding source
  virtual void BalanceSheet() = 0;
  virtual void Journal() = 0;           // with its clearing dialogue
  virtual bool Cancelled() = 0;         // the user stopped a printout
  virtual void ResetCancelled() = 0;
};

// The memos of the year-end close's two transactions, on their last lines.
inline const std::string RevenueClosingMemo = "YEAR-END CLOSING -- REVENUES";
inline const std::string ExpenseClosingMemo = "YEAR-END CLOSING -- EXPENSES";

// Main-menu choice 4.
void CloseYear(Ledger& l, ClosePrinter& printer);

// The year-end dialogue's own state across its three screens.
struct YearEndDialogue {
  CalendarDate nextPeriodEnds, nextYearEnds;  // entered, empty at first
  CalendarDate nextYearBegins;                // the day after fiscalYearEnd
  CalendarDate savedProcessingDate;
  uint8_t printJournalFirst = 0;
};
void ShowYearEndWarnings(Ledger& l, ClosePrinter& printer, YearEndDialogue& d);
void EnterYearEndDates(Ledger& l, YearEndDialogue& d);
void RunYearEndClose(Ledger& l, ClosePrinter& printer, YearEndDialogue& d);
// (accountsUsed + 4) x 96 + 2048.
uint64_t YearEndBytesNeeded(const ControlRecord& c);

constexpr int ProgramCount = 10, FundCount = 20;

// Closing totals by service program and funding source, and the unassigned total for
// amounts whose fund balance account does not exist; in exact cents, so that what a
// fund balance takes is to the cent what its closing lines add up to.
struct FundTotals {
  std::array<std::array<AmountSum, FundCount>, ProgramCount> total{};
  AmountSum unassigned;
};

// One account as the close holds it: where it is stored, its bytes as read, and its
// year-to-date balance as the close has it so far.
struct ClosingAccount {
  std::string number;
  int32_t recordNumber = 0;
  AccountBytes stored{};
  Real6 yearToDate;
  Real6 openingYearToDate;
  bool debitSide = false;  // debitCredit "D": its balance is a debit balance
  bool changed = false;  // its stored bytes differ from what was read
};

// A closing transaction that ended: the number of closing lines written by then, and
// its number, lastTransactionNumber from there on.
struct EndedTransaction {
  size_t linesBefore = 0;
  int16_t number = 0;
};

// The close worked out in memory: the accounts in key order with their new balances,
// and the closing lines in journal order.
struct YearEndClosing {
  std::vector<ClosingAccount> accounts;
  std::unordered_map<std::string, size_t> byNumber;
  FundTotals fundTotals;
  CalendarDate lineDate;         // the old fiscalYearEnd
  int16_t lineNumber = 0;        // the transaction number of the lines being written
  int16_t openingTransactionNumber = 0;  // lastTransactionNumber before the close
  int16_t lastTransactionNumber = 0;
  bool closingLineWritten = false;
  std::vector<JournalRecord> lines;
  std::vector<EndedTransaction> ended;
};

// Reads every account and closes the revenues and then the expenses in memory.
YearEndClosing PlanYearEndClose(Ledger& l, const CalendarDate& yearEnd);
// lastTransactionNumber as it stands when closing line `line` (0-based) is written.
int16_t TransactionNumberBefore(const YearEndClosing& y, size_t line);
// A closing line: side 'D' debits the account, 'C' credits it, ' ' names none.
void WriteClosingEntry(YearEndClosing& y, const std::string& account, char side, Real6 amount,
                       const std::string& memo);
// Posts the fund totals into the fund balance accounts and the unassigned total into
// the clearing account, with their closing lines on `side`.
void CloseToFundBalances(Ledger& l, YearEndClosing& y, char side);
// The journal-full dialogue, when fewer than `needed` records are free: repeated until
// the user printed and cleared the journal (true) or chose to leave the close (false).
bool MakeRoomInJournal(Ledger& l, ClosePrinter& printer, size_t needed);
// The writes of the year-end close, in this order: the closing lines after the
// journal's counted ones, the changed accounts, then SCR.TFD with the counters and the
// new fiscal year's dates. A line that finds the journal full first asks for its
// clearing, so a clearing's history file holds the closing lines written before it.
// False when the user left the close at a journal-full dialogue.
bool ApplyYearEndClose(Ledger& l, ClosePrinter& printer, const YearEndClosing& y, const YearEndDialogue& d);

// The clearing dialogue after a complete journal printout; two yes answers clear it.
void JournalClearingDialogue(Ledger& l);
// The journal becomes the history file TRnnnnn.TFD (an older one of that name is
// replaced), a new empty journal is opened and SCR.TFD records it.
void ClearJournal(Ledger& l);
// The history file's name: the journal's drive and path, "TR", five digits, ".TFD".
std::string HistoryFileName(const Ledger& l);

}  // namespace tf
