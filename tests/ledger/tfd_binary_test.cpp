// The real tfd program in script mode, and in a real terminal under tmux.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "tests/support/ledger/ledger_fixture.h"

namespace tf {
namespace {

std::string BinDir() {
  const char* dir = std::getenv("TF_BIN_DIR");
  return dir ? dir : "build/bin";
}

int RunScripted(const std::string& dir, const std::string& keys) {
  WriteHostFile(dir + "/keys.txt", keys);
  const std::string command = "cd '" + dir + "' && DOS_KEYS=keys.txt DOS_SCREEN=screen.txt DOS_CLOCK=1989-07-20T09:30:00 '" +
                              BinDir() + "/tfd' > out.txt 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(TfdProgram, ScriptedRunReachesTheMenuAndQuits) {
  LedgerFixture f;
  const int status = RunScripted(f.t.driveC.path(),
                                 "# title, drive C, a new processing date, quit\n"
                                 " {ENTER}{F2}07201989{ENTER}\n{ESC}y\n");
  EXPECT_EQ(status, 0);
  const std::string screen = ReadHostFile(f.File("screen.txt"));
  EXPECT_NE(screen.find("Thank you for using the Tallyfold program."), std::string::npos) << screen;
  EXPECT_NE(screen.find("Don't forget to back up your data files!"), std::string::npos);
  EXPECT_EQ(ReadHostFile(f.File("out.txt")), "");  // script mode draws nothing on the terminal
  EXPECT_EQ(f.ReadControl().lastProcessingDate, (CalendarDate{1989, 7, 20}));
}

TEST(TfdProgram, KeysRunningOutAtTheMenuEndLikeAHangUp) {
  LedgerFixture f;
  EXPECT_EQ(RunScripted(f.t.driveC.path(), " {ENTER}{ENTER}"), 0);
  const std::string screen = ReadHostFile(f.File("screen.txt"));
  EXPECT_NE(screen.find("MAIN MENU"), std::string::npos) << screen;
  // The screen file is 25 lines of UTF-8: the title's rules come out as box drawing.
  int lines = 0;
  for (char ch : screen) lines += ch == '\n';
  EXPECT_EQ(lines, 25);
}

TEST(TfdProgram, ScriptedRunOnADriveWithoutDataFiles) {
  TempDir empty;
  EXPECT_EQ(RunScripted(empty.path(), " {ENTER}"), 0);
  const std::string screen = ReadHostFile(empty.path() + "/screen.txt");
  EXPECT_NE(screen.find("DATA FILES NOT FOUND ON DRIVE C"), std::string::npos) << screen;
  EXPECT_NE(screen.find("them, select the right disk."), std::string::npos);
  EXPECT_FALSE(HostFileExists(empty.path() + "/TRANJRNL.TFD"));
  // Nothing drawn; the one line on standard error names the folder that was searched.
  const std::string out = ReadHostFile(empty.path() + "/out.txt");
  EXPECT_EQ(out.rfind("tfd: no ledger (SCR.TFD, LEDGER.TFD, INDEX.TFD) in /", 0), 0u) << out;
  EXPECT_NE(out.find(", drive C: start tfd in the ledger's folder or name it with DOS_DRIVE_C=FOLDER"),
            std::string::npos) << out;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
}

// The printer file is appended to by design, so one that is a file of the books (by
// name, through a link, on another drive, under kept/) is refused before anything
// runs: one line naming DOS_LPT1 after the program's name, status 2, the books as
// they were.
TEST(TfdProgram, APrinterFileThatIsAFileOfTheBooksIsRefusedAtStartUp) {
  LedgerFixture f;
  TempDir other;
  const std::string dir = f.t.driveC.path();
  std::filesystem::create_directories(dir + "/kept/1989-07-19");
  WriteHostFile(dir + "/kept/1989-07-19/SCR.TFD", ReadHostFile(f.File("SCR.TFD")));
  std::filesystem::create_symlink(f.File("LEDGER.TFD"), other.File("ledger.prn"));
  std::filesystem::create_hard_link(f.File("SCR.TFD"), other.File("control.prn"));
  std::filesystem::create_directory(other.File("d"));
  WriteHostFile(other.File("d/INDEX.TFD"), "index");
  // Print the trial balance, then quit: without the refusal it lands in the file.
  std::string keys = " {ENTER}{ENTER}2y";
  for (int field = 2; field <= 13; ++field) keys += "{ENTER}";
  WriteHostFile(dir + "/keys.txt", keys + " {ESC}y");
  const std::string settings[] = {"SCR.TFD", "tranjrnl.tfd", "TR00003.TFD", "kept/1989-07-19/SCR.TFD",
                                  other.File("ledger.prn"), other.File("control.prn"), other.File("d/INDEX.TFD")};
  std::map<std::string, std::string> before;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
    if (e.is_regular_file()) before[e.path().string()] = ReadHostFile(e.path().string());
  for (const char* program : {"tfd", "tfdstart"}) {
    for (const std::string& setting : settings) {
      const std::string command = "cd '" + dir + "' && DOS_KEYS=keys.txt DOS_CLOCK=1989-07-20T09:30:00 DOS_DRIVE_D='" +
                                  other.File("d") + "' DOS_LPT1='" + setting + "' '" + BinDir() + "/" + program +
                                  "' > '" + other.File("out.txt") + "' 2>&1";
      const int status = std::system(command.c_str());
      EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 2) << program << " " << setting;
      const std::string out = ReadHostFile(other.File("out.txt"));
      EXPECT_EQ(out.rfind(std::string(program) + ": DOS_LPT1=" + setting + ": the printer file is ", 0), 0u) << out;
      EXPECT_NE(out.find("of the books in"), std::string::npos) << out;
      EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    }
  }
  for (const auto& [path, bytes] : before) EXPECT_TRUE(ReadHostFile(path) == bytes) << path;
  EXPECT_FALSE(HostFileExists(f.File("TR00003.TFD")));
  EXPECT_EQ(ReadHostFile(other.File("d/INDEX.TFD")), "index");
}

// A printer file that reaches the size limit (ulimit -f) is a printer with a problem, as
// a full disk is: the critical-error window, then (the keys run out) the end with the
// note that the last report was not printed, never the end by SIGXFSZ.
TEST(TfdProgram, APrinterFilePastTheSizeLimitIsAPrinterProblemNotTheEndOfTfd) {
  TempDir books, other;
  ASSERT_EQ(std::system(("'" + BinDir() + "/makeledger' --sample '" + books.path() + "' >/dev/null").c_str()), 0);
  const std::string dir = books.path();
  std::string keys = " {ENTER}{ENTER}2{ENTER}y";  // the trial balance: about 6 KB
  for (int field = 2; field <= 13; ++field) keys += "{ENTER}";
  WriteHostFile(dir + "/keys.txt", keys + " ");
  auto f = [&books](const char* name) { return books.File(name); };
  const std::string before = ReadHostFile(f("LEDGER.TFD")) + ReadHostFile(f("SCR.TFD"));
  const std::string command = "cd '" + dir + "' && ulimit -f 2 && DOS_KEYS=keys.txt DOS_SCREEN='" +
                              other.File("screen.txt") + "' DOS_CLOCK=1990-01-05T09:05:00 DOS_LPT1='" +
                              other.File("lpt.prn") + "' '" + BinDir() + "/tfd' 2> '" + other.File("err.txt") + "'";
  const int status = std::system(("bash -c \"" + command + "\"").c_str());
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(ReadHostFile(other.File("screen.txt")).find("There is a problem with the printer, LPT1"), std::string::npos);
  EXPECT_NE(ReadHostFile(other.File("err.txt")).find("the last report was not printed"), std::string::npos)
      << ReadHostFile(other.File("err.txt"));
  EXPECT_EQ(ReadHostFile(f("LEDGER.TFD")) + ReadHostFile(f("SCR.TFD")), before);
}

}  // namespace
}  // namespace tf
