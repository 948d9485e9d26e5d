// General journal postings: the entry screen, where the cursor goes, and what a
// posting leaves in the journal, the accounts and SCR.TFD.
#include <gtest/gtest.h>

#include "tests/ledger/posting_test_fixture.h"

namespace tf {
namespace {

// An unused entry line: six places for the account, five blanks, nine places for the amount. Drawn
// at column 1 it puts the amount at 1 + 11 = 12, and at column 43 at 54, the columns the expected
// rows below use.
const std::string Template = "______     _________";

// 610101 Rent 100.00 against 100000 Cash in bank, memo "Office rent", posted.
constexpr std::string_view SimpleRent =
    "1{ENTER}610101{ENTER}100{ENTER}{ENTER}100000{ENTER}100{ENTER}{ENTER}Office rent{ENTER}y";

// Cuts raw bytes out of the journal file, so the layout on disk is tested without the record
// reader. Records count from 0. substr throws when the start lies past the end, which is why the
// tests assert the file's size first.
std::string Field(const std::string& bytes, size_t record, size_t offset, size_t length) {
  return bytes.substr(record * JournalRecordSize + offset, length);
}

// Text as the journal stores it: one byte with the length, then the characters. "610101" thus
// becomes 7 bytes. The length has to fit in that one byte.
std::string Counted(const std::string& text) { return std::string(1, char(text.size())) + text; }

// Three 16-bit numbers, low byte first: C5 07 is 0x07C5, or 1989. The length 6 must be given,
// because without it the string would end at the first zero byte, after three bytes.
const std::string July20 = std::string("\xc5\x07\x07\x00\x14\x00", 6);  // 1989, 7, 20

// Replaces the date and the last transaction number and keeps the rest of the July record. It is
// called before Run, so that the program starts from these values.
void SetControl(LedgerFixture& f, CalendarDate date, int16_t lastTransaction) {
  ControlRecord control = JulyControlRecord();
  control.lastProcessingDate = date;
  control.lastTransactionNumber = lastTransaction;
  f.WriteControl(control);
}

// Follows one debit and one credit through to "post more?" and checks the whole screen. Accounts
// without a budget figure, such as cash here, leave the last column blank.
TEST(GeneralJournal, SimpleTransactionShowsBothColumnsAndTheBudgetLeft) {
  PostingLedger p;
  EXPECT_EQ(p.Run(SimpleRent), 0);  // the keys end at "post more?"
  EXPECT_EQ(p.Row(1), "------ DEBITS ------     Remaining        ------ CREDITS -----     Remaining");
  EXPECT_EQ(p.Row(2), "Acct #        Amount     in budget        Acct #        Amount     in budget");
  // Rent: budget 1200.00 less 300.00 to date less this 100.00.
  EXPECT_EQ(p.Row(4), ScreenLine({{1, "610101"}, {12, "   100.00"}, {25, "    800.00"}, {43, "100000"},
                                  {54, "   100.00"}}));
  EXPECT_EQ(p.Row(5), ScreenLine({{4, "Rent"}, {46, "Cash in bank"}}));
  for (int row = 6; row <= 18; row += 2) EXPECT_EQ(p.Row(row), ScreenLine({{1, Template}, {43, Template}}));
  EXPECT_EQ(p.Row(20), ScreenLine({{1, "TOTALS:"}, {9, "      100.00"}, {51, "      100.00"}}));
  EXPECT_EQ(p.Row(21), "Memo: Office rent");
  EXPECT_EQ(p.Row(22), ScreenLine({{15, "Press ESC to cancel; move cursor to end to post"}}));
  EXPECT_EQ(p.Row(23), ScreenLine({{9, "POSTED"}, {31, "Transaction # 1"}}));
  EXPECT_EQ(p.Row(24), ScreenLine({{9, "Do you wish to post more? (Y/N)"}}));
  EXPECT_NE(p.f.t.AttrAt(1, 1), p.f.t.AttrAt(1, 4));  // the headings in reverse video
}

// One debit against one credit is the case that shares a single journal line. The number after 41
// is 42, and the amount is added to both the period and the year-to-date balance.
TEST(GeneralJournal, SimpleTransactionIsOneJournalLineWithBothAccountsAndTheMemo) {
  PostingLedger p;
  SetControl(p.f, {1989, 7, 20}, 41);
  // After the posting, n declines another one and Esc leaves the posting menu, so the run ends by
  // itself with -1. Leaving the mode is also what writes SCR.TFD.
  EXPECT_EQ(p.Run(std::string(SimpleRent) + "n{ESC}"), -1);

  const std::string bytes = p.JournalBytes();
  ASSERT_EQ(bytes.size(), JournalRecordSize);
  EXPECT_EQ(Field(bytes, 0, JournalDateAt, 6), July20);
  EXPECT_EQ(Field(bytes, 0, JournalNumberAt, 2), std::string("\x2a\x00", 2));  // 42
  EXPECT_EQ(Field(bytes, 0, JournalDebitAt, 7), Counted("610101"));
  EXPECT_EQ(Field(bytes, 0, JournalCreditAt, 7), Counted("100000"));
  EXPECT_EQ(Field(bytes, 0, JournalAmountAt, 6), std::string("\x87\x00\x00\x00\x00\x48", 6));  // 100.0
  // 12 bytes: the length byte and the 11 characters of "Office rent".
  EXPECT_EQ(Field(bytes, 0, JournalMemoAt, 12), Counted("Office rent"));

  // 300.00 to date plus 100.00. Cash starts at zero and is credited, so it falls to -100.00.
  EXPECT_DOUBLE_EQ(p.Ytd("610101"), 400.0);
  EXPECT_DOUBLE_EQ(p.Period("610101"), 400.0);
  EXPECT_DOUBLE_EQ(p.Ytd("100000"), -100.0);
  EXPECT_DOUBLE_EQ(p.Period("100000"), -100.0);
  const ControlRecord after = p.f.ReadControl();
  EXPECT_EQ(after.journalEntriesUsed, 1);
  EXPECT_EQ(after.lastTransactionNumber, 42);
  EXPECT_EQ(p.f.t.keyboard.Remaining(), 0u);
}

// Two debits and one credit cannot share a line: the debits come first, then the credit, with the
// unused side empty. The lines before the last carry a one-byte mark in place of the memo, and all
// three have the same transaction number.
TEST(GeneralJournal, SplitTransactionHasALineForEachAccountAndTheMemoOnTheLast) {
  PostingLedger p;
  SetControl(p.f, {1989, 7, 20}, 0);
  EXPECT_EQ(p.Run("1{ENTER}610101{ENTER}60{ENTER}620101{ENTER}40{ENTER}{ENTER}"
                  "100000{ENTER}100{ENTER}{ENTER}July bills{ENTER}yn{ESC}"),
            -1);
  const std::string bytes = p.JournalBytes();
  ASSERT_EQ(bytes.size(), 3 * JournalRecordSize);
  struct Expected { std::string debit, credit, amount, memo; };
  const Expected lines[] = {
      {Counted("610101"), Counted(""), std::string("\x86\x00\x00\x00\x00\x70", 6), Counted("\x1d")},  // 60.0
      {Counted("620101"), Counted(""), std::string("\x86\x00\x00\x00\x00\x20", 6), Counted("\x1d")},  // 40.0
      {Counted(""), Counted("100000"), std::string("\x87\x00\x00\x00\x00\x48", 6), Counted("July bills")},
  };
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Field(bytes, i, JournalDateAt, 6), July20);
    EXPECT_EQ(Field(bytes, i, JournalNumberAt, 2), std::string("\x01\x00", 2));
    // For an empty side only the zero length byte is compared; what follows it in the field is
    // left open.
    EXPECT_EQ(Field(bytes, i, JournalDebitAt, lines[i].debit.size()), lines[i].debit);
    EXPECT_EQ(Field(bytes, i, JournalCreditAt, lines[i].credit.size()), lines[i].credit);
    EXPECT_EQ(Field(bytes, i, JournalAmountAt, 6), lines[i].amount);
    EXPECT_EQ(Field(bytes, i, JournalMemoAt, lines[i].memo.size()), lines[i].memo);
  }
  EXPECT_DOUBLE_EQ(p.Ytd("610101"), 360.0);
  EXPECT_DOUBLE_EQ(p.Ytd("620101"), 40.0);
  EXPECT_DOUBLE_EQ(p.Ytd("100000"), -100.0);
  // The two counters move separately: three lines were used, but one transaction number.
  EXPECT_EQ(p.f.ReadControl().journalEntriesUsed, 3);
  EXPECT_EQ(p.f.ReadControl().lastTransactionNumber, 1);
}

