// Main-menu choice 7: looking up and browsing ledger accounts, changing title and budgets.
#include <gtest/gtest.h>

#include "tests/ledger/account_dialog_support.h"

namespace tf {
namespace {

std::string NumberRow(const std::string& number) { return ScreenLine({{9, "Account number:"}, {33, number}}); }

// Records 2-5 after the clearing account's record 1.
void AddChart(LedgerFixture& f) {
  f.AddAccount("100100", "Cash");
  f.AddAccount("200100", "Payable");
  f.AddAccount("300100", "Fund balance");
  // The first amount becomes both the year-to-date and the period balance; the yearly and the
  // period budget follow.
  f.AddAccount("600100", "Rent", Real6(250.0), Real6(1000.0), Real6(500.0));
}

const std::string BrowseLine =
    " Account: P=Previous  N=Next  F=First  L=Last;  C=Change information  Esc=Quit ";

TEST(ViewAccounts, PromptAndAccountScreen) {
  LedgerFixture f;
  AddChart(f);
  RunAccounts(f, ViewMode, "");
  EXPECT_EQ(f.t.RowText(2), ScreenLine({{30, "VIEW LEDGER ACCOUNT"}}));
  EXPECT_EQ(f.t.RowText(5), ScreenLine({{9, "Please enter the account number, or press ESC to cancel"}}));
  EXPECT_EQ(f.t.RowText(7), ScreenLine({{9, "==>"}, {13, "______"}}));

  LedgerFixture g;
  AddChart(g);
  RunAccounts(g, ViewMode, "600100{ENTER}");
  EXPECT_EQ(g.t.RowText(3), ScreenLine({{9, "You may change the account title and, for revenues and expenses,"}}));
  EXPECT_EQ(g.t.RowText(4), ScreenLine({{9, "the budget amounts.  Press ESC to cancel."}}));
  EXPECT_EQ(g.t.RowText(6), NumberRow("600100"));
  EXPECT_EQ(g.t.RowText(8), ScreenLine({{9, "Account title:"}, {33, "Rent"}}));
  EXPECT_EQ(g.t.RowText(12), ScreenLine({{9, "Year-to-date balance: $"}, {33, "   250.00"}}));
  EXPECT_EQ(g.t.RowText(16), ScreenLine({{9, "Yearly budget:        $"}, {33, "  1000.00"}, {53, "Number used:"}, {67, "    5"}}));
  EXPECT_EQ(g.t.RowText(20), ScreenLine({{9, "Remaining in budget:  $"}, {33, "   750.00"}}));
  // Only the start of the row is compared, as the reversed bar runs on to at least column 79.
  EXPECT_EQ(g.t.Row(22).substr(0, BrowseLine.size()), BrowseLine);
  EXPECT_EQ(g.t.AttrAt(1, 22), 0x71);  // reverse of light grey on blue
  EXPECT_EQ(g.t.AttrAt(79, 22), 0x71);

  LedgerFixture h;
  AddChart(h);
  // N draws the next account after the browse line was written, which is when reversed colours
  // left switched on would show.
  RunAccounts(h, ViewMode, "100100{ENTER}N");
  EXPECT_EQ(h.t.AttrAt(33, 6), 0x17);  // what follows the line is in the normal colours
}

TEST(ViewAccounts, MissingNumberOffersTheClosestAccount) {
  struct Case { const char* number; const char* shown; };
  // Closest means next above, not nearest: 300101 is one away from 300100, yet 400000 is offered.
  // Only when nothing lies above is the highest account taken.
  const Case cases[] = {
      // (355555 of the worked example fails the fifth-digit check before any search.)
      {"355515", "400000"},  // the first account above
      {"100000", "100100"},
      {"300101", "400000"},
      {"655519", "600100"},  // none above: the highest
  };
  for (const Case& c : cases) {
    LedgerFixture f;
    AddChart(f);
    RunAccounts(f, ViewMode, std::string(c.number) + "{ENTER}");
    // Without an answer the script stops at the question; the second fixture answers it and must
    // land in the browser.
    EXPECT_EQ(f.t.RowText(9), ScreenLine({{9, "ACCOUNT NOT FOUND"}})) << c.number;
    EXPECT_EQ(f.t.RowText(11), ScreenLine({{9, "Do you wish to view the closest one found? (Y/N)"}, {59, "___"}}))
        << c.number;
    LedgerFixture g;
    AddChart(g);
    RunAccounts(g, ViewMode, std::string(c.number) + "{ENTER}y");
    EXPECT_EQ(g.t.RowText(6), NumberRow(c.shown)) << c.number;
    EXPECT_EQ(g.t.Row(22).substr(0, BrowseLine.size()), BrowseLine) << c.number;
  }
}

TEST(ViewAccounts, DecliningTheClosestAccountReturnsToTheNumber) {
  // Besides n in either case, leaving the answer field by Esc or the up arrow also counts as no.
  for (const char* answer : {"n", "N", "{ESC}", "{UP}"}) {
    LedgerFixture f;
    AddChart(f);
    // Only the final Esc, at the number, ends the dialogue.
    EXPECT_EQ(RunAccounts(f, ViewMode, std::string("355515{ENTER}") + answer + "{ESC}"), -1) << answer;
    // If the answer had ended the dialogue by itself, the last Esc would still be waiting here.
    EXPECT_EQ(f.t.keyboard.Remaining(), 0u) << answer;
    // The rows of the question must be blank again, or they would stay on the screen under the
    // number prompt.
    EXPECT_EQ(f.t.RowText(9), "") << answer;
    EXPECT_EQ(f.t.RowText(11), "") << answer;
    EXPECT_EQ(f.t.RowText(2), ScreenLine({{30, "VIEW LEDGER ACCOUNT"}})) << answer;
    EXPECT_EQ(f.con.fieldStep, 1) << answer;
    EXPECT_FALSE(f.ledger.files.accountFilesOpen) << answer;
  }
}

TEST(ViewAccounts, BrowsingInNumberOrder) {
  struct Case { const char* keys; const char* shown; int buzzes; };
  // The position moves only when there is an account to move to. LN buzzes and stays on 600100, so
  // the P of LNP goes one back to 400000; likewise PN reaches 200100 from the first account. Small
  // letters work as well.
  const Case cases[] = {
      {"", "100100", 0},
      {"N", "200100", 0},
      {"nn", "300100", 0},
      {"NNN", "400000", 0},
      {"L", "600100", 0},
      {"LN", "600100", 1},   // at the end: the last account stays
      {"LNP", "400000", 1},  // and the position is still on it
      {"LNNN", "600100", 3},
      {"P", "100100", 1},
      {"PN", "200100", 1},
      {"NNF", "100100", 0},
      {"LP", "400000", 0},
      {"Nl", "600100", 0},
  };
  for (const Case& c : cases) {
    LedgerFixture f;
    AddChart(f);
    // Each script starts on 100100 and stops in the browser, so row 6 shows the account where the
    // last key left it.
    RunAccounts(f, ViewMode, std::string("100100{ENTER}") + c.keys);
    EXPECT_EQ(f.t.RowText(6), NumberRow(c.shown)) << c.keys;
    EXPECT_EQ(Buzzes(f), c.buzzes) << c.keys;
  }
  LedgerFixture g;
  AddChart(g);
  RunAccounts(g, ViewMode, "200100{ENTER}N");
  // Moving on must redraw the whole account and not only its number: 300100 brings its own title
  // and blank budget places.
  EXPECT_EQ(g.t.RowText(8), ScreenLine({{9, "Account title:"}, {33, "Fund balance"}}));
  EXPECT_EQ(g.t.RowText(16), ScreenLine({{9, "Yearly budget:        $"}, {53, "Number used:"}, {67, "    5"}}));
}

TEST(ViewAccounts, EscapeGoesBackToTheNumberPromptAndLeavesTheFilesUntouched) {
  LedgerFixture f;
  AddChart(f);
  const std::string control = f.t.FileBytes("SCR.TFD");
  const std::string ledger = f.t.FileBytes("LEDGER.TFD");
  // The first two Escs leave the browser for the number prompt, and the third one, at the prompt,
  // ends the dialogue.
  EXPECT_EQ(RunAccounts(f, ViewMode, "100100{ENTER}N{ESC}600100{ENTER}{ESC}{ESC}"), -1);
  EXPECT_EQ(f.t.keyboard.Remaining(), 0u);
  EXPECT_EQ(f.t.RowText(2), ScreenLine({{30, "VIEW LEDGER ACCOUNT"}}));
  EXPECT_EQ(f.t.FileBytes("SCR.TFD"), control);
  EXPECT_EQ(f.t.FileBytes("LEDGER.TFD"), ledger);
  EXPECT_EQ(f.con.fieldStep, 1);
  EXPECT_FALSE(f.ledger.files.accountFilesOpen);
}

TEST(ChangeAccount, ReservedAccountIsRefused) {
  LedgerFixture f;
  // The clearing account is part of each new fixture, so no chart is needed.
  RunAccounts(f, ViewMode, "400000{ENTER}C");
  EXPECT_EQ(f.t.RowText(23), CentredMessage("THIS IS A RESERVED ACCOUNT -- YOU MAY NOT CHANGE IT"));
  LedgerFixture g;
  const std::string ledger = g.t.FileBytes("LEDGER.TFD");
  // The space bar dismisses the refusal, one Esc leaves the browser and one the number prompt, so
  // the refusal returned to browsing.
  EXPECT_EQ(RunAccounts(g, ViewMode, "400000{ENTER}C {ESC}{ESC}"), -1);
  EXPECT_EQ(g.t.FileBytes("LEDGER.TFD"), ledger);
}

TEST(ChangeAccount, TitleAndBudgetsOfAnExpense) {
  LedgerFixture f;
  AddChart(f);
  // The form asks for title, yearly budget and period budget in that order. F2 empties each field
  // before the new value is typed, and y answers the save question.
  RunAccounts(f, ViewMode, "600100{ENTER}C{F2}Rent and utilities{ENTER}{F2}1200{ENTER}{F2}300{ENTER}y");
  EXPECT_EQ(f.t.RowText(23), ScreenLine({{38, "SAVED"}}));
  // The remainder follows the new budget at once: 1200 - 250 = 950.
  EXPECT_EQ(f.t.RowText(20), ScreenLine({{9, "Remaining in budget:  $"}, {33, "   950.00"}}));
  EXPECT_EQ(f.t.Row(22).substr(0, BrowseLine.size()), BrowseLine);  // the browser is back
  // 600100 was the fourth account added after record 1, so it is record 5. Both balances keep
  // their 250, since the form changes only the title and the budgets.
  ExpectAccountBytes(LedgerRecordBytes(f, 5),
                     {"600100", "Rent and utilities", "D", R250, R250, R1200, R300});

  // The same change again, now with the dialogue left by Esc: closing must not undo or alter what
  // was saved.
  LedgerFixture g;
  AddChart(g);
  const std::string control = g.t.FileBytes("SCR.TFD");
  EXPECT_EQ(RunAccounts(g, ViewMode, "600100{ENTER}C{F2}Rent and utilities{ENTER}{F2}1200{ENTER}{F2}300{ENTER}y{ESC}{ESC}"), -1);
  ExpectAccountBytes(LedgerRecordBytes(g, 5),
                     {"600100", "Rent and utilities", "D", R250, R250, R1200, R300});
  EXPECT_EQ(g.t.FileBytes("SCR.TFD"), control);  // the change form never writes SCR.TFD
}

TEST(ChangeAccount, EditsAreDroppedWhenNotSaved) {
  // Three ways to give up: n at the save question, Esc in the last field, and Esc after going up
  // from the question through the period budget to the yearly budget.
  for (const char* ending : {"{ENTER}n", "{ESC}", "{ENTER}{UP}{UP}{ESC}"}) {
    LedgerFixture f;
    AddChart(f);
    const std::string ledger = f.t.FileBytes("LEDGER.TFD");
    // The script stops inside the period budget field, so each ending starts from there. 100 is
    // below 2000, so Enter passes the budget check and reaches the question.
    RunAccounts(f, ViewMode, std::string("600100{ENTER}C{F2}Other{ENTER}{F2}2000{ENTER}{F2}100") + ending);
    EXPECT_EQ(f.t.RowText(23), ScreenLine({{36, "NOT SAVED"}})) << ending;
    // The edited values were on the screen and must be replaced by the stored ones.
    EXPECT_EQ(f.t.RowText(8), ScreenLine({{9, "Account title:"}, {33, "Rent"}})) << ending;
    EXPECT_EQ(f.t.RowText(16), ScreenLine({{9, "Yearly budget:        $"}, {33, "  1000.00"}, {53, "Number used:"},
                                          {67, "    5"}}))
        << ending;
    EXPECT_EQ(f.t.RowText(18), ScreenLine({{9, "Period budget:        $"}, {33, "   500.00"}, {53, "Number left:"},
                                          {67, "31995"}}))
        << ending;
    EXPECT_EQ(f.t.FileBytes("LEDGER.TFD"), ledger) << ending;
    // The account stays in the buffer as stored: C again starts from the stored title.
    LedgerFixture g;
    AddChart(g);
    RunAccounts(g, ViewMode, std::string("600100{ENTER}C{F2}Other{ENTER}{F2}2000{ENTER}{F2}100") + ending + "C");
    // The open title field is 28 places wide: the four letters of the stored title and 24
    // underscores. Leftovers of "Other" would show here.
    EXPECT_EQ(g.t.RowText(8), ScreenLine({{9, "Account title:"}, {33, "Rent" + std::string(24, '_')}})) << ending;
  }
}

TEST(ChangeAccount, OnlyTheTitleOfAnAccountWithoutBudgets) {
  LedgerFixture f;
  AddChart(f);
  // 100100 is not a revenue or an expense, so Enter after the title goes straight to the save
  // question and skips the budget fields.
  RunAccounts(f, ViewMode, "100100{ENTER}C{F2}Cash box{ENTER}");
  EXPECT_EQ(f.t.RowText(24), ScreenLine({{9, "Do you wish to save this information? (Y/N or up arrow)"}, {65, "___"}}));

  LedgerFixture g;
  AddChart(g);
  // Up from the save question goes back to the title.
  EXPECT_EQ(RunAccounts(g, ViewMode, "100100{ENTER}C{F2}Cash box{ENTER}{UP}{END} 2{ENTER}y{ESC}{ESC}"), -1);
  // The amounts not given default to zero, so this also checks that no budget was stored.
  ExpectAccountBytes(LedgerRecordBytes(g, 2), {"100100", "Cash box 2", "D"});
  EXPECT_EQ(Buzzes(g), 0);
}

TEST(ChangeAccount, PeriodBudgetMayNotExceedYearlyBudget) {
  LedgerFixture f;
  AddChart(f);
  // The first Enter keeps the title. A period budget of 100 is then one cent above the yearly
  // 99.99, the smallest excess that two decimals allow.
  RunAccounts(f, ViewMode, "600100{ENTER}C{ENTER}{F2}99.99{ENTER}{F2}100{ENTER}");
  EXPECT_EQ(f.t.RowText(23), CentredMessage("PERIOD BUDGET MAY NOT BE GREATER THAN YEARLY BUDGET"));

  LedgerFixture g;
  AddChart(g);
  // After the space bar the period budget can be typed again, and 99.99 passes: equal budgets are
  // allowed.
  EXPECT_EQ(RunAccounts(g, ViewMode, "600100{ENTER}C{ENTER}{F2}99.99{ENTER}{F2}100{ENTER} {F2}99.99{ENTER}y{ESC}{ESC}"), -1);
  const AccountRecord a = g.ReadAccount("600100");
  // 99.99 has no exact binary form, so the amounts are compared with AmountsEqual and not byte for
  // byte.
  EXPECT_TRUE(AmountsEqual(a.yearlyBudget, Real6(99.99)));
  EXPECT_TRUE(AmountsEqual(a.periodBudget, Real6(99.99)));
}

}  // namespace
}  // namespace tf
