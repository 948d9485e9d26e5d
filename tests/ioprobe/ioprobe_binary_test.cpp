// The real ioprobe program: a scripted run, three stations in one shared folder,
// hang-ups while a station waits or runs, a station that died, and what it says
// about itself.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/binary_run.h"
#include "tests/support/test_dos.h"

namespace tf {
namespace {

// Absolute, since the child changes directory before it starts the program.
std::string Program() {
  const char* dir = std::getenv("TF_BIN_DIR");
  char* real = ::realpath((std::string(dir ? dir : "build/bin") + "/ioprobe").c_str(), nullptr);
  const std::string path = real ? real : "ioprobe";
  std::free(real);
  return path;
}

// Starts ioprobe in `dir` with the settings; standard input from `inputFd` (or
// /dev/null), output to out-NAME.txt.
pid_t Start(const std::string& dir, const std::string& name, const std::vector<std::string>& settings,
            int inputFd = -1) {
  const std::string program = Program();
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  if (::chdir(dir.c_str()) != 0) ::_exit(126);
  for (const std::string& s : settings) ::putenv(const_cast<char*>(s.c_str()));
  const int in = inputFd >= 0 ? inputFd : ::open("/dev/null", O_RDONLY);
  const int out = ::open(("out-" + name + ".txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ::dup2(in, 0);
  ::dup2(out, 1);
  ::dup2(out, 2);
  ::execl(program.c_str(), "ioprobe", static_cast<char*>(nullptr));
  ::_exit(127);
}

// The exit status, or -1 when the program was still running after the time and had
// to be ended.
int Finish(pid_t pid, std::chrono::seconds limit = std::chrono::seconds(60)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool AppearsWithin(const std::string& path, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!HostFileExists(path)) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

std::vector<std::string> Scripted(const std::string& name) {
  return {"DOS_KEYS=keys-" + name + ".txt", "DOS_SCREEN=screen-" + name + ".txt", "DOS_CLOCK=1989-06-15T10:00:00"};
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

long HostSize(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? long(st.st_size) : -1;
}

bool GrowsTo(const std::string& path, long size, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (HostSize(path) < size) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

bool GoneWithin(const std::string& path, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (HostFileExists(path)) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

bool StillRunning(pid_t pid) {
  int status = 0;
  return ::waitpid(pid, &status, WNOHANG) == 0;
}

// Repeat YES, 32767 bytes 1000 times: under the virtual clock the runs follow one
// another without pause until something ends them.
const char* EndlessRuns = "{ENTER}y2{ENTER}32767{ENTER}2{ENTER}1000{ENTER}";

TEST(IoprobeProgram, F1RightAfterTheStartWritesTheDefaults) {
  TempDir dir;
  WriteHostFile(dir.File("keys-a.txt"), "{F1}");
  EXPECT_EQ(Finish(Start(dir.path(), "a", Scripted("a"))), 0);
  const std::string screen = ReadHostFile(dir.File("screen-a.txt"));
  EXPECT_TRUE(Has(screen, "TIME =   0  I/O COUNT = 1000   TOTAL BYTES = 512000")) << screen;
  EXPECT_TRUE(Has(screen, "Total seconds = 0.0"));
  EXPECT_TRUE(Has(screen, "Continue Testing ? (Y/N)"));
  // Into a file, the run's line; the clock stands still, so there is no rate.
  EXPECT_EQ(ReadHostFile(dir.File("out-a.txt")),
            "file=TESTFILE.001 io=write record=512 repetitions=1000 order=sequential sizes=steady transfers=1000 "
            "bytes=512000 seconds=0.000000 kb/sec=-\n");
  EXPECT_FALSE(HostFileExists(dir.File("TESTFILE.001")));
}

// Into a pipe, one line for each run, with the settings it ran with.
TEST(IoprobeProgram, EachRunIsALineOfTextIntoAPipe) {
  if (BinaryPath("ioprobe").empty()) GTEST_SKIP() << "TF_BIN_DIR is set by ctest";
  TempDir dir;
  // The defaults; then record size 100, read back at once (alternate), random sizes.
  WriteHostFile(dir.File("keys.txt"), "{F1}y2{ENTER}100{ENTER}22{ENTER}3{ENTER}22{ENTER}3{ENTER}{F1}n");
  BinaryRun probe;
  probe.program = BinaryPath("ioprobe");
  probe.environment = {{"DOS_KEYS", "keys.txt"}, {"DOS_CLOCK", "1989-06-15T10:00:00"}};
  probe.directory = dir.path();
  const BinaryOutcome run = RunBinary(probe);
  EXPECT_EQ(run.status, 0) << run.errors;
  const std::string tail = " seconds=0.000000 kb/sec=-\n";
  const std::string first = "file=TESTFILE.001 io=write record=512 repetitions=1000 order=sequential sizes=steady "
                            "transfers=1000 bytes=512000" + tail;
  const std::string second = "file=TESTFILE.001 io=alternate record=100 repetitions=1000 order=sequential sizes=random ";
  ASSERT_TRUE(run.output.starts_with(first + second)) << run.output;
  EXPECT_TRUE(run.output.ends_with(tail)) << run.output;
  EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 2) << run.output;
  EXPECT_EQ(run.errors, "");
}

TEST(IoprobeProgram, ThreeStationsInOneFolderStartTogether) {
  TempDir dir;
  // Two stations wait in multi-station mode; the third gives the signal with a run
  // long enough for the others to see it.
  for (const char* name : {"a", "b"}) WriteHostFile(dir.File(std::string("keys-") + name + ".txt"), "{F2}");
  WriteHostFile(dir.File("keys-c.txt"), "2{ENTER}32767{ENTER}2{ENTER}10000{ENTER}{F2}{F1}");
  const pid_t a = Start(dir.path(), "a", Scripted("a"));
  ASSERT_TRUE(AppearsWithin(dir.File("TESTFILE.001"), std::chrono::seconds(20)));
  const pid_t b = Start(dir.path(), "b", Scripted("b"));
  ASSERT_TRUE(AppearsWithin(dir.File("TESTFILE.002"), std::chrono::seconds(20)));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(HostFileExists(dir.File("TESTFILE.QUE")));
  const pid_t c = Start(dir.path(), "c", Scripted("c"));
  EXPECT_EQ(Finish(c), 0);
  EXPECT_FALSE(HostFileExists(dir.File("TESTFILE.QUE")));  // gone when the third station's test ended
  EXPECT_EQ(Finish(a), 0);
  EXPECT_EQ(Finish(b), 0);
  const std::string third = ReadHostFile(dir.File("screen-c.txt"));
  EXPECT_TRUE(Has(third, "I/O COUNT = 10000   TOTAL BYTES = 327670000")) << third;
  EXPECT_TRUE(Has(third, "TESTFILE.003"));
  for (const char* name : {"a", "b"}) {
    const std::string screen = ReadHostFile(dir.File(std::string("screen-") + name + ".txt"));
    EXPECT_TRUE(Has(screen, "I/O COUNT = 1000   TOTAL BYTES = 512000")) << name << "\n" << screen;
    EXPECT_TRUE(Has(screen, "Continue Testing ? (Y/N)")) << name;
  }
  for (int n = 1; n <= 3; ++n) EXPECT_FALSE(HostFileExists(dir.File("TESTFILE.00" + std::to_string(n))));
}

// The stations in real time with the defaults: the signalling station's test takes a
// millisecond or so, far less than the waiting stations' interval between looks, and
// every waiting station starts all the same. The three rounds run side by side.
TEST(IoprobeProgram, EveryWaitingStationStartsHoweverShortTheSignallingTest) {
  struct Round {
    Round(int count) : stations(count) {}
    int stations;
    TempDir dir;
    std::vector<pid_t> waiting;
    pid_t signalling = -1;
    // None is left behind when an assertion ends the test early.
    ~Round() {
      for (pid_t pid : waiting) {
        if (pid > 0) Finish(pid, std::chrono::seconds(0));
      }
      if (signalling > 0) Finish(signalling, std::chrono::seconds(0));
    }
  };
  Round rounds[] = {{2}, {4}, {8}};
  auto settings = [](const std::string& name) {
    return std::vector<std::string>{"DOS_KEYS=keys-" + name + ".txt", "DOS_SCREEN=screen-" + name + ".txt"};
  };
  for (Round& r : rounds) {
    for (int n = 1; n < r.stations; ++n) {
      const std::string name = "w" + std::to_string(n);
      WriteHostFile(r.dir.File("keys-" + name + ".txt"), "{F2}");
      r.waiting.push_back(Start(r.dir.path(), name, settings(name)));
    }
  }
  for (Round& r : rounds) {
    for (int n = 1; n < r.stations; ++n) {
      ASSERT_TRUE(AppearsWithin(r.dir.File("TESTFILE.00" + std::to_string(n)), std::chrono::seconds(30)));
    }
    ASSERT_TRUE(AppearsWithin(r.dir.File("TESTFILE.WAI"), std::chrono::seconds(20))) << r.stations;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the last ones come to their panels
  for (Round& r : rounds) {
    WriteHostFile(r.dir.File("keys-s.txt"), "{F2}{F1}");
    r.signalling = Start(r.dir.path(), "s", settings("s"));
  }
  for (Round& r : rounds) {
    EXPECT_EQ(Finish(std::exchange(r.signalling, -1)), 0) << r.stations;
    for (int n = 1; n < r.stations; ++n) {
      const std::string name = "w" + std::to_string(n);
      EXPECT_EQ(Finish(std::exchange(r.waiting[size_t(n - 1)], -1), std::chrono::seconds(10)), 0)
          << r.stations << " stations, " << name;
      const std::string screen = ReadHostFile(r.dir.File("screen-" + name + ".txt"));
      EXPECT_TRUE(Has(screen, "I/O COUNT = 1000   TOTAL BYTES = 512000")) << r.stations << " stations, " << name;
    }
    for (const char* left : {"TESTFILE.QUE", "TESTFILE.WAI"}) EXPECT_FALSE(HostFileExists(r.dir.File(left))) << left;
  }
}

// Two stations given one station number: the second finds the first's test file held
// and says which setting gives it a number of its own.
TEST(IoprobeProgram, AStationNumberInUseIsRefusedWithTheSettingToChange) {
  TempDir dir;
  WriteHostFile(dir.File("server.txt"), "server FS1\nstation 5\n");
  const std::vector<std::string> settings = {"NETWARE_SERVER=server.txt", "DOS_CLOCK=1989-06-15T10:00:00"};
  int keys[2];
  ASSERT_EQ(::pipe(keys), 0);
  const pid_t first = Start(dir.path(), "a", settings, keys[0]);
  ::close(keys[0]);
  ASSERT_TRUE(AppearsWithin(dir.File("TESTFILE.005"), std::chrono::seconds(20)));
  std::vector<std::string> second = settings;
  second.push_back("DOS_KEYS=keys-b.txt");
  WriteHostFile(dir.File("keys-b.txt"), "{ESC}");  // past the error window
  EXPECT_EQ(Finish(Start(dir.path(), "b", second)), 1);
  EXPECT_EQ(ReadHostFile(dir.File("out-b.txt")),
            "ioprobe: TESTFILE.005 is in use by another station with station number 5: give each station its own "
            "number (the station line of the NETWARE_SERVER file server.txt)\n");
  EXPECT_TRUE(HostFileExists(dir.File("TESTFILE.005")));  // still the first station's
  ::kill(first, SIGTERM);
  EXPECT_EQ(Finish(first, std::chrono::seconds(20)), 0);
  ::close(keys[1]);
  EXPECT_FALSE(HostFileExists(dir.File("TESTFILE.005")));
}

TEST(IoprobeProgram, HangUpWhileWaitingLeavesNoFileItCreated) {
  struct Case {
    const char* name;
    const char* keys;  // raw key bytes: '<' is F2's code, ';' F1's, '2' moves down
    const char* waitFor;
    const char* shown;
  };
  const Case cases[] = {
      {"in multi-station mode", "<", "TESTFILE.001", "MULTI-STATION TESTING MODE"},
      // A read-only run after the signal: the error window waits with the queue file open.
      {"at the error after giving the signal", "222\r1\r<;", "TESTFILE.QUE", "YOU MUST PERFORM A WRITE OPERATION"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    int keys[2];
    ASSERT_EQ(::pipe(keys), 0);
    const pid_t pid = Start(dir.path(), "a", {"DOS_SCREEN=screen.txt", "DOS_CLOCK=1989-06-15T10:00:00"}, keys[0]);
    ::close(keys[0]);
    ASSERT_EQ(::write(keys[1], c.keys, std::string(c.keys).size()), ssize_t(std::string(c.keys).size()));
    ASSERT_TRUE(AppearsWithin(dir.File(c.waitFor), std::chrono::seconds(20))) << c.name;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::kill(pid, SIGTERM);
    EXPECT_EQ(Finish(pid, std::chrono::seconds(20)), 0) << c.name;
    ::close(keys[1]);
    EXPECT_TRUE(Has(ReadHostFile(dir.File("screen.txt")), c.shown)) << c.name;
    EXPECT_FALSE(HostFileExists(dir.File("TESTFILE.QUE"))) << c.name;
    EXPECT_FALSE(HostFileExists(dir.File("TESTFILE.001"))) << c.name;
  }
}

TEST(IoprobeProgram, ASignalDuringTheRunsEndsThemAndRemovesTheTestFile) {
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
    TempDir dir;
    WriteHostFile(dir.File("keys-a.txt"), std::string(EndlessRuns) + "{F1}");
    const pid_t pid = Start(dir.path(), "a", Scripted("a"));
    ASSERT_TRUE(GrowsTo(dir.File("TESTFILE.001"), 1 << 20, std::chrono::seconds(20))) << strsignal(signal);
    ::kill(pid, signal);
    EXPECT_EQ(Finish(pid, std::chrono::seconds(20)), 0) << strsignal(signal);
    EXPECT_FALSE(HostFileExists(dir.File("TESTFILE.001"))) << strsignal(signal);
    EXPECT_EQ(ReadHostFile(dir.File("out-a.txt")), "") << strsignal(signal);
  }
}

TEST(IoprobeProgram, AQueueFileLeftByAStationThatDiedStartsNoOneAndANewRoundBegins) {
  TempDir dir;
  // Station c gives the signal and dies in the middle of its runs.
  WriteHostFile(dir.File("keys-c.txt"), std::string(EndlessRuns) + "{F2}{F1}");
  const pid_t c = Start(dir.path(), "c", Scripted("c"));
  ASSERT_TRUE(AppearsWithin(dir.File("TESTFILE.QUE"), std::chrono::seconds(20)));
  ::kill(c, SIGKILL);
  Finish(c);
  ASSERT_TRUE(HostFileExists(dir.File("TESTFILE.QUE")));
  // Station a waits: it removes the dead round's file and does not start.
  WriteHostFile(dir.File("keys-a.txt"), "{F2}");
  const pid_t a = Start(dir.path(), "a", Scripted("a"));
  EXPECT_TRUE(GoneWithin(dir.File("TESTFILE.QUE"), std::chrono::seconds(20)));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(StillRunning(a));
  EXPECT_FALSE(HostFileExists(dir.File("TESTFILE.QUE")));
  // Station d starts a new round, long enough for a to see it.
  WriteHostFile(dir.File("keys-d.txt"), "2{ENTER}32767{ENTER}2{ENTER}10000{ENTER}{F2}{F1}");
  const pid_t d = Start(dir.path(), "d", Scripted("d"));
  EXPECT_EQ(Finish(d), 0);
  EXPECT_EQ(Finish(a), 0);
  EXPECT_TRUE(Has(ReadHostFile(dir.File("screen-a.txt")), "I/O COUNT = 1000   TOTAL BYTES = 512000"));
  EXPECT_FALSE(HostFileExists(dir.File("TESTFILE.QUE")));
}

TEST(IoprobeProgram, ATestFileThatCannotBeCreatedIsExplainedOnStandardError) {
  TempDir dir;
  // A link into a folder that is not there: the name is free, but cannot be created.
  ASSERT_EQ(::symlink((dir.path() + "/gone/TESTFILE.001").c_str(), dir.File("TESTFILE.001").c_str()), 0);
  WriteHostFile(dir.File("keys-a.txt"), "{ESC}");
  EXPECT_EQ(Finish(Start(dir.path(), "a", Scripted("a"))), 1);
  char* real = ::realpath(dir.path().c_str(), nullptr);
  const std::string folder = real ? real : dir.path();
  std::free(real);
  EXPECT_EQ(ReadHostFile(dir.File("out-a.txt")),
            "ioprobe: cannot create the test file " + folder + "/TESTFILE.001: No such file or directory\n");
}

// A setting that cannot be used: the program's name, the setting, and what it takes.
TEST(IoprobeProgram, ASettingItCannotUseSaysWhatItTakes) {
  if (BinaryPath("ioprobe").empty()) GTEST_SKIP() << "TF_BIN_DIR is set by ctest";
  TempDir dir;
  const std::string missing = dir.File("gone");
  struct Case {
    std::string name, value, message;
  };
  const Case cases[] = {
      {"DOS_SOUND", "OFF", "DOS_SOUND=OFF: DOS_SOUND takes off or on"},
      {"DOS_DISPLAY", "green", "DOS_DISPLAY=green: DOS_DISPLAY takes mono or colour or color"},
      {"DOS_DRIVE_C", missing, "DOS_DRIVE_C=" + missing + ": no such folder"},
      {"DOS_DRIVE_C", "gone", "DOS_DRIVE_C=gone: no such folder (" + missing + ")"},
  };
  char* real = ::realpath(dir.path().c_str(), nullptr);
  ASSERT_EQ(std::string(real), dir.path()) << "the folder's own name is its real one";
  std::free(real);
  for (const Case& c : cases) {
    BinaryRun probe;
    probe.program = BinaryPath("ioprobe");
    probe.environment = {{c.name, c.value}};
    probe.directory = dir.path();
    const BinaryOutcome run = RunBinary(probe);
    EXPECT_EQ(run.status, 2) << c.name;
    EXPECT_EQ(run.errors, "ioprobe: " + c.message + "\n");
    EXPECT_EQ(run.output, "");
  }
}

TEST(IoprobeProgram, EveryExitStatusIsInTheHelpAndTheManualPage) {
  const char* source = std::getenv("TF_SOURCE_DIR");
  if (BinaryPath("ioprobe").empty() || source == nullptr) GTEST_SKIP() << "TF_BIN_DIR and TF_SOURCE_DIR are set by ctest";
  const BinaryOutcome help = RunBinary({BinaryPath("ioprobe"), {"--help"}});
  EXPECT_EQ(help.status, 0);
  std::ifstream in(std::string(source) + "/ioprobe/ioprobe.1");
  std::stringstream page;
  page << in.rdbuf();
  const std::string manual = page.str();
  const size_t section = manual.find(".SH EXIT STATUS");
  ASSERT_NE(section, std::string::npos);
  const std::string statuses = manual.substr(section, manual.find(".SH", section + 1) - section);
  for (const char* status : {"0 ", "1 ", "2 "}) {
    EXPECT_TRUE(Has(help.output, std::string(status) + "when")) << status << help.output;
    EXPECT_TRUE(Has(statuses, ".TP\n.B " + std::string(status, 1) + "\n")) << status << statuses;
  }
  for (const char* cause : {"SIGTERM", "SIGHUP", "Ctrl-C", "test file", "NETWARE_SERVER"}) {
    EXPECT_TRUE(Has(help.output, cause)) << cause;
    EXPECT_TRUE(Has(statuses, cause)) << cause;
  }
}

}  // namespace
}  // namespace tf
