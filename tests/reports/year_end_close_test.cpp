// CLOSE BOOKS AT END OF YEAR with the reports it prints: the closing transactions of
// the worked examples, the new dates, the room it needs, the journal-full dialogue,
// and what a cancel, a hang-up or a failed write leaves.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "console/dates.h"
#include "ledger/closes.h"
#include "ledger/kept_books.h"
#include "changes/data_lock.h"
#include "changes/rollback.h"
#include "reports/year_end_printing.h"
#include "store/store_check.h"
#include "tests/reports/report_fixture.h"
#include "tests/reports/wait_keys_only.h"
#include "sample/sample_ledger.h"

namespace tf {
namespace {

// Screen 2's two dates and the space bar.
const std::string Dates = "01311990{ENTER}12311990{ENTER} ";
// Screen 1 with the journal-print answer kept, then the dates.
const std::string ToLastChance = "{ENTER}" + Dates;
// The last chance taken, and the clearing offered after the journal printout declined.
const std::string WholeClose = ToLastChance + " n ";

struct YearEndLedger : ReportLedger {
  YearEndLedger() {
    f.t.dos.keyboard = &waitKeysOnly;
    ChangeControl([](ControlRecord& c) {
      c.periodStart = {1989, 12, 1};
      c.periodEnd = {1989, 12, 31};
      c.lastProcessingDate = {1989, 12, 15};
    });
  }
  int Run(std::string_view keys) {
    f.t.Keys(keys);
    status = RunToEnd(f.t.dos, [&] { CloseYearWithReports(f.ledger); });
    return status;
  }
  double Ytd(const std::string& number) { return f.ReadAccount(number).yearToDateBalance.value(); }
  // The store sound, every period balance zero, and the trial balance in balance.
  void ExpectClosedBooksSound() {
    EXPECT_TRUE(CheckKeyedStore(f.t.dos, "C:LEDGER.TFD", "C:INDEX.TFD").empty());
    Real6 debits, credits;
    for (const AccountRecord& a : f.AllAccounts()) {
      (a.debitCredit == "D" ? debits : credits) += a.yearToDateBalance;
      EXPECT_EQ(a.periodBalance.value(), 0.0) << a.accountNumber;
    }
    EXPECT_TRUE(AmountsEqual(debits, credits)) << debits.value() << " " << credits.value();
  }
  struct Files {
    std::string control, ledger, index, journal;
    bool operator==(const Files&) const = default;
  };
  Files Snapshot() const {
    return {f.t.FileBytes("SCR.TFD"), f.t.FileBytes("LEDGER.TFD"), f.t.FileBytes("INDEX.TFD"),
            f.t.FileBytes("TRANJRNL.TFD")};
  }
  WaitKeysOnly waitKeysOnly{f.t.keyboard};
};

// The worked example: 510105 with 1,000.00 and 610105 with 400.00 into 300105, and
// 520307 with 50.00, whose fund balance account 300307 does not exist.
struct ExampleLedger : YearEndLedger {
  ExampleLedger() {
    Add("100000", "Cash in bank", "D", 650, 0, 0, 20);
    Add("300105", "Fund balance 1-05", "C", 0, 0, 0, 5);
    Add("510105", "Grants", "C", 1000, 2000, 200, 100);
    Add("520307", "Donations", "C", 50);
    Add("610105", "Rent", "D", 400, 1200, 100, 80);
  }
};

JournalRecord Closing(int16_t number, std::string debit, std::string credit, double amount,
                      std::string memo = ContinuationMemo) {
  return JournalEntry({1989, 12, 31}, number, std::move(debit), std::move(credit), amount, std::move(memo));
}

void ExpectJournal(const std::vector<JournalRecord>& got, const std::vector<JournalRecord>& expected) {
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].transactionDate, expected[i].transactionDate);
    EXPECT_EQ(got[i].transactionNumber, expected[i].transactionNumber);
    EXPECT_EQ(got[i].debitAccount, expected[i].debitAccount);
    EXPECT_EQ(got[i].creditAccount, expected[i].creditAccount);
    EXPECT_EQ(got[i].amount.value(), expected[i].amount.value());
    EXPECT_EQ(got[i].memo, expected[i].memo);
  }
}

// The example's closing lines: the revenue transaction 43, the expense transaction 44.
std::vector<JournalRecord> ExampleClosingLines() {
  return {
      Closing(43, "510105", "", 1000),
      Closing(43, "520307", "", 50),
      Closing(43, "", "300105", 1000),
      Closing(43, "", "400000", 50),
      Closing(43, "", "", 0, "YEAR-END CLOSING -- REVENUES"),
      Closing(44, "300105", "", 400),
      Closing(44, "", "610105", 400),
      Closing(44, "", "", 0, "YEAR-END CLOSING -- EXPENSES"),
  };
}

