// The trial balance, byte for byte from its layout: debit column ending at 55, credit
// at 72, class totals, grand totals and the difference line.
#include <gtest/gtest.h>

#include "tests/reports/report_fixture.h"

namespace tf {
namespace {

const std::string Name = "Hillside Community Services";
const std::string ColumnHeadings = std::string(50, ' ') + "Debit           Credit       Adj: Debit      Adj: Credit          Notes";

std::string Header(int page) {
  std::string number = std::to_string(page);
  return Line({{1, Name}, {123, "Page"}, Ending(132, number)}) + CRLF +
         Line({{1, "12-3456789"}, {60, "TRIAL BALANCE"}, {119, TestRunStamp}}) + CRLF +
         Line({{1, "Eff. date:  7/15/1989"}, Ending(132, "Last Tran: 42")}) + CRLF + CRLF + ColumnHeadings + CRLF +
         (page > 1 ? CRLF : "");
}
std::string Debit(std::string text, std::string amount) { return Line({{1, text}, Ending(55, amount)}) + CRLF; }
std::string Credit(std::string text, std::string amount) { return Line({{1, text}, Ending(72, amount)}) + CRLF; }

TEST(TrialBalance, PrintsClassesTotalsAndGrandTotals) {
  ReportLedger p;
  p.Add("100100", "Cash", "D", 1500);
  p.Add("100200", "Accumulated depreciation", "C", 500);  // a contra-asset
  p.Add("510100", "Grants", "C", 2000);
  p.Add("610100", "Salaries", "D", 1000);
  const std::string expected =
      "\x0f" + Header(1) + CRLF + "ASSETS" + CRLF + CRLF +  //
      Debit("100100  Cash", "1,500.00") + Credit("100200  Accumulated depreciation", "500.00") + CRLF +
      Debit("        TOTAL", "1,000.00") + CRLF +  // the contra-asset reduces the debit-side total
      "CLEARING ACCOUNTS" + CRLF + CRLF + Credit("400000  Interfund Clearing Account", "0.00") + CRLF +
      Credit("        TOTAL", "0.00") + CRLF + "REVENUES" + CRLF + CRLF + Credit("510100  Grants", "2,000.00") + CRLF +
      Credit("        TOTAL", "2,000.00") + CRLF + "EXPENSES" + CRLF + CRLF + Debit("610100  Salaries", "1,000.00") +
      CRLF + Debit("        TOTAL", "1,000.00") + CRLF +
      Line({Ending(55, "2,500.00"), Ending(72, "2,500.00")}) + CRLF + CRLF +  // in balance: no difference line
      "\f\x12";
  EXPECT_EQ(p.Print(PrintTrialBalance), expected);
  EXPECT_EQ(p.f.t.RowText(3), Line({{9, "Printing Trial Balance Report"}}));
  EXPECT_EQ(p.f.t.RowText(5), Line({{9, "Press ESC to cancel"}}));
}

TEST(TrialBalance, TheDifferenceLineStandsOnTheLargerSide) {
  struct Case { double asset, liability; std::string difference; };
  const Case cases[] = {
      {100.01, 100, Line({Ending(55, "0.01")}) + CRLF},
      {100, 100.25, Line({Ending(72, "0.25")}) + CRLF},
      {100.000005, 100, ""},  // closer than 0.00001: no line
  };
  for (const Case& c : cases) {
    ReportLedger p;
    p.ChangeControl([](ControlRecord& r) { r.compressedPrint = false; });
    p.Add("100100", "Cash", "D", c.asset);
    p.Add("200100", "Payables", "C", c.liability);
    const std::string printed = p.Print(PrintTrialBalance);
    const std::string grand = Line({Ending(55, FormatThousands(Real6(c.asset), 15, 2)),
                                    Ending(72, FormatThousands(Real6(c.liability), 15, 2))}) + CRLF + CRLF;
    const size_t at = printed.find(grand);
    ASSERT_NE(at, std::string::npos) << c.difference;
    EXPECT_EQ(printed.substr(at + grand.size()), c.difference + "\f");  // and no compress codes
  }
}

TEST(TrialBalance, ADebitSideClassOutweighedByCreditsTotalsNegative) {
  ReportLedger p;
  p.Add("100100", "Cash", "D", 100);
  p.Add("100200", "Allowance", "C", 300);
  const std::string printed = p.Print(PrintTrialBalance);
  EXPECT_NE(printed.find(CRLF + Debit("        TOTAL", "-200.00") + CRLF + "CLEARING ACCOUNTS"), std::string::npos) << printed;
}

TEST(TrialBalance, ALongReportRepeatsItsHeaderWithTheNextPageNumber) {
  ReportLedger p;
  p.f.FillWithAssets(70);  // the clearing account and assets 100001 to 100069
  const std::string printed = p.Print(PrintTrialBalance);
  const size_t feed = printed.find('\f');
  ASSERT_NE(feed, std::string::npos);
  const std::string page1 = printed.substr(1, feed - 1);  // after the compress code
  // Page 1: the five header lines, "", "ASSETS" and its blank line, then accounts up
  // to the 59th line.
  EXPECT_EQ(page1.substr(0, Header(1).size()), Header(1));
  size_t lines = 0;
  for (size_t i = page1.find(CRLF); i != std::string::npos; i = page1.find(CRLF, i + 2)) ++lines;
  EXPECT_EQ(lines, 59u);
  EXPECT_TRUE(page1.ends_with(Debit("100051  Asset 51", "0.00")));  // the 51st account
  // Page 2 begins at once with its six header lines and goes on with the accounts.
  EXPECT_EQ(printed.substr(feed + 1, Header(2).size() + 20), Header(2) + Debit("100052  Asset 52", "0.00").substr(0, 20));
}

TEST(TrialBalance, NoTellsItToGoOnAndSendsTheCodesAgainYesStopsWithoutTotals) {
  ReportLedger go;
  go.Add("100100", "Cash", "D", 1);
  const std::string printed = go.Print(PrintTrialBalance, "{ESC}n");
  EXPECT_TRUE(printed.starts_with("\x0f\x0f" + Header(1))) << printed;
  EXPECT_FALSE(go.cancelled);

  ReportLedger stop;
  stop.Add("100100", "Cash", "D", 1);
  EXPECT_EQ(stop.Print(PrintTrialBalance, "{ESC}y"), "\x0f\f\x12");  // stopped before the first account
  EXPECT_TRUE(stop.cancelled);
}

TEST(TrialBalance, AnEmptyLedgerPrintsTheBlankLineAndZeroGrandTotals) {
  ReportLedger p;
  p.ChangeControl([](ControlRecord& r) { r.compressedPrint = false; });
  // The fixture's ledger always holds the clearing account; take it out of the index.
  p.f.DeleteIndexKey("400000");
  EXPECT_EQ(p.Print(PrintTrialBalance), Header(1) + CRLF + Line({Ending(55, "0.00"), Ending(72, "0.00")}) + CRLF +
                                            CRLF + "\f");
}

}  // namespace
}  // namespace tf
