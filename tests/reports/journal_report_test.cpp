// The transaction journal report, byte for byte from its layout (12-character
// prefixes, debits ending in column 81, credits in 99, memo lines), and the clearing
// dialogue with the history file it makes.
#include <gtest/gtest.h>

#include "console/console.h"
#include "jrnlinfo/jrnlinfo.h"
#include "ledger/closes.h"
#include "store/store_check.h"
#include "tests/reports/report_fixture.h"
#include "tests/reports/wait_keys_only.h"
#include "tests/support/watching_keyboard.h"

namespace tf {
namespace {

// Follows the transaction journal from its printout through the two clearing questions to the
// history file and the emptied journal. JournalLedger writes the records and runs the report with
// the files open around it; DriveBLedger moves such a ledger to another drive for the clearing
// tests. The status tells how a run ended: -1 when the report came back, 0 when the program ended
// without an error number, for instance because the keys ran out at a wait, and a positive number
// for a runtime error. Tests that must keep the journal compare its bytes, and mostly the control
// record, before and after.
const std::string Name = "Hillside Community Services";
const std::string Heading =
    "Date        Acct #    Acct title                                            dr                cr";

// Makes six lines, counting the blank ones after the date line and after the heading; the page
// length in the empty-journal test depends on that count.
std::string Header(int lastTran = 42) {
  return Line({{1, Name}, {123, "Page"}, Ending(132, "1")}) + CRLF +
         Line({{1, "12-3456789"}, {55, "TRANSACTION JOURNAL"}, {119, TestRunStamp}}) + CRLF +
         Line({{1, "Eff. date:  7/15/1989"}, Ending(132, "Last Tran: " + std::to_string(lastTran))}) + CRLF + CRLF +
         Heading + CRLF + CRLF;
}
std::string Debit(std::string text, std::string amount) { return Line({{1, text}, Ending(81, amount)}) + CRLF; }
std::string Credit(std::string text, std::string amount) { return Line({{1, text}, Ending(99, amount)}) + CRLF; }
// The second line end is the blank line that parts one transaction from the next.
std::string Memo(std::string text) { return Line({{1, text}}) + CRLF + CRLF; }

// Every entry is dated July 3, 1989. An empty debit or credit makes a one-sided record, as the
// lines of a split transaction are.
JournalRecord Entry(int16_t number, std::string debit, std::string credit, double amount, std::string memo) {
  return JournalEntry({1989, 7, 3}, number, std::move(debit), std::move(credit), amount, std::move(memo));
}

struct JournalLedger : ReportLedger {
  JournalLedger() {
    // Polls during the printing then see no key, so the keys a test gives are kept for the
    // questions. On the plain keyboard a poll could swallow the "y" meant for an answer.
    f.t.dos.keyboard = &waitKeysOnly;
    Add("100000", "Cash in bank", "D", 0);
    Add("210000", "Accounts payable", "C", 0);
    Add("610101", "Rent", "D", 0);
    Add("620101", "Supplies", "D", 0);
  }
  // Sets the count in the control record along with the file, since the clearing screen shows the
  // number used and the clearing must bring it back to 0.
  void Journal(const std::vector<JournalRecord>& lines) {
    f.WriteJournal(lines);
    ChangeControl([&](ControlRecord& c) { c.journalEntriesUsed = int16_t(lines.size()); });
  }
  // The report as the selection runs it: the data files and the journal open around it.
  std::string PrintJournal(std::string_view keys) {
    f.t.Keys(keys);
    // Made outside the run, so that reportsCancelled can still be read when the program ends in
    // the middle of the report.
    Reports r(f.ledger);
    status = RunToEnd(f.t.dos, [&] {
      OpenAccountFiles(f.ledger);
      OpenJournal(f.ledger);
      // The qualifier is needed: inside this struct the plain name is the member function, which
      // would call itself.
      tf::PrintJournal(r);
      CloseJournal(f.ledger);
      CloseAccountFiles(f.ledger);
    });
    cancelled = r.reportsCancelled;
    return f.t.printer.data;
  }
  std::string Row(int row) const { return f.t.RowText(row); }
  // Call it before PrintJournal in a test that stops the printout, as the stop is found by a poll.
  void LetPollsSeeKeys() { f.t.dos.keyboard = &f.t.keyboard; }
  // Wraps the fixture's keyboard, which belongs to the base class and so exists before this member
  // is built.
  WaitKeysOnly waitKeysOnly{f.t.keyboard};
};

TEST(JournalReport, PrefixesCarryTheDateThenTheNumberAndTheMemoClosesEachTransaction) {
  // The prefix goes by the line within the transaction, not by the record: the date on the first
  // line, "TN" and the number on the second, 12 blanks on the rest. Transaction 7 is one record
  // and 8 is four, yet both start alike. ContinuationMemo marks the records of 8 that are not its
  // last, and only the real memo, "Bills", is printed.
  JournalLedger p;
  p.Journal({Entry(7, "610101", "100000", 1234.5, "Office rent"),  // one record, both accounts
             Entry(8, "610101", "", 60, ContinuationMemo), Entry(8, "620101", "", 40, ContinuationMemo),
             Entry(8, "", "100000", 50, ContinuationMemo), Entry(8, "", "210000", 50, "Bills"),
             Entry(9, "699999", "100000", 5, "")});  // an account deleted since; an empty memo
  const std::string expected =
      "\x0f" + Header() +  //
      Debit(" 7/ 3/1989  610101  Rent", "1,234.50") +
      Credit("  TN     7      100000  Cash in bank", "1,234.50") + Memo("            Office rent") +
      Debit(" 7/ 3/1989  610101  Rent", "60.00") + Debit("  TN     8  620101  Supplies", "40.00") +
      Credit("                100000  Cash in bank", "50.00") +
      Credit("                210000  Accounts payable", "50.00") + Memo("            Bills") +
      Debit(" 7/ 3/1989  699999  (Account deleted)", "5.00") + Credit("  TN     9      100000  Cash in bank", "5.00") +
      std::string(12, ' ') + CRLF + CRLF + "\f" + "\x12";  // the prefix of an empty memo
  // "n" answers the first question and the space ends the pause after the message; a missing space
  // would end the run with 0.
  EXPECT_EQ(p.PrintJournal("n "), expected);
  EXPECT_EQ(p.Row(18), Line({{9, "TRANSACTION JOURNAL NOT CLEARED"}}));
  EXPECT_EQ(p.status, -1);
}

// Numbers that are not six digits (a damaged or foreign line) find their titles as the
// six-digit ones do, whatever order they come in, and one the index lacks is deleted.
TEST(JournalReport, NumbersOfOtherShapesFindTheirTitlesBesideTheSixDigitOnes) {
  JournalLedger p;
  p.Add("12345", "Short number", "D", 0);
  p.Add("6101X1", "Lettered number", "D", 0);
  p.Add("999999", "Last of all", "C", 0);
  // "1234" is the beginning of the existing "12345" but must not take its title, so it prints as
  // deleted.
  p.Journal({Entry(7, "6101X1", "12345", 1, ""), Entry(8, "999999", "1234", 2, ""),
             Entry(9, "12345", "100000", 3, ""), Entry(10, "610101", "6101X1", 4, "")});
  // An empty memo still prints its line of 12 blanks and the blank line after it.
  const std::string noMemo = std::string(12, ' ') + CRLF + CRLF;
  const std::string expected =
      "\x0f" + Header() +  //
      Debit(" 7/ 3/1989  6101X1  Lettered number", "1.00") + Credit("  TN     7      12345  Short number", "1.00") +
      noMemo + Debit(" 7/ 3/1989  999999  Last of all", "2.00") +
      Credit("  TN     8      1234  (Account deleted)", "2.00") + noMemo +
      Debit(" 7/ 3/1989  12345  Short number", "3.00") + Credit("  TN     9      100000  Cash in bank", "3.00") +
      noMemo + Debit(" 7/ 3/1989  610101  Rent", "4.00") +
      Credit("  TN    10      6101X1  Lettered number", "4.00") + noMemo + "\f" + "\x12";
  EXPECT_EQ(p.PrintJournal("n "), expected);
}

TEST(JournalReport, AnEmptyJournalSaysSoAndOffersNoClearing) {
  JournalLedger p;
  p.ChangeControl([](ControlRecord& c) { c.printerFlags = 0; });  // pages end in blank lines
  // Six header lines and the message make 7, and the other 59 blank lines fill the 66-line page.
  // No keys are given, so a question would end the run with 0 instead of -1.
  EXPECT_EQ(p.PrintJournal(""), "\x0f" + Header() + "NO TRANSACTIONS IN JOURNAL" + CRLF + Lines(66 - 7) + "\x12");
  EXPECT_EQ(p.status, -1);  // no question was asked
  EXPECT_EQ(p.Row(3), Line({{9, "Printing Transaction Journal"}}));
}

TEST(JournalReport, AStoppedPrintoutNeverOffersClearing) {
  JournalLedger p;
  p.Journal({Entry(7, "610101", "100000", 10, "First"), Entry(8, "620101", "100000", 20, "Second")});
  const std::string journal = p.f.t.FileBytes("TRANJRNL.TFD");
  // The first poll takes "x" and goes on; the second finds Esc and the stop is confirmed.
  p.LetPollsSeeKeys();
  const std::string printed = p.PrintJournal("x{ESC}y");
  // The transaction already printed stays on the page, which is ended properly and the compress
  // code switched off; the second one is not begun.
  EXPECT_EQ(printed, "\x0f" + Header() + Debit(" 7/ 3/1989  610101  Rent", "10.00") +
                         Credit("  TN     7      100000  Cash in bank", "10.00") + Memo("            First") + "\f" +
                         "\x12");
  EXPECT_TRUE(p.cancelled);
  EXPECT_EQ(p.status, -1);
  EXPECT_EQ(p.Row(2), "");  // the clearing screen never came
  EXPECT_EQ(p.f.t.FileBytes("TRANJRNL.TFD"), journal);
}

TEST(JournalReport, AFailedReadOfTheJournalEndsTheProgramWithTheErrorNamed) {
  JournalLedger p;
  p.Journal({Entry(7, "610101", "100000", 10, "First")});
  // Access denied is DOS error 5, the number that the message on row 24 shows.
  p.f.t.files->FailNth(FaultInjectingFileSystem::Op::Read, "TRANJRNL.TFD", 1, DosResult{DosAccessDenied});
  p.PrintJournal("");
  EXPECT_EQ(p.status, DosAccessDenied);
  EXPECT_EQ(p.Row(24), "Runtime error 5: I/O error on C:TRANJRNL.TFD");
  // The program ended inside the report, before the closing calls in PrintJournal above, and the
  // account files must be closed all the same.
  EXPECT_FALSE(p.f.ledger.files.accountFilesOpen);
  EXPECT_TRUE(CheckKeyedStore(p.f.t.dos, "C:LEDGER.TFD", "C:INDEX.TFD").empty());
}

// The ledger on drive B, with lastTransactionNumber 123 and a journal of two records.
struct DriveBLedger : JournalLedger {
  DriveBLedger() {
    ChangeControl([](ControlRecord& c) { c.lastTransactionNumber = 123; });
    Journal({Entry(122, "610101", "100000", 10, "First"), Entry(123, "620101", "100000", 20, "Second")});
    b = f.t.MapDrive('B');
    // The files are copied as they stand, so the journal and the control record have to be written
    // first; changes made through the fixture afterwards would not reach drive B.
    for (const char* name : {"SCR.TFD", "LEDGER.TFD", "INDEX.TFD", "TRANJRNL.TFD"})
      WriteHostFile(b + "/" + name, f.t.FileBytes(name));
    // From here on the ledger works on drive B, while the files on C stay behind as the place
    // where no history file may appear.
    SetDataFileNames(f.ledger.files, 'B');
  }
  // Decodes the copy on drive B, the one that clearing changes.
  ControlRecord Control() const { return DecodeControlRecord(AsBytes(ReadHostFile(b + "/SCR.TFD"))); }
  static std::vector<uint8_t> AsBytes(const std::string& s) { return {s.begin(), s.end()}; }
  std::string b;
};

TEST(JournalClearing, TwoYesAnswersMakeTheHistoryFileAndAnEmptyJournal) {
  DriveBLedger p;
  const std::string journal = ReadHostFile(p.b + "/TRANJRNL.TFD");
  // One "y" for each question and a space for the pause at the end.
  p.PrintJournal("yy ");
  EXPECT_EQ(p.status, -1);
  EXPECT_EQ(p.Row(2), Line({{23, "TRANSACTION JOURNAL"}}));
  EXPECT_EQ(p.Row(4), Line({{9, "Maximum entries allowed: 32000"}}));
  EXPECT_EQ(p.Row(5), Line({{9, "Number used:"}, {34, "    2"}}));
  // 32,000 allowed less the 2 used.
  EXPECT_EQ(p.Row(6), Line({{9, "Number left:"}, {34, "31998"}}));
  EXPECT_EQ(p.Row(12), Line({{9, "Did you receive a complete, legible report?"}, {55, "YES"}}));
  EXPECT_EQ(p.Row(15), Line({{9, "to make room for more entries?  (Have you made a back-up?)"}, {68, "YES"}}));
  EXPECT_EQ(p.Row(18), Line({{9, "TRANSACTION JOURNAL CLEARED -- HISTORY FILE IS B:TR00123.TFD"}}));
  int chirps = 0;
  // Counts the tones by their pitch, so others in between do not matter.
  for (const ToneRecord& t : p.f.t.speaker.tones) chirps += t.frequency == 800 ? 1 : 0;
  EXPECT_EQ(chirps, 6);

  EXPECT_EQ(ReadHostFile(p.b + "/TR00123.TFD"), journal);
  EXPECT_TRUE(HostFileExists(p.b + "/TRANJRNL.TFD"));
  // The old journal became the history file, and a new one of no bytes stands in its place, ready
  // for entries.
  EXPECT_EQ(ReadHostFile(p.b + "/TRANJRNL.TFD"), "");
  EXPECT_FALSE(HostFileExists(p.f.File("TR00123.TFD")));  // on the data drive only
  const ControlRecord c = p.Control();
  EXPECT_EQ(c.journalEntriesUsed, 0);
  // Only the count of entries goes back to zero. The last transaction number, which also named the
  // history file, is kept.
  EXPECT_EQ(c.lastTransactionNumber, 123);

  JournalSummary s;  // JRNLINFO reads the history file like a journal
  ASSERT_TRUE(ReadJournalSummary(p.f.t.dos, "B:TR00123.TFD", s).ok());
  EXPECT_EQ(s.recordCount, 2u);
  EXPECT_EQ(s.first.transactionNumber, 122);
  EXPECT_EQ(s.last.transactionNumber, 123);
}

TEST(JournalClearing, ClearingAgainReplacesTheHistoryFileOfTheSameName) {
  DriveBLedger p;
  p.PrintJournal("yy ");
  // Sets up a second journal by hand. The last transaction number is still 123, so clearing it
  // comes to the same history name, TR00123.TFD.
  const JournalBytes again = EncodeJournalRecord(Entry(123, "610101", "210000", 3, "Again"));
  WriteHostFile(p.b + "/TRANJRNL.TFD", std::string(again.begin(), again.end()));
  ControlRecord c = p.Control();
  c.journalEntriesUsed = 1;
  const ControlBytes bytes = EncodeControlRecord(c);
  WriteHostFile(p.b + "/SCR.TFD", std::string(bytes.begin(), bytes.end()));
  p.f.t.printer.data.clear();
  p.PrintJournal("yy ");
  // The history file holds the new record alone: the earlier one was replaced, not added to.
  EXPECT_EQ(ReadHostFile(p.b + "/TR00123.TFD"), std::string(again.begin(), again.end()));
  EXPECT_EQ(p.Control().journalEntriesUsed, 0);
}

TEST(JournalClearing, AnythingButTwoYesAnswersOrAHangUpInTheDialogueKeepsTheJournal) {
  struct Case {
    const char* keys;
    bool secondAsked;
    int status;  // 0: the keys ended at a wait, as a hang-up
  };
  // "n " and "yn " refuse at the first and the second question and pass the final pause. "" hangs
  // up at the first question, "y" at the second, and "n" at the pause after the refusal.
  for (const Case& k : {Case{"n ", false, -1}, Case{"yn ", true, -1}, Case{"", false, 0}, Case{"y", true, 0},
                        Case{"n", false, 0}}) {
    SCOPED_TRACE(k.keys);
    DriveBLedger p;
    const std::string journal = ReadHostFile(p.b + "/TRANJRNL.TFD"), control = ReadHostFile(p.b + "/SCR.TFD");
    p.PrintJournal(k.keys);
    EXPECT_EQ(p.status, k.status);
    EXPECT_EQ(p.Row(14), k.secondAsked ? Line({{9, "Do you wish to clear the Transaction Journal"}}) : "");
    EXPECT_EQ(ReadHostFile(p.b + "/TRANJRNL.TFD"), journal);
    // The control record is compared byte for byte, so the count of entries and everything beside
    // it must be untouched.
    EXPECT_EQ(ReadHostFile(p.b + "/SCR.TFD"), control);
    EXPECT_FALSE(HostFileExists(p.b + "/TR00123.TFD"));
    EXPECT_FALSE(p.f.ledger.files.accountFilesOpen);
    EXPECT_TRUE(CheckKeyedStore(p.f.t.dos, "B:LEDGER.TFD", "B:INDEX.TFD").empty());
  }
  DriveBLedger p;  // a hang-up at the last pause: the clearing is whole
  p.PrintJournal("yy");
  EXPECT_EQ(p.status, 0);
  EXPECT_TRUE(HostFileExists(p.b + "/TR00123.TFD"));
  EXPECT_EQ(p.Control().journalEntriesUsed, 0);
  EXPECT_TRUE(CheckKeyedStore(p.f.t.dos, "B:LEDGER.TFD", "B:INDEX.TFD").empty());
}

// A printer command that reads every job and fails to print it the first `failures`
// times; each attempt is a whole job again.
class FailingJobsPrinter : public Printer {
 public:
  FailingJobsPrinter(MemoryPrinter& inner, int failures) : inner_(inner), failures_(failures) {}
  // The bytes go through even in a job that will fail; the failure comes only at the end of the
  // job.
  DosResult Write(std::span<const uint8_t> bytes, size_t& taken) override { return inner_.Write(bytes, taken); }
  // A failed attempt never reaches the inner printer's EndJob, so the job ends recorded there are
  // the successful ones.
  DosResult EndJob() override {
    ++attempts;
    if (failures_ > 0) {
      --failures_;
      // DOS numbers the extended error of a critical fault 19 above the fault's own code, and the
      // result carries both.
      return DosResult{CriticalWriteFault + 19, CriticalWriteFault};
    }
    printed = true;
    return inner_.EndJob();
  }
  int attempts = 0;
  bool printed = false;

