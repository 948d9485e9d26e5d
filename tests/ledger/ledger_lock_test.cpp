// One program at a time changes a ledger: a second TFD or TFDSTART beside a program
// that holds the data files is refused with its message and touches nothing, while
// readers run beside it; a killed holder leaves no lock behind; two runs at once never
// lose a posting.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <thread>

#include "ledger/data_files.h"
#include "startup/tfdstart.h"
#include "tests/ledger/posting_test_fixture.h"
#include "tests/support/binary_run.h"

namespace tf {
namespace {

std::string BinDir() {
  const char* dir = std::getenv("TF_BIN_DIR");
  return dir ? dir : "build/bin";
}

// Every file of a folder, by name, with its bytes.
std::map<std::string, std::string> FolderBytes(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const char* name : {"SCR.TFD", "LEDGER.TFD", "INDEX.TFD", "TRANJRNL.TFD", "CONFIG.TFD"}) {
    if (HostFileExists(dir.File(name))) files[name] = ReadHostFile(dir.File(name));
  }
  return files;
}

// A real program of the suite on a folder, its keys arriving on a pipe that stays open,
// so that it waits at its next key as a user would.
class RunningProgram {
 public:
  RunningProgram(const std::string& program, const std::string& dir, const std::string& keys) : dir_(dir) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(fds[0], STDIN_FILENO);
      ::close(fds[0]);
      ::close(fds[1]);
      if (::chdir(dir.c_str()) != 0) ::_exit(127);
      const std::string path = BinDir() + "/" + program;
      ::setenv("DOS_CLOCK", "1989-07-20T09:30:00", 1);
      ::setenv("DOS_SCREEN", "held-screen.txt", 1);
      ::unsetenv("DOS_KEYS");
      ::execl(path.c_str(), program.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[0]);
    keys_ = fds[1];
    if (::write(keys_, keys.data(), keys.size()) != ssize_t(keys.size())) ADD_FAILURE() << "keys not sent";
  }
  ~RunningProgram() { Kill(); }

