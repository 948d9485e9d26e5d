// The income statements, byte for byte from their layout: amounts ending at 49 and
// 95, percentages with their last digit at 77 and 123 and "%" after, group subtotals
// at 68 and 112, the three total lines, and the summary pages with their shares.
#include <gtest/gtest.h>

#include "tests/reports/report_fixture.h"
#include "sample/sample_ledger.h"

namespace tf {
namespace {

// Builds whole expected printouts from small layout helpers and compares them with the bytes that
// PrintIncomeStatements leaves in the in-memory printer. Header makes the top of a page, Row sets
// a line's two amounts and two percentages, and Account, Subtotal and Total choose the columns and
// spacing for their kind of line. The ledger structs hold a few accounts whose figures can be
// worked by hand, so the percentages are typed in and not computed. Some tests compare the whole
// text, others search it for pages. The last one takes its expected figures from the sample
// ledger's own account records.
const std::string Name = "Hillside Community Services";
const std::string Headings =
    "Acct #  Acct title                                 Current Period                                 Year to date";
// July 1989, in the fiscal year 1989.
const std::string PeriodLine =
    std::string(38, ' ') + "------  7/ 1/1989 thru  7/31/1989 ------      ------  1/ 1/1989 thru  7/31/1989 ------";

// `line2` comes without its line end. A summary page drops the column headings and the period line
// but keeps the blank line that closes the header.
std::string Header(int page, const std::string& line2, bool summary = false) {
  return Line({{1, Name}, {60, "INCOME STATEMENT"}, {123, "Page"}, Ending(132, std::to_string(page))}) + CRLF + line2 +
         CRLF + Line({Ending(132, "Last Tran: 42")}) + CRLF + (summary ? "" : Headings + CRLF + PeriodLine + CRLF) + CRLF;
}
std::string AllAccounts() { return Line({{1, "12-3456789"}, {62, "All Accounts"}, {119, TestRunStamp}}); }
std::string ForProgram(char p) {
  return Line({{1, "12-3456789"}, {57, "For Service Program"}, {77, std::string(1, p)}, {119, TestRunStamp}});
}
std::string ForFund(const std::string& f) {
  return Line({{1, "12-3456789"}, {57, "For Funding Source"}, {76, f}, {119, TestRunStamp}});
}

// A percentage text: digits ending in `column`, then "%"; "***" alone.
std::vector<At> Pct(int column, const std::string& pct) {
  // The stars end in the column where the last digit would stand, and no "%" follows them.
  if (pct == "***") return {Ending(column, pct)};
  return {Ending(column, pct), {column + 1, "%"}};
}
// The percentage columns 77 and 123 are fixed here; only the amount columns differ between the
// kinds of line, so callers pass those.
std::string Row(const std::string& label, int periodColumn, const std::string& period, const std::string& periodPct,
                int yearColumn, const std::string& year, const std::string& yearPct) {
  std::vector<At> parts = {{1, label}, Ending(periodColumn, period)};
  for (const At& a : Pct(77, periodPct)) parts.push_back(a);
  parts.push_back(Ending(yearColumn, year));
  for (const At& a : Pct(123, yearPct)) parts.push_back(a);
  std::string line;
  // Folds the parts in one at a time: the line so far goes back in as the text at column 1 and the
  // next part is set on it. The parts are therefore listed from left to right.
  for (const At& p : parts) line = Line({{1, line}, p});
  return line + CRLF;
}
// "100.00" ending at 49 fills columns 44 to 49; the year's amount ends at 95 in the same way.
std::string Account(const std::string& label, const std::string& period, const std::string& periodPct,
                    const std::string& year, const std::string& yearPct) {
  return Row(label, 49, period, periodPct, 95, year, yearPct);
}
// `prefix` is the three leading digits the group shares, such as "510". The amounts move right to
// 68 and 112, while the percentages stay under those of the accounts.
std::string Subtotal(const std::string& prefix, const std::string& period, const std::string& periodPct,
                     const std::string& year, const std::string& yearPct) {
  return Row(prefix + "     -- Total ---", 68, period, periodPct, 112, year, yearPct);
}
// Brings its own blank line before it, so callers add none between the last account and a total,
// or between two totals.
std::string Total(const std::string& label, const std::string& period, const std::string& periodPct,
                  const std::string& year, const std::string& yearPct) {
  return CRLF + Row("        " + label, 49, period, periodPct, 95, year, yearPct);
}

// Revenues 510100 and 510101 (one group), expenses 610100 and 620201 (two groups).
struct SmallBooks : ReportLedger {
  // The fourth argument of Add is the year-to-date balance and the last one the period's: Grants
  // has 400 for the year and 100 for the period.
  SmallBooks() {
    Add("100100", "Cash", "D", 5000);  // not an income statement account
    Add("510100", "Grants", "C", 400, 0, 0, 100);
    Add("510101", "Donations", "C", 600, 0, 0, 300);
    Add("610100", "Salaries", "D", 500, 0, 0, 200);
    Add("620201", "Rent", "D", 250, 0, 0, 50);
  }
};

// `keys` is what the operator types during the run; left empty, nothing stops the printout.
std::string PrintChosen(ReportLedger& p, std::initializer_list<ReportChoice> chosen, std::string_view keys = "") {
  return p.PrintChosen(PrintIncomeStatements, chosen, keys);
}

// Every percentage is a share of the total revenues in its own column. Rent is 50 of 400 for the
// period, 12.50%, and 250 of 1,000 for the year, 25.00%; net income is 150 of 400, 37.50%.
TEST(IncomeStatement, AllAccountsWithGroupsTotalsAndPercentages) {
  SmallBooks p;
  // Revenues: 400 for the period, 1,000 for the year; expenses 250 and 750.
  const std::string expected =
      "\x0f" + Header(1, AllAccounts()) + "REVENUES" + CRLF + CRLF +
      Account("510100  Grants", "100.00", "25.00", "400.00", "40.00") +
      Account("510101  Donations", "300.00", "75.00", "600.00", "60.00") +
      Subtotal("510", "400.00", "100.00", "1,000.00", "100.00") +  // a group of two
      Total("TOTAL REVENUES", "400.00", "100.00", "1,000.00", "100.00") + CRLF + "EXPENSES" + CRLF + CRLF +
      Account("610100  Salaries", "200.00", "50.00", "500.00", "50.00") +  // a group of one: no subtotal
      Account("620201  Rent", "50.00", "12.50", "250.00", "25.00") +
      Total("TOTAL EXPENSES", "250.00", "62.50", "750.00", "75.00") +
      Total("NET INCOME", "150.00", "37.50", "250.00", "25.00") + "\f\x12";
  EXPECT_EQ(PrintChosen(p, {ChooseIncomeAllAccounts}), expected);
  EXPECT_EQ(p.f.t.RowText(3), Line({{9, "Printing Income Statement"}, {35, "-- all accounts"}}));
}

// Program 1: a revenue and an expense; program 2: an expense only; program 3: a
// revenue only. Funds 00 and 01.
struct SplitBooks : ReportLedger {
  // The fourth digit of an account number is its service program and the last two are its fund:
  // 620201 belongs to program 2 and fund 01, 530300 to program 3 and fund 00.
  SplitBooks() {
    Add("510100", "Grants", "C", 400, 0, 0, 100);
    Add("530300", "Sales", "C", 90, 0, 0, 80);
    Add("610100", "Salaries", "D", 100, 0, 0, 40);
    Add("620201", "Rent", "D", 250, 0, 0, 50);
  }
};

// `cells` holds three pairs, an amount and then its share, for revenue, expense and net income.
// All six must be given, since the loop steps through them without checking for the end.
std::string SummaryLine(const std::string& label, std::initializer_list<std::string> cells) {
  const int amountColumns[] = {18, 45, 73}, shareColumns[] = {28, 55, 83};
  std::string line = label;
  auto cell = cells.begin();
  for (int i = 0; i < 3; ++i) {
    line = Line({{1, line}, Ending(amountColumns[i], *cell++)});
    const std::string share = *cell++;
    line = Line({{1, line}, Ending(shareColumns[i], share)});
    if (share != "***") line += "%";
  }
  return line + CRLF;
}

// A summary share is the program's part of the overall figure in the same column: 100 of 180
// revenues is 55.56%. Net income shares can pass 100 or fall below zero, because losses offset
// gains: for the year 300 of 140 is 214.29% and -250 of 140 is -178.57%, and with 64.29% they
// still make 100.
TEST(IncomeStatement, ByServiceProgramOnePerProgramThenTheSummaryPage) {
  SplitBooks p;
  const std::string heading = "SP         Revenue                    Expense                  Net Income";
  const std::string expected =
      "\x0f" + Header(1, ForProgram('1')) + "REVENUES" + CRLF + CRLF +
      Account("510100  Grants", "100.00", "100.00", "400.00", "100.00") +
      Total("TOTAL REVENUES", "100.00", "100.00", "400.00", "100.00") + CRLF + "EXPENSES" + CRLF + CRLF +
      Account("610100  Salaries", "40.00", "40.00", "100.00", "25.00") +
      Total("TOTAL EXPENSES", "40.00", "40.00", "100.00", "25.00") +
      Total("NET INCOME", "60.00", "60.00", "300.00", "75.00") + "\f" +
      // No revenues: every percentage is ***.
      Header(2, ForProgram('2')) + "EXPENSES" + CRLF + CRLF + Account("620201  Rent", "50.00", "***", "250.00", "***") +
      Total("TOTAL EXPENSES", "50.00", "***", "250.00", "***") + Total("NET INCOME", "-50.00", "***", "-250.00", "***") +
      "\f" +
      // Revenues only: the revenue total after the last account, zero expenses.
      Header(3, ForProgram('3')) + "REVENUES" + CRLF + CRLF +
      Account("530300  Sales", "80.00", "100.00", "90.00", "100.00") +
      Total("TOTAL REVENUES", "80.00", "100.00", "90.00", "100.00") +
      Total("TOTAL EXPENSES", "0.00", "0.00", "0.00", "0.00") +
      Total("NET INCOME", "80.00", "100.00", "90.00", "100.00") + "\f" +
      // Overall: revenues 180 and 490, expenses 90 and 350, net income 90 and 140.
      Header(4, Line({{1, "12-3456789"}, {56, "Service Program summary"}, {119, TestRunStamp}}), true) +
      "Current period:  7/ 1/1989 thru  7/31/1989" + CRLF + CRLF + heading + CRLF + CRLF +
      SummaryLine(" 1 ", {"100.00", "55.56", "40.00", "44.44", "60.00", "66.67"}) +
      SummaryLine(" 2 ", {"0.00", "0.00", "50.00", "55.56", "-50.00", "-55.56"}) +
      SummaryLine(" 3 ", {"80.00", "44.44", "0.00", "0.00", "80.00", "88.89"}) + CRLF +
      SummaryLine("Tot", {"180.00", "100.00", "90.00", "100.00", "90.00", "100.00"}) + CRLF + CRLF +
      "Year to date:    1/ 1/1989 thru  7/31/1989" + CRLF + CRLF + heading + CRLF + CRLF +
      SummaryLine(" 1 ", {"400.00", "81.63", "100.00", "28.57", "300.00", "214.29"}) +
      SummaryLine(" 2 ", {"0.00", "0.00", "250.00", "71.43", "-250.00", "-178.57"}) +
      SummaryLine(" 3 ", {"90.00", "18.37", "0.00", "0.00", "90.00", "64.29"}) + CRLF +
      SummaryLine("Tot", {"490.00", "100.00", "350.00", "100.00", "140.00", "100.00"}) + "\f\x12";
  EXPECT_EQ(PrintChosen(p, {ChooseIncomeByProgram}), expected);
}

// Two funds are in use, so their statements take pages 1 and 2 and the summary page 3. Fund 00 has
// 180 of revenue less 40 of expense, 140, which is 155.56% of the overall net income of 90.
TEST(IncomeStatement, TheFundingSummaryListsTheCodesInUseAscending) {
  SplitBooks p;
  const std::string printed = PrintChosen(p, {ChooseIncomeByFund});
  EXPECT_NE(printed.find(Header(1, ForFund("00"))), std::string::npos);
  EXPECT_NE(printed.find(Header(2, ForFund("01"))), std::string::npos);
  // Fund 00 holds every revenue: its share is the whole.
  const std::string period = "FS         Revenue                    Expense                  Net Income" + CRLF + CRLF +
                             SummaryLine("00 ", {"180.00", "100.00", "40.00", "44.44", "140.00", "155.56"}) +
                             SummaryLine("01 ", {"0.00", "0.00", "50.00", "55.56", "-50.00", "-55.56"}) + CRLF +
                             SummaryLine("Tot", {"180.00", "100.00", "90.00", "100.00", "90.00", "100.00"});
  const std::string summary = Header(3, Line({{1, "12-3456789"}, {56, " Funding Source summary"}, {119, TestRunStamp}}), true) +
                              "Current period:  7/ 1/1989 thru  7/31/1989" + CRLF + CRLF + period;
  EXPECT_NE(printed.find(summary), std::string::npos) << printed;
}

// Page 1 is looked for under each variant's own second header line, so a page count that ran on
// from one variant to the next would leave a search without a match.
TEST(IncomeStatement, AllThreeVariantsEachStartAtPageOne) {
  SplitBooks p;
  const std::string printed = PrintChosen(p, {ChooseIncomeAllAccounts, ChooseIncomeByProgram, ChooseIncomeByFund});
  const size_t all = printed.find(Header(1, AllAccounts()));
  const size_t program = printed.find(Header(1, ForProgram('1')));
  const size_t fund = printed.find(Header(1, ForFund("00")));
  EXPECT_EQ(all, 1u);  // right after the compress code
  EXPECT_LT(all, program);
  EXPECT_LT(program, fund);
  // npos is the largest size_t, so the comparison before this would also pass if the fund page
  // were absent.
  EXPECT_NE(fund, std::string::npos);
  EXPECT_TRUE(printed.ends_with("\f\x12"));
}

TEST(IncomeStatement, ThePeriodLineIsTheSameOnASecondRun) {
  SmallBooks p;
  const std::string first = PrintChosen(p, {ChooseIncomeAllAccounts});
  // The printer keeps adding to its data, so the first printout has to go before the second is
  // compared.
  p.f.t.printer.data.clear();
  // Both runs use one ledger object, so anything the first printout changed in it, such as its
  // dates, would show here.
  EXPECT_EQ(PrintChosen(p, {ChooseIncomeAllAccounts}), first);
  EXPECT_NE(first.find(CRLF + PeriodLine + CRLF), std::string::npos);
}

TEST(IncomeStatement, NoRevenueOrExpenseAccountPrintsNoRecordsFound) {
  ReportLedger p;
  // Cash is an asset, so the ledger is not empty; it only has nothing for an income statement. The
  // message comes once, and the by-program variant adds no page.
  p.Add("100100", "Cash", "D", 5);
  EXPECT_EQ(PrintChosen(p, {ChooseIncomeAllAccounts, ChooseIncomeByProgram}),
            "\x0f" + Header(1, AllAccounts()) + "NO RECORDS FOUND" + CRLF + "\f\x12");
}

TEST(IncomeStatement, StopsInTheTotalsPassAndInAStatement) {
  SmallBooks totals;
  // The first check follows the first step of the totals pass.
  EXPECT_EQ(PrintChosen(totals, {ChooseIncomeAllAccounts, ChooseIncomeByProgram}, "{ESC}y"), "\x0f\x12");
  // The stop came before any page was begun: the text is just the compress code and its end.
  EXPECT_TRUE(totals.cancelled);

  // Keys for the four checks of the totals pass go by; the fifth key is the Esc that
  // stops the statement after its first account, which ends the page without totals.
  SmallBooks statement;
  // A ledger of its own keeps the first stop's text and cancelled flag out of this check. The
  // by-program variant was chosen too, and nothing of it may follow the stopped page.
  const std::string printed = PrintChosen(statement, {ChooseIncomeAllAccounts, ChooseIncomeByProgram}, "abcd{ESC}y");
  EXPECT_EQ(printed, "\x0f" + Header(1, AllAccounts()) + "REVENUES" + CRLF + CRLF +
                         Account("510100  Grants", "100.00", "25.00", "400.00", "40.00") + "\f\x12");
  EXPECT_TRUE(statement.cancelled);
}

TEST(IncomeStatement, ADigitThatIsNotNumericEndsTheProgram) {
  struct Case { std::string number, message; };
  // The first number has a letter in the program digit, the second in the two fund digits; the
  // message names the part and quotes its text.
  const Case cases[] = {
      {"510A00", "FATAL CONVERSION ERROR -- PGM A"},
      {"5101X0", "FATAL CONVERSION ERROR -- FUND X0"},
  };
  for (const Case& c : cases) {
    ReportLedger p;
    p.Add(c.number, "Damaged", "C", 1);
    // Only the all-accounts statement is chosen, yet the program and fund digits must be numeric
    // for it as well.
    const std::string printed = PrintChosen(p, {ChooseIncomeAllAccounts});
    // 0 means that the program ended itself without an error number; a report that returns
    // normally leaves -1.
    EXPECT_EQ(p.status, 0) << c.number << printed;
    EXPECT_EQ(p.f.t.RowText(24), Line({{9, c.message}})) << c.number;
    EXPECT_FALSE(p.f.ledger.files.accountFilesOpen);
  }
}

TEST(IncomeStatement, OnTheSampleLedgerNetIncomeIsRevenuesLessExpenses) {
  ReportLedger p;
  WriteSampleLedger(p.f.t.dos);
  Real6 revenuePeriod, revenueYear, expensePeriod, expenseYear;
  // This is the fixture's AllAccounts, which gives account records, not the function above that
  // builds a header line.
  for (const AccountRecord& a : p.f.AllAccounts()) {
    if (a.accountNumber[0] == '5') {
      revenuePeriod += a.periodBalance;
      revenueYear += a.yearToDateBalance;
    } else if (a.accountNumber[0] == '6') {
      expensePeriod += a.periodBalance;
      expenseYear += a.yearToDateBalance;
    }
  }
  const std::string printed = PrintChosen(p, {ChooseIncomeAllAccounts});
  const std::string netIncome = Line({{1, "        NET INCOME"},
                                      Ending(49, FormatThousands(revenuePeriod - expensePeriod, 15, 2))});
  // The line end in front ties the match to the start of a line; the two characters it takes are
  // skipped again below.
  const size_t at = printed.find(CRLF + netIncome);
  ASSERT_NE(at, std::string::npos) << printed;
  const std::string line = printed.substr(at + 2, printed.find(CRLF, at + 2) - at - 2);
  // Columns 81 to 95 are the 15 characters from index 80, the field in which the year's amount
  // ends at 95.
  EXPECT_EQ(line.substr(95 - 15, 15), Line({Ending(15, FormatThousands(revenueYear - expenseYear, 15, 2))}));
}

}  // namespace
}  // namespace tf