TEST(YearEndClose, ClosesRevenuesAndExpensesIntoTheirFundBalancesLineForLine) {
  ExampleLedger p;
  EXPECT_EQ(p.Run(WholeClose), -1);
  ExpectJournal(p.f.ReadJournal(), ExampleClosingLines());
  EXPECT_EQ(p.Ytd("300105"), 600.0);
  EXPECT_EQ(p.Ytd("400000"), 50.0);
  EXPECT_EQ(p.Ytd("510105"), 0.0);
  EXPECT_EQ(p.Ytd("520307"), 0.0);
  EXPECT_EQ(p.Ytd("610105"), 0.0);
  EXPECT_EQ(p.Ytd("100000"), 650.0);
  EXPECT_EQ(p.f.ReadAccount("510105").yearlyBudget.value(), 2000.0);  // budgets stay
  p.ExpectClosedBooksSound();

  const ControlRecord c = p.f.ReadControl();
  EXPECT_EQ(c.fiscalYearStart, (CalendarDate{1990, 1, 1}));
  EXPECT_EQ(c.periodStart, (CalendarDate{1990, 1, 1}));
  EXPECT_EQ(c.lastProcessingDate, (CalendarDate{1990, 1, 1}));
  EXPECT_EQ(c.periodEnd, (CalendarDate{1990, 1, 31}));
  EXPECT_EQ(c.fiscalYearEnd, (CalendarDate{1990, 12, 31}));
  EXPECT_EQ(c.lastTransactionNumber, 44);
  EXPECT_EQ(c.journalEntriesUsed, 8);
  EXPECT_EQ(p.f.con.fieldStep, 1);
  EXPECT_FALSE(p.f.ledger.files.accountFilesOpen);
  EXPECT_FALSE(p.f.ledger.files.journal.isOpen());

  // The printout after the close: the journal with the closing lines and their memos,
  // then the post-closing trial balance, both dated on the new year's first day.
  const std::string printed = p.f.t.printer.data;
  const size_t journal = printed.find("TRANSACTION JOURNAL");
  ASSERT_NE(journal, std::string::npos);
  const std::string after = printed.substr(journal);
  EXPECT_NE(after.find(Line({{1, "12/31/1989  510105  Grants"}, Ending(81, "1,000.00")}) + CRLF +
                       Line({{1, "  TN    43  520307  Donations"}, Ending(81, "50.00")})),
            std::string::npos);
  EXPECT_NE(after.find(CRLF + Line({{13, "YEAR-END CLOSING -- REVENUES"}}) + CRLF + CRLF), std::string::npos);
  EXPECT_NE(after.find(CRLF + Line({{13, "YEAR-END CLOSING -- EXPENSES"}}) + CRLF + CRLF), std::string::npos);
  EXPECT_NE(after.find("Eff. date:  1/ 1/1990"), std::string::npos);
  const size_t postClosing = after.find("TRIAL BALANCE");
  ASSERT_NE(postClosing, std::string::npos);
  EXPECT_NE(after.find(Line({{1, "510105  Grants"}, Ending(72, "0.00")}), postClosing), std::string::npos);
  EXPECT_NE(after.find(Line({{1, "300105  Fund balance 1-05"}, Ending(72, "600.00")}), postClosing),
            std::string::npos);
  // Before the close the trial balance carried the year-end date.
  EXPECT_LT(printed.find("Eff. date: 12/31/1989"), journal);

  // Each report is a print job of its own: the trial balance, the income statements,
  // the balance sheet, then the journal and the post-closing trial balance.
  const std::vector<size_t>& ends = p.f.t.printer.jobEnds;
  ASSERT_EQ(ends.size(), 5u);
  EXPECT_EQ(ends.back(), printed.size());
  const char* titles[] = {"TRIAL BALANCE", "INCOME STATEMENT", "BALANCE SHEET", "TRANSACTION JOURNAL", "TRIAL BALANCE"};
  for (size_t i = 0, start = 0; i < ends.size(); start = ends[i++]) {
    const std::string job = printed.substr(start, ends[i] - start);
    EXPECT_NE(job.find(titles[i]), std::string::npos) << i;
    EXPECT_TRUE(job.ends_with("\f") || job.ends_with("\f\x12")) << i;  // the report's last page ended
  }
}

// A revenue marked D and an expense marked C are each closed on their own side, and
// their fund balance moves the way their balances say: the books stay in balance.
TEST(YearEndClose, AnAccountOnTheOtherSideThanItsClassIsClosedOnItsOwnSide) {
  YearEndLedger p;
  p.Add("200105", "Payable", "C", 60);
  p.Add("300105", "Fund balance 1-05", "C", 0);
  p.Add("510105", "Refunds paid", "D", 100);   // a debit balance among the revenues
  p.Add("610105", "Rebates taken", "C", 40);   // a credit balance among the expenses
  EXPECT_EQ(p.Run(WholeClose), -1);
  ExpectJournal(p.f.ReadJournal(), {
                                       Closing(43, "", "510105", 100),
                                       Closing(43, "", "300105", -100),
                                       Closing(43, "", "", 0, "YEAR-END CLOSING -- REVENUES"),
                                       Closing(44, "300105", "", -40),
                                       Closing(44, "610105", "", 40),
                                       Closing(44, "", "", 0, "YEAR-END CLOSING -- EXPENSES"),
                                   });
  EXPECT_EQ(p.Ytd("510105"), 0.0);
  EXPECT_EQ(p.Ytd("610105"), 0.0);
  EXPECT_EQ(p.Ytd("300105"), -60.0);  // 100 spent beyond the 40 taken back
  p.ExpectClosedBooksSound();
}

