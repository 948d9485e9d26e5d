// The makeledger tool's command line and its one line of output.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>

#include <string>
#include <vector>

#include "tests/support/binary_run.h"
#include "tests/support/test_dos.h"

namespace tf {
namespace {

// The tests compare this text whole with what the program prints on standard error, so a change of
// wording, spacing or line ends in the tool's usage has to be made here too.
const std::string UsageText =
    "usage: makeledger --sample DIR\n"
    "       makeledger --accounts N --lines M [--seed S] DIR\n";

class MakeledgerTest : public ::testing::Test {
 protected:
  // GTEST_SKIP returns from SetUp at once and the test body is not run, so no test goes on with an
  // empty program path.
  void SetUp() override {
    run.program = BinaryPath("makeledger");
    if (run.program.empty()) GTEST_SKIP() << "TF_BIN_DIR is set by ctest";
    run.directory = dir.path();
  }
  TempDir dir;
  BinaryRun run;
};

TEST_F(MakeledgerTest, BadOrIncompleteArgumentsGetTheUsageAndStatus2AndWriteNothing) {
  // Each row is one command line. 4294967296 is 2^32, one more than the seed that the large ledger
  // test below passes with success. "5x" and " 5" show that a number must fill its whole argument,
  // with nothing before or after the digits.
  const std::vector<std::vector<std::string>> wrong = {
      {"--accounts", "5", "big"},                             // no --lines
      {"--lines", "5", "big"},                                // no --accounts
      {"--accounts", "5", "--lines", "3", "--seed", "x", "big"},
      {"--accounts", "5", "--lines", "3", "--seed", "-1", "big"},
      {"--accounts", "5", "--lines", "3", "--seed", "4294967296", "big"},
      {"--accounts", "5x", "--lines", "3", "big"},
      {"--accounts", " 5", "--lines", "3", "big"},
      {"--accounts", "1", "--lines", "3", "big"},             // below 2
      {"--accounts", "32001", "--lines", "3", "big"},
      {"--accounts", "5", "--lines", "32001", "big"},
      {"--accounts", "5", "--lines", "", "big"},
      {"--accounts", "5", "--accounts", "6", "--lines", "3", "big"},
      {"--sample", "--seed", "3", "big"},                     // a seed is for a large ledger
      {"--sample", "--accounts", "5", "--lines", "3", "big"},
      {"--sample"},                                           // no folder
      {"--sample", "big", "other"},
      {"--accounts", "5", "--lines", "3", "--seed"},
      {"--frobnicate", "big"},
      {},
  };
  for (const std::vector<std::string>& args : wrong) {
    // Only the arguments change from row to row. All rows share one directory, so a "big" left
    // behind by one row would also be found by the rows after it.
    run.args = args;
    const BinaryOutcome o = RunBinary(run);
    std::string shown;
    for (const std::string& a : args) shown += a + " ";
    EXPECT_EQ(o.status, 2) << shown;
    EXPECT_EQ(o.errors, UsageText) << shown;
    EXPECT_EQ(o.output, "") << shown;
    EXPECT_FALSE(HostFileExists(dir.File("big"))) << shown;
  }
}

TEST_F(MakeledgerTest, ALargeLedgerSaysWhatItWroteAndWritesNoSettingsFile) {
  // The seed is 2^32 - 1, the highest value that fits in 32 unsigned bits.
  run.args = {"--accounts", "5", "--lines", "3", "--seed", "4294967295", "big"};
  const BinaryOutcome o = RunBinary(run);
  EXPECT_EQ(o.status, 0) << o.errors;
  EXPECT_EQ(o.output, "big: 5 accounts, 3 transactions, 3 journal lines\n");
  for (const char* name : {"SCR.TFD", "LEDGER.TFD", "INDEX.TFD", "TRANJRNL.TFD"}) {
    EXPECT_TRUE(HostFileExists(dir.File("big/") + name)) << name;
  }
  EXPECT_FALSE(HostFileExists(dir.File("big/CONFIG.TFD")));
}

TEST_F(MakeledgerTest, ALineThatCannotBeWrittenEndsWithStatus1AndSaysSo) {
  run.args = {"--sample", "books"};
  // On Linux /dev/full can be opened, but every write to it fails with ENOSPC, whose message is
  // the text expected below. With buffered output that failure may appear only at the flush.
  run.outputTo = "/dev/full";
  const BinaryOutcome o = RunBinary(run);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.errors, "makeledger: standard output: No space left on device\n");
}

// Its line never lands in the books it would write: standard output appended to one of
// them is refused, and the books stay as they were.
TEST_F(MakeledgerTest, StandardOutputIntoTheBooksIsRefused) {
  run.args = {"--sample", "books"};
  // This run makes the books that the second run is pointed at, so without its success the rest
  // has nothing to compare.
  ASSERT_EQ(RunBinary(run).status, 0);
  const std::string ledger = ReadHostFile(dir.File("books/LEDGER.TFD"));
  // The shell's ">>" opens the ledger without emptying it. With ">" the shell would truncate the
  // file before the program started, and the comparison at the end would fail whatever the program
  // did.
  const std::string command = "cd '" + dir.path() + "' && '" + run.program +
                              "' --sample books >> books/LEDGER.TFD 2> err.txt";
  const int status = std::system(command.c_str());
  // std::system returns a wait status, not the exit code. An end by signal becomes -1, which
  // cannot pass for the expected 2.
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 2);
  EXPECT_NE(ReadHostFile(dir.File("err.txt")).find("it is LEDGER.TFD of the books"), std::string::npos);
  // Comparing inside EXPECT_TRUE keeps the bytes of both files out of the failure message.
  EXPECT_TRUE(ReadHostFile(dir.File("books/LEDGER.TFD")) == ledger);
}

}  // namespace
}  // namespace tf
