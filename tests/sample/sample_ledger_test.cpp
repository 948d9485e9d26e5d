// The sample and the large ledgers: sound store files, books in balance, a journal that
// agrees with the accounts, and TFD working on them.
#include "sample/sample_ledger.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "console/dates.h"
#include "ledger/account_screen.h"
#include "ledger/data_files.h"
#include "ledger/ledger.h"
#include "store/store_check.h"
#include "tests/support/ledger/ledger_contents.h"
#include "tests/support/ledger/ledger_fixture.h"

namespace tf {
namespace {

TEST(SampleLedger, IsASmallNonProfitWithSoundFilesAndBalancedBooks) {
  TestDos t;
  const SampleLedgerSummary s = WriteSampleLedger(t.dos);
  // The check returns its findings as strings, so comparing with an empty list prints each finding
  // when the test fails.
  EXPECT_EQ(CheckKeyedStore(t.dos, "C:LEDGER.TFD", "C:INDEX.TFD"), std::vector<std::string>{});
  const LedgerContents c = ReadLedger(t.dos);

  EXPECT_EQ(int(c.accounts.size()), s.accounts);
  EXPECT_GE(c.accounts.size(), 50u);
  EXPECT_LE(c.accounts.size(), 80u);
  EXPECT_EQ(c.control.accountsUsed, s.accounts);
  EXPECT_EQ(c.control.journalEntriesUsed, int(c.journal.size()));
  EXPECT_EQ(c.control.lastTransactionNumber, s.transactions);
  EXPECT_FALSE(c.control.organizationName.empty());
  EXPECT_FALSE(c.control.addressLines[0].empty());

  std::set<int> classes, programs;
  std::set<std::string> funds, fundBalances, pairsInUse;
  // The loop takes account numbers apart by position. A number ending in 102 gives the pair "102",
  // program 1 and fund "02", and if its class has budgets the pair must also occur in an account
  // that begins with 3.
  for (const AccountRecord& a : c.accounts) {
    classes.insert(AccountClassOf(a.accountNumber));
    EXPECT_FALSE(a.title.empty()) << a.accountNumber;
    EXPECT_EQ(a.debitCredit, DefaultDebitCredit(a.accountNumber));
    if (a.accountNumber[0] == '3') fundBalances.insert(a.accountNumber.substr(3));
    if (ClassHasBudgets(a.accountNumber)) {
      EXPECT_GT(a.yearlyBudget.value(), 0.0) << a.accountNumber;
      EXPECT_FALSE(AmountGreater(a.periodBudget, a.yearlyBudget)) << a.accountNumber;
      pairsInUse.insert(a.accountNumber.substr(3));
      // A 0 in this place is not counted as a program, but the fund of such an account is still
      // counted on the next line.
      if (a.accountNumber[3] != '0') programs.insert(a.accountNumber[3] - '0');
      funds.insert(a.accountNumber.substr(4));
    } else {
      EXPECT_EQ(a.yearlyBudget.value(), 0.0) << a.accountNumber;
    }
  }
  EXPECT_EQ(classes, (std::set<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(programs.size(), 3u);
  EXPECT_GE(funds.size(), 3u);
  EXPECT_LE(funds.size(), 4u);
  // The pairs are matched only after the loop has seen every account, so the result does not
  // depend on the order in which the accounts were read.
  for (const std::string& pair : pairsInUse) EXPECT_TRUE(fundBalances.count(pair)) << "no fund balance 300" << pair;
  const auto clearing = std::find_if(c.accounts.begin(), c.accounts.end(),
                                     [](const AccountRecord& a) { return a.accountNumber == "400000"; });
  // This has to be an ASSERT, because the next line dereferences the iterator and must not be
  // reached when the account was not found.
  ASSERT_NE(clearing, c.accounts.end());
  EXPECT_EQ(clearing->title, "Interfund Clearing Account");

  // The quarter October to December is the current period, set up on its first day:
  // every period balance opened at zero, and the postings run to December 18.
  EXPECT_EQ(c.control.periodStart, (CalendarDate{2026, 10, 1}));
  EXPECT_EQ(c.control.periodEnd, (CalendarDate{2026, 12, 31}));
  EXPECT_EQ(c.control.lastProcessingDate, (CalendarDate{2026, 12, 18}));
  ExpectBooksInBalance(c);
  ExpectJournalInPostingOrder(c);
  ExpectJournalAgreesWithBalances(c, 0.0);

  // Postings of all three kinds, dated within the period, each ending with its memo.
  bool deposit = false, check = false, general = false;
  // Each pass handles one transaction, the run of neighbouring lines with the same number: i is
  // its first line and end is one past its last. The inner loop always takes at least line i
  // itself, so end - 1 is valid and the outer loop moves on.
  for (size_t i = 0; i < c.journal.size();) {
    size_t end = i;
    int debits = 0, credits = 0;
    while (end < c.journal.size() && c.journal[end].transactionNumber == c.journal[i].transactionNumber) {
      debits += !c.journal[end].debitAccount.empty();
      credits += !c.journal[end].creditAccount.empty();
      // The results ruled out are 2 for a date before the period's start and, on the next line, 1
      // for a date after its end. Equal dates pass, so the first and last day belong to the
      // period.
      EXPECT_NE(CompareDates(c.journal[end].transactionDate, c.control.periodStart), 2);
      EXPECT_NE(CompareDates(c.journal[end].transactionDate, c.control.periodEnd), 1);
      ++end;
    }
    EXPECT_FALSE(c.journal[end - 1].memo.empty());
    // ContinuationMemo may not stand on the last line of a transaction, where its real memo is
    // expected.
    EXPECT_NE(c.journal[end - 1].memo, ContinuationMemo);
    // The kind is told from the number of filled sides. One debit line with two credit lines gives
    // 1 and 2, a deposit; the reverse is a check. A single line with both accounts filled gives 1
    // and 1, fits neither, and counts as general by its length.
    deposit |= debits == 1 && credits > 1;
    check |= debits > 1 && credits == 1;
    general |= end - i == 1;
    i = end;
  }
  EXPECT_TRUE(deposit);
  EXPECT_TRUE(check);
  EXPECT_TRUE(general);
}

// Keys from a script; before each key the account number on the view screen is noted.
class NotingKeyboard : public Keyboard {
 public:
  NotingKeyboard(Dos& dos, std::vector<uint8_t> keys) : dos_(dos), keys_(std::move(keys)) {}
  int ReadKeyByte() override {
    // The screen is read when the next key is asked for, since by then it shows the result of the
    // key before. Rows without the label are passed over, and an account shown twice is kept once
    // in the set.
    const std::string row = RowBytes(dos_.screen, 6);
    if (row.find("Account number:") != std::string::npos) shown.insert(row.substr(32, 6));
    return keys_.ReadKeyByte();
  }
  bool KeyWaiting() override { return keys_.KeyWaiting(); }
  std::set<std::string> shown;

 private:
  Dos& dos_;
  ScriptKeyboard keys_;
};

TEST(SampleLedger, EveryAccountIsReachableInTheViewScreen) {
  LedgerFixture f;
  WriteSampleLedger(f.t.dos);
  const LedgerContents c = ReadLedger(f.t.dos);
  std::string keys = "100001{ENTER}F";
  // The count starts at 1 because the first account is already reached by its number. With 50
  // accounts this adds 49 steps, and the extra N after the loop tries to go past the last one.
  for (size_t i = 1; i < c.accounts.size(); ++i) keys += "N";
  keys += "N{ESC}{ESC}";
  NotingKeyboard keyboard(f.t.dos, ParseKeyScript(keys));
  f.t.dos.keyboard = &keyboard;
  RunToEnd(f.t.dos, [&] { MaintainAccounts(f.ledger, ViewMode); });
  std::set<std::string> all;
  for (const AccountRecord& a : c.accounts) all.insert(a.accountNumber);
  // Equal sets prove both directions: no account was missed, and no number appeared that is not in
  // the ledger.
  EXPECT_EQ(keyboard.shown, all);
}

TEST(SampleLedger, TfdStartsOnItAndReachesTheMainMenu) {
  TestDos t;
  WriteSampleLedger(t.dos);
  t.Keys(" {ENTER}{ENTER}");
  EXPECT_EQ(RunToEnd(t.dos, [&] { RunTfd(t.dos); }), 0);
  EXPECT_EQ(t.RowText(2), ScreenLine({{34, "MAIN MENU"}}));
  // The name comes from the sample's own data, so renaming the organization there means changing
  // it here.
  EXPECT_EQ(t.RowText(3), ScreenLine({{25, "Riverbend Community Services"}}));
}

TEST(LargeLedger, FullSizeLedgerIsSoundAndAgreesWithItsJournal) {
  TestDos t;
  // The arguments are accounts, journal lines and seed. The tool's own test has 32001 refused for
  // either count, so this runs at the top of the range.
  const SampleLedgerSummary s = WriteLargeLedger(t.dos, 32000, 32000, 7);
  EXPECT_EQ(s.accounts, 32000);
  EXPECT_EQ(s.journalLines, 32000);
  EXPECT_EQ(CheckKeyedStore(t.dos, "C:LEDGER.TFD", "C:INDEX.TFD"), std::vector<std::string>{});
  const LedgerContents c = ReadLedger(t.dos);
  EXPECT_EQ(c.accounts.size(), 32000u);
  EXPECT_EQ(c.journal.size(), 32000u);
  ExpectBooksInBalance(c);
  ExpectJournalInPostingOrder(c);
  ExpectJournalAgreesWithBalances(c, 0.0);  // a new ledger: every balance starts at zero
}

TEST(LargeLedger, SameSeedSameBytesOtherSeedOtherLedger) {
  // Each ledger gets its own TestDos, so the same file names can be written three times without
  // one run touching another's files.
  TestDos a, b, other;
  WriteLargeLedger(a.dos, 500, 800, 3);
  WriteLargeLedger(b.dos, 500, 800, 3);
  WriteLargeLedger(other.dos, 500, 800, 4);
  // Comparing raw bytes means that nothing but the arguments may influence the files; a clock
  // reading or an unset filler byte stored in a record could break the match.
  for (const char* name : {"SCR.TFD", "LEDGER.TFD", "INDEX.TFD", "TRANJRNL.TFD"})
    EXPECT_EQ(a.FileBytes(name), b.FileBytes(name)) << name;
  // Only the ledger file is required to differ for another seed; the test makes no demand on the
  // other three.
  EXPECT_NE(a.FileBytes("LEDGER.TFD"), other.FileBytes("LEDGER.TFD"));
}

}  // namespace
}  // namespace tf