TEST(YearEndClose, TransactionNumbersFollowTheLastOneAndWrapAfter32767) {
  struct Case {
    int16_t last;
    bool revenue;
    int16_t revenueNumber, expenseNumber, lastAfter;
  };
  for (const Case& k : {Case{42, true, 43, 44, 44}, Case{42, false, 0, 43, 43}, Case{32767, true, 1, 2, 2},
                        Case{32766, true, 32767, 1, 1}}) {
    SCOPED_TRACE(k.last);
    YearEndLedger p;
    p.ChangeControl([&](ControlRecord& c) { c.lastTransactionNumber = k.last; });
    p.Add("100000", "Cash in bank", "D", k.revenue ? 600 : -400);
    p.Add("300105", "Fund balance 1-05", "C", 0);
    if (k.revenue) p.Add("510105", "Grants", "C", 1000);
    p.Add("610105", "Rent", "D", 400);
    EXPECT_EQ(p.Run(WholeClose), -1);
    const std::vector<JournalRecord> j = p.f.ReadJournal();
    ASSERT_EQ(j.size(), k.revenue ? 6u : 3u);
    if (k.revenue) {
      for (size_t i = 0; i < 3; ++i) EXPECT_EQ(j[i].transactionNumber, k.revenueNumber);
    }
    for (size_t i = j.size() - 3; i < j.size(); ++i) EXPECT_EQ(j[i].transactionNumber, k.expenseNumber);
    EXPECT_EQ(p.f.ReadControl().lastTransactionNumber, k.lastAfter);
    EXPECT_EQ(p.Ytd("300105"), k.revenue ? 600.0 : -400.0);
    p.ExpectClosedBooksSound();
  }
}

TEST(YearEndClose, NothingToCloseWritesNoLineAndUsesNoNumberButMovesTheDates) {
  YearEndLedger p;
  p.Add("100000", "Cash in bank", "D", 100, 0, 0, 100);
  p.Add("300105", "Fund balance 1-05", "C", 100, 0, 0, 100);
  p.Add("510105", "Grants", "C", 0, 0, 0, 0);
  EXPECT_EQ(p.Run(WholeClose), -1);
  EXPECT_TRUE(p.f.ReadJournal().empty());
  const ControlRecord c = p.f.ReadControl();
  EXPECT_EQ(c.lastTransactionNumber, 42);
  EXPECT_EQ(c.fiscalYearStart, (CalendarDate{1990, 1, 1}));
  EXPECT_EQ(p.Ytd("300105"), 100.0);
  p.ExpectClosedBooksSound();
}

TEST(YearEndClose, NeedsRoomForTheJournalLinesOfEveryAccount) {
  struct Case {
    uint64_t freeBytes;
    bool refused;
  };
  for (const Case& k : {Case{12031, true}, Case{12032, false}}) {
    SCOPED_TRACE(k.freeBytes);
    YearEndLedger p;
    p.f.FillWithAssets(100);  // (100 + 4) x 96 + 2048 = 12,032 bytes
    p.f.t.files->SetDiskFree(k.freeBytes);
    const YearEndLedger::Files before = p.Snapshot();
    EXPECT_EQ(p.Run(""), 0);
    if (k.refused) {
      const std::string message = "THERE IS NOT ENOUGH SPACE ON DRIVE C 12,032 bytes needed";
      EXPECT_EQ(p.f.t.RowText(23), Line({{(80 - int(message.size())) / 2, message}}));
    } else {
      EXPECT_EQ(p.f.t.RowText(13), Line({{6, "You have 12,032 bytes free on drive C."}}));
      EXPECT_EQ(p.f.t.RowText(17), "transactions.  You'll need about 104 entries.");
    }
    EXPECT_TRUE(p.Snapshot() == before);
  }
}

TEST(YearEndClose, TheWarningsScreenAndBackFromTheDates) {
  ExampleLedger p;
  p.ChangeControl([](ControlRecord& c) {
    c.journalCapacity = 500;
    c.journalEntriesUsed = 0;
  });
  p.f.t.files->SetDiskFree(1234567);
  EXPECT_EQ(p.Run("{ENTER}{UP}"), 0);  // the up arrow at the first date asks about the journal again
  const std::string rows[] = {
      Line({{28, "CLOSE BOOKS AT END OF YEAR"}}), "", Line({{31, "Press ESC to cancel"}}), "",
      "     This closes all revenue and expense accounts to the appropriate fund",
      "balances.  It prints the trial balance and financial statements beforehand and",
      "the transaction journal and a post-closing trial balance afterwards.  Be sure",
      "your printer has plenty of paper.", "",
      Line({{6, "BACK UP YOUR FILES BEFORE YOU DO THIS!  IF YOU HAVE NOT BACKED UP YOUR"}}),
      Line({{6, "FILES, PRESS ESC TO CANCEL, EXIT THE PROGRAM, AND THEN BACK THEM UP!"}}), "",
      Line({{6, "You have 1,234,567 bytes free on drive C."}}), "",
      "     If the Transaction Journal fills up during the process the program will",
      "print it and will not proceed until you clear it out to make room for more",
      "transactions.  You'll need about 10 entries.", "", Line({{21, "Transaction Journal"}}),
      Line({{25, "Maximum entries allowed: "}, {50, "  500"}}), Line({{25, "Number used:"}, {50, "    0"}}),
      Line({{25, "Number left:"}, {50, "  500"}}), "",
      Line({{9, "Do you wish to print the Transaction Journal first? (Y/N)"}, {67, "NO"}}),
  };
  for (int row = 1; row <= 24; ++row) EXPECT_EQ(p.f.t.RowText(row), rows[row - 1]) << "row " << row;
  EXPECT_EQ(p.f.t.printer.data, "");
}

