// Deposits (one debit, several credits) and checks (one credit, several debits): the
// account chosen in the menu, the fixed line and the fields the cursor may reach.
#include <gtest/gtest.h>

#include "tests/ledger/posting_test_fixture.h"

namespace tf {
namespace {

// An entry line still open for typing. In deposits and checks its absence matters as much: the
// column with the single fixed line must not show it on the lines below.
const std::string Template = "______     _________";

// PostingLedger's keys start at this menu, so with none given the run stops at its empty choice
// field.
TEST(PostingMenu, ShowsItsChoices) {
  PostingLedger p;
  EXPECT_EQ(p.Run(""), 0);
  EXPECT_EQ(p.Row(2), ScreenLine({{28, "POST LEDGER ACCOUNTS"}}));
  EXPECT_EQ(p.Row(5), ScreenLine({{13, "Please select:"}}));
  EXPECT_EQ(p.Row(7), ScreenLine({{13, "1    General journal postings"}}));
  EXPECT_EQ(p.Row(9), ScreenLine({{13, "2    Debit one account with multiple credits (post Deposits)"}}));
  EXPECT_EQ(p.Row(11), ScreenLine({{13, "3    Credit one account with multiple debits (post Checks)"}}));
  EXPECT_EQ(p.Row(13), ScreenLine({{13, "4    View transactions"}}));
  EXPECT_EQ(p.Row(15), ScreenLine({{13, "5    View chart of accounts"}}));
  EXPECT_EQ(p.Row(17), ScreenLine({{13, "ESC  Return to Main Menu"}}));
  EXPECT_EQ(p.Row(19), ScreenLine({{13, "==>"}, {18, "_"}}));
}

// 6 and 0 are no choices and must not leave the menu; the Esc at the end does. The -1 shows that
// the menu returned to its caller instead of stopping for lack of keys.
TEST(PostingMenu, EscapeClosesTheFilesAndLeavesFieldStepAtOne) {
  PostingLedger p;
  EXPECT_EQ(p.Run("6{ENTER}0{ENTER}{UP}{ESC}"), -1);
  EXPECT_FALSE(p.f.ledger.files.accountFilesOpen);
  EXPECT_FALSE(p.f.ledger.files.journal.isOpen());
  // The Esc that closed the menu must not stay behind as FieldEscape: the caller finds a plain
  // step of 1.
  EXPECT_EQ(p.f.con.fieldStep, 1);
  EXPECT_TRUE(p.f.t.keyboard.Remaining() == 0);
  EXPECT_TRUE(HostFileExists(p.f.File("TRANJRNL.TFD")));  // created empty when missing
}

// Enter checks the number, and an empty one fails the six-digit rule. Up arrow and Esc give the
// question up unchecked: 611 is too short, yet no message appears and row 21 is cleared.
TEST(PostingMenu, AccountOfADepositOrCheckMustBeFound) {
  struct Case { const char* keys; std::string row21, row23; };
  const Case cases[] = {
      {"2{ENTER}", ScreenLine({{13, "Please enter the debit account number:"}, {53, "______"}}), ""},
      {"3{ENTER}", ScreenLine({{13, "Please enter the credit account number:"}, {53, "______"}}), ""},
      {"2{ENTER}{ENTER}", ScreenLine({{13, "Please enter the debit account number:"}}),
       ErrorRow("ACCOUNT NUMBER MUST BE SIX DIGITS")},
      {"2{ENTER}611111{ENTER}", ScreenLine({{13, "Please enter the debit account number:"}, {53, "611111"}}),
       ErrorRow("ACCOUNT NUMBER NOT FOUND")},
      {"2{ENTER}611{UP}", "", ""},     // back to the choice, unchecked
      {"3{ENTER}611{ESC}", "", ""},    // Esc too goes back to the choice only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    PostingLedger p;
    p.Run(c.keys);
    EXPECT_EQ(p.Row(21), c.row21);
    EXPECT_EQ(p.Row(23), c.row23);
  }
  // Looks closer at the way back: the cursor stands after the kept 2, and the unfinished number
  // caused no beep.
  PostingLedger p;
  p.Run("2{ENTER}611{UP}");
  EXPECT_EQ(p.Row(19), ScreenLine({{13, "==>"}, {18, "2"}}));  // back on the choice, which keeps its 2
  EXPECT_EQ(p.CursorColumn(), 19);
  EXPECT_EQ(p.CursorRow(), 19);
  EXPECT_EQ(p.Beeps(), 0);
}

// The field holds one character. A 7 stays in it and has to be removed with {BS} before a 1 fits,
// while a 0 does not block the next digit. Buzzes counts the keys that the full field refused.
TEST(PostingMenu, TheChoiceIsEditedAgainWithWhatWasTypedUntilItIsOneToFive) {
  struct Case { const char* keys; int buzzes; bool entryScreen; };
  const Case cases[] = {
      {"7{ENTER}", 0, false},
      {"7{ENTER}1{ENTER}", 1, false},          // the 7 still fills the field: the 1 is refused
      {"7{ENTER}{BS}1{ENTER}", 0, true},
      {"0{ENTER}{UP}1{ENTER}", 0, true},
      {"1{UP}", 0, true},                      // a choice of 1 to 5 ends the field whichever way
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    PostingLedger p;
    p.Run(c.keys);
    EXPECT_EQ(p.Buzzes(), c.buzzes);
    // rfind with position 0 matches only at the start of the row, so this asks whether the entry
    // screen's heading is up.
    EXPECT_EQ(p.Row(1).rfind("------ DEBITS ------", 0) == 0, c.entryScreen);
  }
  PostingLedger p;
  p.Run("7{ENTER}");
  EXPECT_EQ(p.Row(19), ScreenLine({{13, "==>"}, {18, "7"}}));
  EXPECT_EQ(p.CursorColumn(), 19);
}

// Only the credits are typed; the debit line follows their sum, 250.00 + 50.00 = 300.00. The
// cursor goes from the empty third credit line directly to the memo.
TEST(Deposits, TheDebitLineAlwaysHoldsTheCreditTotal) {
  PostingLedger p;
  EXPECT_EQ(p.Run("2{ENTER}100000{ENTER}510101{ENTER}250{ENTER}210000{ENTER}50{ENTER}{ENTER}Deposit 7{ENTER}"), 0);
  EXPECT_EQ(p.Row(4), ScreenLine({{1, "100000"}, {12, "   300.00"}, {43, "510101"}, {54, "   250.00"},
                                  {67, "   4750.00"}}));
  EXPECT_EQ(p.Row(5), ScreenLine({{4, "Cash in bank"}, {46, "Grants"}}));
  EXPECT_EQ(p.Row(6), ScreenLine({{43, "210000"}, {54, "    50.00"}}));
  EXPECT_EQ(p.Row(8), ScreenLine({{43, Template}}));  // no template in the debit column
  EXPECT_EQ(p.Row(20), ScreenLine({{1, "TOTALS:"}, {9, "      300.00"}, {51, "      300.00"}}));
  EXPECT_EQ(p.Row(24), ScreenLine({{9, "Do you wish to save this information? (Y/N or up arrow)"}, {65, "___"}}));

  PostingLedger q;
  EXPECT_EQ(q.Run("2{ENTER}100000{ENTER}510101{ENTER}250{ENTER}210000{ENTER}50{ENTER}{ENTER}Deposit 7{ENTER}"
                  "yn{ESC}"),
            -1);
  // The journal has the debit with the total first, then the credits in the order typed, and the
  // memo on the last of them.
  const std::vector<JournalRecord> journal = q.f.ReadJournal();
  ASSERT_EQ(journal.size(), 3u);
  EXPECT_EQ(journal[0].debitAccount, "100000");
  EXPECT_DOUBLE_EQ(journal[0].amount.value(), 300.0);
  EXPECT_EQ(journal[0].memo, ContinuationMemo);
  EXPECT_EQ(journal[1].creditAccount, "510101");
  EXPECT_EQ(journal[2].creditAccount, "210000");
  EXPECT_EQ(journal[2].memo, "Deposit 7");
  // Cash grows by its debit and the other two by their credits, so all three changes are positive.
  EXPECT_DOUBLE_EQ(q.Ytd("100000"), 300.0);
  EXPECT_DOUBLE_EQ(q.Ytd("510101"), 250.0);
  EXPECT_DOUBLE_EQ(q.Ytd("210000"), 50.0);
}

// The account chosen in the menu is already the debit side, so it may not be a credit of the same
// deposit.
TEST(Deposits, TheDepositAccountIsRefusedAsACredit) {
  PostingLedger p;
  EXPECT_EQ(p.Run("2{ENTER}100000{ENTER}100000{ENTER}"), 0);
  EXPECT_EQ(p.Row(23), ErrorRow("YOU MAY NOT POST TO THE DEBIT ACCOUNT"));

  PostingLedger q;  // after the message the field is edited again
  // The blank ends the message's pause and F2 empties the refused number before 510101 is typed.
  EXPECT_EQ(q.Run("2{ENTER}100000{ENTER}100000{ENTER} {F2}510101{ENTER}20{ENTER}{ENTER}{ENTER}yn{ESC}"), -1);
  ASSERT_EQ(q.f.ReadJournal().size(), 1u);  // one debit and one credit: a single line
  EXPECT_EQ(q.f.ReadJournal()[0].debitAccount, "100000");
  EXPECT_EQ(q.f.ReadJournal()[0].creditAccount, "510101");
}

// The mirror of a deposit: 75.00 + 25.00 of debits make the credit of 100.00. On the screen that
// credit stands on the first line beside the first debit, but in the journal it comes last and
// carries the memo.
TEST(Checks, TheCreditLineAlwaysHoldsTheDebitTotalAndEnterGoesToTheMemo) {
  const std::string keys = "3{ENTER}100000{ENTER}610101{ENTER}75{ENTER}620101{ENTER}25{ENTER}{ENTER}Check 12{ENTER}";
  PostingLedger p;
  EXPECT_EQ(p.Run(keys), 0);
  // 1200.00 less 300.00 to date less this 75.00 leaves 825.00 in the budget.
  EXPECT_EQ(p.Row(4), ScreenLine({{1, "610101"}, {12, "    75.00"}, {25, "    825.00"}, {43, "100000"},
                                  {54, "   100.00"}}));
  EXPECT_EQ(p.Row(6), ScreenLine({{1, "620101"}, {12, "    25.00"}, {25, "    375.00"}}));
  EXPECT_EQ(p.Row(8), ScreenLine({{1, Template}}));  // no template in the credit column
  EXPECT_EQ(p.Row(21), "Memo: Check 12");
  EXPECT_EQ(p.Row(24), ScreenLine({{9, "Do you wish to save this information? (Y/N or up arrow)"}, {65, "___"}}));

  PostingLedger q;
  EXPECT_EQ(q.Run(keys + "yn{ESC}"), -1);
  const std::vector<JournalRecord> journal = q.f.ReadJournal();
  ASSERT_EQ(journal.size(), 3u);
  EXPECT_EQ(journal[0].debitAccount, "610101");
  EXPECT_EQ(journal[1].debitAccount, "620101");
  EXPECT_EQ(journal[2].creditAccount, "100000");
  EXPECT_DOUBLE_EQ(journal[2].amount.value(), 100.0);
  EXPECT_EQ(journal[2].memo, "Check 12");
  EXPECT_DOUBLE_EQ(q.Ytd("610101"), 375.0);
  EXPECT_DOUBLE_EQ(q.Ytd("100000"), -100.0);
}

// The same rule as for deposits with the sides exchanged: the message names the credit account.
TEST(Checks, TheCheckingAccountIsRefusedAsADebit) {
  PostingLedger p;
  EXPECT_EQ(p.Run("3{ENTER}100000{ENTER}100000{ENTER}"), 0);
  EXPECT_EQ(p.Row(23), ErrorRow("YOU MAY NOT POST TO THE CREDIT ACCOUNT"));
}

// Fields are numbered account then amount, down the eight debit lines as 1 to 16 and then down the
// credits from 17. A deposit keeps the cursor at 17 and above, a check among the debits; the memo
// can be reached in both.
TEST(PostingModes, TheCursorStaysInTheColumnsTheModeAllows) {
  ExpectCursorAfter({
      {"2{ENTER}100000{ENTER}", 43, 4},                                  // deposits start at field 17
      {"2{ENTER}100000{ENTER}{UP}", 43, 4},                              // and never reach the debits
      {"2{ENTER}100000{ENTER}510101{ENTER}5{ENTER}{ENTER}", 7, 21},     // empty credit: the memo
      {"2{ENTER}100000{ENTER}510101{ENTER}5{ENTER}{ENTER}{UP}", 43, 6},  // memo back: first empty credit
      {"3{ENTER}100000{ENTER}", 1, 4},
      {"3{ENTER}100000{ENTER}610101{ENTER}5{ENTER}{ENTER}{UP}", 1, 6},  // memo back: first empty debit
      {"3{ENTER}100000{ENTER}610101{ENTER}5{ENTER}{ENTER}{UP}{UP}", 13, 4},
  });
}

// With all eight lines used there is no empty account to press Enter on, so the eighth amount
// leads to the memo by itself. For the same reason the up arrow finds no empty debit line and goes
// to the last amount, on row 2 * 8 + 2 = 18.
TEST(PostingModes, CheckAfterEightDebitLinesGoesFromTheMemoBackToTheLastAmount) {
  std::string keys = "3{ENTER}100000{ENTER}";
  for (int i = 0; i < 8; ++i) keys += "630101{ENTER}1{ENTER}";
  PostingLedger p;
  EXPECT_EQ(p.Run(keys), 0);
  EXPECT_EQ(p.CursorColumn(), 7);  // after the eighth line: the memo
  EXPECT_EQ(p.CursorRow(), 21);
  // Position 53 is column 54, where the credit amount starts: eight debits of 1.00 were summed,
  // although they all go to the same account.
  EXPECT_EQ(p.Row(4).substr(53, 9), "     8.00");

  PostingLedger q;
  EXPECT_EQ(q.Run(keys + "{UP}"), 0);  // field 16: the amount of debit line 8
  EXPECT_EQ(q.CursorColumn(), 13);
  EXPECT_EQ(q.CursorRow(), 18);
}

}  // namespace
}  // namespace tf
