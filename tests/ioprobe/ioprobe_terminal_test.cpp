// IOPROBE in a real 80 x 25 terminal under tmux: the last screen left above the
// prompt, and Ctrl-C, which stops a test but is a key at the menu.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/tmux_session.h"

namespace tf {
namespace {

const std::string Prompt = "PROMPT$";

// The program, then a prompt of the shell's kind; the status is the program's. The
// shell survives a Ctrl-C at the terminal, as an interactive one does (a trap, unlike
// an ignored signal, is not handed on to the program).
std::string IoprobeThenPrompt() {
  const char* dir = std::getenv("TF_BIN_DIR");
  return "trap : INT; " + ShellQuote(std::string(dir ? dir : "build/bin") + "/ioprobe") + "; s=$?; printf '" +
         Prompt + " '; (exit $s)";
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class IoprobeTerminal : public ::testing::Test {
 protected:
  void StartIoprobe() {
    ASSERT_TRUE(tmux.Start(IoprobeThenPrompt(), {{"DOS_SOUND", "off"}, {"DOS_CLOCK", "1989-06-15T10:00:00"}},
                           dir.path()));
    ASSERT_TRUE(tmux.WaitForText("<ENTER> = Enter Data For Option"));
  }
  // The rows the program left, and the prompt on the last row, where its cursor stood.
  std::vector<std::string> LeftInTheTerminal() {
    EXPECT_TRUE(tmux.WaitForText(Prompt));
    std::vector<std::string> pane = tmux.CaptureLines();
    EXPECT_FALSE(tmux.AlternateScreenOn());
    EXPECT_TRUE(tmux.TerminalSettingsRestored());
    pane.resize(25);
    EXPECT_EQ(pane[24].rfind(Prompt, 0), 0u) << tmux.Capture();
    return pane;
  }
  TempDir dir;
  TmuxSession tmux;
};

TEST_F(IoprobeTerminal, TheResultsStayInTheTerminalWhenTheProgramEnds) {
  StartIoprobe();
  tmux.SendKeys({"F1"});
  ASSERT_TRUE(tmux.WaitForText("Continue Testing ? (Y/N)"));
  tmux.SendText("n");
  EXPECT_EQ(tmux.WaitForExit().value_or(-1), 0);
  const std::vector<std::string> pane = LeftInTheTerminal();
  EXPECT_TRUE(Has(pane[4], "IOPROBE - THE NETWORK & STANDALONE FILE I/O PERFORMANCE TESTER")) << pane[4];
  EXPECT_TRUE(Has(pane[16], "TIME =   0  I/O COUNT = 1000   TOTAL BYTES = 512000")) << pane[16];
  EXPECT_TRUE(Has(pane[23], "Total seconds = 0.0")) << pane[23];
  EXPECT_FALSE(HostFileExists(dir.File("TESTFILE.001")));
}

TEST_F(IoprobeTerminal, CtrlCStopsARunningTestAndRemovesTheTestFile) {
  StartIoprobe();
  // Repeat YES: under the virtual clock the runs follow one another until stopped.
  tmux.SendKeys({"Enter"});
  tmux.SendText("y");
  tmux.SendKeys({"F1"});
  ASSERT_TRUE(tmux.WaitForText("-FILENAME-"));
  ASSERT_TRUE(tmux.WaitForText("TOTAL BYTES = 512000"));
  ASSERT_TRUE(HostFileExists(dir.File("TESTFILE.001")));
  tmux.SendKeys({"C-c"});
  EXPECT_EQ(tmux.WaitForExit().value_or(-1), 0);
  const std::vector<std::string> pane = LeftInTheTerminal();
  EXPECT_TRUE(Has(pane[4], "IOPROBE - THE NETWORK & STANDALONE FILE I/O PERFORMANCE TESTER")) << pane[4];
  EXPECT_FALSE(HostFileExists(dir.File("TESTFILE.001")));
}

TEST_F(IoprobeTerminal, CtrlCAtTheMenuIsAKey) {
  StartIoprobe();
  tmux.SendKeys({"C-c"});
  EXPECT_FALSE(tmux.WaitForExit(500).has_value());  // still at the menu
  tmux.SendKeys({"Escape"});
  EXPECT_EQ(tmux.WaitForExit().value_or(-1), 0);
  LeftInTheTerminal();
  EXPECT_FALSE(HostFileExists(dir.File("TESTFILE.001")));
}

}  // namespace
}  // namespace tf