TEST(YearEndClose, TheDateRulesOfTheSecondScreen) {
  struct Case {
    const char* keys;
    const char* message;
  };
  for (const Case& k : {Case{"{ENTER}12311989{ENTER}", "DATE MAY NOT BE EARLIER THAN BEGINNING OF NEXT PERIOD"},
                        Case{"{ENTER}{ENTER}", "DATE MAY NOT BE EARLIER THAN BEGINNING OF NEXT PERIOD"},
                        Case{"{ENTER}01311990{ENTER}01301990{ENTER}", "DATE MAY NOT BE EARLIER THAN END OF NEXT PERIOD"}}) {
    SCOPED_TRACE(k.keys);
    ExampleLedger p;
    EXPECT_EQ(p.Run(k.keys), 0);  // the keys end at the message
    EXPECT_EQ(p.f.t.RowText(23), Line({{(80 - int(std::string(k.message).size())) / 2, k.message}}));
    EXPECT_EQ(p.f.t.RowText(12), Line({{24, "Next year begins:"}, {49, " 1/ 1/1990"}}));
    EXPECT_EQ(p.f.t.RowText(13), Line({{24, "Next period begins:"}, {49, " 1/ 1/1990"}}));
  }
  ExampleLedger p;  // the next period may be the whole next year
  EXPECT_EQ(p.Run("{ENTER}12311990{ENTER}12311990{ENTER}  n "), -1);
  EXPECT_EQ(p.f.ReadControl().periodEnd, (CalendarDate{1990, 12, 31}));
}

TEST(YearEndClose, ACancelOrAHangUpBeforeTheClosingChangesNothing) {
  struct Case {
    std::string keys;
    bool pollsSeeKeys;
    int status;
  };
  for (const Case& k : {Case{"", false, 0}, Case{"{ENTER}0131", false, 0},
                        Case{"{ENTER}01311990{ENTER}12311990{ENTER}", false, 0},  // at the space bar
                        Case{ToLastChance, false, 0},                           // at the last chance
                        Case{ToLastChance + "{ESC}", false, -1},                // Esc at the last chance
                        Case{"{ESC}", false, -1},                               // Esc on the first screen
                        Case{ToLastChance.substr(0, ToLastChance.size() - 1) + "{ESC}", false, -1},
                        Case{ToLastChance + "{ESC}y", true, -1}}) {  // the trial balance stopped
    SCOPED_TRACE(k.keys);
    ExampleLedger p;
    if (k.pollsSeeKeys) p.f.t.dos.keyboard = &p.f.t.keyboard;
    const YearEndLedger::Files before = p.Snapshot();
    EXPECT_EQ(p.Run(k.keys), k.status);
    EXPECT_TRUE(p.Snapshot() == before);
    if (k.status == -1) {
      EXPECT_EQ(p.f.ledger.control.lastProcessingDate, (CalendarDate{1989, 12, 15}));
    }
    EXPECT_FALSE(p.f.ledger.files.accountFilesOpen);
    EXPECT_TRUE(CheckKeyedStore(p.f.t.dos, "C:LEDGER.TFD", "C:INDEX.TFD").empty());
  }
}

TEST(YearEndClose, AHangUpAfterTheClosingFindsTheBooksWhollyClosed) {
  ExampleLedger p;  // the keys end at the clearing question after the journal printout
  EXPECT_EQ(p.Run(ToLastChance + " "), 0);
  EXPECT_EQ(p.f.t.RowText(12), Line({{9, "Did you receive a complete, legible report?"}}));
  EXPECT_EQ(p.f.ReadJournal().size(), 8u);
  EXPECT_EQ(p.f.ReadControl().journalEntriesUsed, 8);
  EXPECT_EQ(p.f.ReadControl().fiscalYearEnd, (CalendarDate{1990, 12, 31}));
  EXPECT_EQ(p.Ytd("300105"), 600.0);
  p.ExpectClosedBooksSound();
}

// One journal record free and eight closing lines to write: the first closing line
// takes the free record, the second finds the journal full.
struct FullJournalLedger : ExampleLedger {
  explicit FullJournalLedger(int16_t used = 9) {
    std::vector<JournalRecord> old;
    for (int16_t n = 1; n <= used; ++n) old.push_back(Closing(n, "610105", "100000", 1, "old"));
    f.WriteJournal(old);
    ChangeControl([used](ControlRecord& c) {
      c.journalCapacity = 10;
      c.journalEntriesUsed = used;
    });
  }
};

std::string RecordBytes(const JournalRecord& j) {
  const JournalBytes bytes = EncodeJournalRecord(j);
  return std::string(bytes.begin(), bytes.end());
}

TEST(YearEndClose, TheFirstClosingLineTakesTheLastFreeEntryAndTheSecondAsksForTheClearing) {
  FullJournalLedger p;
  const std::string oldJournal = p.f.t.FileBytes("TRANJRNL.TFD");
  // "N" to printing first; at the journal-full message the space bar, the printout and
  // its clearing; after the close the clearing is declined.
  EXPECT_EQ(p.Run("n" + Dates + "  yy n "), -1);
  // The history file: the nine old records and the first closing line.
  const std::vector<JournalRecord> lines = ExampleClosingLines();
  EXPECT_EQ(p.f.t.FileBytes("TR00042.TFD"), oldJournal + RecordBytes(lines.front()));
  ExpectJournal(p.f.ReadJournal(), {lines.begin() + 1, lines.end()});
  EXPECT_EQ(p.f.ReadControl().journalEntriesUsed, 7);
  EXPECT_EQ(p.f.ReadControl().lastTransactionNumber, 44);
  p.ExpectClosedBooksSound();
  // The journal printed at the dialogue holds the line and carries the year-end date.
  const std::string& printed = p.f.t.printer.data;
  const size_t journal = printed.find("TRANSACTION JOURNAL");
  ASSERT_NE(journal, std::string::npos);
  EXPECT_NE(printed.find("Eff. date: 12/31/1989", journal), std::string::npos);
  EXPECT_NE(printed.find(Line({{1, "12/31/1989  510105  Grants"}, Ending(81, "1,000.00")}), journal),
            std::string::npos);

  FullJournalLedger q(10);  // full before the close: the dialogue comes before the first line
  const std::string fullJournal = q.f.t.FileBytes("TRANJRNL.TFD");
  EXPECT_EQ(q.Run("n" + Dates + "  yy n "), -1);
  EXPECT_EQ(q.f.t.FileBytes("TR00042.TFD"), fullJournal);
  const std::vector<JournalRecord> j = q.f.ReadJournal();
  ASSERT_EQ(j.size(), 8u);
  EXPECT_EQ(j.front().debitAccount, "510105");
  EXPECT_EQ(q.f.ReadControl().journalEntriesUsed, 8);
  q.ExpectClosedBooksSound();
}

