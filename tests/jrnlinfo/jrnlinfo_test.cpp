/*
 * Runs the journal report program against files in a test directory that stands for drive C and
 * compares its complete output and exit status. A test writes journal bytes, feeds lines to the
 * backend as typed input, then starts the program through the fixture, which builds a new console
 * for each run. The backend and the machine outlive a run, so output piles up and a test that runs
 * the program in a loop clears it first. A derived fixture adds a control file, whose counters are
 * checked against the journal, with the result delivered apart from the printed report.
 */
#include "jrnlinfo/jrnlinfo.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/test_dos.h"

namespace tf {
namespace {

// Expected first in the output of each run here, also where the file is missing or a read fails,
// so the program must write it before it looks for a file.
const std::string Opening =
    "This displays information about a Tallyfold \n"
    "Transaction Journal file.\n";
// There is no line end after the question. As the test backend echoes nothing, whatever the
// program writes next follows the question directly in the expected text.
const std::string Prompt = "Name of file? (Ctrl-Break to quit) ";
const std::string NotFound = "File not found\a\n";

// Stores the low byte first and masks both bytes, so negative and unsigned arguments work alike:
// 0x8000 becomes the bytes 00 80, which read back as -32768. The string must already reach past at
// + 1, because indexing does not extend it.
void Put16(std::string& bytes, size_t at, int v) {
  bytes[at] = char(v & 0xff);
  bytes[at + 1] = char((v >> 8) & 0xff);
}

// One 96-byte journal record: the date at 0 (year, month, day), the number at 6; the
// rest is filled so that nothing depends on it.
std::string Record(int year, int month, int day, int number, char fill = '\0') {
  std::string r(96, fill);
  Put16(r, 0, year);
  Put16(r, 2, month);
  Put16(r, 4, day);
  Put16(r, 6, number);
  return r;
}

// Holds what survives between runs: the files on the machine, and the backend with its unread
// input and collected output.
class JrnlinfoTest : public ::testing::Test {
 protected:
  // Each run is a fresh program on the same machine and input.
  int Run(std::vector<std::string> args) {
    // A new console per run means that an end of input met in one run does not carry over to the
    // next.
    LineConsole console{&backend, &machine.clock};
    return RunLineProgram(console, [&] { return RunJrnlinfo(args, console, machine.dos); });
  }
  // Writes the whole file, so a loop that reuses a name replaces the journal of the case before.
  void Journal(const std::string& name, const std::string& bytes) {
    WriteHostFile(machine.File(name), bytes);
  }

