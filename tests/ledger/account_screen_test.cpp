// The account screen and the account-number field shared by the account dialogues.
#include <gtest/gtest.h>

#include "tests/ledger/account_dialog_support.h"

namespace tf {
namespace {

// Builds a record in memory only, so the screen can be tested with amounts that never went through
// the ledger files. The leading 0 is the record status of an account in use.
AccountRecord Account(std::string number, std::string title, std::string dc, double ytd, double period,
                      double yearly, double periodBudget) {
  return AccountRecord{0, std::move(number), std::move(title), std::move(dc), ytd, period, yearly, periodBudget};
}

TEST(AccountScreen, LabelsValuesAndCounts) {
  LedgerFixture f;
  // The counts on screen come from the control record in memory: 5 used leaves 32000 - 5 = 31995.
  f.ledger.control.accountsUsed = 5;
  // The two balances differ so that the remainder tells which one is used: 1000 - 250 = 750 is the
  // yearly budget less the year-to-date balance, not less the 50 of the period.
  f.ledger.account = Account("600100", "Rent", "D", 250, 50, 1000, 500);
  DrawAccountLabels(f.ledger);
  ShowAccount(f.ledger);
  const std::vector<std::pair<int, std::string>> expected = {
      {6, ScreenLine({{9, "Account number:"}, {33, "600100"}})},
      {8, ScreenLine({{9, "Account title:"}, {33, "Rent"}})},
      {10, ScreenLine({{9, "Debit/Credit (D/C) :"}, {33, "D"}})},
      {12, ScreenLine({{9, "Year-to-date balance: $"}, {33, "   250.00"}})},
      {14, ScreenLine({{9, "This period balance:  $"}, {33, "    50.00"}, {53, "Max accounts:"}, {67, "32000"}})},
      {16, ScreenLine({{9, "Yearly budget:        $"}, {33, "  1000.00"}, {53, "Number used:"}, {67, "    5"}})},
      {18, ScreenLine({{9, "Period budget:        $"}, {33, "   500.00"}, {53, "Number left:"}, {67, "31995"}})},
      {20, ScreenLine({{9, "Remaining in budget:  $"}, {33, "   750.00"}})},
  };
  for (const auto& [row, text] : expected) EXPECT_EQ(f.t.RowText(row), text) << "row " << row;

  // An account without budgets leaves their places blank, whatever stood there before.
  f.ledger.account = Account("200100", "Payable", "C", 12.5, 3, 0, 0);
  // The labels are not drawn again, so ShowAccount must blank the old values itself without
  // touching the labels or the counts to their right.
  ShowAccount(f.ledger);
  EXPECT_EQ(f.t.RowText(6), ScreenLine({{9, "Account number:"}, {33, "200100"}}));
  EXPECT_EQ(f.t.RowText(14), ScreenLine({{9, "This period balance:  $"}, {33, "     3.00"}, {53, "Max accounts:"},
                                         {67, "32000"}}));
  EXPECT_EQ(f.t.RowText(16), ScreenLine({{9, "Yearly budget:        $"}, {53, "Number used:"}, {67, "    5"}}));
  EXPECT_EQ(f.t.RowText(18), ScreenLine({{9, "Period budget:        $"}, {53, "Number left:"}, {67, "31995"}}));
  EXPECT_EQ(f.t.RowText(20), ScreenLine({{9, "Remaining in budget:  $"}}));

  // Spending beyond the budget shows a negative remainder.
  f.ledger.account = Account("500100", "Grants", "C", 1200, 0, 1000, 100);
  ShowAccount(f.ledger);
  // 1000 - 1200 = -200, shown with its sign and not cut off at zero.
  EXPECT_EQ(f.t.RowText(20), ScreenLine({{9, "Remaining in budget:  $"}, {33, "  -200.00"}}));
}

TEST(AccountScreen, ControlBytesOfAStoredTitleShowAsBlanks) {
  LedgerFixture f;
  f.ledger.account = Account("100100", "Ca\r\nsh\b\a", "D", 0, 0, 0, 0);
  DrawAccountLabels(f.ledger);
  ShowAccount(f.ledger);
  // Carriage return and line feed each take one blank cell, which keeps "sh" at its stored
  // position.
  EXPECT_EQ(f.t.RowText(8), ScreenLine({{9, "Account title:"}, {33, "Ca  sh"}}));
  // Had the line feed reached the console as a control, part of the title could have landed on
  // this row.
  EXPECT_EQ(f.t.RowText(9), "");
  EXPECT_EQ(f.t.RowText(10), ScreenLine({{9, "Debit/Credit (D/C) :"}, {33, "D"}}));
}

TEST(AccountScreen, ShowAccountNumberBlanksTheOldNumber) {
  LedgerFixture f;
  WriteAt(f.con, "XXXXXXXX", 33, 6);
  ShowAccountNumber(f.con, "1234", 33, 6);
  // The field is six columns wide, 33 to 38: four digits and two blanks replace the first six X,
  // and those at 39 and 40 stay.
  EXPECT_EQ(f.t.RowText(6), ScreenLine({{33, "1234"}, {39, "XX"}}));
}

TEST(AccountNumber, ChecksInOrder) {
  struct Case { const char* text; const char* message; };
  // The order is length, digits, first digit, fifth digit, and only the first failure is reported.
  // 723425 breaks both of the last two rules and gets the message for its first digit.
  const Case cases[] = {
      {"12345", "ACCOUNT NUMBER MUST BE SIX DIGITS"},
      {"", "ACCOUNT NUMBER MUST BE SIX DIGITS"},
      {"12a456", "ACCOUNT NUMBER MUST BE NUMERIC"},
      {"7a2345", "ACCOUNT NUMBER MUST BE NUMERIC"},  // not a digit comes before the class
      {"712345", "FIRST DIGIT MUST BE 1 THROUGH 6"},
      {"012345", "FIRST DIGIT MUST BE 1 THROUGH 6"},
      {"123425", "FIFTH DIGIT MUST BE 0 OR 1"},
      {"723425", "FIRST DIGIT MUST BE 1 THROUGH 6"},
      {"612019", nullptr},
      {"100000", nullptr},
  };
  for (const Case& c : cases) {
    LedgerFixture f;
    bool valid = false;
    // A refusal waits for this space; a valid number returns without reading it.
    f.t.Keys(" ");
    EXPECT_EQ(RunToEnd(f.t.dos, [&] { valid = CheckAccountNumber(f.con, c.text); }), -1) << c.text;
    EXPECT_EQ(valid, c.message == nullptr) << c.text;
    EXPECT_EQ(f.t.speaker.tones.size(), c.message ? 1u : 0u) << c.text;
    if (!c.message) continue;
    EXPECT_EQ(f.t.speaker.tones[0].frequency, 456) << c.text;
    LedgerFixture g;  // the message while it waits for the space bar
    RunToEnd(g.t.dos, [&] { CheckAccountNumber(g.con, c.text); });
    EXPECT_EQ(g.t.RowText(23), CentredMessage(c.message)) << c.text;
  }
}

TEST(AccountNumber, EntryIsRepeatedUntilValidWhicheverWayTheFieldIsLeft) {
  struct Case { const char* start; const char* keys; const char* text; int16_t fieldStep; int errors; };
  // A refused text stays in the field for correction: 61201 is one digit short, and typing 9 after
  // the message makes 612019. In the third row Home and Del remove the 7 and the 6 is inserted
  // before 12315.
  const Case cases[] = {
      {"", "61201{ENTER} 9{ENTER}", "612019", 3, 1},
      {"", "{ENTER} 12a{BS}3406{DOWN}", "123406", 3, 1},
      {"", "712315{UP} {HOME}{DEL}6{ENTER}", "612315", 3, 1},  // the up arrow is checked too
      {"100100", "{UP}", "100100", 1, 0},
      {"100100", "{BS}{BS}99{ESC}", "100100", FieldEscape, 0},  // Esc puts the old number back
      {"100100", "{BS}{ENTER} {ESC}", "100100", FieldEscape, 1},
  };
  for (const Case& c : cases) {
    LedgerFixture f;
    // Starting from 2 makes the direction visible: Enter and the down arrow leave 3, the up arrow
    // leaves 1.
    f.con.fieldStep = 2;
    std::string text = c.start;
    f.t.Keys(c.keys);
    EXPECT_EQ(RunToEnd(f.t.dos, [&] { EditAccountNumber(f.con, text, 33, 6); }), -1) << c.keys;
    EXPECT_EQ(text, c.text) << c.keys;
    EXPECT_EQ(f.con.fieldStep, c.fieldStep) << c.keys;
    // The screen must agree with the text, also after Esc: in the last row 10010 was refused, yet
    // the number from before the edit comes back in both places.
    EXPECT_EQ(f.t.RowText(6), ScreenLine({{33, c.text}})) << c.keys;
    int errors = 0;
    // Only the tone of 456 that goes with a refusal is counted, one for each message.
    for (const ToneRecord& t : f.t.speaker.tones) errors += t.frequency == 456;
    EXPECT_EQ(errors, c.errors) << c.keys;
  }
}

}  // namespace
}  // namespace tf