// The journal of the programs' own size with one entry left, and six closing lines.
TEST(YearEndClose, AFullSizeJournalWithOneEntryLeftHoldsTheFirstOfSixClosingLines) {
  for (const int16_t used : {int16_t(31999), int16_t(32000)}) {
    SCOPED_TRACE(used);
    YearEndLedger p;
    p.Add("100000", "Cash in bank", "D", 600);
    p.Add("300105", "Fund balance 1-05", "C", 0);
    p.Add("510105", "Grants", "C", 1000);
    p.Add("610105", "Rent", "D", 400);
    p.f.WriteJournal(std::vector<JournalRecord>(size_t(used), Closing(7, "610105", "100000", 1, "old")));
    p.ChangeControl([used](ControlRecord& c) {
      c.journalCapacity = 32000;
      c.journalEntriesUsed = used;
    });
    const std::string oldJournal = p.f.t.FileBytes("TRANJRNL.TFD");
    EXPECT_EQ(p.Run("n" + Dates + "  yy n "), -1);
    const std::vector<JournalRecord> lines = {
        Closing(43, "510105", "", 1000), Closing(43, "", "300105", 1000),
        Closing(43, "", "", 0, "YEAR-END CLOSING -- REVENUES"), Closing(44, "300105", "", 400),
        Closing(44, "", "610105", 400), Closing(44, "", "", 0, "YEAR-END CLOSING -- EXPENSES")};
    const size_t inHistory = used == 31999 ? 1 : 0;
    std::string history = oldJournal;
    for (size_t i = 0; i < inHistory; ++i) history += RecordBytes(lines[i]);
    const std::string historyFile = p.f.t.FileBytes("TR00042.TFD");
    EXPECT_EQ(historyFile.size(), 32000 * JournalRecordSize);
    EXPECT_TRUE(historyFile == history);
    ExpectJournal(p.f.ReadJournal(), {lines.begin() + ptrdiff_t(inHistory), lines.end()});
    const ControlRecord c = p.f.ReadControl();
    EXPECT_EQ(c.journalEntriesUsed, int16_t(6 - inHistory));
    EXPECT_EQ(c.lastTransactionNumber, 44);
    p.ExpectClosedBooksSound();
  }
}

TEST(YearEndClose, MoreClosingLinesThanTheJournalHoldsAreWrittenAroundAClearing) {
  ExampleLedger p;  // eight closing lines, an empty journal of five
  p.ChangeControl([](ControlRecord& c) {
    c.journalCapacity = 5;
    c.journalEntriesUsed = 0;
  });
  // The last chance; five lines fill the journal; its printout cleared; the closing
  // printout's clearing declined.
  EXPECT_EQ(p.Run(ToLastChance + "  yy n "), -1);
  // The revenue transaction ended in the fifth line, so its number names the file.
  const std::string history = p.f.t.FileBytes("TR00043.TFD");
  ASSERT_EQ(history.size(), 5 * JournalRecordSize);
  const auto* last = reinterpret_cast<const uint8_t*>(history.data()) + 4 * JournalRecordSize;
  EXPECT_EQ(DecodeJournalRecord({last, JournalRecordSize}).memo, "YEAR-END CLOSING -- REVENUES");
  const std::vector<JournalRecord> j = p.f.ReadJournal();
  ASSERT_EQ(j.size(), 3u);
  EXPECT_EQ(j.front().debitAccount, "300105");
  EXPECT_EQ(j.back().memo, "YEAR-END CLOSING -- EXPENSES");
  EXPECT_EQ(p.f.ReadControl().journalEntriesUsed, 3);
  EXPECT_EQ(p.Ytd("300105"), 600.0);
  p.ExpectClosedBooksSound();

  ExampleLedger q;  // a hang-up at the journal-full message halfway
  q.ChangeControl([](ControlRecord& c) {
    c.journalCapacity = 5;
    c.journalEntriesUsed = 0;
  });
  const YearEndLedger::Files before = q.Snapshot();
  EXPECT_EQ(q.Run(ToLastChance + " "), 0);
  const YearEndLedger::Files after = q.Snapshot();
  EXPECT_EQ(after.control, before.control);
  EXPECT_EQ(after.ledger, before.ledger);
  EXPECT_EQ(after.index, before.index);
  EXPECT_TRUE(CheckKeyedStore(q.f.t.dos, "C:LEDGER.TFD", "C:INDEX.TFD").empty());
}

