// The transaction browser: stepping from transaction to transaction, what a
// transaction shows, and the memo as the only thing that can change.
#include <gtest/gtest.h>

#include "tests/ledger/posting_test_fixture.h"

namespace tf {
namespace {

// The number is centred in 76 columns, not 80, and the division drops the remainder: "Transaction
// # 1" has 15 characters and starts in column 1 + 61 / 2 = 31, "Transaction # 32767" has 19 and
// starts in column 29.
std::string NumberRow(int number) {
  const std::string text = "Transaction # " + std::to_string(number);
  return ScreenLine({{1 + (76 - int(text.size())) / 2, text}});
}

// The debit half (columns 1-42) or the credit half (43-80) of a row, trailing blanks dropped.
std::string Half(const PostingLedger& p, int row, bool credit) {
  std::string text = p.f.t.Row(row).substr(credit ? 42 : 0, credit ? 38 : 42);
  // On a blank half find_last_not_of returns npos, and npos + 1 wraps to 0, so the result is an
  // empty string. The checks for unused rows below rely on this.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

const std::string KeyLine = " Transaction: P=Previous  N=Next  F=First  L=Last;  C=Change memo  Esc=Quit";

// With a single transaction N and P have nowhere to go and buzz, while F and L show it again
// silently, hence two buzzes for four keys. Run gives 0 here because the keys run out inside the
// browser.
TEST(TransactionBrowser, OneTransactionStepsNowhereButShowsAgainOnFirstAndLast) {
  PostingLedger p;
  p.f.WriteJournal({JournalLine(1, "610101", "100000", 100, "Office rent")});
  EXPECT_EQ(p.Run("4{ENTER}NPFL"), 0);
  EXPECT_EQ(p.Buzzes(), 2);
  EXPECT_EQ(p.Row(1), "------ DEBITS ------     Remaining        ------ CREDITS -----     Remaining");
  // One journal line that names both accounts fills both halves. The 9-character amounts from
  // column 12 and the 12-character totals from column 9 all end in column 20, and on the credit
  // side in column 62, so the decimal points line up.
  EXPECT_EQ(p.Row(4), ScreenLine({{1, "610101"}, {12, "   100.00"}, {43, "100000"}, {54, "   100.00"}}));
  EXPECT_EQ(p.Row(5), ScreenLine({{4, "Rent"}, {46, "Cash in bank"}}));
  EXPECT_EQ(p.Row(6), "");
  EXPECT_EQ(p.Row(20), ScreenLine({{1, "TOTALS:"}, {9, "      100.00"}, {51, "      100.00"}}));
  EXPECT_EQ(p.Row(21), "Memo: Office rent");
  EXPECT_EQ(p.Row(22), KeyLine);
  EXPECT_EQ(p.Row(23), NumberRow(1));

  PostingLedger q;
  q.f.WriteJournal({JournalLine(1, "610101", "100000", 100, "Office rent")});
  EXPECT_EQ(q.Run("4{ENTER}x{ESC}{ESC}"), -1);  // other keys are ignored; Esc, Esc: out
  EXPECT_EQ(q.Buzzes(), 0);
  EXPECT_EQ(q.f.con.fieldStep, 1);
}

// The space answers the message and a single Esc then ends the run, where leaving an open browser
// takes two.
TEST(TransactionBrowser, AnEmptyJournalHasNoTransactions) {
  PostingLedger p;
  EXPECT_EQ(p.Run("4{ENTER}"), 0);
  EXPECT_EQ(p.Row(23), ErrorRow("THE TRANSACTION FILE CONTAINS NO TRANSACTIONS"));
  PostingLedger q;
  EXPECT_EQ(q.Run("4{ENTER} {ESC}"), -1);
}

// 32766 (one line), 32767 (three lines), 1 (one line), 2 (two lines): the numbers
// start again after 32767.
std::vector<JournalRecord> WrappingJournal() {
  // Only the last line of each transaction carries its memo; the lines before it hold
  // ContinuationMemo.
  return {JournalLine(32766, "610101", "100000", 1, "a"),
          JournalLine(32767, "610101", "", 2, ContinuationMemo),
          JournalLine(32767, "620101", "", 3, ContinuationMemo),
          JournalLine(32767, "", "100000", 5, "b"),
          JournalLine(1, "630101", "100000", 7, "c"),
          JournalLine(2, "620101", "", 11, ContinuationMemo),
          JournalLine(2, "", "210000", 11, "d")};
}

// Stepping has to follow the order of the file, not the size of the number: N from 32767 reaches
// 1, and P from 1 returns to 32767. Deciding by which number is greater would go wrong there.
TEST(TransactionBrowser, StepsThroughNumbersThatStartAgainAfter32767) {
  struct Case { const char* keys; int number; const char* memo; int buzzes; };
  // The browser opens on the last transaction, so cases without F start at 2. PPP walks through 1
  // and 32767 to 32766; a fourth P buzzes and stays there, as the fourth N after F does at 2.
  const Case cases[] = {
      {"", 2, "d", 0},
      {"P", 1, "c", 0},
      {"PP", 32767, "b", 0},
      {"PPP", 32766, "a", 0},
      {"PPPP", 32766, "a", 1},
      {"F", 32766, "a", 0},
      {"FN", 32767, "b", 0},
      {"FNN", 1, "c", 0},
      {"FNNN", 2, "d", 0},
      {"FNNNN", 2, "d", 1},
      {"FNNP", 32767, "b", 0},
      {"L", 2, "d", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    PostingLedger p;
    p.f.WriteJournal(WrappingJournal());
    p.Run(std::string("4{ENTER}") + c.keys);
    EXPECT_EQ(p.Row(23), NumberRow(c.number));
    EXPECT_EQ(p.Row(21), std::string("Memo: ") + c.memo);
    EXPECT_EQ(p.Buzzes(), c.buzzes);
  }
  PostingLedger p;
  p.f.WriteJournal(WrappingJournal());
  p.Run("4{ENTER}PP");
  // Each half fills from the top on its own, so the credit of 5.00 stands in row 4 although it is
  // the third record. An entry takes two rows, number with amount and then title, which puts the
  // second debit in rows 6 and 7.
  EXPECT_EQ(p.Row(4), ScreenLine({{1, "610101"}, {12, "     2.00"}, {43, "100000"}, {54, "     5.00"}}));
  EXPECT_EQ(p.Row(6), ScreenLine({{1, "620101"}, {12, "     3.00"}}));
  EXPECT_EQ(p.Row(7), ScreenLine({{4, "Supplies"}}));
  EXPECT_EQ(p.Row(8), "");
  EXPECT_EQ(p.Row(20), ScreenLine({{1, "TOTALS:"}, {9, "        5.00"}, {51, "        5.00"}}));
}

// Transaction 7 of ten debit lines of 1.00 .. 10.00 and ten credit lines of 5.50,
// between two one-line transactions.
struct LongTransaction : PostingLedger {
  LongTransaction() {
    std::vector<JournalRecord> lines = {JournalLine(6, "610101", "100000", 1, "six")};
    // The debits add up to 1 + 2 + ... + 10 = 55.00 and the credits to 10 x 5.50 = 55.00. The
    // transaction balances, so unequal totals on the screen come from lines left out of the
    // buffer.
    for (int i = 1; i <= 10; ++i) {
      f.AddAccount(Debit(i), "Debit " + std::to_string(i));
      lines.push_back(JournalLine(7, Debit(i), "", i, ContinuationMemo));
    }
    for (int i = 1; i <= 10; ++i) {
      f.AddAccount(Credit(i), "Credit " + std::to_string(i));
      // The memo sits on the twentieth and last line, beyond the sixteen that are buffered when
      // stepping forward.
      lines.push_back(JournalLine(7, "", Credit(i), 5.5, i == 10 ? "seven" : ContinuationMemo));
    }
    lines.push_back(JournalLine(8, "610101", "100000", 1, "eight"));
    f.WriteJournal(lines);
  }
  // The added zero keeps the numbers at six digits: Debit(1) is 601001 and Debit(10) is 610001.
  static std::string Debit(int i) { return "6" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "001"; }
  static std::string Credit(int i) { return "1" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "001"; }
};

TEST(TransactionBrowser, ALongTransactionShowsItsFirstSixteenLinesForwardAndItsLastSixteenBack) {
  const std::string note = "  System-generated; entire transaction not shown.";
  LongTransaction forward;
  forward.Run("4{ENTER}FN");
  // Buffered: debits 1-10 and credits 1-6; the debit column has room for eight.
  EXPECT_EQ(Half(forward, 4, false), ScreenLine({{1, LongTransaction::Debit(1)}, {12, "     1.00"}}));
  // Eight entries of two rows each start in rows 4 to 4 + 2 * 7 = 18. Debits 9 and 10 are buffered
  // but get no row.
  EXPECT_EQ(Half(forward, 18, false), ScreenLine({{1, LongTransaction::Debit(8)}, {12, "     8.00"}}));
  EXPECT_EQ(Half(forward, 14, true), ScreenLine({{1, LongTransaction::Credit(6)}, {12, "     5.50"}}));
  EXPECT_EQ(Half(forward, 16, true), "");
  // The totals cover what is buffered, not what is visible: debits 9 and 10 count towards 55.00,
  // while the credits stop at 6 x 5.50 = 33.00.
  EXPECT_EQ(forward.Row(20), ScreenLine({{1, "TOTALS:"}, {9, "       55.00"}, {51, "       33.00"}}));
  // With the note the number starts in column 1 instead of being centred as NumberRow expects.
  EXPECT_EQ(forward.Row(23), "Transaction # 7" + note);
  EXPECT_NE(forward.f.t.AttrAt(20, 23), forward.f.t.AttrAt(5, 23));  // the note is emphasised

  LongTransaction back;
  back.Run("4{ENTER}P");
  // Buffered: debits 5-10 and credits 1-10; now the credit column overflows.
  EXPECT_EQ(Half(back, 4, false), ScreenLine({{1, LongTransaction::Debit(5)}, {12, "     5.00"}}));
  EXPECT_EQ(Half(back, 14, false), ScreenLine({{1, LongTransaction::Debit(10)}, {12, "    10.00"}}));
  EXPECT_EQ(Half(back, 16, false), "");
  EXPECT_EQ(Half(back, 18, true), ScreenLine({{1, LongTransaction::Credit(8)}, {12, "     5.50"}}));
  // Debits 5 to 10 make 45.00; all ten credits make 55.00, including the two that get no row.
  EXPECT_EQ(back.Row(20), ScreenLine({{1, "TOTALS:"}, {9, "       45.00"}, {51, "       55.00"}}));
  EXPECT_EQ(back.Row(21), "Memo: seven");
  EXPECT_EQ(back.Row(23), "Transaction # 7" + note);

  // A step away from the clipped transaction must also pass its unbuffered lines: the second N
  // after F lands on 8, not on a later line of 7.
  struct Case { const char* keys; int number; };
  for (const Case& c : {Case{"FNN", 8}, Case{"PP", 6}, Case{"FNNP", 7}, Case{"PPN", 7}}) {
    SCOPED_TRACE(c.keys);
    LongTransaction t;
    t.Run(std::string("4{ENTER}") + c.keys);
    EXPECT_EQ(t.Buzzes(), 0);
    if (c.number == 7)
      EXPECT_EQ(t.Row(23), "Transaction # 7" + note);
    else
      EXPECT_EQ(t.Row(23), NumberRow(c.number));
  }
}

TEST(TransactionBrowser, MemoChangesAreWrittenOnlyWhenTheyChange) {
  const std::vector<JournalRecord> journal = {JournalLine(1, "610101", "100000", 100, "Office rent"),
                                              JournalLine(2, "610101", "", 60, ContinuationMemo),
                                              JournalLine(2, "", "100000", 60, "July bills")};
  struct Case { const char* keys; std::string memo; uint64_t writes; };
  // F2 empties the field before the new text, and six backspaces take " bills" off the end of
  // "July bills".
  const Case cases[] = {
      {"C{F2}Paid in full{ENTER}", "Paid in full", 1},
      {"C{ENTER}", "July bills", 0},           // unchanged: nothing written
      {"C{F2}xyz{ESC}", "July bills", 0},      // Esc: nothing written
      {"C{BS}{BS}{BS}{BS}{BS}{BS}{ENTER}", "July", 1},
      {"C{UP}!{ENTER}", "July bills!", 1},     // the up arrow does not leave the field
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    PostingLedger p;
    p.f.WriteJournal(journal);
    const std::string before = p.JournalBytes();
    // Clears the counts after the journal is set up, so that only writes made during the run are
    // compared.
    p.f.t.files->ResetCounts();
    EXPECT_EQ(p.Run(std::string("4{ENTER}") + c.keys), 0);
    EXPECT_EQ(p.f.t.files->CountsFor("TRANJRNL.TFD").writes, c.writes);
    EXPECT_EQ(p.Row(21), "Memo: " + c.memo);
    EXPECT_EQ(p.Row(22), KeyLine);
    // Only the memo bytes of the memo line may change.
    std::string expected = before;
    if (c.writes > 0) {
      // The memo line is the third record, hence index 2. Its memo field is a length byte followed
      // by the text. Shortening to "July" sets the length to 4 and rewrites four bytes; the old "
      // bills" stays in the file behind them.
      const size_t memo = 2 * JournalRecordSize + JournalMemoAt;
      expected[memo] = char(c.memo.size());
      expected.replace(memo + 1, c.memo.size(), c.memo);
    }
    EXPECT_EQ(p.JournalBytes(), expected);
  }
  PostingLedger p;  // while the memo is edited, row 22 says how to leave it
  p.f.WriteJournal(journal);
  p.Run("4{ENTER}C");
  EXPECT_EQ(p.Row(22), ScreenLine({{14, "Press Enter (\x11\xd9) to save changes or Esc to cancel"}}));
}

// A year-end closing transaction: twelve revenue lines, the fund balance, the marker.
std::vector<JournalRecord> YearEndClosing(LedgerFixture& f) {
  std::vector<JournalRecord> lines;
  for (int i = 1; i <= 12; ++i) {
    const std::string number = "5" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "001";
    f.AddAccount(number, "Revenue " + std::to_string(i));
    lines.push_back(JournalLine(5, number, "", 10, ContinuationMemo));
  }
  f.AddAccount("300001", "Fund balance");
  lines.push_back(JournalLine(5, "", "300001", 120, ContinuationMemo));
  // The marker names no account and has amount 0, so it changes neither total: twelve lines of
  // 10.00 still face one of 120.00.
  lines.push_back(JournalLine(5, "", "", 0, "YEAR-END CLOSING -- REVENUES"));
  return lines;
}

TEST(TransactionBrowser, MemosOfSystemGeneratedTransactionsCannotBeEdited) {
  const std::string message = "THIS IS A SYSTEM-GENERATED TRANSACTION.  YOU CANNOT EDIT THE MEMO.";
  PostingLedger closing;
  closing.f.WriteJournal(YearEndClosing(closing.f));
  closing.Run("4{ENTER}");
  // 508001 is the eighth of twelve revenue lines and takes the last row of the column; the total
  // of 120.00 still includes the four that are not visible.
  EXPECT_EQ(closing.Row(18).substr(0, 6), "508001");
  EXPECT_EQ(closing.Row(4).substr(42, 6), "300001");
  EXPECT_EQ(closing.Row(20), ScreenLine({{1, "TOTALS:"}, {9, "      120.00"}, {51, "      120.00"}}));
  EXPECT_EQ(closing.Row(21), "Memo: YEAR-END CLOSING -- REVENUES");
  EXPECT_EQ(closing.Row(23), "Transaction # 5  System-generated; entire transaction not shown.");

  PostingLedger refused;
  refused.f.WriteJournal(YearEndClosing(refused.f));
  refused.Run("4{ENTER}C");
  EXPECT_EQ(refused.Row(23), ErrorRow(message));

  PostingLedger noMemo;  // no line carries a memo
  noMemo.f.WriteJournal({JournalLine(3, "610101", "", 5, ContinuationMemo),
                         JournalLine(3, "", "100000", 5, ContinuationMemo)});
  noMemo.f.t.files->ResetCounts();
  // A transaction whose lines all hold ContinuationMemo has no memo line to change, so C is
  // refused with the same message as for a closing.
  noMemo.Run("4{ENTER}C");
  EXPECT_EQ(noMemo.Row(23), ErrorRow(message));
  EXPECT_EQ(noMemo.f.t.files->CountsFor("TRANJRNL.TFD").writes, 0u);
}

// The message waits for a key. The first run stops at it; the second answers with a space and then
// finds the number and amount of 699999 with no title below them.
TEST(TransactionBrowser, AMissingAccountIsReportedAndTheRestStillShown) {
  PostingLedger p;
  p.f.WriteJournal({JournalLine(1, "699999", "", 5, ContinuationMemo), JournalLine(1, "", "100000", 5, "x")});
  EXPECT_EQ(p.Run("4{ENTER}"), 0);
  EXPECT_EQ(p.Row(23), ErrorRow("ACCOUNT NUMBER NOT FOUND"));
  PostingLedger q;
  q.f.WriteJournal({JournalLine(1, "699999", "", 5, ContinuationMemo), JournalLine(1, "", "100000", 5, "x")});
  EXPECT_EQ(q.Run("4{ENTER} "), 0);
  EXPECT_EQ(q.Row(4), ScreenLine({{1, "699999"}, {12, "     5.00"}, {43, "100000"}, {54, "     5.00"}}));
  EXPECT_EQ(q.Row(5), ScreenLine({{46, "Cash in bank"}}));
  EXPECT_EQ(q.Row(23), NumberRow(1));
}

TEST(TransactionBrowser, DamagedJournalRecordsDoNotUpsetTheBrowser) {
  PostingLedger p;
  std::string bytes;
  uint32_t seed = 12345;
  for (int i = 0; i < 40 * int(JournalRecordSize); ++i) {
    // The fixed seed and the wrapping 32-bit arithmetic give the same bytes on every run, so a
    // failure can be repeated.
    seed = seed * 1103515245u + 12345u;
    bytes += char(seed >> 24);
  }
  // Lengths beyond every capacity, the screen's control bytes in the texts, a run of
  // one number longer than the buffer, and a torn last record.
  for (size_t r = 0; r < 40; ++r) {
    const size_t at = r * JournalRecordSize;
    bytes[at + JournalDebitAt] = char(0xff);
    bytes[at + JournalMemoAt] = char(0xff);
    bytes.replace(at + JournalMemoAt + 1, 4, "\r\n\b\a");
    // The explicit length of 2 keeps the zero byte, where a plain literal would end. Records 10 to
    // 29 become twenty lines of transaction 7, four more than the buffer holds.
    if (r >= 10 && r < 30) bytes.replace(at + JournalNumberAt, 2, std::string("\x07\x00", 2));
  }
  bytes += std::string(50, '\x1d');
  WriteHostFile(p.f.File("TRANJRNL.TFD"), bytes);
  std::string keys = "4{ENTER}";
  for (int i = 0; i < 30; ++i) keys += " N N P F L P N C{ESC}";
  EXPECT_EQ(p.Run(keys), 0);  // ended by the end of the keys
  // Every round also presses C and then Esc, and still not one byte of the journal may differ.
  EXPECT_EQ(p.JournalBytes(), bytes);
  // The headings still stand in row 1, so the line feeds in the memos have not scrolled the
  // screen.
  EXPECT_EQ(p.Row(1), "------ DEBITS ------     Remaining        ------ CREDITS -----     Remaining");
}

}  // namespace
}  // namespace tf
