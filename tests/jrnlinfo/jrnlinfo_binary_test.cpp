// The real program, with pipes for its standard input and output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/binary_run.h"
#include "tests/support/test_dos.h"

namespace tf {
namespace {

// The tests compare the whole output exactly, so the space before the first line break counts too.
const std::string Opening =
    "This displays information about a Tallyfold \n"
    "Transaction Journal file.\n";
const std::string Prompt = "Name of file? (Ctrl-Break to quit) ";

// Builds one 96-byte journal record: four 16-bit fields from offset 0, low byte first, and zeros
// in the rest. The year 1989 is 0x07C5, so it is stored as C5 07.
std::string Record(int year, int month, int day, int number) {
  std::string r(96, '\0');
  const int fields[] = {year, month, day, number};
  for (int i = 0; i < 4; ++i) {
    r[2 * i] = char(fields[i] & 0xff);
    r[2 * i + 1] = char((fields[i] >> 8) & 0xff);
  }
  return r;
}

class JrnlinfoBinaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program = BinaryPath("jrnlinfo");
    // A skip in SetUp keeps the test body from running, so no test starts with an empty program
    // path.
    if (program.empty()) GTEST_SKIP() << "TF_BIN_DIR is set by ctest";
  }

  // Runs the program in the temporary directory. With interruptAfter set, standard
  // input stays open and the program gets the signal once its output ends with that text.
  BinaryOutcome Run(const std::vector<std::string>& args, const std::string& input,
                    const std::string& interruptAfter = {}, int signalNumber = SIGINT) {
    BinaryRun run;
    run.program = program;
    run.args = args;
    run.directory = dir.path();
    run.input = input;
    run.signalAfter = interruptAfter;
    run.signal = signalNumber;
    return RunBinary(run);
  }

  // GoogleTest makes a new fixture object for each test, so journals written here by one test are
  // not there for the next.
  TempDir dir;
  std::string program;
};

TEST_F(JrnlinfoBinaryTest, AsksAgainUntilAFileIsFoundAndReportsIt) {
  // Two records share number 1, so the range 1 through 2 and the count of 3 physical records
  // cannot be mistaken for each other.
  WriteHostFile(dir.File("TRANJRNL.TFD"),
                Record(1989, 5, 3, 1) + Record(1989, 5, 3, 1) + Record(1989, 6, 1, 2));
  // The argument fails before any prompt, the first input line fails after one, and the second
  // finds the file despite its drive letter and lower case. The report gives the name in capitals.
  const BinaryOutcome o = Run({"nosuch.tfd"}, "ALSO.TFD\nc:tranjrnl.tfd\n");
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.output, Opening + "File not found\a\n" + Prompt + "File not found\a\n" + Prompt +
                          "C:TRANJRNL.TFD contains transactions numbered from 1 through 2\n"
                          "and dated from  5/ 3/1989 through  6/ 1/1989.\n"
                          "It contains 3 physical records.\n");
}

TEST_F(JrnlinfoBinaryTest, EndOfInputAtThePromptEndsWithStatus1) {
  const BinaryOutcome o = Run({}, "");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.output, Opening + Prompt + "\n");
}

TEST_F(JrnlinfoBinaryTest, CtrlCAtThePromptEndsWithStatus1) {
  // The input is empty but stays open, so it is the signal that ends the prompt and not end of
  // input; the output then gains ^C and a line break.
  const BinaryOutcome o = Run({}, "", Prompt);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.output, Opening + Prompt + "^C\n");
}

TEST_F(JrnlinfoBinaryTest, HangUpOrTerminationAtThePromptEndsAtOnceWithStatus0) {
  for (int signalNumber : {SIGHUP, SIGTERM}) {
    const BinaryOutcome o = Run({}, "", Prompt, signalNumber);
    EXPECT_EQ(o.status, 0) << signalNumber;
    // Unlike Ctrl-C, these signals add nothing after the prompt, not even a line break.
    EXPECT_EQ(o.output, Opening + Prompt) << signalNumber;
  }
}

TEST_F(JrnlinfoBinaryTest, AReportThatCannotBeWrittenEndsWithStatus1AndSaysSo) {
  WriteHostFile(dir.File("TR00002.TFD"), Record(1989, 5, 3, 1) + Record(1989, 6, 1, 2));
  // Filled in directly because Run has no parameter for where the output goes. The journal exists,
  // and /dev/full refuses every write with "No space left on device".
  BinaryRun run;
  run.program = program;
  run.args = {"TR00002.TFD"};
  run.directory = dir.path();
  run.outputTo = "/dev/full";
  const BinaryOutcome o = RunBinary(run);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.errors, "jrnlinfo: standard output: No space left on device\n");
}

TEST_F(JrnlinfoBinaryTest, ALiveJournalThatSCRTFDCountsOtherwiseIsNotedOnStandardError) {
  WriteHostFile(dir.File("TRANJRNL.TFD"), Record(1989, 5, 3, 1) + Record(1989, 6, 1, 2));
  std::string control(199, '\0');
  control[38] = 1;  // journalEntriesUsed 1 of the 2 lines
  // This agrees with the highest number in the journal, so only the line count differs, 1 against
  // 2.
  control[40] = 2;  // lastTransactionNumber
  WriteHostFile(dir.File("SCR.TFD"), control);
  const BinaryOutcome o = Run({"TRANJRNL.TFD"}, "");
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.output, Opening +
                          "TRANJRNL.TFD contains transactions numbered from 1 through 2\n"
                          "and dated from  5/ 3/1989 through  6/ 1/1989.\n"
                          "It contains 2 physical records.\n");
  // The mismatch goes to standard error alone: the report is still complete and the status stays
  // 0.
  EXPECT_EQ(o.errors,
            "jrnlinfo: TRANJRNL.TFD holds 2 lines where SCR.TFD counts 1: the books are damaged; "
            "tallyfold(5) says how to mend them\n");
}

}  // namespace
}  // namespace tf