// The close is one change with the clearing it asks for: a hang-up anywhere in the
// dialogue, the clearing done or not, leaves every file as it was, no history file.
TEST(YearEndClose, AHangUpInTheJournalFullDialogueLeavesTheBooksUntouched) {
  for (const char* rest : {"", " ", " n ", " n  ", " yy"}) {
    SCOPED_TRACE(rest);
    FullJournalLedger p;
    const YearEndLedger::Files before = p.Snapshot();
    EXPECT_EQ(p.Run("n" + Dates + " " + rest), 0);
    if (std::string(rest) == " n  ") {
      const std::string message = "TRAN JOURNAL IS FULL -- YOU MUST PRINT AND CLEAR IT";
      EXPECT_EQ(p.f.t.RowText(23), Line({{(80 - int(message.size())) / 2, message}}));  // asked again
    }
    EXPECT_TRUE(p.Snapshot() == before);
    EXPECT_FALSE(HostFileExists(p.f.File("TR00042.TFD")));
    EXPECT_TRUE(CheckKeyedStore(p.f.t.dos, "C:LEDGER.TFD", "C:INDEX.TFD").empty());
  }
}

// Not cleared, the journal-full dialogue offers the way out: Esc cancels the close, and
// with it a clearing done halfway and the closing lines written before it.
TEST(YearEndClose, TheJournalFullDialogueCanBeLeftAndTheCloseIsUndone) {
  FullJournalLedger p;
  const YearEndLedger::Files before = p.Snapshot();
  EXPECT_EQ(p.Run("n" + Dates + "  n {ESC}"), 0);  // the keys end at the pause after the message
  EXPECT_NE(p.f.t.ScreenText().find("YEAR-END CLOSE CANCELLED -- THE BOOKS ARE AS THEY WERE"), std::string::npos)
      << p.f.t.ScreenText();
  EXPECT_TRUE(p.Snapshot() == before);

  ExampleLedger q;  // three of the eight lines fill the journal, which is cleared; the second time not
  q.ChangeControl([](ControlRecord& c) {
    c.journalCapacity = 3;
    c.journalEntriesUsed = 0;
  });
  const YearEndLedger::Files unclosed = q.Snapshot();
  EXPECT_EQ(q.Run(ToLastChance + "  yy  n {ESC} "), -1);
  EXPECT_TRUE(q.Snapshot() == unclosed);
  EXPECT_FALSE(HostFileExists(q.f.File("TR00042.TFD")));
  EXPECT_TRUE(CheckKeyedStore(q.f.t.dos, "C:LEDGER.TFD", "C:INDEX.TFD").empty());
}

// Eight closing lines and a journal of three: two clearings halfway through the close,
// the first inside the revenue transaction, the second after it.
struct ThreeRecordJournal : ExampleLedger {
  ThreeRecordJournal() {
    f.WriteJournal({});  // there, so that opening it is no change
    ChangeControl([](ControlRecord& c) {
      c.journalCapacity = 3;
      c.journalEntriesUsed = 0;
    });
  }
  // Every file of drive C with its bytes, history files included (not the change
  // count, which counts every change begun, undone or not; the kept copies have tests
  // of their own).
  std::map<std::string, std::string> Folder() const {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(f.t.driveC.path())) {
      const std::string name = e.path().filename().string();
      if (name != RollbackFileName && name != ChangeCountFileName && !e.is_directory())
        files[name] = ReadHostFile(e.path().string());
    }
    return files;
  }
};

// The whole close, one key a piece: the last chance, two journal printouts cleared, and
// the clearing after the close declined.
std::vector<std::string> TwoClearingsKeys() {
  std::vector<std::string> keys;
  const std::string script = ToLastChance + "  yy  yy n ";
  for (size_t at = 0; at < script.size();) {
    const size_t length = script[at] == '{' ? script.find('}', at) + 1 - at : 1;
    keys.push_back(script.substr(at, length));
    at += length;
  }
  return keys;
}

TEST(YearEndClose, AHangUpAtAnyKeyWaitOrACrashAtAnyWriteLeavesTheBooksAsBeforeOrWhollyClosed) {
  const std::vector<std::string> keys = TwoClearingsKeys();
  std::string all;
  for (const std::string& k : keys) all += k;
  ThreeRecordJournal whole;
  const auto before = whole.Folder();
  whole.f.t.files->StopAtChange(0);
  ASSERT_EQ(whole.Run(all), -1);
  const uint64_t writes = whole.f.t.files->ChangeCount();
  const auto after = whole.Folder();
  ASSERT_EQ(whole.f.ReadJournal().size(), 2u);  // 3 + 3 cleared, 2 left
  ASSERT_EQ(after.at("TR00042.TFD").size(), 3 * JournalRecordSize);
  ASSERT_EQ(after.at("TR00043.TFD").size(), 3 * JournalRecordSize);
  whole.ExpectClosedBooksSound();

  for (size_t k = 0; k < keys.size(); ++k) {
    SCOPED_TRACE("hang-up at key wait " + std::to_string(k + 1));
    ThreeRecordJournal p;
    std::string first;
    for (size_t i = 0; i < k; ++i) first += keys[i];
    p.Run(first);
    const auto now = p.Folder();
    EXPECT_TRUE(now == before || now == after);
    EXPECT_TRUE(CheckKeyedStore(p.f.t.dos, "C:LEDGER.TFD", "C:INDEX.TFD").empty());
  }
  for (uint64_t k = 1; k <= writes; ++k) {
    for (long torn : {-1L, long(k % 90 + 1)}) {
      SCOPED_TRACE("crash at write " + std::to_string(k) + (torn > 0 ? ", torn" : ""));
      ThreeRecordJournal p;
      p.f.t.files->StopAtChange(k, torn);
      EXPECT_THROW(p.Run(all), SimulatedCrash);
      p.f.t.Restart();
      HeldLock lock;
      bool undone = false;
      EXPECT_EQ(TakeDataFiles(p.f.t.dos, "C:SCR.TFD", FileLock::Exclusive, lock, undone), DataAccess::Granted);
      const auto now = p.Folder();
      EXPECT_TRUE(now == before || now == after);
      EXPECT_TRUE(CheckKeyedStore(p.f.t.dos, "C:LEDGER.TFD", "C:INDEX.TFD").empty());
    }
  }
}

