// The budget listing: the period and yearly budgets of the revenue and expense
// accounts, their totals and the budgeted net income.
#include "reports/account_scan.h"
#include "reports/printer_output.h"
#include "reports/report_header.h"

namespace tf {

namespace {

// Walks the accounts in key order from 500000 and prints a line for each, adding its budgets to
// the running sums in BudgetListingState. A change of class digit closes the group before it with
// a total line and opens the next one. After the last account the same totals routine runs twice,
// for the group still open and for net income; a stopped run skips both.
constexpr int PeriodColumn = 55;
constexpr int YearColumn = 72;

// currentGroup is the class digit of the open group, '0' before the first account, or 'N' to ask
// PrintGroupTotals for the net income line.
struct BudgetListingState {
  char currentGroup = '0';
  AmountSum revenuePeriod, revenueYear, expensePeriod, expenseYear;
};

void PrintHeader(Reports& r, const ReportHeader& h) {
  PrintPageHeader(r, {h.line1, h.line2, "", "                                                 Period             Year"});
}

std::string AmountsLine(std::string label, AmountSum period, AmountSum year) {
  return AmountEndingAt(AmountEndingAt({std::move(label)}, PeriodColumn, period.amount()), YearColumn, year.amount()).text;
}

void PrintGroupTotals(Reports& r, const BudgetListingState& s) {
  std::string line;
  switch (s.currentGroup) {
    case '0': return;
    case '5':
      line = AmountsLine("        Total Revenues", s.revenuePeriod, s.revenueYear);
      break;
    case '6':
      line = AmountsLine("        Total Expenses", s.expensePeriod, s.expenseYear);
      break;
    case 'N':
      line = AmountsLine("        Net Income", s.revenuePeriod - s.expensePeriod, s.revenueYear - s.expenseYear);
      break;
    default:  // only a misnumbered account gets here
      line = EndAt(EndAt(std::string("** Error; current_major = ") + s.currentGroup, PeriodColumn, "***"), YearColumn,
                   "***");
      break;
  }
  PrintLine(r, "", 1);
  PrintLine(r, line, 2);
}

void PrintBudgetLine(Reports& r, BudgetListingState& s, const AccountRecord& a) {
  const char accountClass = ClassDigit(a);
  // At the first class 6 account after class 5 this prints Total Revenues, then the EXPENSES
  // title. The totals go first because the old currentGroup selects them.
  if (accountClass != s.currentGroup) {
    PrintGroupTotals(r, s);
    PrintLine(r, accountClass == '5' ? "REVENUES" : accountClass == '6' ? "EXPENSES" : "", 2);
    s.currentGroup = accountClass;
  }
  FigureLine line = LineStartingWith({a.accountNumber, "  ", a.title});
  line = AmountEndingAt(std::move(line), PeriodColumn, a.periodBudget);
  PrintLine(r, AmountEndingAt(std::move(line), YearColumn, a.yearlyBudget).text, 1);
  if (s.currentGroup == '5') {
    s.revenuePeriod += a.periodBudget;
    s.revenueYear += a.yearlyBudget;
  } else {
    s.expensePeriod += a.periodBudget;
    s.expenseYear += a.yearlyBudget;
  }
}

}  // namespace

void PrintBudgetListing(Reports& r) {
  Ledger& l = r.ledger;
  ShowPrintingMessage(r, "Printing Budget Listing Report");
  r.reportsCancelled = false;
  const ReportHeader header = BuildReportHeader(r, ReportKind::BudgetListing);
  StartReport(r, [&r, &header] { PrintHeader(r, header); });
  BudgetListingState s;
  AccountRecord a;
  if (!FirstAccountFrom(l, "500000", a)) {
    PrintLine(r, "NO RECORDS FOUND", 1);
  } else {
    bool stopped = false;
    do {
      PrintBudgetLine(r, s, a);
      // Running out of accounts leaves stopped false, so the totals below still print.
      if (!NextAccount(l, a)) break;
      stopped = CheckStop(r, false);
    } while (!stopped);
    if (!stopped) {
      PrintGroupTotals(r, s);
      // Set only once the last group's totals are out. Revenues of 1000 and expenses of 800 then
      // give 200.
      s.currentGroup = 'N';
      PrintGroupTotals(r, s);
    }
  }
  EjectPage(r);
  // The header callback refers to the local header, so it must not outlive this function.
  r.pageHeader = nullptr;
}

}  // namespace tf