// A debit raises a D account and lowers a C account; a credit does the opposite. With two D
// accounts, as in the last case, 250.00 raises the debited one and lowers the credited one.
TEST(GeneralJournal, BalancesMoveByTheSideOfEachAccount) {
  struct Case { const char *debit, *credit; double debitChange, creditChange; };
  const Case cases[] = {
      {"100000", "510101", +250.0, +250.0},  // D debited, C credited: both grow
      {"210000", "630101", -250.0, -250.0},  // C debited, D credited: both shrink
      {"610101", "620101", +250.0, -250.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.debit) + " / " + c.credit);
    PostingLedger p;
    const double debitBefore = p.Ytd(c.debit), creditBefore = p.Ytd(c.credit);
    // Of the last three Enters, the first ends the amount, the second leaves the empty credit line
    // for the memo and the third ends the empty memo.
    EXPECT_EQ(p.Run(std::string("1{ENTER}") + c.debit + "{ENTER}250{ENTER}{ENTER}" + c.credit +
                    "{ENTER}250{ENTER}{ENTER}{ENTER}yn{ESC}"),
              -1);
    EXPECT_DOUBLE_EQ(p.Ytd(c.debit) - debitBefore, c.debitChange);
    EXPECT_DOUBLE_EQ(p.Ytd(c.credit) - creditBefore, c.creditChange);
    // The starting figure is the year-to-date one, so this holds only for accounts whose period
    // and year-to-date balances begin equal.
    EXPECT_DOUBLE_EQ(p.Period(c.debit) - debitBefore, c.debitChange);
  }
}