TEST(YearEndClose, AFailedWriteEndsTheProgramWithTheErrorNamed) {
  ExampleLedger p;  // the journal lines go first: no account has changed yet
  const YearEndLedger::Files before = p.Snapshot();
  p.f.t.files->FailNth(FaultInjectingFileSystem::Op::Write, "TRANJRNL.TFD", 1, DosResult{DosDiskWriteError});
  EXPECT_EQ(p.Run(WholeClose), DosDiskWriteError);
  EXPECT_EQ(p.f.t.RowText(24), "Runtime error 101: I/O error on C:TRANJRNL.TFD");
  const YearEndLedger::Files after = p.Snapshot();
  EXPECT_EQ(after.control, before.control);
  EXPECT_EQ(after.ledger, before.ledger);
  EXPECT_TRUE(CheckKeyedStore(p.f.t.dos, "C:LEDGER.TFD", "C:INDEX.TFD").empty());

  ExampleLedger q;  // SCR.TFD, written last: never reported as a finished close, and undone whole
  const YearEndLedger::Files unclosed = q.Snapshot();
  const std::string control = q.f.t.FileBytes("SCR.TFD");
  // The first write of a file named SCR.TFD is its kept copy's.
  q.f.t.files->FailNth(FaultInjectingFileSystem::Op::Write, "SCR.TFD", 2, DosResult{DosAccessDenied});
  EXPECT_EQ(q.Run(WholeClose), DosAccessDenied);
  EXPECT_EQ(q.f.t.RowText(24), "Runtime error 5: I/O error on C:SCR.TFD");
  EXPECT_EQ(q.f.t.FileBytes("SCR.TFD"), control);
  EXPECT_EQ(q.Snapshot().ledger, unclosed.ledger);  // the closed accounts are put back
  EXPECT_EQ(q.Snapshot().journal, unclosed.journal);  // and the closing lines taken out
  EXPECT_EQ(q.f.t.printer.data.find("TRANSACTION JOURNAL"), std::string::npos);  // nothing printed after it
  EXPECT_FALSE(q.f.ledger.files.accountFilesOpen);
  EXPECT_TRUE(CheckKeyedStore(q.f.t.dos, "C:LEDGER.TFD", "C:INDEX.TFD").empty());
}

// A disk that fills after the free-room check, wherever the close then writes: the
// run ends with the status of a full disk, as a posting's does, and the books are put
// back, so that a script learns the close failed.
TEST(YearEndClose, ADiskThatFillsEndsWithTheStatusOfAFullDisk) {
  for (const char* file : {".tfd-rollback", "TRANJRNL.TFD", "LEDGER.TFD", "SCR.TFD"}) {
    for (int k = 1;; ++k) {
      SCOPED_TRACE(std::string(file) + ", write " + std::to_string(k));
      ExampleLedger p;
      const YearEndLedger::Files before = p.Snapshot();
      p.f.t.files->FailNth(FaultInjectingFileSystem::Op::Write, file, k, DosResult{DosDiskWriteError});
      const int status = p.Run(WholeClose);
      // A write of the copy kept before the close: the close never began.
      const bool copyFailed = status == -1 && p.f.t.dos.endNotes.Has(KeptBooksNoteKind);
      if (status == -1 && !copyFailed) break;  // this file's writes are all past
      if (!copyFailed) {
        EXPECT_EQ(status, DosDiskWriteError);
      }
      EXPECT_TRUE(p.Snapshot() == before);
      EXPECT_TRUE(CheckKeyedStore(p.f.t.dos, "C:LEDGER.TFD", "C:INDEX.TFD").empty());
    }
  }
}

