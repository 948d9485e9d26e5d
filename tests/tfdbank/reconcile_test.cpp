// The month reconciled: each figure of the report against the one worked out by hand,
// a row with a wrong amount named and shown as the difference, the next month starting
// from what was cleared (also once the journal has been cleared into a history file),
// and the older of two lines that could match taken, with a note.
#include <gtest/gtest.h>

#include <sstream>

#include "ledger/closes.h"
#include "ledger/data_files.h"
#include "tests/tfdbank/bank_books.h"
#include "tfdbank/bank_register.h"
#include "printout/printout.h"

namespace tf {
namespace {

const char* const Rules = "bank 100000\ndate 1 MM/DD/YYYY\ndescription 2\namount 3\ncheck 4\n";

// Bank 100000: 1000.00 at the start of the year, then two deposits and five checks.
void JulyBooks(LedgerFixture& f) {
  // The journal is written directly, so nothing computes these balances and they have to be kept
  // in step with it by hand. Bank: 1000.00 + 500.00 + 250.00 - 120.00 - 75.50 - 40.00 - 60.25 -
  // 33.00 = 1421.25. Supplies is 75.50 + 60.25 and Postage 40.00 + 33.00. Change an entry and its
  // two accounts must change too.
  f.AddAccount("100000", "Cash in bank", Real6(1421.25));
  f.AddAccount("300000", "Fund balance", Real6(1000.0));
  f.AddAccount("510101", "Grants", Real6(750.0));
  f.AddAccount("610101", "Rent", Real6(120.0));
  f.AddAccount("620101", "Supplies", Real6(135.75));
  f.AddAccount("630101", "Postage", Real6(73.0));
  f.WriteJournal({
      JournalEntry({1989, 7, 2}, 1, "100000", "510101", 500.00, "Grant"),
      JournalEntry({1989, 7, 5}, 2, "610101", "100000", 120.00, "#101 Rent"),
      JournalEntry({1989, 7, 8}, 3, "620101", "100000", 75.50, "#102 Supplies"),
      JournalEntry({1989, 7, 12}, 4, "630101", "100000", 40.00, "#103 Postage"),
      JournalEntry({1989, 7, 20}, 5, "620101", "100000", 60.25, "#104 Supplies"),
      JournalEntry({1989, 7, 25}, 6, "630101", "100000", 33.00, "#105 Postage"),
      JournalEntry({1989, 7, 29}, 7, "100000", "510101", 250.00, "Donations"),
  });
  ControlRecord control = JulyControlRecord();
  // The report prints this date and the last transaction number in its heading, where the first
  // test looks for them.
  control.lastProcessingDate = {1989, 7, 31};
  control.journalEntriesUsed = 7;
  control.lastTransactionNumber = 7;
  f.WriteControl(control);
}

// The outcome of a run together with its printed report, cut into lines without trailing blanks.
// Both lookups below depend on that trimming.
struct Report {
  BankRun run;
  std::vector<std::string> lines;
  // The last figure of the line that starts with `label` (after its indent).
  std::string Figure(const std::string& label) const {
    for (const std::string& line : lines) {
      // A line of blanks is passed over first, because there find_first_not_of gives npos and
      // substr would throw. The rfind at position 0 is a plain "starts with" test.
      if (line.find_first_not_of(' ') == std::string::npos || line.substr(line.find_first_not_of(' ')).rfind(label, 0) != 0)
        continue;
      return line.substr(line.find_last_of(' ') + 1);
    }
    // Returned in place of a figure, so a missing line fails the comparison with a text that names
    // the label.
    return "(no line " + label + ")";
  }
  // The lines listed under a heading, up to the blank line or total after it.
  std::vector<std::string> Listed(const std::string& heading) const {
    std::vector<std::string> listed;
    bool in = false;
    for (const std::string& line : lines) {
      // The flag is set at the end of each pass, so the heading itself isn't listed and collecting
      // starts on the line below it. A heading that never appears gives an empty list.
      if (in && (line.empty() || line.find("Total") != std::string::npos)) break;
      if (in) listed.push_back(line);
      in = in || line.starts_with(heading);
    }
    return listed;
  }
};

// Runs one statement and returns its report. The ending balance is in cents, so 130450 is
// 1,304.50.
Report Reconciled(LedgerFixture& f, const std::string& csv, int64_t ending) {
  Statement s;
  const BankRules rules = ParsedRules(Rules);
  EXPECT_EQ(ReadCsvStatement(csv, "month.csv", rules, s), "");
  // The printer keeps what earlier runs sent to it. A test that reconciles twice would otherwise
  // find the first report's figures, as the lookups take the first line that fits.
  f.t.printer.data.clear();
  Report r{RunBankReconcile(f.t.dos, {s, rules, "month.csv", ending}), {}};
  EXPECT_EQ(r.run.status, 0) << r.run.failure;
  std::string text;
  PrintoutReader reader([&text](const PrintedPage& page) { text += PageText(page); });
  reader.Read(f.t.printer.data);
  reader.Finish();
  std::istringstream in(text);
  // Form feeds go first, as one at the start of a page would keep its first line from matching.
  // Trailing blanks and carriage returns go too, since a figure is whatever follows the last blank
  // of its line.
  for (std::string line; std::getline(in, line);) {
    std::erase(line, '\f');
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    r.lines.push_back(line);
  }
  return r;
}

// The bank's wording is "CHECK" and its dates are up to two days later than the books', as for
// check 101: 07/07 here, 07/05 in the journal. The rows must match all the same.
const char* const JulyStatement =
    "07/03/1989,GRANT,500.00,\n"
    "07/07/1989,CHECK,-120.00,101\n"
    "07/10/1989,CHECK,-75.50,102\n";

// Compares a section line by line, in order: the text may stand anywhere, the figure must end the
// line. An empty section is expected as one line reading "none".
void ExpectListed(const std::vector<std::string>& listed, const std::vector<std::pair<std::string, std::string>>& want) {
  // The loop indexes both lists by want's size, so a difference in length has to stop it here. The
  // ASSERT leaves this function alone; the calling test goes on.
  ASSERT_EQ(listed.size(), want.size()) << ::testing::PrintToString(listed);
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_NE(listed[i].find(want[i].first), std::string::npos) << listed[i];
    // The blank in front makes the whole figure count: without it, 40.00 would also accept 240.00.
    EXPECT_TRUE(listed[i].ends_with(" " + want[i].second)) << listed[i];
  }
}

TEST(Reconcile, ThreeOutstandingChecksAndADepositInTransitAddUpToTheBooks) {
  LedgerFixture f;
  JulyBooks(f);
  const Report r = Reconciled(f, JulyStatement, 130450);
  ASSERT_GE(r.lines.size(), 3u);
  EXPECT_TRUE(r.lines[0].starts_with("Hillside Community Services")) << r.lines[0];
  EXPECT_NE(r.lines[1].find("BANK RECONCILIATION"), std::string::npos) << r.lines[1];
  EXPECT_TRUE(r.lines[2].starts_with("Eff. date:  7/31/1989")) << r.lines[2];
  EXPECT_TRUE(r.lines[2].ends_with("Last Tran: 7")) << r.lines[2];
  // 1000.00 + 500.00 - 120.00 - 75.50 at the bank; the books hold 250.00 more and
  // 40.00 + 60.25 + 33.00 less.
  EXPECT_EQ(r.Figure("Balance per statement"), "1,304.50");
  ExpectListed(r.Listed("Add: deposits in transit"), {{"#7", "250.00"}});
  EXPECT_EQ(r.Figure("Total deposits in transit"), "250.00");
  ExpectListed(r.Listed("Less: outstanding checks"),
               {{"#103 Postage", "40.00"}, {"#104 Supplies", "60.25"}, {"#105 Postage", "33.00"}});
  EXPECT_EQ(r.Figure("Total outstanding checks"), "133.25");
  // 1,304.50 + 250.00 - 133.25 = 1,421.25, the same as the books, hence a difference of zero.
  EXPECT_EQ(r.Figure("Adjusted bank balance"), "1,421.25");
  EXPECT_EQ(r.Figure("Balance per books"), "1,421.25");
  EXPECT_EQ(r.Figure("Difference"), "0.00");
  ExpectListed(r.Listed("Statement rows with no journal line"), {{"none", "none"}});
  EXPECT_EQ(f.t.FileBytes("BANKREG.TFD").size(), 4 * BankRegisterRecordSize);  // a header and 3 lines cleared
}

// The bank took 57.50 for a check the books have at 75.50, so its balance is 18.00 higher than in
// the test before: 1,322.50. The check number agrees, but that is not enough for a match. The row
// is listed by itself and check 102 stays outstanding. Both amounts then come off the bank's side,
// 57.50 in its balance and 75.50 as outstanding, which leaves it 57.50 below the books.
TEST(Reconcile, ARowWithAWrongAmountIsNamedAndIsTheDifference) {
  LedgerFixture f;
  JulyBooks(f);
  const Report r = Reconciled(f, "07/03/1989,GRANT,500.00,\n07/07/1989,CHECK,-120.00,101\n07/10/1989,CHECK,-57.50,102\n",
                              132250);
  ExpectListed(r.Listed("Statement rows with no journal line"), {{"line 3", "-57.50"}});
  ExpectListed(r.Listed("Less: outstanding checks"), {{"#102 Supplies", "75.50"}, {"#103 Postage", "40.00"},
                                                      {"#104 Supplies", "60.25"}, {"#105 Postage", "33.00"}});
  EXPECT_EQ(r.Figure("Total outstanding checks"), "208.75");
  EXPECT_EQ(r.Figure("Adjusted bank balance"), "1,363.75");  // 1322.50 + 250.00 - 208.75
  EXPECT_EQ(r.Figure("Difference"), "57.50");
}

TEST(Reconcile, TheNextMonthStartsFromWhatIsClearedAlsoAfterTheJournalIsCleared) {
  LedgerFixture f;
  JulyBooks(f);
  Reconciled(f, JulyStatement, 130450);
  // Clearing needs the account files and the journal open, and they are closed in the reverse
  // order before the next reconciliation opens the books for itself.
  OpenAccountFiles(f.ledger);
  OpenJournal(f.ledger);
  RunToEnd(f.t.dos, [&] { ClearJournal(f.ledger); });
  CloseJournal(f.ledger);
  CloseAccountFiles(f.ledger);
  // The history file is named after the last transaction, 7. With the journal empty, the lines
  // still open can come from nowhere but this file, which is what the August run has to show.
  ASSERT_TRUE(HostFileExists(f.File("TR00007.TFD")));
  ASSERT_TRUE(f.ReadJournal().empty());

  const std::string august = "08/01/1989,DEPOSIT,250.00,\n08/01/1989,CHECK,-33.00,105\n";
  // The deposit and check 105 now clear. Checks 103 and 104 stay open: 1,521.50 - 40.00 - 60.25 =
  // 1,421.25, still the balance of the books.
  const Report r = Reconciled(f, august, 152150);  // 1304.50 + 250.00 - 33.00
  ExpectListed(r.Listed("Add: deposits in transit"), {{"none", "none"}});
  ExpectListed(r.Listed("Less: outstanding checks"), {{"#103 Postage", "40.00"}, {"#104 Supplies", "60.25"}});
  EXPECT_EQ(r.Figure("Adjusted bank balance"), "1,421.25");
  EXPECT_EQ(r.Figure("Difference"), "0.00");

  // The same statement again: its rows were cleared; nothing new is.
  const std::string registerBefore = f.t.FileBytes("BANKREG.TFD");
  const Report again = Reconciled(f, august, 152150);
  EXPECT_EQ(again.Figure("Difference"), "0.00");
  ExpectListed(again.Listed("Statement rows with no journal line"), {{"none", "none"}});
  EXPECT_EQ(f.t.FileBytes("BANKREG.TFD"), registerBefore);
}

TEST(Reconcile, OfTwoLinesThatCouldMatchTheOlderIsTakenAndTheReportSaysSo) {
  LedgerFixture f;
  f.AddAccount("100000", "Cash in bank", Real6(80.0));
  f.AddAccount("510101", "Dues", Real6(80.0));
  // The older entry is put second and has the higher number, so taking the first in the file or
  // the lowest number would pick the wrong one. Only a choice by date leaves Dues B in transit.
  f.WriteJournal({JournalEntry({1989, 7, 14}, 1, "100000", "510101", 40.00, "Dues B"),
                  JournalEntry({1989, 7, 12}, 2, "100000", "510101", 40.00, "Dues A")});
  ControlRecord control = JulyControlRecord();
  control.journalEntriesUsed = 2;
  control.lastTransactionNumber = 2;
  f.WriteControl(control);
  // 40.00 at the bank and the 40.00 of Dues B in transit make up the 80.00 in the books. The
  // difference is zero whichever line is taken, so the list and the note are what prove the
  // choice.
  const Report r = Reconciled(f, "07/15/1989,DEPOSIT,40.00,\n", 4000);
  ExpectListed(r.Listed("Add: deposits in transit"), {{"Dues B", "40.00"}});
  bool noted = false;
  // The note runs over two printed lines, so each line is looked at together with the one after
  // it; the bound keeps that next line inside the list.
  for (size_t i = 0; i + 1 < r.lines.size(); ++i)
    noted |= r.lines[i].find("line 1: 2 journal lines could match; the older was taken") != std::string::npos &&
             r.lines[i + 1].find("transaction #2 of  7/12/1989") != std::string::npos;
  EXPECT_TRUE(noted) << ::testing::PrintToString(r.lines);
  EXPECT_EQ(r.Figure("Difference"), "0.00");
}

TEST(Reconcile, TheStatementsOwnEndingBalanceIsTakenWhereItCarriesOne) {
  LedgerFixture f;
  JulyBooks(f);
  Statement s;
  const BankRules rules = ParsedRules(Rules);
  ASSERT_EQ(ReadCsvStatement(JulyStatement, "month.ofx", rules, s), "");
  // Set by hand because a CSV statement carries no balance. The run is called directly rather than
  // through Reconciled, which always passes an ending balance, and std::nullopt makes the
  // statement's own the one in use.
  s.endingBalance = 130450;  // as an OFX statement's ledger balance gives it
  const BankRun run = RunBankReconcile(f.t.dos, {s, rules, "month.ofx", std::nullopt});
  ASSERT_EQ(run.status, 0) << run.failure;
  EXPECT_EQ(run.output, "3 statement rows matched (3 cleared now), 0 with no journal line; difference 0.00\n");
}

TEST(Reconcile, WithoutAnEndingBalanceACsvStatementIsRefused) {
  LedgerFixture f;
  JulyBooks(f);
  Statement s;
  const BankRules rules = ParsedRules(Rules);
  ASSERT_EQ(ReadCsvStatement(JulyStatement, "month.csv", rules, s), "");
  // Neither the statement nor the caller gives a balance here. The refusal must come before
  // anything is recorded, so the register file may not even have been created.
  const BankRun run = RunBankReconcile(f.t.dos, {s, rules, "month.csv", std::nullopt});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.failure, "month.csv: the statement gives no ending balance; give it with --ending-balance");
  EXPECT_FALSE(HostFileExists(f.File("BANKREG.TFD")));
}

}  // namespace
}  // namespace tf
