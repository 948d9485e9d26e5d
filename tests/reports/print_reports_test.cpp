// Main-menu choice 2: the selection screen, the run of the chosen reports around one
// opening of the data files, and stopping.
#include <gtest/gtest.h>

#include "tests/reports/report_fixture.h"

namespace tf {
namespace {

std::string Enters(int n) {
  std::string keys;
  for (int i = 0; i < n; ++i) keys += "{ENTER}";
  return keys;
}

struct SelectionLedger : ReportLedger {
  SelectionLedger() {
    Add("100100", "Cash", "D", 10);
    Add("510100", "Grants", "C", 10, 120, 10);
    f.ledger.control.accountsUsed = -1;  // recounted when the files are opened
  }
  bool FilesWereOpened() const { return f.ledger.control.accountsUsed == 3; }
  bool FilesAreClosed() const { return !f.ledger.files.accountFilesOpen && !f.ledger.files.index.file.open; }
};

TEST(ReportSelection, TheScreenOffersThirteenReportsAllAnsweredNo) {
  SelectionLedger s;
  EXPECT_EQ(s.Choose(""), 0);  // the keys end at field 1
  const TestDos& t = s.f.t;
  EXPECT_EQ(t.RowText(1), Line({{28, "PRINT REPORTS"}}));
  EXPECT_EQ(t.RowText(3), Line({{5, "Type \"Y\" next to each report you wish to print.  \"No\" will be"}}));
  EXPECT_EQ(t.RowText(4), Line({{5, "assumed if you just press ENTER.   Press ESC to cancel."}}));
  EXPECT_EQ(t.RowText(6), Line({{13, "Trial Balance .........................."}, {54, "NO"}}));
  EXPECT_EQ(t.RowText(8), Line({{13, "Budget Variance Report"}}));
  EXPECT_EQ(t.RowText(13), Line({{13, "Income Statement"}}));
  EXPECT_EQ(t.RowText(16), Line({{13, "  by funding source ...................."}, {54, "NO"}}));
  EXPECT_EQ(t.RowText(18), "");
  EXPECT_EQ(t.RowText(22), Line({{13, "Transaction Journal ...................."}, {54, "NO"}}));
  for (int row : {6, 7, 9, 10, 11, 12, 14, 15, 16, 17, 19, 20, 22}) EXPECT_EQ(t.Row(row).substr(53, 3), "NO ") << row;
  EXPECT_FALSE(s.FilesWereOpened());
}

TEST(ReportSelection, EnterThroughEveryFieldPrintsNothingButOpensAndClosesTheFiles) {
  SelectionLedger s;
  EXPECT_EQ(s.Choose(Enters(13) + " "), -1);
  EXPECT_EQ(s.f.t.printer.data, "");
  EXPECT_TRUE(s.FilesWereOpened());
  EXPECT_TRUE(s.FilesAreClosed());
  EXPECT_EQ(s.f.con.fieldStep, 1);
}

TEST(ReportSelection, EscapePrintsNothingAndOpensNothing) {
  for (const std::string& keys : {std::string("{ESC}"), std::string("y{ENTER}{ESC}"), Enters(13) + "{ESC}"}) {
    SelectionLedger s;
    EXPECT_EQ(s.Choose(keys), -1) << keys;
    EXPECT_EQ(s.f.t.printer.data, "") << keys;
    EXPECT_FALSE(s.FilesWereOpened()) << keys;
    EXPECT_EQ(s.f.con.fieldStep, 1) << keys;
  }
}

TEST(ReportSelection, UpArrowAtThePauseGoesBackToTheFields) {
  SelectionLedger s;
  std::string ups;
  for (int i = 0; i < 13; ++i) ups += "{UP}";  // from the pause back to field 1
  EXPECT_EQ(s.Choose(Enters(13) + ups + "y" + Enters(12)), 0);  // the keys end at the pause
  EXPECT_EQ(s.f.t.Row(6).substr(53, 3), "YES");
  EXPECT_EQ(s.f.t.RowText(24), Line({{14, "PRESS SPACE BAR TO CONTINUE OR UP-ARROW TO GO BACK"}}));
  SelectionLedger go;
  EXPECT_EQ(go.Choose(Enters(13) + ups + "y" + Enters(12) + " "), -1);
  EXPECT_TRUE(go.f.t.printer.data.starts_with("\x0f" "Hillside Community Services"));  // the trial balance
  EXPECT_EQ(go.f.t.printer.data.find("BUDGET LISTING"), std::string::npos);
}

TEST(ReportSelection, TwoReportsRunInOrderEachOnItsOwnPages) {
  SelectionLedger s;
  EXPECT_EQ(s.Choose("yy" + Enters(11) + " "), -1);
  const std::string& printed = s.f.t.printer.data;
  // The trial balance ends its page and sends its compress-off code; the budget
  // listing then starts at once with its own page 1.
  const std::string between = "\f\x12" + Line({{1, "Hillside Community Services"}, {71, "Page"}, Ending(80, "1")});
  const size_t at = printed.find(between);
  ASSERT_NE(at, std::string::npos) << printed;
  EXPECT_NE(printed.substr(0, at).find("TRIAL BALANCE"), std::string::npos);
  EXPECT_NE(printed.substr(at).find("BUDGET LISTING"), std::string::npos);
  EXPECT_TRUE(printed.ends_with("\f"));
  EXPECT_TRUE(s.FilesAreClosed());
  // Each report is a print job of its own, its compress-off code included.
  EXPECT_EQ(s.f.t.printer.jobEnds, (std::vector<size_t>{at + 2, printed.size()}));
}

TEST(ReportSelection, IncomeStatementsComeBeforeTheBalanceSheet) {
  SelectionLedger s;
  // Fields 7 (income statement, all accounts) and 10 (balance sheet).
  EXPECT_EQ(s.Choose(Enters(6) + "y{ENTER}{ENTER}y" + Enters(3) + " "), -1);
  const std::string& printed = s.f.t.printer.data;
  const size_t income = printed.find("INCOME STATEMENT"), balance = printed.find("BALANCE SHEET");
  ASSERT_NE(income, std::string::npos) << printed;
  ASSERT_NE(balance, std::string::npos) << printed;
  EXPECT_LT(income, balance);
  EXPECT_EQ(printed.find("TRIAL BALANCE"), std::string::npos);
}

TEST(ReportSelection, TheVarianceReportRunsBetweenTheBudgetListingAndTheIncomeStatements) {
  SelectionLedger s;
  // Fields 2 (budget listing), 3 (variance, all accounts) and 7 (income statement).
  EXPECT_EQ(s.Choose("{ENTER}yy" + Enters(3) + "y" + Enters(6) + " "), -1);
  const std::string& printed = s.f.t.printer.data;
  const size_t listing = printed.find("BUDGET LISTING"), variance = printed.find("BUDGET VARIANCE REPORT"),
               income = printed.find("INCOME STATEMENT");
  ASSERT_NE(variance, std::string::npos) << printed;
  EXPECT_LT(listing, variance);
  EXPECT_LT(variance, income);
  EXPECT_NE(income, std::string::npos);
}

TEST(ReportSelection, YesToStopNowEndsThisReportAndEveryLaterOne) {
  SelectionLedger s;
  // Esc is waiting when the trial balance looks before its first account.
  EXPECT_EQ(s.Choose("yy" + Enters(11) + " {ESC}y"), -1);
  EXPECT_EQ(s.f.t.printer.data, "\x0f\f\x12");
  EXPECT_TRUE(s.FilesAreClosed());
}

TEST(ReportSelection, AHangUpAtTheStopQuestionClosesTheFiles) {
  SelectionLedger s;
  // The keys end while "STOP NOW? (Y/N)" waits: what was printed is out, and the files
  // are closed as the orderly path closes them.
  EXPECT_EQ(s.Choose("y" + Enters(12) + " {ESC}"), 0);
  EXPECT_EQ(s.f.t.printer.data, "\x0f");
  EXPECT_TRUE(s.FilesAreClosed());
  EXPECT_EQ(s.f.t.RowText(7), Line({{9, "STOP NOW? (Y/N)"}}));
}

TEST(ReportSelection, MainMenuChoiceTwoReachesTheSelection) {
  SelectionLedger s;
  Ledger& l = s.f.ledger;
  l.menuActions = ReportMenuActions();
  s.f.t.Keys("{ESC}");
  EXPECT_EQ(RunToEnd(s.f.t.dos, [&] { RunMenuChoice(l, 2); }), -1);
  EXPECT_EQ(s.f.t.RowText(1), Line({{28, "PRINT REPORTS"}}));
  EXPECT_EQ(s.f.con.fieldStep, 1);
}

}  // namespace
}  // namespace tf
