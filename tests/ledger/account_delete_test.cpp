// Main-menu choice 6: deleting ledger accounts.
#include <gtest/gtest.h>

#include "tests/ledger/account_dialog_support.h"

namespace tf {
namespace {

// Each run stops where its keys run out and leaves the screen as it stood, so an empty script
// shows the number prompt and a script ending in Enter shows the question on the account.
TEST(DeleteAccounts, PromptAndAccountScreen) {
  LedgerFixture f;
  f.AddAccount("100100", "Cash");
  RunAccounts(f, DeleteMode, "");
  // The title stands at column 27 on this prompt but at column 29 on the account screen below, so
  // each position is checked on its own.
  EXPECT_EQ(f.t.RowText(2), ScreenLine({{27, "DELETE A LEDGER ACCOUNT"}}));
  EXPECT_EQ(f.t.RowText(5), ScreenLine({{9, "Please enter the account number, or press ESC to cancel"}}));
  EXPECT_EQ(f.t.RowText(7), ScreenLine({{9, "==>"}, {13, "______"}}));

  LedgerFixture g;
  g.AddAccount("100100", "Cash");
  RunAccounts(g, DeleteMode, "100100{ENTER}");
  EXPECT_EQ(g.t.RowText(2), ScreenLine({{29, "DELETE A LEDGER ACCOUNT"}}));
  EXPECT_EQ(g.t.RowText(6), ScreenLine({{9, "Account number:"}, {33, "100100"}}));
  EXPECT_EQ(g.t.RowText(8), ScreenLine({{9, "Account title:"}, {33, "Cash"}}));
  EXPECT_EQ(g.t.RowText(24), ScreenLine({{9, "Is this the ledger account you wish to delete? (Y/N)"}}));
}

TEST(DeleteAccounts, DeletedAccountLeavesIndexAndFreesItsRecord) {
  LedgerFixture f;
  f.AddAccount("100100", "Cash");
  f.AddAccount("200100", "Payable");
  RunAccounts(f, DeleteMode, "100100{ENTER}y");
  EXPECT_EQ(f.t.RowText(23), ScreenLine({{9, "DELETED"}}));
  EXPECT_EQ(f.t.RowText(24), ScreenLine({{9, "Do you wish to delete another ledger account?  (Y/N)"}}));

  LedgerFixture g;
  g.AddAccount("100100", "Cash");
  g.AddAccount("200100", "Payable");
  // The y confirms the deletion and the n declines another one, so the dialogue returns by itself
  // and gives -1.
  EXPECT_EQ(RunAccounts(g, DeleteMode, "100100{ENTER}yn"), -1);
  EXPECT_FALSE(g.HasAccount("100100"));
  EXPECT_TRUE(g.HasAccount("200100"));
  // Three accounts were in use, counting the clearing account 400000 that the fixture starts with;
  // one deletion leaves two.
  EXPECT_EQ(g.ReadControl().accountsUsed, 2);
  const std::string ledger = g.t.FileBytes("LEDGER.TFD");
  // Record 0 is the header, 1 the clearing account, 2 is 100100 and 3 is 200100: four records of
  // 66 bytes, the same as before the deletion.
  EXPECT_EQ(ledger.size(), 4u * 66);       // records are never removed
  EXPECT_EQ(Int32At(ledger, 0), 2);    // freeHead: the record of 100100
  EXPECT_EQ(Int32At(ledger, 4), 1);    // freeCount
  // A record that holds an account has 0 in its first four bytes. A freed one keeps the number of
  // the next free record there, and -1 means that none follows.
  EXPECT_EQ(Int32At(ledger, 2 * 66), -1);  // the end of the free chain
  EXPECT_EQ(g.con.fieldStep, 1);
  EXPECT_FALSE(g.ledger.files.accountFilesOpen);
}

TEST(DeleteAccounts, SeveralInOneRunKeepTheCount) {
  LedgerFixture f;
  f.AddAccount("100100", "Cash");
  f.AddAccount("200100", "Payable");
  f.AddAccount("600100", "Rent");
  // After each number the first letter answers the confirmation and the second the delete-another
  // question. 100100 and 600100 go, 200100 is kept by the first n, and the last n ends the run.
  EXPECT_EQ(RunAccounts(f, DeleteMode, "100100{ENTER}yy600100{ENTER}yy200100{ENTER}nn"), -1);
  // An empty keyboard shows that each question took the key meant for it; a missing or extra
  // question would shift the rest of the script.
  EXPECT_EQ(f.t.keyboard.Remaining(), 0u);
  EXPECT_EQ(f.ReadControl().accountsUsed, 2);
  const std::vector<AccountRecord> all = f.AllAccounts();
  // A wrong size must stop the test here, because the next lines index the list.
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].accountNumber, "200100");
  EXPECT_EQ(all[1].accountNumber, "400000");

  // The counts of the next account shown follow the deletions.
  LedgerFixture g;
  g.AddAccount("100100", "Cash");
  g.AddAccount("200100", "Payable");
  RunAccounts(g, DeleteMode, "100100{ENTER}yy200100{ENTER}");
  // The script stops on the second account's confirmation, after one deletion: 3 - 1 = 2 used and
  // 32000 - 2 = 31998 left.
  EXPECT_EQ(g.t.RowText(16), ScreenLine({{9, "Yearly budget:        $"}, {53, "Number used:"}, {67, "    2"}}));
  EXPECT_EQ(g.t.RowText(18), ScreenLine({{9, "Period budget:        $"}, {53, "Number left:"}, {67, "31998"}}));
}