 private:
  MemoryPrinter& inner_;
  int failures_;
};

TEST(JournalClearing, TheQuestionComesOnlyOnceThePrinterHasPrintedTheWholeJournal) {
  DriveBLedger p;
  // Without the handler there is no window in which Enter can ask for another try.
  InstallCriticalErrorHandler(p.f.ledger.con);
  FailingJobsPrinter printer(p.f.t.printer, 1);
  p.f.t.dos.printer = &printer;
  // Put over the wait-only keyboard to keep a picture of the screen for each wait: the first is
  // the printer's window, the second the clearing question.
  WatchingKeyboard keys(p.f.t.dos, p.waitKeysOnly);
  p.f.t.dos.keyboard = &keys;
  bool printedWhenAsked = false;
  // Runs just before the second wait, counting from 0, and so notes whether the job had succeeded
  // by the time the question stood on the screen.
  keys.Before(1, [&] { printedWhenAsked = printer.printed; });
  const std::string printed = p.PrintJournal("{ENTER}yy ");  // Enter at the printer's window
  EXPECT_EQ(p.status, -1);
  ASSERT_GE(keys.seen.size(), 2u);
  EXPECT_EQ(RowBytes(keys.seen[0], 9).substr(16, 41), "There is a problem with the printer, LPT1");
  EXPECT_EQ(RowBytes(keys.seen[1], 12).substr(8, 43), "Did you receive a complete, legible report?");
  EXPECT_TRUE(printedWhenAsked);
  EXPECT_EQ(printer.attempts, 2);
  EXPECT_TRUE(printed.ends_with("\f\x12"));  // the compress-off code was in the job asked about
  // One job end, after the very last byte.
  EXPECT_EQ(p.f.t.printer.jobEnds, (std::vector<size_t>{printed.size()}));
  EXPECT_TRUE(HostFileExists(p.b + "/TR00123.TFD"));
}

TEST(JournalClearing, AJournalThePrinterFailedIsNeverOfferedForClearing) {
  for (bool handler : {true, false}) {
    SCOPED_TRACE(handler ? "Esc at the printer's window" : "no window to retry from");
    DriveBLedger p;
    if (handler) InstallCriticalErrorHandler(p.f.ledger.con);
    FailingJobsPrinter printer(p.f.t.printer, 1);
    p.f.t.dos.printer = &printer;
    const std::string journal = ReadHostFile(p.b + "/TRANJRNL.TFD"), control = ReadHostFile(p.b + "/SCR.TFD");
    // The keys hold yes answers for questions that must not come; were they asked, the journal
    // could be cleared.
    p.PrintJournal(handler ? "{ESC}yy " : "yy ");
    // Esc at the window ends the program, while without a window the report gives up and comes
    // back.
    EXPECT_EQ(p.status, handler ? 0 : -1);
    EXPECT_FALSE(printer.printed);
    EXPECT_EQ(p.Row(12).find("Did you receive"), std::string::npos);  // never asked
    EXPECT_EQ(ReadHostFile(p.b + "/TRANJRNL.TFD"), journal);
    EXPECT_EQ(ReadHostFile(p.b + "/SCR.TFD"), control);
    EXPECT_FALSE(HostFileExists(p.b + "/TR00123.TFD"));
    EXPECT_FALSE(p.f.ledger.files.accountFilesOpen);
  }
}

TEST(JournalClearing, AFileErrorEndsTheProgramWithTheErrorNamed) {
  JournalLedger p;  // closing the journal before the rename fails
  p.Journal({Entry(42, "610101", "100000", 10, "First")});
  // The first two closes of a file of that name are those of its kept copy.
  p.f.t.files->FailNth(FaultInjectingFileSystem::Op::Close, "TRANJRNL.TFD", 3, DosResult{DosAccessDenied});
  p.PrintJournal("yy ");
  EXPECT_EQ(p.status, DosAccessDenied);
  EXPECT_EQ(p.Row(24), "Runtime error 5: I/O error on C:TRANJRNL.TFD");
  // The failure comes before the control record is changed, so the count still agrees with the
  // journal.
  EXPECT_EQ(p.f.ReadControl().journalEntriesUsed, 1);
  EXPECT_TRUE(CheckKeyedStore(p.f.t.dos, "C:LEDGER.TFD", "C:INDEX.TFD").empty());

  JournalLedger q;  // the history name is taken by a directory: the rename fails
  q.Journal({Entry(42, "610101", "100000", 10, "First")});
  const std::string journal = q.f.t.FileBytes("TRANJRNL.TFD");
  // TR00042.TFD is the name made from the fixture's last transaction number, 42, as a rename onto
  // a directory cannot succeed.
  ASSERT_EQ(system(("mkdir " + q.f.File("TR00042.TFD")).c_str()), 0);
  q.PrintJournal("yy ");
  // The error number is left open, and the message is checked against whatever number came.
  EXPECT_GT(q.status, 0);
  EXPECT_EQ(q.Row(24), "Runtime error " + std::to_string(q.status) + ": I/O error on C:TRANJRNL.TFD");
  EXPECT_EQ(q.f.t.FileBytes("TRANJRNL.TFD"), journal);
  // The count may go to zero only once the rename has succeeded; otherwise a full journal would be
  // recorded as empty.
  EXPECT_EQ(q.f.ReadControl().journalEntriesUsed, 1);
}

}  // namespace
}  // namespace tf
