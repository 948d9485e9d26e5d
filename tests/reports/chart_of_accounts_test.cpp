// The chart of accounts, byte for byte from its layout: the side in column 42 or 44,
// the program digit in 54, the fund in 66-67, class titles, the counts line.
#include <gtest/gtest.h>

#include "tests/reports/report_fixture.h"

namespace tf {
namespace {

// Builds the expected chart from small text pieces and compares it with the bytes the report sent
// to the printer. Each test fills a ReportLedger, whose Print runs the report with scripted keys
// and returns what was printed. The ledger already holds account 400000, so that account stands in
// the expected text and in the counts without being added.
const std::string Headings = "ACCT #  TITLE                           Dr/Cr     Service     Funding" + CRLF +
                             "                                                  Program      Source" + CRLF;

// On page 1 the blank line under the headings is the CRLF that opens the first class title. A
// later page can begin in the middle of a class, with an account line, so the header brings its
// own.
std::string Header(int page) {
  return Line({{1, "Hillside Community Services"}, {63, "Page"}, Ending(72, std::to_string(page))}) + CRLF +
         Line({{1, "12-3456789"}, {30, "CHART OF ACCOUNTS"}, {59, TestRunStamp}}) + CRLF + CRLF + Headings +
         (page > 1 ? CRLF : "");
}
std::string Title(const std::string& title) { return CRLF + title + CRLF + CRLF; }
std::string Account(const std::string& label, char side, char program, const std::string& fund) {
  return Line({{1, label}, {side == 'D' ? 42 : 44, std::string(1, side)}, {54, std::string(1, program)},
               {66, fund}}) +
         CRLF;
}
std::string CountsLine(int used) {
  return "Maximum number of accounts: 32000   Number used: " + FixedText(used, 5, 0) +
         "   Number left: " + FixedText(32000 - used, 5, 0) + CRLF;
}

TEST(ChartOfAccounts, EveryAccountUnderItsClassTitleThenTheCounts) {
  ReportLedger p;
  p.Add("100100", "Cash", "D", 0);
  p.Add("510100", "Grants", "C", 0);
  p.Add("612305", "Rent", "D", 0);
  // The account numbers give the last two columns: 510100 has 1 as its fourth digit and 00 as its
  // last two. Three accounts are added, and 400000 makes the count 4.
  const std::string expected = Header(1) + Title("ASSETS") + Account("100100  Cash", 'D', '1', "00") +
                               Title("CLEARING ACCOUNTS") +
                               Account("400000  Interfund Clearing Account", 'C', '0', "00") + Title("REVENUES") +
                               Account("510100  Grants", 'C', '1', "00") + Title("EXPENSES") +
                               Account("612305  Rent", 'D', '3', "05") + CRLF + CountsLine(4) + "\f";
  const std::string printed = p.Print(PrintChartOfAccounts);
  EXPECT_EQ(printed, expected);
  // 612305 "D": D in column 42, 3 in column 54, 05 in columns 66-67, nothing after.
  const std::string rent = "612305  Rent" + std::string(29, ' ') + "D  " + std::string(9, ' ') + "3" +
                           std::string(11, ' ') + "05" + CRLF;
  EXPECT_NE(printed.find(rent), std::string::npos);
  EXPECT_EQ(p.f.t.RowText(3), Line({{9, "Printing Chart of Accounts"}}));
}

TEST(ChartOfAccounts, ALedgerOfOnlyTheClearingAccount) {
  ReportLedger p;
  EXPECT_EQ(p.Print(PrintChartOfAccounts),
            Header(1) + Title("CLEARING ACCOUNTS") + Account("400000  Interfund Clearing Account", 'C', '0', "00") +
                CRLF + CountsLine(1) + "\f");
}

TEST(ChartOfAccounts, PageTwoHasTheBlankLineAfterItsHeadings) {
  ReportLedger p;
  p.f.FillWithAssets(53);  // 100001 to 100052: page 1 holds 51 of them under its 8 lines
  const std::string printed = p.Print(PrintChartOfAccounts);
  // Page 1 has 5 header lines, 3 for the class title and 51 accounts; the 52nd asset opens page 2
  // without the class title being repeated.
  const std::string turn = Account("100051  Asset 51", 'D', '0', "51") + "\f" + Header(2) +
                           Account("100052  Asset 52", 'D', '0', "52") + Title("CLEARING ACCOUNTS");
  EXPECT_NE(printed.find(turn), std::string::npos) << printed;
  EXPECT_TRUE(printed.ends_with(CRLF + CountsLine(53) + "\f"));
}

TEST(ChartOfAccounts, AStopEndsWithoutTheCountsLine) {
  ReportLedger stop, go;
  EXPECT_EQ(stop.Print(PrintChartOfAccounts, "{ESC}y"), "\f");  // stopped before the first account
  EXPECT_TRUE(stop.cancelled);
  // Answering n goes on with the printing, so the counts line is reached and the report is not
  // marked as cancelled.
  EXPECT_TRUE(go.Print(PrintChartOfAccounts, "{ESC}n").ends_with(CountsLine(1) + "\f"));
  EXPECT_FALSE(go.cancelled);
}

}  // namespace
}  // namespace tf
