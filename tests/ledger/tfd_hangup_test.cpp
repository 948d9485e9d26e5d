// The real tfd with its keys from a pipe: a hang-up or SIGTERM at any key wait ends it
// at once, with status 0 and the books as sound as an orderly end leaves them.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>

#include "tests/support/ledger/ledger_fixture.h"
#include "tests/support/piped_program.h"

namespace tf {
namespace {

// Title, drive C, the proposed processing date; a line end is Enter.
constexpr std::string_view ToMenu = " \n\n";
// Main-menu choice 1, posting menu choice 1 (general journal): rent paid from cash.
constexpr std::string_view RentPosted = "1\n1\n610101\n100\n\n100000\n100\n\nOffice rent\ny";

// Starts `program` in the ledger's folder with the keys, signals it once it waits
// for more and expects its end within a second with status 0. The input stays open:
// the program must not wait for its end.
void ExpectQuickEnd(const std::string& program, LedgerFixture& f, const std::string& keys, int signalNumber) {
  PipedProgram p;
  ASSERT_TRUE(p.Start(ProgramDir() + "/" + program, f.t.driveC.path(), {{"DOS_CLOCK", "1989-07-20T09:30:00"}}));
  ASSERT_TRUE(p.Type(keys));
  ASSERT_TRUE(p.WaitUntilWaiting()) << "the keys were not all read";
  const auto sent = std::chrono::steady_clock::now();
  ASSERT_TRUE(p.Signal(signalNumber));
  const auto status = p.WaitForExit(3000);
  const auto took = std::chrono::steady_clock::now() - sent;
  ASSERT_TRUE(status.has_value()) << "still waiting 3 s after the signal";
  EXPECT_EQ(*status, 0);
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 1000);
}

struct HangUpCase {
  const char* where;
  std::string keys;  // after the main menu
  size_t journalLines;
  double cash;  // 100000's year-to-date balance afterwards
};

TEST(TfdHangUp, EndsAtOnceAtAnyKeyWaitWithSoundBooks) {
  const HangUpCase cases[] = {
      {"at the main menu", "", 0, 1000.0},
      {"partway through a posting", "1\n1\n610101\n100\n\n100", 0, 1000.0},
      {"at post more? after a posting", std::string(RentPosted), 1, 900.0},  // one debit, one credit: one line
      {"partway through a second posting", std::string(RentPosted) + "y610101\n50\n", 1, 900.0},
      {"partway through adding an account", "5\n620101\nSupplies", 0, 1000.0},
      {"at the delete question", "7\n210000\n", 0, 1000.0},
  };
  for (int signalNumber : {SIGHUP, SIGTERM}) {
    for (const HangUpCase& c : cases) {
      SCOPED_TRACE(std::string(c.where) + (signalNumber == SIGHUP ? ", SIGHUP" : ", SIGTERM"));
      LedgerFixture f;
      f.AddAccount("100000", "Cash in bank", Real6(1000.0));      // D
      f.AddAccount("210000", "Accounts payable", Real6(1000.0));  // C
      f.AddAccount("610101", "Rent", Real6(0.0), Real6(1200.0), Real6(100.0));
      ExpectQuickEnd("tfd", f, std::string(ToMenu) + c.keys, signalNumber);
      EXPECT_EQ(f.BooksProblems(), std::vector<std::string>{});
      EXPECT_EQ(f.ReadJournal().size(), c.journalLines);
      EXPECT_DOUBLE_EQ(f.ReadAccount("100000").yearToDateBalance.value(), c.cash);
      EXPECT_TRUE(f.HasAccount("210000"));
      EXPECT_FALSE(f.HasAccount("620101"));
    }
  }
}

TEST(TfdstartHangUp, EndsAtOnceAtItsMenuAndMidDialog) {
  for (int signalNumber : {SIGHUP, SIGTERM}) {
    for (const char* keys : {" \n", " \n5\n620101\nSupplies"}) {
      SCOPED_TRACE(std::string(keys) + (signalNumber == SIGHUP ? ", SIGHUP" : ", SIGTERM"));
      LedgerFixture f;
      f.AddAccount("100000", "Cash in bank", Real6(1000.0));
      f.AddAccount("210000", "Accounts payable", Real6(1000.0));
      ExpectQuickEnd("tfdstart", f, keys, signalNumber);
      EXPECT_EQ(f.BooksProblems(), std::vector<std::string>{});
      EXPECT_FALSE(f.HasAccount("620101"));
      EXPECT_EQ(f.AllAccounts().size(), 3u);  // the clearing account and the two
    }
  }
}

}  // namespace
}  // namespace tf