TEST(YearEndClose, TheSampleLedgerClosesToNoRevenueOrExpenseBalance) {
  TestDos t;
  WriteSampleLedger(t.dos);
  WaitKeysOnly keys(t.keyboard);
  t.dos.keyboard = &keys;
  LedgerSession session(t.dos);
  InstallLedgerHangUpHook(session.ledger);
  t.Keys("n01312027{ENTER}12312027{ENTER}  n ");  // its journal is not printed first
  EXPECT_EQ(RunToEnd(t.dos, [&] { CloseYearWithReports(session.ledger); }), -1);
  EXPECT_TRUE(CheckKeyedStore(t.dos, "C:LEDGER.TFD", "C:INDEX.TFD").empty());
  Ledger& l = session.ledger;
  OpenAccountFiles(l);
  Real6 debits, credits;
  ResetKeyPosition(l.files.index);
  int32_t ref = 0;
  std::string key;
  for (NextKey(l.store, l.files.index, ref, key); l.store.storeOK; NextKey(l.store, l.files.index, ref, key)) {
    AccountBytes bytes{};
    ReadRecord(l.store, l.files.ledger, ref, bytes);
    const AccountRecord a = DecodeAccountRecord(bytes);
    if (key[0] == '5' || key[0] == '6') {
      EXPECT_EQ(a.yearToDateBalance.value(), 0.0) << key;
    }
    EXPECT_EQ(a.periodBalance.value(), 0.0) << key;
    (a.debitCredit == "D" ? debits : credits) += a.yearToDateBalance;
  }
  EXPECT_TRUE(AmountsEqual(debits, credits)) << debits.value() << " " << credits.value();
  EXPECT_EQ(l.control.fiscalYearStart, (CalendarDate{2027, 1, 1}));
  CloseAccountFiles(l);

  // The post-closing trial balance, the last printout: every revenue and expense line
  // at 0.00, and the grand totals (the only line with both columns) equal.
  const std::string& printed = t.printer.data;
  const size_t postClosing = printed.rfind("TRIAL BALANCE");
  ASSERT_NE(postClosing, std::string::npos);
  int closedLines = 0, grandTotals = 0;
  for (size_t at = printed.find(CRLF, postClosing); at != std::string::npos;) {
    const size_t end = printed.find(CRLF, at + 2);
    const std::string line = printed.substr(at + 2, (end == std::string::npos ? printed.size() : end) - at - 2);
    at = end;
    if (line.size() > 6 && (line[0] == '5' || line[0] == '6') && line.find_first_not_of("0123456789") == 6) {
      ++closedLines;
      EXPECT_TRUE(line.ends_with(" 0.00")) << line;
    } else if (line.size() == 72 && line[54] != ' ' && line.substr(0, 40).find_first_not_of(' ') == std::string::npos) {
      ++grandTotals;
      const std::string debit = line.substr(40, 15), credit = line.substr(57, 15);
      EXPECT_EQ(debit.substr(debit.find_first_not_of(' ')), credit.substr(credit.find_first_not_of(' '))) << line;
    }
  }
  EXPECT_GT(closedLines, 0);
  EXPECT_EQ(grandTotals, 1);
}

}  // namespace
}  // namespace tf

namespace tf {
namespace {

TEST(YearEndClose, ADamagedLedgerStopsTheCloseBeforeAnythingIsWritten) {
  struct Case {
    std::function<void(ExampleLedger&)> damage;
    const char* message;
  };
  // The balance sheet, printed before the last chance, finds 510105 where the clearing
  // account must follow the fund balances.
  for (const Case& k : {Case{[](ExampleLedger& p) { p.f.DeleteIndexKey("400000"); },
                             "FATAL ERROR -- ACCT # NOT FOUND -- 510105"},
                        Case{[](ExampleLedger& p) { p.Add("300125", "Fund 25", "C", 0); },  // no fund 25
                             "FATAL CONVERSION ERROR -- FUND 25"}}) {
    SCOPED_TRACE(k.message);
    ExampleLedger p;
    k.damage(p);
    const YearEndLedger::Files before = p.Snapshot();
    EXPECT_EQ(p.Run(WholeClose), 0);
    EXPECT_EQ(p.f.t.RowText(24), Line({{9, k.message}}));
    EXPECT_TRUE(p.Snapshot() == before);
  }
}

// A total of four million and three thousand cents, into the clearing account: six-
// byte reals added one by one lose a cent of it; the close takes it to the cent.
TEST(YearEndClose, TheClearingAccountTakesTheRevenuesToTheCent) {
  YearEndLedger p;
  p.Add("100000", "Cash in bank", "D", 4000030.00);
  p.Add("500000", "Grant", "C", 4000000.00);
  char number[16];
  for (int i = 1, added = 0; added < 3000; ++i) {
    std::snprintf(number, sizeof number, "5%05d", i);
    if (number[4] > '1') continue;  // no funding source above 19
    p.Add(number, "Donation", "C", 0.01);
    ++added;
  }
  EXPECT_EQ(p.Run(WholeClose), -1);
  const std::vector<JournalRecord> j = p.f.ReadJournal();
  ASSERT_EQ(j.size(), 3001u + 2);
  EXPECT_EQ(j[3001].creditAccount, "400000");
  EXPECT_EQ(FormatThousands(j[3001].amount, 15, 2), "4,000,030.00");
  EXPECT_EQ(FormatThousands(p.f.ReadAccount("400000").yearToDateBalance, 15, 2), "4,000,030.00");
  p.ExpectClosedBooksSound();
}

TEST(YearEndClose, OnlyTheFundBalanceAccountOfAProgramAndFundTakesItsTotal) {
  ExampleLedger p;
  p.Add("310105", "Not a fund balance number", "C", 0);  // only a damaged ledger has one
  EXPECT_EQ(p.Run(WholeClose), -1);
  EXPECT_EQ(p.Ytd("300105"), 600.0);
  EXPECT_EQ(p.Ytd("310105"), 0.0);
  p.ExpectClosedBooksSound();
}

}  // namespace
}  // namespace tf

namespace tf {
namespace {

TEST(YearEndClose, MainMenuChoicesThreeAndFourRunTheCloses) {
  for (const auto& [choice, title] : {std::pair{"3", "CLOSE BOOKS AT END OF PERIOD"}, {"4", "CLOSE BOOKS AT END OF YEAR"}}) {
    ExampleLedger p;
    p.f.t.Keys(std::string(" {ENTER}{ENTER}") + choice + "{ENTER}");
    EXPECT_EQ(RunToEnd(p.f.t.dos, [&] { RunTfd(p.f.t.dos, ReportMenuActions()); }), 0);
    EXPECT_EQ(p.f.t.RowText(1), Line({{choice[0] == '3' ? 27 : 28, title}}));
  }
}

}  // namespace
}  // namespace tf