  TestDos machine;
  TestLineBackend backend;
};

// With no record there is no first or last to show, so one sentence replaces the three lines of
// the report, and the status is still 0. The file is stored without a drive and asked for with C:,
// and the report keeps the drive as it was given.
TEST_F(JrnlinfoTest, EmptyFileGivesOneLine) {
  Journal("TRANJRNL.TFD", "");
  EXPECT_EQ(Run({"C:TRANJRNL.TFD"}), 0);
  EXPECT_EQ(backend.output, Opening + "C:TRANJRNL.TFD contains no transactions.\n");
}

// The count is the file size divided by 96, rounded down, and the last record is the last whole
// one. Bytes left over at the end are ignored: 200 bytes give 2 records and 8 bytes that must not
// be read as a third.
TEST_F(JrnlinfoTest, ReportsFirstAndLastOfWholeRecords) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string numbers, dates, count;
  };
  // Numbers worth following: 1 + 39998 + 1 records make 40000, which a signed 16-bit count could
  // not hold, and the three bytes after them add nothing. In the block of 0xFF bytes each 16-bit
  // field reads as -1, padded to two places for month and day and four for the year, hence "-1/-1/
  // -1"; 150 bytes hold one such block. Missing validation is expected here: odd contents are
  // reported, not refused.
  const std::vector<Case> cases = {
      {"200 bytes: two whole records, the second is the last",
       Record(1989, 5, 3, 7, 'x') + Record(1990, 12, 25, 8, 'y') + std::string(8, 'z'), "7 through 8",
       " 5/ 3/1989 through 12/25/1990", "2"},
      {"a single record is first and last", Record(1991, 1, 31, 42), "42 through 42",
       " 1/31/1991 through  1/31/1991", "1"},
      {"a zero date", Record(1989, 7, 4, 1) + Record(0, 0, 0, 2), "1 through 2",
       " 7/ 4/1989 through MM/DD/YYYY", "2"},
      {"numbers are signed 16-bit", Record(2001, 10, 9, 0x8000) + Record(2001, 10, 9, 0xFFFF),
       "-32768 through -1", "10/ 9/2001 through 10/ 9/2001", "2"},
      {"the record count is not 16-bit",
       Record(1992, 2, 29, 1) + std::string(96 * 39998, '\0') + Record(1993, 3, 1, 32767) + "abc",
       "1 through 32767", " 2/29/1992 through  3/ 1/1993", "40000"},
      {"a file that is no journal: its 96-byte blocks say what they say",
       std::string(150, '\xff'), "-1 through -1", "-1/-1/  -1 through -1/-1/  -1", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    backend.output.clear();
    Journal("TR00123.TFD", c.bytes);
    EXPECT_EQ(Run({"TR00123.TFD"}), 0);
    EXPECT_EQ(backend.output, Opening + "TR00123.TFD contains transactions numbered from " +
                                  c.numbers + "\nand dated from " + c.dates + ".\nIt contains " +
                                  c.count + " physical records.\n");
  }
}

// 2147483649 is 2 above the largest signed 32-bit integer, so a count kept in one would come out
// negative. The byte size, 206158430304, needs 64 bits as well.
TEST_F(JrnlinfoTest, CountBeyond32BitsIsNotWrapped) {
  // A sparse file larger than DOS could hold; its last record reads as zeros.
  const uint64_t records = (uint64_t(1) << 31) + 1;
  // Just the first record is really written. Extending the file with truncate leaves the rest
  // reading as zeros, which gives the last record number 0 and a date shown as MM/DD/YYYY.
  Journal("BIG.TFD", Record(1990, 2, 3, 9));
  if (truncate(machine.File("BIG.TFD").c_str(), off_t(records * 96)) != 0) {
    // Host file systems differ in the largest file they accept, so a refusal skips the test and
    // does not fail it.
    GTEST_SKIP() << "no sparse file of that size here";
  }
  EXPECT_EQ(Run({"BIG.TFD"}), 0);
  EXPECT_EQ(backend.output, Opening +
                                "BIG.TFD contains transactions numbered from 9 through 0\n"
                                "and dated from  2/ 3/1990 through MM/DD/YYYY.\n"
                                "It contains 2147483649 physical records.\n");
}

// Looks a name up without regard to case, whichever side has the capitals, and prints it in
// capitals with the drive or directory that was given.
TEST_F(JrnlinfoTest, NamesAreFoundCaseBlindAndReportedUpperCased) {
  struct Case {
    std::string stored, given, reported;
  };
  const std::string hostDir = machine.driveC.path();
  // The first case stores capitals and asks in small letters; the second stores small letters and
  // asks in mixed case with a drive. The third expectation is built with UpperCaseName because the
  // host directory is known only at run time.
  const std::vector<Case> cases = {
      {"TRANJRNL.TFD", "tranjrnl.tfd", "TRANJRNL.TFD"},
      {"tr00042.tfd", "c:Tr00042.tfd", "C:TR00042.TFD"},
      // A host path is taken as given: only the report is upper-cased.
      {"journal.dat", hostDir + "/journal.dat", UpperCaseName(hostDir) + "/JOURNAL.DAT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    backend.output.clear();
    Journal(c.stored, Record(1990, 6, 30, 5));
    EXPECT_EQ(Run({c.given}), 0);
    EXPECT_EQ(backend.output, Opening + c.reported +
                                  " contains transactions numbered from 5 through 5\n"
                                  "and dated from  6/30/1990 through  6/30/1990.\n"
                                  "It contains 1 physical records.\n");
  }
}

// Arguments after the first have no effect. Comparing the bytes would not notice the same contents
// being written back, so the number of writes is checked too.
TEST_F(JrnlinfoTest, OnlyReadsTheFile) {
  const std::string bytes = Record(1990, 1, 2, 3) + Record(1990, 1, 2, 4);
  Journal("TRANJRNL.TFD", bytes);
  EXPECT_EQ(Run({"TRANJRNL.TFD", "ignored", "too"}), 0);
  EXPECT_EQ(machine.FileBytes("TRANJRNL.TFD"), bytes);
  EXPECT_EQ(machine.files->CountsFor("TRANJRNL.TFD").writes, 0u);
}

// Three names fail in turn: the argument, NOSUCH.TFD and the empty line. Each failure prints the
// message and asks again, with no limit reached after three. The opening text is not repeated, and
// the carriage return typed after the last name is not part of it.
TEST_F(JrnlinfoTest, MissingNameLeadsToThePromptAndTheTypedNameIsUsed) {
  Journal("TRANJRNL.TFD", "");
  backend.FeedLine("NOSUCH.TFD");
  backend.FeedLine("");  // an empty name finds nothing either
  backend.FeedLine("tranjrnl.tfd\r");
  EXPECT_EQ(Run({"MISSING.TFD"}), 0);
  EXPECT_EQ(backend.output, Opening + NotFound + Prompt + NotFound + Prompt + NotFound + Prompt +
                                "TRANJRNL.TFD contains no transactions.\n");
}

// Without an argument the search is skipped, so the question comes first with no "File not found"
// before it.
TEST_F(JrnlinfoTest, WithoutArgumentsItAsks) {
  Journal("TRANJRNL.TFD", "");
  backend.FeedLine("TRANJRNL.TFD");
  EXPECT_EQ(Run({}), 0);
  EXPECT_EQ(backend.output, Opening + Prompt + "TRANJRNL.TFD contains no transactions.\n");
}

// The 66-character limit belongs to the typed field alone. An argument of any greater length used
// here must reach the file search uncut, and a typed name that is too long must be refused, since
// cutting it could open a different file.
TEST_F(JrnlinfoTest, ACommandLinePathIsTakenWholeAndATypedNameIsNeverCut) {
  // A journal whose path is longer than the typed field, and another file that the
  // path cut to 66 characters would name.
  const std::string dir = machine.driveC.path() + "/";
  // Keeps the subtraction below positive and leaves at least 7 characters for the file name; with
  // a directory path longer than 66 the unsigned difference would wrap to a huge length.
  ASSERT_LT(dir.size(), 60u);
  // Fills the path up to exactly 66 characters. With a directory of 20 characters this is 46
  // letters, and the longer name below makes a path of 76.
  const std::string cutLeaf = std::string(66 - dir.size(), 'j');
  const std::string longLeaf = cutLeaf + "ournal.dat";
  // The two files differ in content, so the report shows which one was opened: one record for the
  // cut name, none for the full name.
  Journal(cutLeaf, Record(1990, 1, 2, 3));
  Journal(longLeaf, "");
  const std::string name = dir + longLeaf;
  ASSERT_GT(name.size(), 66u);

  EXPECT_EQ(Run({name}), 0);
  EXPECT_EQ(backend.output, Opening + UpperCaseName(name) + " contains no transactions.\n");

  // Typed, the same name is refused and asked for again; one of 66 fits.
  backend.output.clear();
  backend.FeedLine(name);
  backend.FeedLine(dir + cutLeaf);
  EXPECT_EQ(Run({}), 0);
  // The refusal has its own message in place of "File not found" and is followed by the question
  // again. The second name, exactly at the limit, is accepted.
  EXPECT_EQ(backend.output, Opening + Prompt + "Name too long: 66 characters at most\a\n" + Prompt +
                                UpperCaseName(dir + cutLeaf) + " contains transactions numbered from 3 through 3\n" +
                                "and dated from  1/ 2/1990 through  1/ 2/1990.\nIt contains 1 physical records.\n");
}

// The status comes from the input, not from the directory: the name is reported as not found, the
// question is asked, and no line has been fed to answer it.
TEST_F(JrnlinfoTest, ADirectoryIsNoFile) {
  // DOS opens no directory as a file, so it is not found.
  ASSERT_EQ(mkdir(machine.File("JOURNALS").c_str(), 0755), 0);
  EXPECT_EQ(Run({"JOURNALS"}), InputEndedStatus);
  EXPECT_EQ(backend.output, Opening + NotFound + Prompt + "\n");
}

// When the input ends at the question, the program closes that line with a line end and stops, so
// it cannot ask forever.
TEST_F(JrnlinfoTest, InputEndingAtThePromptEndsWithStatus1) {
  EXPECT_EQ(Run({}), InputEndedStatus);
  EXPECT_EQ(backend.output, Opening + Prompt + "\n");

  backend.output.clear();
  // The run above met the end of the input, yet these bytes are read, because Run starts with a
  // new console.
  backend.FeedBytes("NOSUCH.TFD");  // a last line without its end is still a name
  EXPECT_EQ(Run({"ALSO.TFD"}), 1);
  EXPECT_EQ(backend.output, Opening + NotFound + Prompt + NotFound + Prompt + "\n");
}

// The four letters typed before the break are thrown away, and the complete line after it is not
// read. If it were, the report on the empty journal would follow, as the file exists.
TEST_F(JrnlinfoTest, CtrlCAtThePromptEndsAsCtrlBreak) {
  backend.FeedBytes("TRAN");
  backend.FeedBreak();
  backend.FeedLine("TRANJRNL.TFD");
  Journal("TRANJRNL.TFD", "");
  EXPECT_EQ(Run({}), BreakExitStatus);
  EXPECT_EQ(backend.output, Opening + Prompt + "^C\n");
}

// A failure after the file has been found ends the program with a run-time error and no new
// question. The exit status equals the number in the message.
TEST_F(JrnlinfoTest, ReadFailureEndsWithTheRunTimeError) {
  using Op = FaultInjectingFileSystem::Op;
  struct Case {
    const char* what;
    Op op;
    int nth;
    DosResult fault;
    std::string message;
    int status;  // the run-time error's number, as the run-time library ended with it
  };
  // The nth operation selects the step that fails. Read 1 fetches the first record and read 2 the
  // last. Open 1 is the search that finds the name, so failing open 2 reaches the state where the
  // file exists but cannot be used. In the first case the DOS code is DosOK and the device fault
  // alone causes the error.
  const std::vector<Case> cases = {
      {"a device read fault", Op::Read, 1, DosResult{DosOK, CriticalReadFault},
       "Runtime error 30: Device read fault (TRANJRNL.TFD)\n", 30},
      {"the last record fails", Op::Read, 2, DosResult{DosReadPastEnd},
       "Runtime error 100: Disk read error (TRANJRNL.TFD)\n", 100},
      {"found, then it cannot be opened", Op::Open, 2, DosResult{DosAccessDenied},
       "Runtime error 5: File access denied (TRANJRNL.TFD)\n", 5},
  };
  Journal("TRANJRNL.TFD", Record(1990, 1, 1, 1) + Record(1990, 1, 1, 2));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    backend.output.clear();
    machine.files->FailNth(c.op, "TRANJRNL.TFD", c.nth, c.fault);
    EXPECT_EQ(Run({"TRANJRNL.TFD"}), c.status);
    EXPECT_EQ(backend.output, Opening + c.message);
  }
}

// Month and day are padded to two places and the year to four, then the text is cut to 10
// characters. Month 1234, day 5, year 1990 would give "1234/ 5/1990", 12 characters, of which
// "1234/ 5/19" remains.
TEST(JournalDateText, FollowsTheDateTextForm) {
  struct Case {
    CalendarDate date;
    const char* text;
  };
  const std::vector<Case> cases = {
      {{0, 0, 0}, "MM/DD/YYYY"},
      {{1989, 5, 3}, " 5/ 3/1989"},
      {{2024, 12, 31}, "12/31/2024"},
      {{0, 0, 1}, " 0/ 1/   0"},  // only all three zero mean no date
      {{99, 1, 1}, " 1/ 1/  99"},
      {{1990, 1234, 5}, "1234/ 5/19"},  // kept to 10 places
      {{-32768, -32768, -32768}, "-32768/-32"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JournalDateText(c.date), c.text) << c.date.year << "-" << c.date.month << "-" << c.date.day;
  }
}


// A live journal beside an SCR.TFD with the counters given.
class JrnlinfoOnALedger : public JrnlinfoTest {
 protected:
  // Writes an SCR.TFD in which these two counters are set and the other fields keep the defaults
  // of ControlRecord.
  void Control(int16_t entriesUsed, int16_t lastTransaction) {
    ControlRecord c;
    c.journalEntriesUsed = entriesUsed;
    c.lastTransactionNumber = lastTransaction;
    const ControlBytes bytes = EncodeControlRecord(c);
    WriteHostFile(machine.File("SCR.TFD"), std::string(bytes.begin(), bytes.end()));
  }
  // Like Run, but also hands the program a string for its finding about the books, which is kept
  // out of the printed report.
  int RunNoting(std::vector<std::string> args, std::string& damage) {
    LineConsole console{&backend, &machine.clock};
    return RunLineProgram(console, [&] { return RunJrnlinfo(args, console, machine.dos, &damage); });
  }
};

// Whatever the counters say, the report and status 0 stay the same; a contradiction shows in the
// separate note alone.
TEST_F(JrnlinfoOnALedger, CountersThatContradictTheJournalAreNotedAfterTheSameReport) {
  struct Case {
    const char* what;
    int16_t entriesUsed, lastTransaction;
    std::string damage;
  };
  // The records are numbered 3 and 4, so 2 entries and last number 4 agree with the journal. Both
  // a lower and a higher entry count are noted, as is a different last number.
  const std::vector<Case> cases = {
      {"counted as the file holds", 2, 4, ""},
      {"fewer counted", 1, 4, "TRANJRNL.TFD holds 2 lines where SCR.TFD counts 1"},
      {"more counted", 3, 4, "TRANJRNL.TFD holds 2 lines where SCR.TFD counts 3"},
      {"another last number", 2, 3, "TRANJRNL.TFD ends with transaction 4 where SCR.TFD says 3"},
  };
  const std::string report = Opening +
                             "TRANJRNL.TFD contains transactions numbered from 3 through 4\n"
                             "and dated from  1/ 2/1990 through  1/ 2/1990.\n"
                             "It contains 2 physical records.\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    backend.output.clear();
    // The three extra bytes are no whole record: 195 bytes still count as 2 lines, which is why
    // the first case finds no contradiction.
    Journal("TRANJRNL.TFD", Record(1990, 1, 2, 3) + Record(1990, 1, 2, 4) + "cut");
    Control(c.entriesUsed, c.lastTransaction);
    // Starts with a marker text, so an empty result proves that the program cleared the string
    // when it found nothing.
    std::string damage = "unset";
    EXPECT_EQ(RunNoting({"TRANJRNL.TFD"}, damage), 0);
    EXPECT_EQ(backend.output, report);
    EXPECT_EQ(damage, c.damage.empty() ? "" : c.damage + ": the books are damaged; tallyfold(5) says how to mend them");
  }
}

// The counters describe TRANJRNL.TFD. Judged by them, this file with 2 records against a count of
// 0 would be noted as damaged, so the check has to depend on the file name.
TEST_F(JrnlinfoOnALedger, AHistoryFileIsNeverJudgedByTheLiveCounters) {
  Journal("TR00004.TFD", Record(1990, 1, 2, 3) + Record(1990, 1, 2, 4));
  Control(0, 4);
  std::string damage;
  EXPECT_EQ(RunNoting({"TR00004.TFD"}, damage), 0);
  EXPECT_EQ(damage, "");
}

}  // namespace
}  // namespace tf