TEST(DeleteAccounts, NumbersThatCannotBeDeleted) {
  struct Case { const char* number; const char* message; };
  // Each number is refused for a different reason: 400000 exists but is reserved, 100200 is well
  // formed but not on file, and 712345 fails the digit check.
  const Case cases[] = {
      {"400000", "THIS IS A RESERVED ACCOUNT -- YOU MAY NOT DELETE IT"},
      {"100200", "ACCOUNT NUMBER NOT FOUND"},
      {"712345", "FIRST DIGIT MUST BE 1 THROUGH 6"},
  };
  for (const Case& c : cases) {
    LedgerFixture f;
    f.AddAccount("100100", "Cash");
    RunAccounts(f, DeleteMode, std::string(c.number) + "{ENTER}");
    EXPECT_EQ(f.t.RowText(23), CentredMessage(c.message)) << c.number;
    // Back on the number: another one can be deleted.
    LedgerFixture g;
    g.AddAccount("100100", "Cash");
    // The space bar dismisses the message, and F2 empties the field so that 100100 is not added to
    // what stands there.
    const std::string keys = std::string(c.number) + "{ENTER} {F2}100100{ENTER}yn";
    EXPECT_EQ(RunAccounts(g, DeleteMode, keys), -1) << c.number;
    EXPECT_EQ(g.t.keyboard.Remaining(), 0u) << c.number;
    EXPECT_FALSE(g.HasAccount("100100")) << c.number;
    EXPECT_TRUE(g.HasAccount("400000")) << c.number;
  }
}

TEST(DeleteAccounts, OnlyZeroBalancesMayBeDeleted) {
  struct Case { double yearToDate, period; bool deletable; };
  // Both balances must be within the tolerance, whatever their sign; the row with only 0.01 in the
  // period shows that a zero year-to-date balance is not enough.
  const Case cases[] = {
      {0.0, 0.0, true},
      {0.000001, 0.000001, true},  // within 0.00001 of zero
      {-0.000009, 0.0, true},
      {0.0, 0.01, false},
      {0.01, 0.0, false},
      {-0.01, 0.0, false},
      {0.00002, 0.0, false},
  };
  for (const Case& c : cases) {
    const std::string name = std::to_string(c.yearToDate) + "/" + std::to_string(c.period);
    LedgerFixture f;
    f.AddAccount(AccountRecord{0, "100100", "Cash", "D", c.yearToDate, c.period, 0.0, 0.0});
    RunAccounts(f, DeleteMode, "100100{ENTER}");
    if (c.deletable) {
      EXPECT_EQ(f.t.RowText(24), ScreenLine({{9, "Is this the ledger account you wish to delete? (Y/N)"}})) << name;
    } else {
      EXPECT_EQ(f.t.RowText(23), CentredMessage("CAN'T DELETE -- BALANCE IS NOT ZERO")) << name;
    }
    LedgerFixture g;
    g.AddAccount(AccountRecord{0, "100100", "Cash", "D", c.yearToDate, c.period, 0.0, 0.0});
    const std::string control = g.t.FileBytes("SCR.TFD");
    // A refusal asks nothing: the "y" after the space bar answers the delete-another question.
    EXPECT_EQ(RunAccounts(g, DeleteMode, c.deletable ? "100100{ENTER}yn" : "100100{ENTER} n"), -1) << name;
    EXPECT_EQ(g.t.keyboard.Remaining(), 0u) << name;
    EXPECT_EQ(g.HasAccount("100100"), !c.deletable) << name;
    // SCR.TFD holds the count of accounts used, so it must change exactly when an account was
    // deleted.
    EXPECT_EQ(g.t.FileBytes("SCR.TFD") == control, !c.deletable) << name;
    if (!c.deletable) {
      // The refusal message has been replaced by the same line that a declined confirmation
      // leaves.
      EXPECT_EQ(g.t.RowText(23), ScreenLine({{9, "NOT DELETED"}})) << name;
    }
  }
}

TEST(DeleteAccounts, AnsweringNoKeepsTheAccount) {
  LedgerFixture f;
  f.AddAccount("100100", "Cash");
  RunAccounts(f, DeleteMode, "100100{ENTER}n");
  EXPECT_EQ(f.t.RowText(23), ScreenLine({{9, "NOT DELETED"}}));

  LedgerFixture g;
  g.AddAccount("100100", "Cash");
  const std::string control = g.t.FileBytes("SCR.TFD");
  const std::string ledger = g.t.FileBytes("LEDGER.TFD");
  // The first n keeps the account, the second declines another one; neither may alter a byte of
  // the two files.
  EXPECT_EQ(RunAccounts(g, DeleteMode, "100100{ENTER}nn"), -1);
  EXPECT_EQ(g.t.FileBytes("SCR.TFD"), control);
  EXPECT_EQ(g.t.FileBytes("LEDGER.TFD"), ledger);
  EXPECT_EQ(RunAccounts(g, DeleteMode, "{ESC}"), -1);
}

TEST(DeleteAccounts, HangUpAfterADeletionStillWritesTheCount) {
  LedgerFixture f;
  // Here the keys end in the middle of the dialogue, so the count and the closing of the files
  // depend on the hook and not on a normal return.
  InstallLedgerHangUpHook(f.ledger);
  f.AddAccount("100100", "Cash");
  EXPECT_EQ(RunAccounts(f, DeleteMode, "100100{ENTER}y"), 0);  // the keys end at the delete-another question
  EXPECT_EQ(f.ReadControl().accountsUsed, 1);
  EXPECT_FALSE(f.HasAccount("100100"));
  EXPECT_FALSE(f.ledger.files.accountFilesOpen);
}

}  // namespace
}  // namespace tf
