// Menu entries 5-8: the opening chart entered, corrected and deleted with its
// balances, the clearing account that keeps it in balance, and its trial balance.
#include "tests/reports/report_fixture.h"
#include "tests/startup/startup_rig.h"

namespace tf {
namespace {

class OpeningChart : public ::testing::Test {
 protected:
  LedgerFixture f;
  // Title and drive C: the menu of the fixture's ledger, then the keys given.
  int Run(std::string_view keys) { return RunStartupWith(f.t, std::string(" {ENTER}") + std::string(keys)); }
  Real6 Balance(const std::string& number) { return f.ReadAccount(number).yearToDateBalance; }
};

const std::string Cash = "100000{ENTER}Cash{ENTER}{ENTER}5000{ENTER}y";
const std::string FundBalance = "300000{ENTER}Fund balance{ENTER}{ENTER}3000{ENTER}y";
const std::string Grants = "500100{ENTER}Grants{ENTER}{ENTER}{ENTER}1200{ENTER}300{ENTER}y";
const std::string Supplies = "600100{ENTER}Supplies{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}y";

TEST_F(OpeningChart, TheClearingAccountBalancesItAndTheTrialBalancePrintsTheBudgets) {
  // The keys end at the menu after the trial balance.
  Run("5{ENTER}" + Cash + "y" + FundBalance + "y" + Grants + "y" + Supplies + "n8{ENTER}");
  EXPECT_EQ(Balance("400000"), Real6(2000.0));  // 5,000.00 debit less 3,000.00 credit
  EXPECT_EQ(Balance("100000"), Real6(5000.0));
  EXPECT_EQ(f.ReadAccount("300000").debitCredit, "C");
  EXPECT_EQ(f.ReadControl().accountsUsed, 5);

  const std::string headings =
      std::string(50, ' ') + "Debit           Credit    Period Budget      Year Budget" + CRLF;
  auto debit = [](std::string text, std::string amount) { return Line({{1, text}, Ending(55, amount)}) + CRLF; };
  auto credit = [](std::string text, std::string amount) { return Line({{1, text}, Ending(72, amount)}) + CRLF; };
  const std::string body =
      headings + CRLF + "ASSETS" + CRLF + CRLF + debit("100000  Cash", "5,000.00") + CRLF +
      debit("        TOTAL", "5,000.00") + CRLF + "FUND BALANCES" + CRLF + CRLF +
      credit("300000  Fund balance", "3,000.00") + CRLF + credit("        TOTAL", "3,000.00") + CRLF +
      "CLEARING ACCOUNTS" + CRLF + CRLF + credit("400000  Interfund Clearing Account", "2,000.00") + CRLF +
      credit("        TOTAL", "2,000.00") + CRLF + "REVENUES" + CRLF + CRLF +
      Line({{1, "500100  Grants"}, Ending(72, "0.00"), Ending(89, "300.00"), Ending(106, "1200.00")}) + CRLF + CRLF +
      credit("        TOTAL", "0.00") + CRLF + "EXPENSES" + CRLF + CRLF +
      debit("600100  Supplies", "0.00") +  // zero budgets: blank columns
      CRLF + debit("        TOTAL", "0.00") + CRLF + Line({Ending(55, "5,000.00"), Ending(72, "5,000.00")}) + CRLF +
      CRLF + "\f\x12";  // in balance: no difference line
  const std::string printed = f.t.printer.data;
  ASSERT_TRUE(printed.starts_with("\x0f")) << printed;
  EXPECT_NE(printed.find("TRIAL BALANCE"), std::string::npos) << printed;
  const size_t at = printed.find(headings);
  ASSERT_NE(at, std::string::npos) << printed;
  EXPECT_EQ(printed.substr(at), body);
  EXPECT_FALSE(f.ledger.files.accountFilesOpen);
}

TEST_F(OpeningChart, DeletingAccountsWithBalancesRecomputesTheClearingAccount) {
  f.AddAccount("100000", "Cash", Real6(5000.0));
  f.AddAccount("300000", "Fund balance", Real6(3000.0));
  Run("7{ENTER}100000{ENTER}yn");
  EXPECT_FALSE(f.HasAccount("100000"));
  EXPECT_EQ(Balance("400000"), Real6(-3000.0));
  EXPECT_EQ(f.ReadControl().accountsUsed, 2);

  Run("7{ENTER}300000{ENTER}yn");  // every account but the clearing one
  EXPECT_EQ(Balance("400000"), Real6(0.0));
  EXPECT_EQ(f.ReadControl().accountsUsed, 1);
  EXPECT_EQ(f.t.RowText(2), ScreenLine({{34, "STARTUP MENU"}}));
}

// 2,000 opening balances of 0.10, less one deleted, against a fund balance of 200.00:
// the clearing account takes the -0.10 exactly, however many balances it adds up.
TEST_F(OpeningChart, TheClearingBalanceOfAManyAccountChartIsExactToTheCent) {
  for (int account = 0; account < 100; ++account) {
    for (int fund = 0; fund < 20; ++fund) {
      char number[8];
      std::snprintf(number, sizeof number, "1%02d0%02d", account, fund);
      f.AddAccount(number, "Petty cash", Real6(0.10));
    }
  }
  f.AddAccount("300000", "Fund balance", Real6(200.00));
  Run("7{ENTER}100000{ENTER}yn");
  ASSERT_EQ(f.AllAccounts().size(), 2001u);  // 1,999 of them, the fund balance and the clearing account
  EXPECT_EQ(Balance("400000"), Real6(-0.10)) << Balance("400000").value();
}

TEST_F(OpeningChart, EachEntryShowsItsAccountScreen) {
  f.AddAccount("100000", "Cash", Real6(5000.0));
  struct Case { std::string keys, title, escNote; };
  const Case cases[] = {
      {"5{ENTER}", ScreenLine({{31, "ADD LEDGER ACCOUNTS"}}),
       ScreenLine({{9, "Press ESC to cancel without saving the information"}})},
      {"6{ENTER}100000{ENTER}", ScreenLine({{30, "CHANGE LEDGER ACCOUNTS"}}),
       ScreenLine({{9, "Press ESC to cancel without saving the information"}})},
      {"7{ENTER}100000{ENTER}", ScreenLine({{30, "DELETE LEDGER ACCOUNTS"}}), ""},
  };
  for (const Case& c : cases) {
    LedgerFixture g;
    g.AddAccount("100000", "Cash", Real6(5000.0));
    RunStartupWith(g.t, " {ENTER}" + c.keys);
    EXPECT_EQ(g.t.RowText(2), c.title) << c.keys;
    EXPECT_EQ(g.t.RowText(4), c.escNote) << c.keys;
    EXPECT_EQ(g.t.RowText(14).substr(52), "Max accounts: 32000") << c.keys;
  }
}

TEST_F(OpeningChart, AFundBalanceNumberIsStoredWithZerosAsItsSecondAndThirdDigits) {
  Run("5{ENTER}345607{ENTER}Restricted fund{ENTER}{ENTER}100{ENTER}yn");
  EXPECT_TRUE(f.HasAccount("300607"));
  EXPECT_FALSE(f.HasAccount("345607"));
  EXPECT_EQ(f.ReadAccount("300607").debitCredit, "C");
  EXPECT_EQ(Balance("400000"), Real6(-100.0));
}

TEST_F(OpeningChart, TheFormPassesOverTheBudgetsOfAccountsWithout) {
  // Where the form stands when the keys end (the row of the field edited), or with
  // `saved` what it stored.
  struct Case { std::string name, keys; int row; bool saved; double balance = 0, yearly = 0, period = 0; };
  const std::string asset = "5{ENTER}100000{ENTER}Cash{ENTER}{ENTER}";
  const std::string revenue = "5{ENTER}500100{ENTER}Grants{ENTER}{ENTER}";
  const Case cases[] = {
      {"asset: from the balance to the save question", asset + "250{ENTER}", 24, false},
      {"asset: up from the save question to the balance", asset + "250{ENTER}{UP}", 12, false},
      {"asset: the balance entered again", asset + "250{ENTER}{UP}{F2}500{ENTER}yn", 0, true, 500, 0, 0},
      {"revenue: from the balance to the yearly budget", revenue + "{ENTER}", 16, false},
      {"revenue: equal budgets are taken", revenue + "{ENTER}1200{ENTER}1200{ENTER}yn", 0, true, 0, 1200, 1200},
  };
  for (const Case& c : cases) {
    LedgerFixture g;
    RunStartupWith(g.t, " {ENTER}" + c.keys);
    if (c.saved) {  // the keys ended at the menu
      const AccountRecord a = g.ReadAccount(c.keys.substr(8, 6));
      EXPECT_EQ(a.yearToDateBalance, Real6(c.balance)) << c.name;
      EXPECT_EQ(a.yearlyBudget, Real6(c.yearly)) << c.name;
      EXPECT_EQ(a.periodBudget, Real6(c.period)) << c.name;
    } else {
      EXPECT_EQ(g.t.dos.screen.cursorRow, c.row) << c.name;
    }
  }
  LedgerFixture g;
  RunStartupWith(g.t, " {ENTER}" + revenue + "{ENTER}1200{ENTER}1200.01{ENTER}");
  EXPECT_EQ(g.t.RowText(23), ErrorRow("PERIOD BUDGET MAY NOT BE GREATER THAN YEARLY BUDGET"));
}

TEST_F(OpeningChart, LeavingTheChangeScreenWithoutSavingTouchesNothing) {
  f.AddAccount("100000", "Cash", Real6(5000.0));  // the clearing account left at zero
  DateBack(f.File("SCR.TFD"));
  const int64_t before = ModifiedNs(f.File("SCR.TFD"));
  const std::string clearing = f.t.FileBytes("LEDGER.TFD").substr(66, 66);
  // A change abandoned with Esc, then the browser and the number prompt left.
  Run("6{ENTER}100000{ENTER}C{F2}Petty cash{ENTER}{ENTER}9{ENTER}{ESC}{ESC}{ESC}");
  EXPECT_EQ(f.t.RowText(2), ScreenLine({{34, "STARTUP MENU"}}));
  EXPECT_EQ(ModifiedNs(f.File("SCR.TFD")), before);
  EXPECT_EQ(f.t.FileBytes("LEDGER.TFD").substr(66, 66), clearing);
  EXPECT_EQ(f.ReadAccount("100000").title, "Cash");
  EXPECT_EQ(Balance("400000"), Real6(0.0));

  // Saved, the corrected balance and side move the clearing account.
  Run("6{ENTER}100000{ENTER}C{ENTER}{BS}C{ENTER}{F2}4000{ENTER}y{ESC}{ESC}");
  EXPECT_EQ(f.ReadAccount("100000").debitCredit, "C");
  EXPECT_EQ(Balance("100000"), Real6(4000.0));
  EXPECT_EQ(Balance("400000"), Real6(-4000.0));
  EXPECT_NE(ModifiedNs(f.File("SCR.TFD")), before);

  Run("6{ENTER}400000{ENTER}C");  // the keys end at the message
  EXPECT_EQ(f.t.RowText(23), ErrorRow("THIS IS A RESERVED ACCOUNT -- YOU MAY NOT CHANGE IT"));
}

TEST_F(OpeningChart, AFullLedgerEndsTheAddingAndTheSavedAccountsStillCount) {
  ControlRecord r = JulyControlRecord();
  r.maxAccounts = 3;  // room for two beside the clearing account
  f.WriteControl(r);
  Run("5{ENTER}" + Cash + "y" + FundBalance + "y ");  // the space bar after the message
  EXPECT_EQ(f.t.RowText(2), ScreenLine({{34, "STARTUP MENU"}}));
  EXPECT_EQ(Balance("400000"), Real6(2000.0));
  EXPECT_EQ(f.ReadControl().accountsUsed, 3);
  EXPECT_EQ(CountTones(f.t, 456), 1);  // the message's beep
}

TEST_F(OpeningChart, AHangUpAfterAnAccountWasSavedStillBalancesTheLedger) {
  Run("5{ENTER}100000{ENTER}Cash{ENTER}{ENTER}700{ENTER}y");  // the keys end at "another?"
  EXPECT_EQ(f.t.RowText(24), ScreenLine({{9, "Do you wish to enter another ledger account? (Y/N)"}}));
  EXPECT_EQ(Balance("400000"), Real6(700.0));
  EXPECT_EQ(f.ReadControl().accountsUsed, 2);
}

}  // namespace
}  // namespace tf