// One cent of difference is enough to refuse the transaction. The check comes when the memo is
// left, before any question about saving.
TEST(GeneralJournal, NotInBalanceSendsTheCursorBackToTheFirstField) {
  const std::string keys = "1{ENTER}610101{ENTER}100{ENTER}{ENTER}100000{ENTER}99.99{ENTER}{ENTER}{ENTER}";
  PostingLedger p;
  EXPECT_EQ(p.Run(keys), 0);  // ends at the message's pause
  EXPECT_EQ(p.Row(23), ErrorRow("NOT IN BALANCE"));
  EXPECT_EQ(p.Beeps(), 1);

  PostingLedger q;
  // The added blank ends the message's pause, after which the cursor can be seen in its new place.
  EXPECT_EQ(q.Run(keys + " "), 0);
  // Field 1: the account of the first debit line, cursor after its six digits.
  EXPECT_EQ(q.CursorColumn(), 7);
  EXPECT_EQ(q.CursorRow(), 4);
  EXPECT_EQ(q.f.ReadJournal().size(), 0u);
}

// The number is a signed 16-bit value, so 32767 is the largest, and the next one is 1, not 0 or a
// negative number.
TEST(GeneralJournal, TransactionNumberFollowsTheLastAndStartsAgainAfter32767) {
  for (int16_t last : {0, 41, 32766, 32767}) {
    SCOPED_TRACE(last);
    PostingLedger p;
    SetControl(p.f, {1989, 7, 15}, last);
    p.Run("1{ENTER}");
    // last + 1 is computed as an int, and 32767 is handled apart, so the conversion back cannot
    // overflow.
    const int16_t next = last == 32767 ? 1 : int16_t(last + 1);
    const std::string text = "Transaction # " + std::to_string(next);
    // The text is centred in 76 columns, with an odd blank on the right. "Transaction # 1" has 15
    // characters: 1 + 61 / 2 = 31. "Transaction # 32767" has 19: 1 + 57 / 2 = 29.
    EXPECT_EQ(p.Row(23), ScreenLine({{1 + (76 - int(text.size())) / 2, text}}));
  }
  PostingLedger p;
  // Posts across the wrap as well, to show that the journal and SCR.TFD both get the 1 and not
  // just the screen.
  SetControl(p.f, {1989, 7, 15}, 32767);
  EXPECT_EQ(p.Run(std::string(SimpleRent) + "n{ESC}"), -1);
  ASSERT_EQ(p.f.ReadJournal().size(), 1u);
  EXPECT_EQ(p.f.ReadJournal()[0].transactionNumber, 1);
  EXPECT_EQ(p.f.ReadControl().lastTransactionNumber, 1);
}

