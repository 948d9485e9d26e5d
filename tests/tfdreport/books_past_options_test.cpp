// tfdreport's options for the books' past: what it refuses before reading a file, and
// what it refuses once it has read the books.
#include <gtest/gtest.h>

#include "tests/support/binary_run.h"
#include "tests/support/test_dos.h"

namespace tf {
namespace {

BinaryOutcome Tfdreport(const std::vector<std::string>& args) {
  BinaryRun run;
  run.program = BinaryPath("tfdreport");
  run.args = args;
  return RunBinary(run);
}

TEST(TfdreportBooksPast, RefusesWrongOptionsAndAccountsTheBooksDoNotHold) {
  TempDir scratch;
  const std::string ledger = scratch.File("ledger");
  BinaryRun make;
  make.program = BinaryPath("makeledger");
  make.args = {"--sample", ledger};
  ASSERT_EQ(RunBinary(make).status, 0);

  struct Case {
    std::vector<std::string> args;
    const char* said;  // on standard error
  };
  const Case cases[] = {
      {{"--journal-file"}, "usage: tfdreport"},
      {{"--journal-file", "", ledger}, "usage: tfdreport"},
      {{"--journal-file", "TR00001.TFD", "--history", ledger}, "usage: tfdreport"},
      {{"--journal-file", "TR00001.TFD", "--journal-file", "TR00002.TFD", ledger}, "usage: tfdreport"},
      {{"--account", "10000", ledger}, "usage: tfdreport"},
      {{"--account", "200000-100000", ledger}, "usage: tfdreport"},
      {{"--account", ledger}, "usage: tfdreport"},
      {{"--account", "700000-799999", ledger}, "no account from 700000 to 799999"},
      {{"--journal-file", "TR00009.TFD", ledger}, "TR00009.TFD is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const BinaryOutcome o = Tfdreport(c.args);
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.output, "");
    EXPECT_NE(o.errors.find(c.said), std::string::npos) << o.errors;
  }
}

}  // namespace
}  // namespace tf
