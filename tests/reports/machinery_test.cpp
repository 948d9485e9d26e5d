// The printer machinery every report shares: placing, the header pieces, pages of 66
// lines, the compressed-print codes, stopping, and the program and fund lists.
#include <gtest/gtest.h>

#include "reports/printer_output.h"
#include "reports/report_header.h"
#include "reports/report_lists.h"
#include "tests/reports/report_fixture.h"

namespace tf {
namespace {

TEST(ReportPieces, TextsAndAmountsArePlacedByColumn) {
  EXPECT_EQ(PlaceAt("ab", 5, "X"), "ab  X");
  EXPECT_EQ(PlaceAt("abcdef", 5, "X"), "abcdefX");  // already past the column
  EXPECT_EQ(EndAt("", 10, "5.00"), "      5.00");
  EXPECT_EQ(EndAt("123456789", 10, "5.00"), "1234567895.00");  // no space when the text reaches
  EXPECT_EQ(AmountEndingAt({"x"}, 55, Real6(1234567.891)).text, "x" + std::string(55 - 1 - 12, ' ') + "1,234,567.89");
  EXPECT_EQ(AmountEndingAt({}, 12, Real6(-5.0)).text, "       -5.00");
  EXPECT_EQ(AmountEndingAt({}, 4, Real6(0.0)).text, "0.00");
}

// A figure that would touch the text before it keeps one space from it, and what
// follows moves right as far; figures that fit stand at their columns.
TEST(ReportPieces, AFigureKeepsOneSpaceFromTheTextBeforeIt) {
  struct Case {
    std::string before;
    int column;
    std::string figure;
    std::string text;
    int shift;
  };
  const Case cases[] = {
      {"", 10, "5.00", "      5.00", 0},
      {"12345", 10, "5.00", "12345 5.00", 0},        // a space is left: it fits
      {"123456", 10, "5.00", "123456 5.00", 1},      // it would touch
      {"123456789", 10, "5.00", "123456789 5.00", 4},  // it would overlap
      {"12345678 ", 10, "5.00", "12345678 5.00", 3},   // a blank already ends the text
      {"", 3, "1,234.00", "1,234.00", 5},            // wider than its column, at the start
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.before + "|" + k.figure);
    const FigureLine line = FigureEndingAt({k.before}, k.column, k.figure);
    EXPECT_EQ(line.text, k.text);
    EXPECT_EQ(line.shift, k.shift);
  }
  // Once a figure moved, the rest of the line keeps its distances.
  FigureLine line = AmountEndingAt({"TOTAL"}, 16, Real6(-22390.27));  // columns 7-16
  line = AmountEndingAt(std::move(line), 28, Real6(2455551.00));      // would start in column 17
  line = PercentEndingAt(std::move(line), 35, "-101%");               // ends in 36, not 35
  EXPECT_EQ(line.text, "TOTAL -22,390.27 2,455,551.00   -101%");
  EXPECT_EQ(line.shift, 1);
  EXPECT_EQ(PercentEndingAt({"x"}, 5, "%").text, "x    %");  // a "%" alone after the column
  EXPECT_EQ(PercentEndingAt({"x"}, 5, "***").text, "x ***");
  EXPECT_EQ(PercentEndingAt({"abcd"}, 5, "12%").text, "abcd 12%");
}

TEST(ReportPieces, RunStampShowsDateAndTimeInAtMostFourteenCharacters) {
  struct Case { DosDateTime at; std::string stamp; };
  const Case cases[] = {
      {{1990, 1, 5, 5, 9, 5}, "1/5/90  9:05"},
      {{1989, 12, 21, 4, 14, 30}, "12/21/89 14:30"},
      {{2003, 3, 4, 2, 0, 7}, "3/4/03 00:07"},  // the hour after midnight
  };
  for (const Case& c : cases) {
    TestDos t;
    t.clock = VirtualClock(c.at);
    EXPECT_EQ(RunStamp(t.dos), c.stamp);
  }
}

TEST(ReportPieces, EmployerNumberAndHeaderTexts) {
  ControlRecord c;
  c.federalEmployerId = "123456789";
  EXPECT_EQ(EmployerIdText(c), "12-3456789");
  c.federalEmployerId = "";
  EXPECT_EQ(EmployerIdText(c), "-");
  c.lastTransactionNumber = 0;
  EXPECT_EQ(LastTranText(c), "Last Tran: 0");
  c.lastProcessingDate = {1989, 7, 5};
  EXPECT_EQ(EffectiveDateText(c), "Eff. date:  7/ 5/1989");
  c.lastProcessingDate = {};
  EXPECT_EQ(EffectiveDateText(c), "Eff. date: MM/DD/YYYY");
}

TEST(ReportHeaders, EveryReportPlacesItsPieces) {
  ReportLedger p;
  Reports r(p.f.ledger);
  p.f.ledger.control = p.control;  // Hillside Community Services, 12-3456789, 7/15/1989, 42
  const std::string name = "Hillside Community Services", id = "12-3456789";
  const std::string effective = "Eff. date:  7/15/1989", last = "Last Tran: 42";
  struct Case {
    ReportKind kind;
    std::string line1, line2, line3;
    bool hasLine3;
  };
  const Case cases[] = {
      {ReportKind::TrialBalance, Line({{1, name}, {123, "Page"}}),
       Line({{1, id}, {60, "TRIAL BALANCE"}, {119, TestRunStamp}}), Line({{1, effective}, Ending(132, last)}), true},
      {ReportKind::BudgetListing, Line({{1, name}, {71, "Page"}}),
       Line({{1, id}, {36, "BUDGET LISTING"}, {67, TestRunStamp}}), "", false},
      {ReportKind::BudgetVariance, Line({{1, name}, {57, "BUDGET VARIANCE REPORT"}, {123, "Page"}}),
       Line({{1, id}, {57, "Sub title"}, {119, TestRunStamp}}), Line({{1, effective}, Ending(132, last)}), true},
      {ReportKind::IncomeStatement, Line({{1, name}, {60, "INCOME STATEMENT"}, {123, "Page"}}), "Sub title",
       Line({Ending(132, last)}), true},
      {ReportKind::BalanceSheet, Line({{1, name}, {69, "Page"}}),
       Line({{1, id}, {32, "BALANCE SHEET"}, {65, TestRunStamp}}), Line({{32, "at  7/15/1989"}, Ending(78, last)}),
       true},
      {ReportKind::ChartOfAccounts, Line({{1, name}, {63, "Page"}}),
       Line({{1, id}, {30, "CHART OF ACCOUNTS"}, {59, TestRunStamp}}), "", false},
      {ReportKind::SystemControl, Line({{1, name}, {63, "Page"}}),
       Line({{1, id}, {28, "SYSTEM CONTROL INFORMATION"}, {59, TestRunStamp}}), "", false},
      {ReportKind::Journal, Line({{1, name}, {123, "Page"}}),
       Line({{1, id}, {55, "TRANSACTION JOURNAL"}, {119, TestRunStamp}}), Line({{1, effective}, Ending(132, last)}),
       true},
  };
  for (const Case& c : cases) {
    const ReportHeader h = BuildReportHeader(r, c.kind, "Sub title");
    EXPECT_EQ(h.line1, c.line1) << int(c.kind);
    EXPECT_EQ(h.line2, c.line2) << int(c.kind);
    EXPECT_EQ(h.hasLine3, c.hasLine3) << int(c.kind);
    if (c.hasLine3) {
      EXPECT_EQ(h.line3, c.line3) << int(c.kind);
    }
    EXPECT_EQ(int(h.line1.size()) + 6, PageWidth(c.kind)) << int(c.kind);  // the page number ends the page
  }
}

// A report of `body` lines under a two-line header.
std::string PrintPlainReport(ReportLedger& p, int body, bool formFeed) {
  Ledger& l = p.f.ledger;
  l.control = p.control;
  l.control.printerFlags = formFeed ? 1 : 0;
  Reports r(l);
  StartReport(r, [&r] { PrintPageHeader(r, {"HEAD", "second"}); });
  for (int i = 0; i < body; ++i) PrintLine(r, "x" + std::to_string(i + 1), 1);
  EjectPage(r);
  return p.f.t.printer.data;
}

std::string BodyLines(int from, int to) {
  std::string s;
  for (int i = from; i <= to; ++i) s += "x" + std::to_string(i) + CRLF;
  return s;
}

TEST(ReportPages, APageEndsWithAFormFeedOrLineEndsToSixtySix) {
  const std::string header1 = "HEAD     1" + CRLF + "second" + CRLF;
  ReportLedger off;
  // 2 header lines and 18 body lines: 20 lines, 46 line ends make the 66.
  EXPECT_EQ(PrintPlainReport(off, 18, false), header1 + BodyLines(1, 18) + Lines(46));
  ReportLedger on;
  EXPECT_EQ(PrintPlainReport(on, 18, true), header1 + BodyLines(1, 18) + "\f");
}

TEST(ReportPages, ALineStartsANewPageOnceMoreThanFiftyEightAreUsed) {
  ReportLedger p;
  // Lines 3 to 59 of page 1 take 57 body lines (the 57th starts with 58 used), then
  // seven line ends complete the 66, and page 2 repeats the header with its number.
  const std::string expected = "HEAD     1" + CRLF + "second" + CRLF + BodyLines(1, 57) + Lines(7) + "HEAD     2" + CRLF +
                               "second" + CRLF + BodyLines(58, 60) + Lines(66 - 5);
  EXPECT_EQ(PrintPlainReport(p, 60, false), expected);
}

struct StopCase {
  std::string keys;
  bool resend, compressed;
  bool stops;
  std::string printed;
};

TEST(ReportStop, EscapeAsksAndNoResendsTheCompressCodes) {
  const StopCase cases[] = {
      {"{ESC}n", true, true, false, "\x1b\x0f"},  // printing goes on with the codes again
      {"{ESC}n", false, true, false, ""},
      {"{ESC}n", true, false, false, ""},  // compressed print off
      {"{ESC}y", true, true, true, ""},
      {"a", true, true, false, ""},  // any other key is thrown away
      {"", true, true, false, ""},
  };
  for (const StopCase& c : cases) {
    ReportLedger p;
    Ledger& l = p.f.ledger;
    l.control = p.control;
    l.control.compressOnCodes = "\x1b\x0f";
    l.control.compressedPrint = c.compressed;
    Reports r(l);
    p.f.t.Keys(c.keys);
    bool stopped = false;
    EXPECT_EQ(RunToEnd(p.f.t.dos, [&] { stopped = CheckStop(r, c.resend); }), -1) << c.keys;
    FlushPrinter(r);
    EXPECT_EQ(stopped, c.stops) << c.keys;
    EXPECT_EQ(r.reportsCancelled, c.stops) << c.keys;
    EXPECT_EQ(p.f.t.printer.data, c.printed) << c.keys;
    EXPECT_EQ(p.f.t.keyboard.Remaining(), 0u) << c.keys;
    const bool asked = c.keys.starts_with("{ESC}");
    EXPECT_EQ(p.f.t.speaker.tones.empty(), !asked) << c.keys;  // the error beep
    if (c.stops) {
      EXPECT_EQ(p.f.t.RowText(7), Line({{9, "STOP NOW? (Y/N)"}, {25, "YES"}}));
    } else {
      EXPECT_EQ(p.f.t.RowText(7), "") << c.keys;
    }
  }
}

TEST(ReportLists, ProgramsAndFundsOfRevenuesAndExpensesOnceEachAscending) {
  ReportLedger p;
  for (const char* number : {"100777", "300999", "519305", "510203", "620105", "610019", "530305"})
    p.Add(number, "Account", "C", 0);
  Reports r(p.f.ledger);
  OpenAccountFiles(p.f.ledger);
  BuildProgramList(r);
  BuildFundList(r);
  CloseAccountFiles(p.f.ledger);
  EXPECT_EQ(r.programList, (std::vector<char>{'0', '1', '2', '3'}));
  EXPECT_EQ(r.fundList, (std::vector<std::string>{"03", "05", "19"}));
}

TEST(ReportLists, NoRevenueOrExpenseAccountGivesEmptyLists) {
  ReportLedger p;
  Reports r(p.f.ledger);
  OpenAccountFiles(p.f.ledger);
  BuildProgramList(r);
  BuildFundList(r);
  CloseAccountFiles(p.f.ledger);
  EXPECT_TRUE(r.programList.empty());
  EXPECT_TRUE(r.fundList.empty());
}

}  // namespace
}  // namespace tf