TEST(GeneralJournal, EnterOnAnEmptyLineJumpsToTheCreditsAndThenToTheMemo) {
  // Each entry gives the keys, then the expected column and row. An account field starts at column
  // 1 or 43, and the memo at 7, after "Memo: ".
  ExpectCursorAfter({
      {"1{ENTER}{ENTER}", 43, 4},                          // first empty debit line -> first credit
      {"1{ENTER}{ENTER}{ENTER}", 7, 21},                   // first empty credit line -> memo
      {"1{ENTER}610101{ENTER}5{ENTER}{DOWN}", 43, 4},     // down counts as Enter
      {"1{ENTER}{ENTER}{ENTER}{UP}", 43, 4},               // back from the memo: first empty credit
      {"1{ENTER}610101{ENTER}5{ENTER}{ENTER}{UP}", 1, 6},  // back from the credits: first empty debit
      {"1{ENTER}610101{ENTER}5{ENTER}{ENTER}{UP}{UP}", 13, 4},  // and on to the used line's amount, after "5"
  });
}

// The first failing rule gives the message. 712345 breaks both the first-digit and the fifth-digit
// rule and is reported for the first digit; 611111 keeps all the digit rules and fails only in the
// lookup.
TEST(GeneralJournal, BadAndUnknownAccountNumbersAreRefusedOnTheLine) {
  struct Case { const char* keys; const char* message; int beeps; };
  const Case cases[] = {
      {"1{ENTER}12345{ENTER}", "ACCOUNT NUMBER MUST BE SIX DIGITS", 1},
      {"1{ENTER}12a456{ENTER}", "ACCOUNT NUMBER MUST BE NUMERIC", 1},
      {"1{ENTER}712345{ENTER}", "FIRST DIGIT MUST BE 1 THROUGH 6", 1},
      {"1{ENTER}123425{ENTER}", "FIFTH DIGIT MUST BE 0 OR 1", 1},
      {"1{ENTER}611111{ENTER}", "ACCOUNT NUMBER NOT FOUND", 1},
      // A refused number stays refused when it is confirmed again unchanged.
      {"1{ENTER}611111{ENTER} {ENTER}", "ACCOUNT NUMBER NOT FOUND", 2},
      // Leaving upwards is checked as well.
      {"1{ENTER}610101{ENTER}{UP}{F2}611111{UP}", "ACCOUNT NUMBER NOT FOUND", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    PostingLedger p;
    // The run's result does not matter here: the keys end while the message is still on row 23,
    // where it is then read.
    p.Run(c.keys);
    EXPECT_EQ(p.Row(23), ErrorRow(c.message));
    EXPECT_EQ(p.Beeps(), c.beeps);
  }
}

TEST(GeneralJournal, SameAccountOnTwoDebitLinesCountsBothInTheBudgetAndTheBalance) {
  const std::string lines = "1{ENTER}610101{ENTER}100{ENTER}610101{ENTER}";
  PostingLedger p;
  EXPECT_EQ(p.Run(lines), 0);
  // Before its amount (the field being edited) the second line already counts the
  // first one's 100.00.
  EXPECT_EQ(p.Row(6), ScreenLine({{1, "610101"}, {12, "_________"}, {25, "    800.00"}, {43, Template}}));

  PostingLedger q;
  EXPECT_EQ(q.Run(lines + "50{ENTER}{ENTER}100000{ENTER}150{ENTER}{ENTER}{ENTER}y"), 0);
  EXPECT_EQ(q.Row(4), ScreenLine({{1, "610101"}, {12, "   100.00"}, {25, "    800.00"}, {43, "100000"},
                                  {54, "   150.00"}}));
  EXPECT_EQ(q.Row(6), ScreenLine({{1, "610101"}, {12, "    50.00"}, {25, "    750.00"}, {43, Template}}));
  EXPECT_DOUBLE_EQ(q.Ytd("610101"), 450.0);
  EXPECT_DOUBLE_EQ(q.Period("610101"), 450.0);
  // The two debits to the same account are not merged: each keeps its journal line, and the credit
  // has the third.
  EXPECT_EQ(q.f.ReadJournal().size(), 3u);
}

// Enters three debit lines, goes back four fields from the empty fourth line to the second line's
// account, and empties it with F2. Enter then moves the third line up with its title and amount,
// and the total falls from 60.00 to 40.00.
TEST(GeneralJournal, AnEmptiedLineIsClosedUp) {
  const std::string emptyLineTwo = "1{ENTER}610101{ENTER}10{ENTER}620101{ENTER}20{ENTER}630101{ENTER}30{ENTER}"
                                   "{UP}{UP}{UP}{UP}{F2}{ENTER}";
  PostingLedger p;
  EXPECT_EQ(p.Run(emptyLineTwo), 0);
  EXPECT_EQ(p.Row(4), ScreenLine({{1, "610101"}, {12, "    10.00"}, {25, "    890.00"}, {43, Template}}));
  EXPECT_EQ(p.Row(6), ScreenLine({{1, "630101"}, {12, "    30.00"}, {43, Template}}));
  EXPECT_EQ(p.Row(7), ScreenLine({{4, "Postage"}}));
  EXPECT_EQ(p.Row(8), ScreenLine({{1, Template}, {43, Template}}));
  EXPECT_EQ(p.Row(9), "");
  EXPECT_EQ(p.Row(20), ScreenLine({{1, "TOTALS:"}, {9, "       40.00"}, {51, "        0.00"}}));
  // The cursor stays on the screen line that was emptied.
  EXPECT_EQ(p.CursorColumn(), 7);
  // Row 6 now holds 630101, so the cursor stands after the six digits of the line that moved up.
  EXPECT_EQ(p.CursorRow(), 6);

  PostingLedger q;
  // The first two Enters pass the account and amount of the moved line, and the third leaves the
  // empty line after it for the credits. The credit has to be 40.00, without the 20.00 of the
  // removed line.
  EXPECT_EQ(q.Run(emptyLineTwo + "{ENTER}{ENTER}{ENTER}100000{ENTER}40{ENTER}{ENTER}{ENTER}yn{ESC}"), -1);
  const std::vector<JournalRecord> journal = q.f.ReadJournal();
  ASSERT_EQ(journal.size(), 3u);
  EXPECT_EQ(journal[0].debitAccount, "610101");
  EXPECT_EQ(journal[1].debitAccount, "630101");
  EXPECT_DOUBLE_EQ(journal[1].amount.value(), 30.0);
  EXPECT_EQ(journal[2].creditAccount, "100000");
  EXPECT_DOUBLE_EQ(q.Ytd("620101"), 0.0);
  EXPECT_DOUBLE_EQ(q.Ytd("630101"), 30.0);
}

// Esc is tried in the middle of the entry and again at the save question, with the transaction
// complete and in balance. Neither may change the journal, the balances or SCR.TFD.
TEST(GeneralJournal, EscapeLeavesTheTransactionNotPosted) {
  PostingLedger p;
  EXPECT_EQ(p.Run("1{ENTER}610101{ENTER}100{ENTER}{ESC}"), 0);
  EXPECT_EQ(p.Row(23), ScreenLine({{9, "NOT POSTED"}, {31, "Transaction # 1"}}));
  EXPECT_EQ(p.Row(24), ScreenLine({{9, "Do you wish to post more? (Y/N)"}}));

  PostingLedger q;
  // Taken before the run, so that the comparison below covers the whole file and not just the
  // counters.
  const std::string scrBefore = q.f.t.FileBytes("SCR.TFD");
  EXPECT_EQ(q.Run("1{ENTER}610101{ENTER}100{ENTER}{ENTER}100000{ENTER}100{ENTER}{ENTER}{ENTER}{ESC}n{ESC}"), -1);
  EXPECT_EQ(q.JournalBytes(), "");
  EXPECT_DOUBLE_EQ(q.Ytd("610101"), 300.0);
  EXPECT_EQ(q.f.t.FileBytes("SCR.TFD"), scrBefore);
}

// The memo keeps its text and the cursor stands at its end, so the "!" is added to "rent". The
// second Enter brings the question back, and y then posts the changed memo.
TEST(GeneralJournal, UpArrowAtTheSavePromptGoesBackToTheMemo) {
  PostingLedger p;
  EXPECT_EQ(p.Run("1{ENTER}610101{ENTER}100{ENTER}{ENTER}100000{ENTER}100{ENTER}{ENTER}rent{ENTER}{UP}!{ENTER}y"
                  "n{ESC}"),
            -1);
  ASSERT_EQ(p.f.ReadJournal().size(), 1u);
  EXPECT_EQ(p.f.ReadJournal()[0].memo, "rent!");
}

}  // namespace
}  // namespace tf
