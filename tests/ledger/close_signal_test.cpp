// The real tfd program closing a year with its keys on a pipe, and SIGTERM arriving at
// the last chance or after the close: the books either as they were or wholly closed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "store/store_check.h"
#include "tests/support/ledger/ledger_fixture.h"

namespace tf {
namespace {

std::string BinDir() {
  const char* dir = std::getenv("TF_BIN_DIR");
  return dir ? dir : "build/bin";
}

// tfd in `dir`, reading its keys from a pipe as bytes (a line end is Enter).
class PipedTfd {
 public:
  explicit PipedTfd(const std::string& dir) : dir_(dir) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[0], 0);
      close(fds[0]);
      close(fds[1]);
      if (chdir(dir.c_str()) != 0) _exit(127);
      setenv("DOS_CLOCK", "1989-12-20T09:30:00", 1);
      setenv("DOS_LPT1", "report.prn", 1);
      setenv("DOS_SOUND", "off", 1);
      unsetenv("DOS_KEYS");
      if (!freopen("out.txt", "w", stdout)) _exit(127);
      const std::string tfd = BinDir() + "/tfd";
      execl(tfd.c_str(), "tfd", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[0]);
    keys_ = fds[1];
  }
  ~PipedTfd() {
    if (keys_ >= 0) close(keys_);
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  void Type(const std::string& keys) { ASSERT_EQ(write(keys_, keys.data(), keys.size()), ssize_t(keys.size())); }
  // Waits until the printer file holds `text` (the report before the wait was sent).
  bool PrintedSoFar(const std::string& text) {
    for (int i = 0; i < 300; ++i) {
      if (ReadHostFile(dir_ + "/report.prn").find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  int Terminate() {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // into the key wait
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    ended_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  std::string dir_;
  pid_t pid_ = -1;
  int keys_ = -1;
  bool ended_ = false;
};

struct SignalLedger {
  SignalLedger() {
    ControlRecord c = JulyControlRecord();
    c.periodStart = {1989, 12, 1};
    c.periodEnd = {1989, 12, 31};
    c.lastProcessingDate = {1989, 12, 15};
    f.WriteControl(c);
    f.AddAccount("100000", "Cash in bank", Real6(600.0));
    f.AddAccount("300105", "Fund balance 1-05");
    f.AddAccount("510105", "Grants", Real6(1000.0));
    f.AddAccount("610105", "Rent", Real6(400.0));
  }
  LedgerFixture f;
};

// Title, drive, processing date, choice 4, the journal question, the two dates, the
// space bar: the reports before the close print and the last chance waits.
const std::string ToLastChance = " \n\n4\n\n01311990\n12311990\n ";

TEST(CloseSignals, SigtermAtTheLastChanceChangesNothing) {
  SignalLedger p;
  const std::string control = p.f.t.FileBytes("SCR.TFD"), ledger = p.f.t.FileBytes("LEDGER.TFD");
  PipedTfd tfd(p.f.t.driveC.path());
  tfd.Type(ToLastChance);
  ASSERT_TRUE(tfd.PrintedSoFar("BALANCE SHEET"));
  EXPECT_EQ(tfd.Terminate(), 0);
  EXPECT_EQ(p.f.t.FileBytes("SCR.TFD"), control);
  EXPECT_EQ(p.f.t.FileBytes("LEDGER.TFD"), ledger);
  EXPECT_EQ(p.f.t.FileBytes("TRANJRNL.TFD"), "");
  EXPECT_TRUE(CheckKeyedStore(p.f.t.dos, "C:LEDGER.TFD", "C:INDEX.TFD").empty());
}

TEST(CloseSignals, SigtermAfterTheClosingFindsTheBooksClosed) {
  SignalLedger p;
  PipedTfd tfd(p.f.t.driveC.path());
  tfd.Type(ToLastChance);
  ASSERT_TRUE(tfd.PrintedSoFar("BALANCE SHEET"));
  tfd.Type(" ");  // the last chance taken; the journal prints and its clearing is asked
  ASSERT_TRUE(tfd.PrintedSoFar("YEAR-END CLOSING -- EXPENSES"));
  EXPECT_EQ(tfd.Terminate(), 0);
  const ControlRecord c = p.f.ReadControl();
  EXPECT_EQ(c.fiscalYearStart, (CalendarDate{1990, 1, 1}));
  EXPECT_EQ(c.journalEntriesUsed, 6);
  EXPECT_EQ(p.f.ReadJournal().size(), 6u);
  EXPECT_EQ(p.f.ReadAccount("300105").yearToDateBalance.value(), 600.0);
  EXPECT_EQ(p.f.ReadAccount("510105").yearToDateBalance.value(), 0.0);
  EXPECT_TRUE(CheckKeyedStore(p.f.t.dos, "C:LEDGER.TFD", "C:INDEX.TFD").empty());
}

}  // namespace
}  // namespace tf
