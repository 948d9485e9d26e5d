// A page is drawn from one copy of the books: a posting made once the copy is taken,
// between the parts of the page, shows in none of them (so a heading can never be a
// posting older than its table), and the next page shows it in all of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "reports/reports.h"
#include "tests/support/ledger/ledger_fixture.h"
#include "tfdweb/web_books.h"

namespace tf {
namespace {

constexpr CalendarDate July20{1989, 7, 20};

void RentLedger(LedgerFixture& f) {
  f.AddAccount("100000", "Cash in bank", Real6(1000.0));
  f.AddAccount("300100", "Fund balance", Real6(1300.0));
  f.AddAccount("610101", "Rent", Real6(300.0));
  f.WriteJournal({});
}

// What each part of a page reads of the books.
struct PageParts {
  int16_t headingTransaction = 0;  // SCR.TFD, as a page's heading shows it
  int16_t booksTransaction = 0;
  size_t journalLines = 0, journalPageLines = 0;
  int64_t cashCents = 0, historyCashCents = 0;
  bool reportHasSecondRent = false;
};

int64_t CashCents(const Books& b) {
  const auto cash = std::find_if(b.accounts.begin(), b.accounts.end(),
                                 [](const AccountRecord& a) { return a.accountNumber == "100000"; });
  return cash == b.accounts.end() ? -1 : Cents(cash->yearToDateBalance);
}

PageParts DrawParts(PageBooks& page, const std::function<void()>& between = {}) {
  PageParts p;
  ControlRecord c;
  EXPECT_EQ(ReadWebControl(page, c), "");
  p.headingTransaction = c.lastTransactionNumber;
  if (between) between();
  Books b;
  EXPECT_EQ(ReadWebBooks(page, b), "");
  p.booksTransaction = b.control.lastTransactionNumber;
  p.journalLines = b.journal.size();
  p.cashCents = CashCents(b);
  Books j;
  EXPECT_EQ(ReadWebJournal(page, j), "");
  p.journalPageLines = j.journal.size();
  AccountHistories h;
  EXPECT_EQ(ReadWebAccountHistory(page, "100000", h), "");
  p.historyCashCents = h.accounts.empty() ? -1 : Cents(h.accounts.front().yearToDateBalance);
  std::string printed;
  EXPECT_EQ(PrintWebReport(page, ChooseJournal, printed), "");
  p.reportHasSecondRent = printed.find("Second rent") != std::string::npos;
  return p;
}

TEST(PageBooks, APostingAfterTheCopyShowsInNoPartOfThePageAndInEveryPartOfTheNext) {
  LedgerFixture f;
  RentLedger(f);
  f.Post(July20, {{"610101", 1.0}}, {{"100000", 1.0}}, "First rent");
  const size_t linesOfOne = f.ReadJournal().size();
  const std::string dir = f.t.driveC.path();

  PageBooks page(dir, true);
  ASSERT_EQ(page.failure(), "");
  const PageParts before =
      DrawParts(page, [&] { f.Post(July20, {{"610101", 2.0}}, {{"100000", 2.0}}, "Second rent"); });
  EXPECT_EQ(before.headingTransaction, 1);
  EXPECT_EQ(before.booksTransaction, 1);
  EXPECT_EQ(before.journalLines, linesOfOne);
  EXPECT_EQ(before.journalPageLines, linesOfOne);
  EXPECT_EQ(before.cashCents, 99900);
  EXPECT_EQ(before.historyCashCents, 99900);
  EXPECT_FALSE(before.reportHasSecondRent);

  PageBooks next(dir, true);
  ASSERT_EQ(next.failure(), "");
  const PageParts after = DrawParts(next);
  EXPECT_EQ(after.headingTransaction, 2);
  EXPECT_EQ(after.booksTransaction, 2);
  EXPECT_EQ(after.journalLines, f.ReadJournal().size());
  EXPECT_GT(after.journalLines, linesOfOne);
  EXPECT_EQ(after.cashCents, 99700);
  EXPECT_EQ(after.historyCashCents, 99700);
  EXPECT_TRUE(after.reportHasSecondRent);
}

// A page of accounts alone copies the journal's length and last line, not its lines: its
// reading finds what a copy of the whole journal finds, sound or damaged.
TEST(PageBooks, ACopyOfTheJournalsLengthAloneChecksTheJournalAsTheWholeDoes) {
  struct Case {
    const char* what;
    int64_t cut;  // bytes cut off the journal's end
  };
  for (const Case& k : {Case{"sound", 0}, Case{"a line short", int64_t(JournalRecordSize)},
                        Case{"the last line cut", 10}, Case{"all but the first line", 2 * int64_t(JournalRecordSize)}}) {
    LedgerFixture f;
    RentLedger(f);
    f.Post(July20, {{"610101", 1.0}}, {{"100000", 1.0}}, "First rent");
    f.Post(July20, {{"610101", 2.0}}, {{"100000", 2.0}}, "Second rent");
    const std::string journal = f.File("TRANJRNL.TFD");
    std::filesystem::resize_file(journal, std::filesystem::file_size(journal) - uint64_t(k.cut));
    std::string found[2];
    int accounts[2] = {0, 0};
    int i = 0;
    for (const JournalCopy copy : {JournalCopy::Lines, JournalCopy::LastLine}) {
      PageBooks page(f.t.driveC.path(), false, copy);
      ASSERT_EQ(page.failure(), "") << k.what;
      ControlRecord c;
      found[i] = ReadWebAccounts(page, c, [&](AccountRecord&) { ++accounts[i]; }, [&] { accounts[i] = 0; });
      ++i;
    }
    EXPECT_EQ(found[1], found[0]) << k.what;
    EXPECT_EQ(found[0].empty(), k.cut == 0) << k.what << ": " << found[0];
    EXPECT_EQ(accounts[1], accounts[0]) << k.what;
  }
}

// Books that cannot be read give the copy's reason in every part of the page.
TEST(PageBooks, BooksThatCannotBeReadSaySoInEveryPart) {
  LedgerFixture f;
  RentLedger(f);
  std::remove(f.File("LEDGER.TFD").c_str());
  PageBooks page(f.t.driveC.path());
  EXPECT_EQ(page.failure(), "LEDGER.TFD is missing");
  ControlRecord c;
  Books b;
  AccountHistories h;
  std::string printed;
  EXPECT_EQ(ReadWebControl(page, c), page.failure());
  EXPECT_EQ(ReadWebBooks(page, b), page.failure());
  EXPECT_EQ(ReadWebJournal(page, b), page.failure());
  EXPECT_EQ(ReadWebAccountHistory(page, "100000", h), page.failure());
  EXPECT_EQ(PrintWebReport(page, ChooseTrialBalance, printed), page.failure());
}

}  // namespace
}  // namespace tf
