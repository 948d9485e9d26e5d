// tfdreport's options for the books' past: what it refuses before reading a file, and
// what it refuses once it has read the books.
#include <gtest/gtest.h>

#include "platform/host/tool_machine.h"
#include "tests/support/binary_run.h"
#include "tests/support/test_dos.h"
#include "tfdreport/tfdreport_run.h"
#include "export/read_books.h"

namespace tf {
namespace {

BinaryOutcome Tfdreport(const std::vector<std::string>& args) {
  BinaryRun run;
  run.program = BinaryPath("tfdreport");
  run.args = args;
  return RunBinary(run);
}

// makeledger --sample into `ledger`; its exit status.
int MakeSample(const std::string& ledger) {
  BinaryRun make;
  make.program = BinaryPath("makeledger");
  make.args = {"--sample", ledger};
  return RunBinary(make).status;
}

TEST(TfdreportBooksPast, RefusesWrongOptionsAndAccountsTheBooksDoNotHold) {
  TempDir scratch;
  const std::string ledger = scratch.File("ledger");
  ASSERT_EQ(MakeSample(ledger), 0);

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

// The histories as data, for a program that shows them its own way: read from the
// books of a folder, which are closed again, each account's lines ending at its
// stored balance.
TEST(TfdreportBooksPast, GivesTheHistoriesAsDataOnTheBooksOfAFolder) {
  TempDir scratch;
  const std::string ledger = scratch.File("ledger");
  ASSERT_EQ(MakeSample(ledger), 0);
  ToolMachine machine(ledger, DosDateTime{});
  AccountHistories histories;
  const ReportsRun run = ReadAccountHistoriesOfLedger(machine.dos, {{"100000", "199999"}}, histories);
  ASSERT_EQ(run.failure, "");
  ASSERT_FALSE(histories.accounts.empty());
  EXPECT_TRUE(histories.BalancesKnown());
  for (const AccountHistory& a : histories.accounts) {
    SCOPED_TRACE(a.accountNumber);
    EXPECT_EQ(a.accountNumber[0], '1');
    const Real6 last = a.lines.empty() ? a.startBalance : a.lines.back().balance;
    EXPECT_TRUE(AmountsEqual(last, a.yearToDateBalance)) << last.value() << " " << a.yearToDateBalance.value();
  }
  EXPECT_EQ(ReadAccountHistoriesOfLedger(machine.dos, {{"700000", "799999"}}, histories).failure,
            "no account from 700000 to 799999");
}

// A printout taken as it is printed, which counts a change of the books when the first
// bytes of a try come, as another program's change completed beside the read would,
// for as many tries as it is told.
class OvertakingPrintout : public StreamedPrintout {
 public:
  explicit OvertakingPrintout(std::string changeCount) : changeCount_(std::move(changeCount)) {}
  DosResult Write(std::span<const uint8_t> bytes, size_t& taken) override {
    if (printed.empty() && overtakings_ > 0) {
      --overtakings_;
      std::string count = ReadHostFile(changeCount_);
      ++count[0];
      WriteHostFile(changeCount_, count);
    }
    printed.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    taken = bytes.size();
    return {};
  }
  bool StartAgain() override {
    ++startsAgain;
    printed.clear();
    return true;
  }
  void OvertakeTimes(int n) { overtakings_ = n; }
  std::string printed;
  int startsAgain = 0;

 private:
  std::string changeCount_;
  int overtakings_ = 0;
};

// Streamed, the printout of a read that a change overtook starts again from nothing,
// and what stands is what the books print when nothing overtakes the read; a read
// overtaken every time ends as the kept printout does.
TEST(TfdreportStreamed, AnOvertakenReadStartsThePrintoutAgain) {
  TempDir scratch;
  const std::string ledger = scratch.File("ledger");
  ASSERT_EQ(MakeSample(ledger), 0);
  ReportsRequest request;
  request.selection.Set(ChooseTrialBalance);
  request.selection.Set(ChooseJournal);
  ToolMachine kept(ledger, DosDateTime{});
  ASSERT_EQ(PrintReportsOfLedger(kept.dos, request).failure, "");
  ASSERT_FALSE(kept.printer.data.empty());

  struct Case {
    int overtakings;
    int startsAgain;
    bool prints;
  };
  for (const Case& c : {Case{0, 0, true}, Case{1, 1, true}, Case{2, 2, true}, Case{99, 2, false}}) {
    SCOPED_TRACE(c.overtakings);
    ToolMachine machine(ledger, DosDateTime{});
    OvertakingPrintout printout(ledger + "/.tfd-changes");
    printout.OvertakeTimes(c.overtakings);
    const ReportsRun run = PrintReportsOfLedger(machine.dos, request, 'C', printout);
    EXPECT_EQ(printout.startsAgain, c.startsAgain);
    EXPECT_TRUE(machine.printer.data.empty());
    if (c.prints) {
      EXPECT_EQ(run.failure, "");
      EXPECT_EQ(printout.printed, kept.printer.data);
    } else {
      EXPECT_EQ(run.failure, OvertakenReadText());
    }
  }
}

}  // namespace
}  // namespace tf
