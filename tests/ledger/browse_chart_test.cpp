// The chart of accounts view: class headings, the columns of a line, and the pause
// after every 21 lines.
#include <gtest/gtest.h>

#include "tests/ledger/posting_test_fixture.h"

namespace tf {
namespace {

// Fourteen assets, the clearing account and fifteen expenses: 30 accounts, three
// classes, 33 lines with the headings.
struct ChartLedger {
  ChartLedger() {
    InstallLedgerHangUpHook(f.ledger);
    for (int i = 1; i <= 14; ++i) f.AddAccount(Asset(i), "Asset " + std::to_string(i));
    for (int i = 1; i <= 15; ++i) f.AddAccount(Expense(i), "Expense " + std::to_string(i));
  }
  int Run(std::string_view keys) {
    f.t.Keys(keys);
    return RunToEnd(f.t.dos, [&] { PostLedgerAccounts(f.ledger); });
  }
  // 1 ii p 0 p and 6 ii p 1 p: program p, funds 0p and 1p.
  static std::string Asset(int i) { return "1" + Two(i) + std::to_string(i % 10) + "0" + std::to_string(i % 10); }
  static std::string Expense(int i) { return "6" + Two(i) + std::to_string(i % 10) + "1" + std::to_string(i % 10); }
  static std::string Two(int i) { return std::string(i < 10 ? "0" : "") + std::to_string(i); }
  static std::string Line(const std::string& number, const std::string& title, char side) {
    return ScreenLine({{6, number}, {14, title}, {side == 'D' ? 47 : 49, std::string(1, side)},
                       {59, number.substr(3, 1)}, {71, number.substr(4, 2)}});
  }
  static std::string AssetLine(int i) { return Line(Asset(i), "Asset " + std::to_string(i), 'D'); }
  static std::string ExpenseLine(int i) { return Line(Expense(i), "Expense " + std::to_string(i), 'D'); }
  LedgerFixture f;
};

const std::string Prompt = "Press Enter (\x11\xd9) to continue or Esc to quit";

TEST(ChartOfAccounts, PausesAfterTwentyOneLinesCountingTheHeadings) {
  ChartLedger c;
  EXPECT_EQ(c.Run("5{ENTER}"), 0);  // the keys end at the first pause
  EXPECT_EQ(c.f.t.RowText(1), "     ACCT #  TITLE                           Dr/Cr     Service     Funding");
  EXPECT_EQ(c.f.t.RowText(2), ScreenLine({{56, "Program      Source"}}));
  EXPECT_EQ(c.f.t.RowText(3), "ASSETS");
  for (int i = 1; i <= 14; ++i) EXPECT_EQ(c.f.t.RowText(3 + i), ChartLedger::AssetLine(i)) << i;
  EXPECT_EQ(c.f.t.RowText(18), "CLEARING ACCOUNTS");
  EXPECT_EQ(c.f.t.RowText(19), ChartLedger::Line("400000", "Interfund Clearing Account", 'C'));
  EXPECT_EQ(c.f.t.RowText(20), "EXPENSES");
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(c.f.t.RowText(20 + i), ChartLedger::ExpenseLine(i)) << i;
  EXPECT_EQ(c.f.t.RowText(24), Prompt);
  EXPECT_NE(c.f.t.AttrAt(1, 24), c.f.t.AttrAt(6, 23));  // the prompt is emphasised
  EXPECT_NE(c.f.t.AttrAt(1, 1), c.f.t.AttrAt(6, 23));   // the headers are in reverse video
}

TEST(ChartOfAccounts, PausesOnceForThirtyAccountsAndEndsWithThePressSpacePause) {
  ChartLedger c;
  EXPECT_EQ(c.Run("5{ENTER}{ENTER}"), 0);  // the keys end at the final pause
  // The rest scrolled up within rows 3-24 under the headers: the one pause prompt,
  // the twelve remaining expenses, and the last line ended.
  EXPECT_EQ(c.f.t.RowText(1), "     ACCT #  TITLE                           Dr/Cr     Service     Funding");
  EXPECT_EQ(c.f.t.RowText(9), ChartLedger::ExpenseLine(3));
  EXPECT_EQ(c.f.t.RowText(10), Prompt);
  for (int i = 4; i <= 15; ++i) EXPECT_EQ(c.f.t.RowText(7 + i), ChartLedger::ExpenseLine(i)) << i;
  EXPECT_EQ(c.f.t.RowText(23), "");
  EXPECT_EQ(c.f.t.RowText(24), ScreenLine({{26, "PRESS SPACE BAR TO CONTINUE"}}));

  ChartLedger d;
  EXPECT_EQ(d.Run("5{ENTER}x{ENTER} {ESC}"), -1);  // the pause waits for Enter or Esc only
  EXPECT_EQ(d.f.t.keyboard.Remaining(), 0u);
}

TEST(ChartOfAccounts, EscapeAtThePauseGoesStraightBackToTheMenu) {
  ChartLedger c;
  // Without the space-bar pause the second Esc is the menu's, and the menu returns.
  EXPECT_EQ(c.Run("5{ENTER}{ESC}{ESC}"), -1);
  EXPECT_EQ(c.f.t.keyboard.Remaining(), 0u);
  EXPECT_EQ(c.f.con.fieldStep, 1);
  EXPECT_EQ(c.f.t.dos.screen.window.top, 1);  // the full screen again
  EXPECT_EQ(c.f.t.dos.screen.window.bottom, 25);

  ChartLedger d;
  EXPECT_EQ(d.Run("5{ENTER}{ESC}"), 0);
  EXPECT_EQ(d.f.t.RowText(2), ScreenLine({{28, "POST LEDGER ACCOUNTS"}}));
}

TEST(ChartOfAccounts, AShortChartEndsWithThePressSpacePause) {
  LedgerFixture f;
  f.AddAccount("100101", "Petty cash");
  f.t.Keys("5{ENTER}");
  RunToEnd(f.t.dos, [&] { PostLedgerAccounts(f.ledger); });
  EXPECT_EQ(f.t.RowText(3), "ASSETS");
  EXPECT_EQ(f.t.RowText(4), ChartLedger::Line("100101", "Petty cash", 'D'));
  EXPECT_EQ(f.t.RowText(5), "CLEARING ACCOUNTS");
  EXPECT_EQ(f.t.RowText(6), ChartLedger::Line("400000", "Interfund Clearing Account", 'C'));
  EXPECT_EQ(f.t.RowText(24), ScreenLine({{26, "PRESS SPACE BAR TO CONTINUE"}}));
}

}  // namespace
}  // namespace tf