  // Waits until the program holds the ledger whose SCR.TFD is given and has written
  // its CONFIG.TFD, as it does just after taking the lock. The test only asks
  // (F_OFD_GETLK), so as not to be the lock that the program runs into.
  bool WaitUntilHolding(const std::string& scr) {
    const std::string config = dir_ + "/CONFIG.TFD";
    for (int i = 0; i < 500; ++i) {
      const int fd = ::open(scr.c_str(), O_RDONLY | O_CLOEXEC);
      struct flock lock {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      const bool held = fd >= 0 && ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
      if (fd >= 0) ::close(fd);
      if (held && ReadHostFile(config).size() == ConfigRecordSize) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << ReadHostFile(dir_ + "/held-screen.txt");
    return false;
  }
  // The end of its keys, which it takes as a hang-up; its exit status.
  int HangUp() {
    if (keys_ >= 0) ::close(keys_);
    keys_ = -1;
    return Wait();
  }
  void Kill() {
    if (pid_ > 0) ::kill(pid_, SIGKILL);
    if (keys_ >= 0) ::close(keys_);
    keys_ = -1;
    Wait();
  }

 private:
  int Wait() {
    if (pid_ <= 0) return -1;
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string dir_;
  pid_t pid_ = -1;
  int keys_ = -1;
};

// Title, drive C, the processing date as it stands: the program waits at the main menu.
constexpr const char* TfdToMenu = " \n\n";
// Title, drive C: TFDSTART waits at its menu.
constexpr const char* TfdstartToMenu = " \n";

std::string InUseRow() { return ScreenLine({{9, "DATA FILES IN USE ON DRIVE C"}}); }

// tfdexport --csv on the fixture's folder; its exit status.
int Export(const LedgerFixture& f) {
  const std::string dir = f.t.driveC.path();
  const std::string command = "cd '" + dir + "' && '" + BinDir() + "/tfdexport' --csv . > export.csv 2> export.err";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class LedgerLock : public ::testing::Test {
 protected:
  LedgerFixture f;
  std::string Scr() const { return f.File("SCR.TFD"); }
  int RunTfdWith(LedgerFixture& on, std::string_view keys) {
    on.t.Keys(keys);
    return RunToEnd(on.t.dos, [&] { RunTfd(on.t.dos); });
  }
  void ExpectRefusedScreen(const TestDos& t) {
    EXPECT_EQ(t.RowText(7), InUseRow()) << t.ScreenText();
    EXPECT_EQ(t.RowText(9), ScreenLine({{9, "Another program or station is working with them.  Run this"}}));
    EXPECT_EQ(t.RowText(10), ScreenLine({{9, "program again when that one has ended."}}));
    ASSERT_FALSE(t.speaker.tones.empty());
    EXPECT_EQ(t.speaker.tones.back().frequency, 456);  // the error beep
  }
};

TEST_F(LedgerLock, ASecondTfdIsRefusedAndTouchesNothingThenRunsOnceTheFirstHasEnded) {
  RunningProgram first("tfd", f.t.driveC.path(), TfdToMenu);
  ASSERT_TRUE(first.WaitUntilHolding(Scr()));
  const auto before = FolderBytes(f.t.driveC);

  EXPECT_EQ(RunTfdWith(f, " {ENTER}{ENTER}"), 0);
  ExpectRefusedScreen(f.t);
  EXPECT_EQ(FolderBytes(f.t.driveC), before);  // not even CONFIG.TFD was rewritten

  EXPECT_EQ(first.HangUp(), 0);
  LedgerFixture& again = f;
  again.t.speaker.tones.clear();
  EXPECT_EQ(RunTfdWith(again, " {ENTER}{ENTER}"), 0);
  EXPECT_NE(again.t.ScreenText().find("MAIN MENU"), std::string::npos) << again.t.ScreenText();
}

TEST_F(LedgerLock, AKilledTfdLeavesALedgerTheNextOneOpensAtOnce) {
  RunningProgram first("tfd", f.t.driveC.path(), TfdToMenu);
  ASSERT_TRUE(first.WaitUntilHolding(Scr()));
  first.Kill();
  HeldLock lock;
  bool undone = false;  // either way: the kill may have met its rewrite of SCR.TFD
  EXPECT_EQ(TakeDataFiles(f.t.dos, Scr(), FileLock::Exclusive, lock, undone), DataAccess::Granted);
  lock.Release();
  EXPECT_EQ(RunTfdWith(f, " {ENTER}{ENTER}"), 0);
  EXPECT_NE(f.t.ScreenText().find("MAIN MENU"), std::string::npos) << f.t.ScreenText();
}

TEST_F(LedgerLock, TfdAndTfdstartRefuseEachOther) {
  {
    RunningProgram tfd("tfd", f.t.driveC.path(), TfdToMenu);
    ASSERT_TRUE(tfd.WaitUntilHolding(Scr()));
    const auto before = FolderBytes(f.t.driveC);
    f.t.Keys(" {ENTER}");
    EXPECT_EQ(RunToEnd(f.t.dos, [&] { RunStartup(f.t.dos); }), 0);
    ExpectRefusedScreen(f.t);
    EXPECT_EQ(FolderBytes(f.t.driveC), before);
  }
  LedgerFixture g;
  RunningProgram tfdstart("tfdstart", g.t.driveC.path(), TfdstartToMenu);
  ASSERT_TRUE(tfdstart.WaitUntilHolding(g.File("SCR.TFD")));
  const auto before = FolderBytes(g.t.driveC);
  EXPECT_EQ(RunTfdWith(g, " {ENTER}{ENTER}"), 0);
  ExpectRefusedScreen(g.t);
  EXPECT_EQ(FolderBytes(g.t.driveC), before);
}

TEST_F(LedgerLock, ReadersRunBesideReadersAndBesideAWriterAtAnyScreen) {
  f.WriteJournal({JournalLine(1, "400000", "", 1, "one")});
  ControlRecord counted = JulyControlRecord();  // SCR.TFD counts the line, or tfd refuses the books
  counted.journalEntriesUsed = 1;
  counted.lastTransactionNumber = 1;
  f.WriteControl(counted);
  LedgerSession reader(f.t.dos), other(f.t.dos);
  bool undone = false;
  ASSERT_EQ(OpenLedgerForReading(reader.ledger, undone), DataAccess::Granted);
  EXPECT_EQ(OpenLedgerForReading(other.ledger, undone), DataAccess::Granted);
  EXPECT_EQ(Export(f), 0);  // the export is a reader too
  reader.ledger.files.dataLock.Release();
  other.ledger.files.dataLock.Release();

  RunningProgram tfd("tfd", f.t.driveC.path(), TfdToMenu);
  ASSERT_TRUE(tfd.WaitUntilHolding(Scr()));
  LedgerSession late(f.t.dos);
  EXPECT_EQ(OpenLedgerForReading(late.ledger, undone), DataAccess::Granted);
  late.ledger.files.dataLock.Release();

  // JRNLINFO on the live journal reports it.
  const std::string command = "cd '" + f.t.driveC.path() + "' && '" + BinDir() + "/jrnlinfo' TRANJRNL.TFD > out.txt 2>&1";
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string out = ReadHostFile(f.File("out.txt"));
  EXPECT_NE(out.find("TRANJRNL.TFD contains transactions numbered from 1 through 1"), std::string::npos) << out;
  EXPECT_NE(out.find("It contains 1 physical records."), std::string::npos) << out;

  // And so does the export beside TFD: the books on standard output, nothing on
  // standard error, status 0.
  EXPECT_EQ(Export(f), 0);
  EXPECT_NE(ReadHostFile(f.File("export.csv")).find("400000"), std::string::npos);
  EXPECT_EQ(ReadHostFile(f.File("export.err")), "");
  EXPECT_EQ(tfd.HangUp(), 0);
}

// TFD in the fixture's folder, its keys from a key script there.
pid_t StartTfd(const std::string& dir, const std::string& screen, bool flush = true) {
  BinaryRun run{BinDir() + "/tfd", {}, {{"DOS_KEYS", "keys.txt"}, {"DOS_SCREEN", screen}, {"DOS_CLOCK", "1989-07-20T09:30:00"}}, dir};
  if (!flush) run.environment.emplace_back("DOS_FLUSH", "off");
  return StartBinary(run);
}

// Before, a read that happened to hold the files as TFD started made it end with DATA
// FILES IN USE; now TFD waits for the read at its first change and then runs.
TEST_F(LedgerLock, ATfdThatStartsWhileAReaderReadsWaitsForTheReadThenRuns) {
  LedgerSession reader(f.t.dos);
  bool undone = false;
  ASSERT_EQ(OpenLedgerForReading(reader.ledger, undone), DataAccess::Granted);
  // The title, drive C and the processing date 07/20/1989, then the main menu, where
  // the keys end as a hang-up would.
  WriteHostFile(f.File("keys.txt"), " {ENTER}{F2}07201989{ENTER}");
  const pid_t tfd = StartTfd(f.t.driveC.path(), "screen.txt");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  int status = 0;
  EXPECT_EQ(::waitpid(tfd, &status, WNOHANG), 0) << "TFD did not wait for the read";
  EXPECT_EQ(f.ReadControl().lastProcessingDate, (CalendarDate{1989, 7, 15}));  // its save waits

  reader.ledger.files.dataLock.Release();
  EXPECT_EQ(WaitForBinary(tfd), 0);
  const std::string screen = ReadHostFile(f.File("screen.txt"));
  EXPECT_NE(screen.find("MAIN MENU"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("DATA FILES IN USE"), std::string::npos) << screen;
  EXPECT_EQ(f.ReadControl().lastProcessingDate, (CalendarDate{1989, 7, 20}));
}

// 300 one-line postings of 1.00 from rent (D) to cash (D), then back to the menu.
std::string ThreeHundredPostings() {
  std::string keys = " {ENTER}{ENTER}1{ENTER}1{ENTER}";
  for (int i = 1; i <= 300; ++i) {
    keys += "610101{ENTER}1{ENTER}{ENTER}100000{ENTER}1{ENTER}{ENTER}m{ENTER}y";
    keys += i < 300 ? "y" : "n";
  }
  return keys + "{ESC}{ESC}y";
}

TEST_F(LedgerLock, TwoRunsStartedTogetherKeepEveryAcceptedPosting) {
  f.AddAccount("100000", "Cash in bank");
  f.AddAccount("610101", "Rent", Real6(300.0), Real6(1200.0), Real6(100.0));
  const std::string dir = f.t.driveC.path();
  WriteHostFile(dir + "/keys.txt", ThreeHundredPostings());
  auto start = [&](const std::string& screen) { return StartTfd(dir, screen, false); };
  const pid_t a = start("a.txt"), b = start("b.txt");
  int accepted = 0;
  for (auto [pid, screen] : {std::pair{a, "a.txt"}, std::pair{b, "b.txt"}}) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string text = ReadHostFile(dir + "/" + screen);
    const bool refused = text.find("DATA FILES IN USE ON DRIVE C") != std::string::npos;
    if (!refused) {
      EXPECT_NE(text.find("Thank you for using the Tallyfold program."), std::string::npos) << text;
    }
    accepted += refused ? 0 : 1;
  }
  ASSERT_GE(accepted, 1);
  const int postings = 300 * accepted;
  const ControlRecord control = f.ReadControl();
  EXPECT_EQ(control.journalEntriesUsed, postings);
  EXPECT_EQ(control.lastTransactionNumber, postings);
  const std::vector<JournalRecord> journal = f.ReadJournal();
  ASSERT_EQ(journal.size(), size_t(postings));
  for (int i = 0; i < postings; ++i) EXPECT_EQ(journal[size_t(i)].transactionNumber, i + 1);
  EXPECT_DOUBLE_EQ(f.ReadAccount("610101").yearToDateBalance.value(), 300.0 + postings);
  EXPECT_DOUBLE_EQ(f.ReadAccount("100000").yearToDateBalance.value(), -double(postings));
}

}  // namespace
}  // namespace tf
