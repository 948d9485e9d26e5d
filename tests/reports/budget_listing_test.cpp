// The budget listing: the 80-column header, budgets at 55 and 72, group totals and the
// budgeted net income.
#include <gtest/gtest.h>

#include "tests/reports/report_fixture.h"

namespace tf {
namespace {

// Builds the whole expected printout from column positions and compares it with what the report
// prints for a small ledger. The header comes first, then a section for revenues and one for
// expenses, each present only if it has accounts, and last the net income. A ledger without such
// accounts and a stop by the user have endings of their own.
std::string Header() {
  return Line({{1, "Hillside Community Services"}, {71, "Page"}, Ending(80, "1")}) + CRLF +
         Line({{1, "12-3456789"}, {36, "BUDGET LISTING"}, {67, TestRunStamp}}) + CRLF + CRLF +
         Line({{50, "Period"}, {69, "Year"}}) + CRLF;
}
// The period's amount comes first here, while Add takes the yearly budget before the period's:
// 1200, 100 prints as 100.00 and 1,200.00.
std::string Amounts(std::string label, std::string period, std::string year) {
  return Line({{1, label}, Ending(55, period), Ending(72, year)}) + CRLF;
}

TEST(BudgetListing, RevenuesExpensesTheirTotalsAndNetIncome) {
  for (bool formFeed : {true, false}) {
    ReportLedger p;
    // With the flag at 0 the page is filled up with line ends instead of a form feed: 20 printed
    // lines and 46 more make 66.
    p.ChangeControl([&](ControlRecord& r) { r.printerFlags = formFeed ? 1 : 0; });
    p.Add("100100", "Cash", "D", 5, 999, 999);  // not a budget account: not listed
    p.Add("510100", "Grants", "C", 0, 1200, 100);
    p.Add("520100", "Donations", "C", 0, 600, 50);
    p.Add("610100", "Salaries", "D", 0, 960, 80);
    // 20 lines: a one-page report ends with 46 line ends without form feeds.
    const std::string expected =
        Header() + "REVENUES" + CRLF + CRLF + Amounts("510100  Grants", "100.00", "1,200.00") +
        Amounts("520100  Donations", "50.00", "600.00") + CRLF +
        Amounts("        Total Revenues", "150.00", "1,800.00") + CRLF + "EXPENSES" + CRLF + CRLF +
        Amounts("610100  Salaries", "80.00", "960.00") + CRLF + Amounts("        Total Expenses", "80.00", "960.00") +
        CRLF + CRLF + Amounts("        Net Income", "70.00", "840.00") + CRLF + (formFeed ? "\f" : Lines(46));
    // Net income is revenues less expenses: 150 - 80 = 70 for the period and 1,800 - 960 = 840 for
    // the year.
    EXPECT_EQ(p.Print(PrintBudgetListing), expected);  // no compress codes on 80 columns
    EXPECT_EQ(p.f.t.RowText(3), Line({{9, "Printing Budget Listing Report"}}));
  }
}

TEST(BudgetListing, ExpensesOnlyGiveANegativeNetIncome) {
  ReportLedger p;
  p.Add("610100", "Salaries", "D", 0, 960, 80);
  // Without revenues both their heading and their total are left out, and the net income is 0 - 80
  // = -80.
  const std::string expected = Header() + "EXPENSES" + CRLF + CRLF + Amounts("610100  Salaries", "80.00", "960.00") +
                               CRLF + Amounts("        Total Expenses", "80.00", "960.00") + CRLF + CRLF +
                               Amounts("        Net Income", "-80.00", "-960.00") + CRLF + "\f";
  EXPECT_EQ(p.Print(PrintBudgetListing), expected);
}

TEST(BudgetListing, NoRevenueOrExpenseAccountPrintsNoRecordsFound) {
  ReportLedger p;
  p.Add("100100", "Cash", "D", 5);
  EXPECT_EQ(p.Print(PrintBudgetListing), Header() + "NO RECORDS FOUND" + CRLF + "\f");
}

TEST(BudgetListing, AStopPrintsNoTotals) {
  ReportLedger p;
  p.Add("510100", "Grants", "C", 0, 1200, 100);
  p.Add("610100", "Salaries", "D", 0, 960, 80);
  // The first check comes after the first account.
  EXPECT_EQ(p.Print(PrintBudgetListing, "{ESC}y"),
            Header() + "REVENUES" + CRLF + CRLF + Amounts("510100  Grants", "100.00", "1,200.00") + "\f");
  EXPECT_TRUE(p.cancelled);
}

}  // namespace
}  // namespace tf
