// CLOSE BOOKS AT END OF PERIOD on the July 1989 fixture: the screen, the date rules,
// what is written, and what a hang-up or a failed write leaves.
#include <gtest/gtest.h>

#include "ledger/closes.h"
#include "ledger/data_files.h"
#include "store/store_check.h"
#include "tests/support/ledger/ledger_fixture.h"

namespace tf {
namespace {

// Four accounts on top of the fixture's own ledger, with budgets only on the revenue and the
// expense account, so a close can be seen to leave those alone. Each test case builds a fresh one,
// because a successful close moves the control record on and would spoil the next case.
struct PeriodLedger {
  PeriodLedger() {
    InstallLedgerHangUpHook(f.ledger);
    f.AddAccount("100000", "Cash in bank", Real6(500.0));
    f.AddAccount("300101", "Fund balance", Real6(200.0));
    f.AddAccount("510101", "Grants", Real6(900.0), Real6(5000.0), Real6(500.0));
    f.AddAccount("610101", "Rent", Real6(300.0), Real6(1200.0), Real6(100.0));
  }
  // Gives -1 when ClosePeriod returns by itself, 0 when the keys run out at one of its waits, and
  // the DOS error code when a runtime error ends the program.
  int Run(std::string_view keys) {
    f.t.Keys(keys);
    return RunToEnd(f.t.dos, [&] { ClosePeriod(f.ledger); });
  }
  LedgerFixture f;
};

// The column rounds down: a message of 46 characters starts at 17, one of 53 at 13. The size is
// cast to int first, so the subtraction is signed and the braces see no narrowing.
std::string ErrorRow(const std::string& message) { return ScreenLine({{(80 - int(message.size())) / 2, message}}); }

TEST(ClosePeriod, ClosingJulyStartsAugustAndZeroesEveryPeriodBalance) {
  PeriodLedger p;
  // The space answers the wait at "Processing complete"; without it the run would end there with
  // 0.
  EXPECT_EQ(p.Run("08311989{ENTER} "), -1);
  EXPECT_EQ(p.f.t.RowText(1), ScreenLine({{27, "CLOSE BOOKS AT END OF PERIOD"}}));
  EXPECT_EQ(p.f.t.RowText(3), ScreenLine({{16, "This zeroes out all the period revenue and expense"}}));
  EXPECT_EQ(p.f.t.RowText(6), "");  // the backup warning goes once the date is taken
  // Month and day are each padded with a blank to two places, so August 1 reads " 8/ 1/1989".
  EXPECT_EQ(p.f.t.RowText(14), ScreenLine({{23, "Current processing date:"}, {48, " 7/15/1989"}}));
  EXPECT_EQ(p.f.t.RowText(15), ScreenLine({{23, "Current period ends:"}, {48, " 7/31/1989"}}));
  EXPECT_EQ(p.f.t.RowText(16), ScreenLine({{23, "Current year ends:"}, {48, "12/31/1989"}}));
  EXPECT_EQ(p.f.t.RowText(18), ScreenLine({{23, "Next period begins:"}, {48, " 8/ 1/1989"}}));
  EXPECT_EQ(p.f.t.RowText(21), ScreenLine({{23, "Processing -- please wait . . . "}}));
  EXPECT_EQ(p.f.t.RowText(22), ScreenLine({{23, "Processing complete"}}));
  EXPECT_EQ(p.f.con.fieldStep, 1);
  EXPECT_FALSE(p.f.ledger.files.accountFilesOpen);

  const ControlRecord c = p.f.ReadControl();
  // The new start is the old end plus one day, and the processing date moves to it from July 15.
  // The fiscal year stays as it was.
  EXPECT_EQ(c.periodStart, (CalendarDate{1989, 8, 1}));
  EXPECT_EQ(c.periodEnd, (CalendarDate{1989, 8, 31}));
  EXPECT_EQ(c.lastProcessingDate, (CalendarDate{1989, 8, 1}));
  EXPECT_EQ(c.fiscalYearStart, (CalendarDate{1989, 1, 1}));
  EXPECT_EQ(c.fiscalYearEnd, (CalendarDate{1989, 12, 31}));
  // Five values for four added accounts: the 0.0 is clearing account 400000, which the fixture
  // supplies and which sorts between 300101 and 510101.
  const double ytd[] = {500.0, 200.0, 0.0, 900.0, 300.0};  // in key order
  const std::vector<AccountRecord> all = p.f.AllAccounts();
  ASSERT_EQ(all.size(), 5u);
  for (size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(all[i].periodBalance.value(), 0.0) << all[i].accountNumber;
    EXPECT_EQ(all[i].yearToDateBalance.value(), ytd[i]) << all[i].accountNumber;
  }
  // Index 3 is 510101, Grants, again because 400000 comes before it.
  EXPECT_EQ(all[3].periodBudget.value(), 500.0);  // budgets are not touched
  EXPECT_TRUE(CheckKeyedStore(p.f.t.dos, "C:LEDGER.TFD", "C:INDEX.TFD").empty());
}

TEST(ClosePeriod, TheEndingDateRules) {
  struct Case {
    const char* date;
    const char* message;  // nullptr: accepted
  };
  // With July closed and the year ending 12/31/1989, both ends of the range 8/1 to 12/31 are
  // accepted and the day just outside each is refused. An empty date counts as too early.
  for (const Case& k : {Case{"08011989", nullptr},  // a one-day period
                        Case{"12311989", nullptr},  // the year end itself
                        Case{"01011990", "DATE MAY NOT BE LATER THAN END OF CURRENT YEAR"},
                        Case{"07311989", "DATE MAY NOT BE EARLIER THAN BEGINNING OF NEXT PERIOD"},
                        Case{"", "DATE MAY NOT BE EARLIER THAN BEGINNING OF NEXT PERIOD"}}) {
    SCOPED_TRACE(k.date);
    PeriodLedger p;
    const std::string before = p.f.t.FileBytes("SCR.TFD"), ledgerBefore = p.f.t.FileBytes("LEDGER.TFD");
    // A refused date waits at its message; the keys end there, as a hang-up would.
    EXPECT_EQ(p.Run(std::string(k.date) + (k.message ? "{ENTER}" : "{ENTER} ")), k.message ? 0 : -1);
    if (k.message) {
      EXPECT_EQ(p.f.t.RowText(23), ErrorRow(k.message));
      EXPECT_EQ(p.f.t.FileBytes("SCR.TFD"), before);
      EXPECT_EQ(p.f.t.FileBytes("LEDGER.TFD"), ledgerBefore);
    } else {
      // The month is rebuilt from the two leading digits: "08" gives 8 + 10 * 0, "12" gives 2 + 10
      // * 1.
      EXPECT_EQ(p.f.ReadControl().periodEnd.month, k.date[1] - '0' + 10 * (k.date[0] - '0'));
    }
    EXPECT_TRUE(CheckKeyedStore(p.f.t.dos, "C:LEDGER.TFD", "C:INDEX.TFD").empty());
  }
  PeriodLedger p;  // refused, then corrected in the same field
  // The space answers the message and Ctrl-Y clears the refused date before the new one is typed.
  // The accepted period runs from August 1 to September 30, so it may span more than one month.
  EXPECT_EQ(p.Run("01011990{ENTER} {CTRL-Y}09301989{ENTER} "), -1);
  EXPECT_EQ(p.f.ReadControl().periodEnd, (CalendarDate{1989, 9, 30}));
}

TEST(ClosePeriod, TheNextPeriodBeginsTheDayAfterTheCurrentOneEnds) {
  struct Case {
    CalendarDate periodEnd, yearEnd, nextBegins;
    const char* shown;
  };
  // A month end, a leap day and a year end. The last case needs a year end in 1990, or the next
  // period would begin after its fiscal year is over.
  for (const Case& k : {Case{{1990, 1, 31}, {1990, 12, 31}, {1990, 2, 1}, " 2/ 1/1990"},
                        Case{{1992, 2, 28}, {1992, 12, 31}, {1992, 2, 29}, " 2/29/1992"},
                        Case{{1989, 12, 31}, {1990, 6, 30}, {1990, 1, 1}, " 1/ 1/1990"}}) {
    SCOPED_TRACE(k.shown);
    PeriodLedger p;
    ControlRecord c = JulyControlRecord();
    c.periodEnd = k.periodEnd;
    c.fiscalYearEnd = k.yearEnd;
    p.f.WriteControl(c);
    // The year end as the next period's end is always allowed.
    const std::string typed = (k.yearEnd.month < 10 ? "0" : "") + std::to_string(k.yearEnd.month) +
                              std::to_string(k.yearEnd.day) + std::to_string(k.yearEnd.year);
    // The typed date must have eight digits, as in 06301990. Only the month is padded, so a new
    // case needs a year end on a two-digit day. The keys stop at the final wait, by which time the
    // control record is already written.
    EXPECT_EQ(p.Run(typed + "{ENTER}"), 0);
    EXPECT_EQ(p.f.t.RowText(18), ScreenLine({{23, "Next period begins:"}, {48, k.shown}}));
    const ControlRecord after = p.f.ReadControl();
    EXPECT_EQ(after.periodStart, k.nextBegins);
    EXPECT_EQ(after.lastProcessingDate, k.nextBegins);
    EXPECT_EQ(after.periodEnd, k.yearEnd);
  }
}

TEST(ClosePeriod, EscapeChangesNothing) {
  PeriodLedger p;
  const std::string control = p.f.t.FileBytes("SCR.TFD"), ledger = p.f.t.FileBytes("LEDGER.TFD");
  // Clears the counts left by setting up the ledger. The count matters beside the byte comparison,
  // which could not tell a rewrite of identical bytes from no write.
  p.f.t.files->ResetCounts();
  EXPECT_EQ(p.Run("0831{ESC}"), -1);
  EXPECT_EQ(p.f.t.files->CountsFor("SCR.TFD").writes, 0u);
  EXPECT_EQ(p.f.t.FileBytes("SCR.TFD"), control);
  EXPECT_EQ(p.f.t.FileBytes("LEDGER.TFD"), ledger);
  EXPECT_EQ(p.f.con.fieldStep, 1);
  EXPECT_FALSE(p.f.ledger.files.accountFilesOpen);
}

TEST(ClosePeriod, AHangUpAtEitherWaitLeavesTheBooksAsTheOrderlyPathWould) {
  struct Case {
    const char* keys;
    bool closed;
  };
  // The keys end in an untouched date field, in a half-typed date, and at the wait after the work
  // is done. Only the last may leave August in the books.
  for (const Case& k : {Case{"", false}, Case{"0831", false}, Case{"08311989{ENTER}", true}}) {
    SCOPED_TRACE(k.keys);
    PeriodLedger p;
    const std::string control = p.f.t.FileBytes("SCR.TFD"), ledger = p.f.t.FileBytes("LEDGER.TFD");
    EXPECT_EQ(p.Run(k.keys), 0);
    if (k.closed) {  // at "Processing complete": the close is whole
      EXPECT_EQ(p.f.ReadControl().periodEnd, (CalendarDate{1989, 8, 31}));
      for (const AccountRecord& a : p.f.AllAccounts()) EXPECT_EQ(a.periodBalance.value(), 0.0) << a.accountNumber;
    } else {
      EXPECT_EQ(p.f.t.FileBytes("SCR.TFD"), control);
      EXPECT_EQ(p.f.t.FileBytes("LEDGER.TFD"), ledger);
    }
    // The account files must be closed even though ClosePeriod never returned normally.
    EXPECT_FALSE(p.f.ledger.files.accountFilesOpen);
    EXPECT_TRUE(CheckKeyedStore(p.f.t.dos, "C:LEDGER.TFD", "C:INDEX.TFD").empty());
  }
}

TEST(ClosePeriod, SCRTFDIsWrittenBeforeAnyAccountAndItsFailureEndsTheProgram) {
  PeriodLedger p;
  const std::string ledger = p.f.t.FileBytes("LEDGER.TFD");
  // The first write of a file named SCR.TFD is its kept copy's.
  p.f.t.files->FailNth(FaultInjectingFileSystem::Op::Write, "SCR.TFD", 2, DosResult{DosAccessDenied});
  // The trailing space is never needed: the failed write ends the run before the final wait, and
  // the exit code is the same 5 that the message on row 24 shows.
  EXPECT_EQ(p.Run("08311989{ENTER} "), DosAccessDenied);
  EXPECT_EQ(p.f.t.RowText(24), "Runtime error 5: I/O error on C:SCR.TFD");
  EXPECT_EQ(p.f.t.FileBytes("LEDGER.TFD"), ledger);  // no account was zeroed
  EXPECT_EQ(p.f.ReadControl().periodEnd, (CalendarDate{1989, 7, 31}));
}

}  // namespace
}  // namespace tf
