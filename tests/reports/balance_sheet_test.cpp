// The balance sheet, byte for byte from its layout: amounts ending at 49, percentages
// of total assets ending at 77 with "%" at 78, group subtotals at 68, the closing
// lines, and the year's net income carried into the fund balances.
#include <gtest/gtest.h>

#include <functional>

#include "tests/reports/report_fixture.h"
#include "sample/sample_ledger.h"

namespace tf {
namespace {

std::string Header() {
  return Line({{1, "Hillside Community Services"}, {69, "Page"}, Ending(78, "1")}) + CRLF +
         Line({{1, "12-3456789"}, {32, "BALANCE SHEET"}, {65, TestRunStamp}}) + CRLF +
         Line({{32, "at  7/15/1989"}, Ending(78, "Last Tran: 42")}) + CRLF + CRLF;
}
std::string Amount(const std::string& label, int column, const std::string& amount, const std::string& pct) {
  return Line({{1, label}, Ending(column, amount), Ending(77, pct), {78, "%"}}) + CRLF;
}
std::string Account(const std::string& label, const std::string& amount, const std::string& pct) {
  return Amount(label, 49, amount, pct);
}
std::string Subtotal(const std::string& prefix, const std::string& amount, const std::string& pct) {
  return Amount(prefix + "     -- Total ---", 68, amount, pct);
}
std::string Closing(const std::string& label, const std::string& amount, const std::string& pct) {
  return CRLF + Amount(label, 49, amount, pct) + CRLF;
}
std::string Title(const std::string& title) { return title + CRLF + CRLF; }

// Assets 1,550 (a contra-asset among them), liabilities 300, fund balances 1,250 once
// the revenue of program 1, fund 00 is carried into 300100 and the expense of program
// 2, fund 05 (which has no fund balance account) into the clearing account.
struct Books : ReportLedger {
  explicit Books(double cash = 1050) {
    Add("100100", "Cash", "D", cash);
    Add("100200", "Equipment", "D", 1000);
    Add("100300", "Accumulated depreciation", "C", 500);
    Add("200100", "Payables", "C", 300);
    Add("300100", "Fund balance - program 1", "C", 1000);
    Add("300101", "Fund balance - program 1 b", "C", 200);
    Add("510100", "Grants", "C", 100);
    Add("620205", "Rent", "D", 50);
  }
  std::string Print(std::string_view keys = "") { return ReportLedger::Print(PrintBalanceSheet, keys); }
};

TEST(BalanceSheet, AssetsLiabilitiesAndFundBalancesWithNetIncomeCarriedIn) {
  Books p;
  const std::string expected =
      Header() + Title("ASSETS") + Account("100100  Cash", "1,050.00", "67.74") +
      Account("100200  Equipment", "1,000.00", "64.52") +
      Account("100300  Accumulated depreciation", "-500.00", "-32.26") +  // a contra-asset
      Subtotal("100", "1,550.00", "100.00") + Closing("TOTAL ASSETS", "1,550.00", "100.00") + Title("LIABILITIES") +
      Account("200100  Payables", "300.00", "19.35") + Closing("TOTAL LIABILITIES", "300.00", "19.35") +
      Title("FUND BALANCES") + Account("300100  Fund balance - program 1", "1,100.00", "70.97") +  // 1,000 + 100
      Account("300101  Fund balance - program 1 b", "200.00", "12.90") + Subtotal("300", "1,300.00", "83.87") +
      Account("400000  Interfund Clearing Account", "-50.00", "-3.23") +  // the expense without its fund
      Closing("TOTAL FUND BALANCES", "1,250.00", "80.65") +
      Closing("TOTAL LIABILITIES AND FUND BALANCES", "1,550.00", "100.00") + "\f";  // in balance: no adjustment
  EXPECT_EQ(p.Print(), expected);
  EXPECT_EQ(p.f.t.RowText(3), Line({{9, "Printing Balance Sheet"}}));
}

// The adjustment's percentage of total assets rounds to nothing and keeps its sign.
TEST(BalanceSheet, ALedgerOutOfBalancePrintsTheAdjustment) {
  struct Case { double cash; std::string adjustment, percent; };
  for (const Case& c : {Case{1050.01, "0.01", "0.00"}, Case{1049.99, "-0.01", "-0.00"}}) {
    Books p(c.cash);
    const std::string printed = p.Print();
    const std::string tail = Closing("Balancing adjustment", c.adjustment, c.percent) + "\f";
    EXPECT_TRUE(printed.ends_with(tail)) << printed;
  }
}

// A title of 28 characters ends in column 36; an amount of 13 characters ending in
// column 49 would start in column 37 and touch it, so it keeps one space and ends in
// 50, and its percentage moves with it; the lines that fit stay at their columns.
TEST(BalanceSheet, AnAmountThatWouldTouchItsTitleKeepsOneSpace) {
  ReportLedger p;
  const std::string title = "Allowance for doubtful loans";  // 28 characters
  ASSERT_EQ(title.size(), 28u);
  p.Add("100100", title, "C", 1234567.89);
  const std::string printed = p.Print(PrintBalanceSheet);
  const std::string moved = Line({{1, "100100  " + title + " -1,234,567.89"}, Ending(78, "100.00"), {79, "%"}});
  EXPECT_NE(printed.find(Title("ASSETS") + moved + CRLF), std::string::npos) << printed;
  EXPECT_NE(printed.find(Closing("TOTAL ASSETS", "-1,234,567.89", "100.00")), std::string::npos) << printed;
}

TEST(BalanceSheet, WithoutAssetsEveryPercentIsALonePercentSign) {
  ReportLedger p;
  p.Add("200100", "Payables", "C", 300);
  p.Add("300100", "Fund balance", "C", -300);
  const std::string printed = p.Print(PrintBalanceSheet);
  const std::string lone = Line({{1, "200100  Payables"}, Ending(49, "300.00"), {78, "%"}}) + CRLF;
  // Payables stand under their own title, after the assets' empty section.
  EXPECT_NE(printed.find(Title("ASSETS") + Closing("TOTAL ASSETS", "0.00", "") + Title("LIABILITIES") + lone),
            std::string::npos)
      << printed;
  EXPECT_NE(printed.find(Line({{1, "TOTAL LIABILITIES AND FUND BALANCES"}, Ending(49, "0.00"), {78, "%"}})),
            std::string::npos);
}

// Each section stands under its own title with its total, 0.00 when it has no account:
// a board member must not read the fund balances as a debt.
TEST(BalanceSheet, ASectionWithoutAccountsKeepsItsTitleAndTotal) {
  struct Case {
    std::string name;
    std::function<void(ReportLedger&)> books;
    std::string body;
  };
  const std::string clearing = "400000  Interfund Clearing Account";
  const Case cases[] = {
      {"no liabilities",
       [](ReportLedger& p) {
         p.Add("100100", "Cash", "D", 1000);
         p.Add("300100", "Fund balance", "C", 900);
         p.Add("510100", "Grants", "C", 100);
       },
       Title("ASSETS") + Account("100100  Cash", "1,000.00", "100.00") + Closing("TOTAL ASSETS", "1,000.00", "100.00") +
           Title("LIABILITIES") + Closing("TOTAL LIABILITIES", "0.00", "0.00") + Title("FUND BALANCES") +
           Account("300100  Fund balance", "1,000.00", "100.00") + Account(clearing, "0.00", "0.00") +
           Closing("TOTAL FUND BALANCES", "1,000.00", "100.00") +
           Closing("TOTAL LIABILITIES AND FUND BALANCES", "1,000.00", "100.00")},
      {"only the clearing account",
       [](ReportLedger& p) { p.Add("620100", "Rent", "D", 50); },  // charged to the clearing account
       Title("ASSETS") + Closing("TOTAL ASSETS", "0.00", "") + Title("LIABILITIES") +
           Closing("TOTAL LIABILITIES", "0.00", "") + Title("FUND BALANCES") + Account(clearing, "-50.00", "") +
           Closing("TOTAL FUND BALANCES", "-50.00", "") + Closing("TOTAL LIABILITIES AND FUND BALANCES", "-50.00", "") +
           Closing("Balancing adjustment", "50.00", "")},
  };
  for (const Case& c : cases) {
    ReportLedger p;
    c.books(p);
    EXPECT_EQ(p.Print(PrintBalanceSheet), Header() + c.body + "\f") << c.name;
  }
}

TEST(BalanceSheet, AMissingClearingAccountEndsTheProgram) {
  Books p;
  p.f.DeleteIndexKey("400000");
  EXPECT_EQ(p.Print(), "");
  EXPECT_EQ(p.status, 0);
  // The account found where 400000 must follow the fund balances.
  EXPECT_EQ(p.f.t.RowText(24), Line({{9, "FATAL ERROR -- ACCT # NOT FOUND -- 510100"}}));
  EXPECT_FALSE(p.f.ledger.files.accountFilesOpen);
}

TEST(BalanceSheet, ADigitThatIsNotNumericEndsTheProgram) {
  struct Case { std::string number, message; };
  const Case cases[] = {
      {"300A00", "FATAL CONVERSION ERROR -- PGM A"},   // a fund balance
      {"6101X0", "FATAL CONVERSION ERROR -- FUND X0"},  // an expense
  };
  for (const Case& c : cases) {
    Books p;
    p.Add(c.number, "Damaged", "C", 1);
    EXPECT_EQ(p.Print(), "") << c.number;
    EXPECT_EQ(p.status, 0) << c.number;
    EXPECT_EQ(p.f.t.RowText(24), Line({{9, c.message}})) << c.number;
    EXPECT_FALSE(p.f.ledger.files.accountFilesOpen) << c.number;
  }
}

TEST(BalanceSheet, AStopEndsThePageAtOnce) {
  Books p;
  EXPECT_EQ(p.Print("{ESC}y"), "\f");  // stopped while the net income is carried
  EXPECT_TRUE(p.cancelled);
}

TEST(BalanceSheet, OtherFundBalanceAccountsPrintTheirOwnBalance) {
  Books p;
  // 310100 shares program 1 and fund 00 with 300100 but is not where income goes.
  p.Add("310100", "Board-designated fund", "C", 75);
  p.Add("100400", "Investments", "D", 75);  // assets 1,625
  const std::string printed = p.Print();
  EXPECT_NE(printed.find(Account("300100  Fund balance - program 1", "1,100.00", "67.69")), std::string::npos) << printed;
  EXPECT_NE(printed.find(Account("310100  Board-designated fund", "75.00", "4.62")), std::string::npos);
  EXPECT_EQ(printed.find("Balancing adjustment"), std::string::npos);
}

TEST(BalanceSheet, TheSampleLedgerBalances) {
  ReportLedger p;
  WriteSampleLedger(p.f.t.dos);
  const std::string printed = p.Print(PrintBalanceSheet);
  EXPECT_EQ(printed.find("Balancing adjustment"), std::string::npos);
  auto amountOf = [&](const std::string& label) {
    const size_t at = printed.find(CRLF + label + " ");
    if (at == std::string::npos) return std::string();
    const std::string amount = printed.substr(at + 2 + label.size(), 49 - label.size());
    return amount.substr(amount.find_first_not_of(' '));
  };
  EXPECT_NE(amountOf("TOTAL ASSETS"), "");
  EXPECT_EQ(amountOf("TOTAL ASSETS"), amountOf("TOTAL LIABILITIES AND FUND BALANCES")) << printed;
}

}  // namespace
}  // namespace tf
