// The real tfdstart in script mode creates a ledger that the real tfd then opens.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>

#include "tests/startup/startup_rig.h"

namespace tf {
namespace {

// With TF_BIN_DIR unset the programs are looked for under build/bin; the test asserts that each
// one exists before running it, so a missing build is reported by its path.
std::string BinDir() {
  const char* dir = std::getenv("TF_BIN_DIR");
  return dir ? dir : "build/bin";
}

// The redirections and DOS_ file names resolve inside dir because the shell changes there first.
// Successive runs reuse keys.txt, screen.txt and out.txt, so results must be read before the next
// run. The result is the exit code, or -1 if the shell did not exit normally.
int RunScripted(const std::string& dir, const std::string& program, const std::string& keys) {
  WriteHostFile(dir + "/keys.txt", keys);
  const std::string command = "cd '" + dir + "' && DOS_KEYS=keys.txt DOS_SCREEN=screen.txt DOS_CLOCK=1989-07-20T09:30:00 "
                              "DOS_DRIVE_C='" + dir + "' '" + BinDir() + "/" + program + "' > out.txt 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(TfdstartProgram, CreatesALedgerThatTfdOpens) {
  TempDir dir;
  ASSERT_TRUE(HostFileExists(BinDir() + "/tfdstart")) << BinDir();
  const int status = RunScripted(dir.path(), "tfdstart",
                                 "# title, drive C, the July dates, quit\n"
                                 " {ENTER}\n"
                                 "01011989{ENTER}07011989{ENTER}07311989{ENTER}12311989{ENTER} \n"
                                 "{ESC}y\n");
  EXPECT_EQ(status, 0);
  const std::string screen = ReadHostFile(dir.File("screen.txt"));
  EXPECT_NE(screen.find("NOTE --\nYou may run the Startup program again to continue entering\n"), std::string::npos)
      << screen;
  EXPECT_EQ(ReadHostFile(dir.File("out.txt")), "");  // script mode draws nothing on the terminal
  EXPECT_EQ(ControlBytesOf(ReadHostFile(dir.File("SCR.TFD"))), SeededJulyControl().b);
  // All 128 bytes must match: 01 00 07 00 for the two colours, 01 43 for the counted drive letter,
  // then zeros.
  EXPECT_EQ(ReadHostFile(dir.File("CONFIG.TFD")), ConfigFile(1, 7, 'C'));

  ASSERT_TRUE(HostFileExists(BinDir() + "/tfd")) << BinDir();
  EXPECT_EQ(RunScripted(dir.path(), "tfd", " {ENTER}{ENTER}"), 0);  // the keys end at the main menu
  const std::string menu = ReadHostFile(dir.File("screen.txt"));
  EXPECT_NE(menu.find("MAIN MENU"), std::string::npos) << menu;

  EXPECT_EQ(RunScripted(dir.path(), "tfd", " {ENTER}{F2}07201989{ENTER}{ESC}y"), 0);
  const std::string farewell = ReadHostFile(dir.File("screen.txt"));
  EXPECT_NE(farewell.find("Thank you for using the Tallyfold program."), std::string::npos) << farewell;
  Bytes expected = SeededJulyControl();
  // Three 16-bit fields, C5 07 07 00 14 00; every other byte, text tails aside, must still be as
  // tfdstart wrote it.
  expected.Date(0, 1989, 7, 20);  // the new processing date is all TFD's start-up changes
  EXPECT_EQ(ControlBytesOf(ReadHostFile(dir.File("SCR.TFD"))), expected.b);
}

}  // namespace
}  // namespace tf
