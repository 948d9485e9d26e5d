// The budget variance reports, byte for byte from their layout: actual and budget
// ending at 48 and 60, the variance at 72 with its whole percentage at 77 ("%" after),
// the year-to-date columns at 90, 102, 114 and 119, Remaining at 132. A positive
// variance is favourable: revenue over budget, spending under it. In the July 1989
// ledger 6 of the fiscal year's 12 months have gone, so the year-to-date budget is
// half the yearly one.
#include <gtest/gtest.h>

#include <array>

#include "tests/reports/report_fixture.h"

namespace tf {
namespace {

const std::string Name = "Hillside Community Services";
const std::string PeriodLine =
    std::string(38, ' ') + "------  7/ 1/1989 thru  7/31/1989 ------  ------  1/ 1/1989 thru  7/31/1989 ------";
const std::string Headings =
    "                                                   Current Period                             Year to date" + CRLF +
    PeriodLine + CRLF +
    "Acct #    Acct title                      Actual    Budgeted    Variance  Var%      Actual    Budgeted    "
    "Variance  Var%   Remaining" +
    CRLF + CRLF;

std::string Header(int page, const std::string& subtitle, const std::string& effective = " 7/15/1989") {
  return Line({{1, Name}, {57, "BUDGET VARIANCE REPORT"}, {123, "Page"}, Ending(132, std::to_string(page))}) + CRLF +
         Line({{1, "12-3456789"}, {57, subtitle}, {119, TestRunStamp}}) + CRLF +
         Line({{1, "Eff. date: " + effective}, Ending(132, "Last Tran: 42")}) + CRLF + Headings;
}

// The nine columns after the label and title: period actual, budget, variance and
// Var%, year-to-date actual, budget, variance and Var%, Remaining. A percentage is
// "20%" (its digits ending in the column, "%" after) or "***".
std::string Row(const std::string& labelAndTitle, const std::array<std::string, 9>& cells) {
  const int ends[] = {48, 60, 72, 77, 90, 102, 114, 119, 132};
  std::string line = labelAndTitle;
  for (size_t i = 0; i < cells.size(); ++i) {
    const std::string& cell = cells[i];
    const bool percent = cell.ends_with('%');
    line = Line({{1, line}, Ending(ends[i], percent ? cell.substr(0, cell.size() - 1) : cell)});
    if (percent) line += "%";
  }
  return line + CRLF;
}
std::string Total(const std::string& title, const std::array<std::string, 9>& cells) {
  return CRLF + Row("        " + title, cells);
}
const std::array<std::string, 9> Zeros = {"0.00", "0.00", "0.00", "***", "0.00", "0.00", "0.00", "***", "0.00"};

std::string PrintChosen(ReportLedger& p, std::initializer_list<ReportChoice> chosen, std::string_view keys = "") {
  return p.PrintChosen(PrintBudgetVariance, chosen, keys);
}

TEST(BudgetVariance, AllAccountsFollowTheRevenueAndExpenseRules) {
  ReportLedger p;
  p.Add("100100", "Cash", "D", 5000);  // no budget line
  // number, title, side, year to date, yearly budget, period budget, period actual
  p.Add("510100", "Grants", "C", 700, 1000, 100, 120);
  p.Add("610100", "Salaries", "D", 500, 1200, 100, 120);
  p.Add("620100", "Rent", "D", 0, 0, 0, 50);
  const std::string expected =
      "\x0f" + Header(1, "     All Accounts") + "REVENUES" + CRLF + CRLF +
      // Over budget by 20: favourable for a revenue; 700 against half of 1,000.
      Row("510100  Grants", {"120.00", "100.00", "20.00", "20%", "700.00", "500.00", "200.00", "40%", "300.00"}) + CRLF +
      "EXPENSES" + CRLF + CRLF +
      // Over budget by 20: unfavourable for an expense; 500 against 600 is 100/600.
      Row("610100  Salaries", {"120.00", "100.00", "-20.00", "-20%", "500.00", "600.00", "100.00", "17%", "700.00"}) +
      Row("620100  Rent", {"50.00", "0.00", "-50.00", "***", "0.00", "0.00", "0.00", "***", "0.00"}) +
      Total("TOTAL REVENUES", {"120.00", "100.00", "20.00", "20%", "700.00", "500.00", "200.00", "40%", "300.00"}) +
      Total("TOTAL EXPENSES", {"170.00", "100.00", "-70.00", "-70%", "500.00", "600.00", "100.00", "17%", "700.00"}) +
      // Net income takes the revenue rule: -50 against 0; 200 against -1,200 / 2.
      Total("NET INCOME    ", {"-50.00", "0.00", "-50.00", "***", "200.00", "-100.00", "300.00", "-300%", "-400.00"}) +
      "\f\x12";
  EXPECT_EQ(PrintChosen(p, {ChooseVarianceAllAccounts}), expected);
  EXPECT_EQ(p.f.t.RowText(3), Line({{9, "Printing Budget Variance Report"}, {41, "-- all accounts"}}));
  p.f.t.printer.data.clear();
  EXPECT_EQ(PrintChosen(p, {ChooseVarianceAllAccounts}), expected);  // the period line is built afresh
}

TEST(BudgetVariance, VarPercentIsRoundedToAWholeNumberAndKeepsItsSign) {
  struct Case { double actual, budget; std::string variance, percent; };
  const Case cases[] = {
      {112.6, 100, "12.60", "13%"},
      {87.4, 100, "-12.60", "-13%"},
      {99.6, 100, "-0.40", "-0%"},  // rounds to nothing, still below budget
      {100, 100, "0.00", "0%"},
      {5, 0, "5.00", "***"},
  };
  for (const Case& c : cases) {
    ReportLedger p;
    p.Add("510100", "Grants", "C", 0, 0, c.budget, c.actual);
    const std::string line = Row("510100  Grants", {FormatThousands(Real6(c.actual), 15, 2),
                                                    FormatThousands(Real6(c.budget), 15, 2), c.variance, c.percent,
                                                    "0.00", "0.00", "0.00", "***", "0.00"});
    EXPECT_NE(PrintChosen(p, {ChooseVarianceAllAccounts}).find(CRLF + line), std::string::npos) << c.actual;
  }
}

TEST(BudgetVariance, TheYearToDateBudgetIsTheYearlyOneProRatedByMonthsGone) {
  struct Case {
    CalendarDate fiscalStart, fiscalEnd, processing;
    std::string effective, budget, variance, percent;
  };
  const Case cases[] = {
      // 3 of 12 months: 1,200 x 3 / 12; spending 250 of 300 is 50 (16.67%) to the good.
      {{1989, 1, 1}, {1989, 12, 31}, {1989, 3, 31}, " 3/31/1989", "300.00", "50.00", "17%"},
      // No dates: no months in the year, so no year-to-date budget.
      {{}, {}, {}, "MM/DD/YYYY", "0.00", "-250.00", "***"},
  };
  for (const Case& c : cases) {
    ReportLedger p;
    p.ChangeControl([&](ControlRecord& r) {
      r.fiscalYearStart = c.fiscalStart;
      r.fiscalYearEnd = c.fiscalEnd;
      r.lastProcessingDate = c.processing;
    });
    p.Add("610100", "Salaries", "D", 250, 1200);
    const std::string printed = PrintChosen(p, {ChooseVarianceAllAccounts});
    const std::string line =
        Row("610100  Salaries", {"0.00", "0.00", "0.00", "***", "250.00", c.budget, c.variance, c.percent, "950.00"});
    EXPECT_NE(printed.find(CRLF + line), std::string::npos) << c.effective << printed;
    EXPECT_NE(printed.find("Eff. date: " + c.effective), std::string::npos);
  }
}

// Funds 05 and 06; program 1 has a revenue and an expense, program 2 an expense only,
// program 3 a revenue only.
struct SplitBudgets : ReportLedger {
  SplitBudgets() {
    Add("512105", "Fees A", "C", 30, 40, 20, 10);
    Add("512305", "Fees B", "C", 3, 4, 2, 1);
    Add("612106", "Wages", "D", 8, 20, 5, 5);
    Add("622206", "Rent", "D", 9, 10, 6, 7);
  }
};
// 512105 and 512305 together: 11 against 22; 33 against 44 / 2.
const std::array<std::string, 9> Fees = {"11.00", "22.00", "-11.00", "-50%", "33.00", "22.00", "11.00", "50%", "11.00"};
const std::array<std::string, 9> Wages = {"5.00", "5.00", "0.00", "0%", "8.00", "10.00", "2.00", "20%", "12.00"};
const std::array<std::string, 9> Rent = {"7.00", "6.00", "-1.00", "-17%", "9.00", "5.00", "-4.00", "-80%", "1.00"};
const std::array<std::string, 9> BothExpenses = {"12.00", "11.00", "-1.00", "-9%", "17.00",
                                                 "15.00", "-2.00", "-13%", "13.00"};
const std::string AllTotals =
    Total("TOTAL REVENUES", Fees) + Total("TOTAL EXPENSES", BothExpenses) +
    // -1 against 11; 16 against 14 / 2.
    Total("NET INCOME    ", {"-1.00", "11.00", "-12.00", "-109%", "16.00", "7.00", "9.00", "129%", "-2.00"});

TEST(BudgetVariance, ByFundingSourceMergesAccountsThatDifferOnlyInTheProgram) {
  SplitBudgets p;
  const std::string expected =
      "\x0f" + Header(1, "For Funding Source  05") + "REVENUES" + CRLF + CRLF + Row("512 05  Fees A", Fees) +
      Total("TOTAL REVENUES", Fees) + Total("TOTAL EXPENSES", Zeros) + Total("NET INCOME    ", Fees) + "\f" +
      Header(2, "For Funding Source  06") + "EXPENSES" + CRLF + CRLF + Row("612 06  Wages", Wages) +
      Row("622 06  Rent", Rent) + Total("TOTAL REVENUES", Zeros) + Total("TOTAL EXPENSES", BothExpenses) +
      // -12 against -11; -17 against -30 / 2.
      Total("NET INCOME    ", {"-12.00", "-11.00", "-1.00", "9%", "-17.00", "-15.00", "-2.00", "13%", "-13.00"}) +
      CRLF + "GRAND TOTALS" + CRLF + AllTotals + "\f\x12";
  EXPECT_EQ(PrintChosen(p, {ChooseVarianceByFund}), expected);
}

TEST(BudgetVariance, AProgramOfExpensesOnlyStillPrintsItsRevenueTotal) {
  SplitBudgets p;
  const std::string printed = PrintChosen(p, {ChooseVarianceByProgram});
  const std::string program2 =
      "\f" + Header(2, "For Service Program  2") + "EXPENSES" + CRLF + CRLF + Row("6222    Rent", Rent) +
      Total("TOTAL REVENUES", Zeros) + Total("TOTAL EXPENSES", Rent) +
      Total("NET INCOME    ", {"-7.00", "-6.00", "-1.00", "17%", "-9.00", "-5.00", "-4.00", "80%", "-1.00"}) + "\f";
  EXPECT_NE(printed.find(program2), std::string::npos) << printed;
  EXPECT_TRUE(printed.starts_with("\x0f" + Header(1, "For Service Program  1") + "REVENUES" + CRLF + CRLF +
                                  Row("5121    Fees A", {"10.00", "20.00", "-10.00", "-50%", "30.00", "20.00", "10.00",
                                                       "50%", "10.00"}) +
                                  CRLF + "EXPENSES" + CRLF + CRLF + Row("6121    Wages", Wages)));
  EXPECT_NE(printed.find(Header(3, "For Service Program  3")), std::string::npos);
  EXPECT_TRUE(printed.ends_with(CRLF + "GRAND TOTALS" + CRLF + AllTotals + "\f\x12"));
}

TEST(BudgetVariance, TheFunctionalSummaryMergesTheFirstThreeDigits) {
  SplitBudgets p;
  EXPECT_EQ(PrintChosen(p, {ChooseVarianceFunctionalSummary}),
            "\x0f" + Header(1, "  Functional Summary") + "REVENUES" + CRLF + CRLF + Row("512     Fees A", Fees) + CRLF +
                "EXPENSES" + CRLF + CRLF + Row("612     Wages", Wages) + Row("622     Rent", Rent) + AllTotals +
                "\f\x12");
}

TEST(BudgetVariance, EveryVariantStartsAtPageOneInTheFixedOrder) {
  SplitBudgets p;
  const std::string printed = PrintChosen(p, {ChooseVarianceFunctionalSummary, ChooseVarianceByFund,
                                              ChooseVarianceByProgram, ChooseVarianceAllAccounts});
  size_t at = 0;
  for (const char* subtitle :
       {"     All Accounts", "For Service Program  1", "For Funding Source  05", "  Functional Summary"}) {
    const size_t next = printed.find(Header(1, subtitle), at);
    ASSERT_NE(next, std::string::npos) << subtitle;
    at = next;
  }
  EXPECT_EQ(printed.find("\x12"), printed.size() - 1);  // compressed print off once, at the end
}

TEST(BudgetVariance, APageHoldsTheSevenHeaderLinesAndFiftyTwoMore) {
  ReportLedger p;
  for (int i = 0; i <= 50; ++i) p.Add(std::to_string(510100 + i), "Line", "C", 0);
  // Seven header lines, "REVENUES" with its blank line, then 50 accounts make 59.
  const std::string printed = PrintChosen(p, {ChooseVarianceAllAccounts});
  EXPECT_NE(printed.find(Row("510149  Line", Zeros) + "\f" + Header(2, "     All Accounts") + Row("510150  Line", Zeros)),
            std::string::npos)
      << printed;
}

TEST(BudgetVariance, NoRevenueOrExpenseAccountPrintsNoRecordsFound) {
  ReportLedger p;
  p.Add("100100", "Cash", "D", 5);
  EXPECT_EQ(PrintChosen(p, {ChooseVarianceByFund, ChooseVarianceFunctionalSummary}),
            "\x0f" + Header(1, "For Funding Source") + "NO RECORDS FOUND" + CRLF + "\f\x12");
}

TEST(BudgetVariance, AStopEndsThePageWithoutTotalsAndNoFurtherVariantRuns) {
  struct Case { ReportChoice first; std::string printed; };
  const Case cases[] = {
      // An account line goes out before the step after it.
      {ChooseVarianceAllAccounts, Header(1, "     All Accounts") + "REVENUES" + CRLF + CRLF +
                                      Row("512105  Fees A", {"10.00", "20.00", "-10.00", "-50%", "30.00", "20.00",
                                                             "10.00", "50%", "10.00"})},
      // The 5121 line still waits for the accounts that may follow.
      {ChooseVarianceByProgram, Header(1, "For Service Program  1") + "REVENUES" + CRLF + CRLF},
  };
  for (const Case& c : cases) {
    SplitBudgets p;
    EXPECT_EQ(PrintChosen(p, {c.first, ChooseVarianceByFund}, "{ESC}y"), "\x0f" + c.printed + "\f\x12");
    EXPECT_TRUE(p.cancelled);
  }
}

}  // namespace
}  // namespace tf
