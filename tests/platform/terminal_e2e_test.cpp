// The terminal backend end to end: the demo program in a real terminal under tmux,
// and the same program in script mode.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>

#include "tests/support/tmux_session.h"

namespace tf {
namespace {

// Runs the demo program and checks what it leaves behind: the text on the pane, the exit status,
// the state of the terminal and the files in a temporary directory. The fixture's tests start it
// under tmux and wait for a known text before sending keys or a signal, so that input cannot
// arrive before the program is ready for it. They check the exit status before looking at the
// restored terminal or the hook's file. The script mode tests need no terminal: they run the
// program through the shell and read its screen file and output afterwards.
std::string DemoBinary() {
  const char* bin = std::getenv("TF_BIN_DIR");
  return std::string(bin ? bin : ".") + "/tf_termdemo";
}

class TerminalTest : public testing::Test {
 protected:
  // emplace keeps a value the caller has already set, so a test can override the UTF-8 locale. The
  // defaults of 80 by 25 are the smallest size the demo accepts without asking for more.
  void Start(std::map<std::string, std::string> environment = {}, int columns = 80, int rows = 25) {
    environment.emplace("LANG", "C.UTF-8");
    environment.emplace("LC_ALL", "C.UTF-8");
    ASSERT_TRUE(tmux.Start(ShellQuote(DemoBinary()), environment, work.path(), columns, rows));
  }
  // Declared before the session, so it is destroyed after it: the directory the demo works in
  // outlives the session object.
  TempDir work;
  TmuxSession tmux;
};

TEST_F(TerminalTest, ShowsTheScreenDecodesKeysAndRestoresTheTerminal) {
  Start();
  ASSERT_TRUE(tmux.WaitForText("TERMINAL DEMO READY")) << tmux.Capture();
  std::string pane = tmux.Capture();
  EXPECT_NE(pane.find("╔══╗"), std::string::npos) << pane;
  EXPECT_NE(pane.find("╚══╝"), std::string::npos) << pane;
  EXPECT_NE(pane.find("COLOUR"), std::string::npos) << pane;
  EXPECT_TRUE(tmux.AlternateScreenOn());

  struct Case {
    // Arguments for tmux send-keys: a key name, or "-l" and a text that tmux is to send literally.
    std::vector<std::string> keys;
    const char* shown;
  } cases[] = {
      {{"Up"}, "KEY 0 72 #1"},       {{"Down"}, "KEY 0 80 #2"},    {{"Left"}, "KEY 0 75 #3"},
      {{"Right"}, "KEY 0 77 #4"},    {{"Home"}, "KEY 0 71 #5"},    {{"End"}, "KEY 0 79 #6"},
      {{"PageUp"}, "KEY 0 73 #7"},   {{"PageDown"}, "KEY 0 81 #8"}, {{"IC"}, "KEY 0 82 #9"},
      {{"DC"}, "KEY 0 83 #10"},      {{"F1"}, "KEY 0 59 #11"},     {{"F10"}, "KEY 0 68 #12"},
      {{"Enter"}, "KEY 13 #13"},     {{"Escape"}, "KEY 27 #14"},   {{"BSpace"}, "KEY 8 #15"},
      {{"C-a"}, "KEY 1 #16"},        {{"C-z"}, "KEY 26 #17"},      {{"Tab"}, "KEY 9 #18"},
      {{"-l", "a"}, "KEY 97 #19"},   {{"-l", "é"}, "KEY 130 #20"},
  };
  // The number after "#" counts the keys since the start, so the order of the table matters: a key
  // lost or decoded as two shifts the count and fails the cases after it as well. "é" is two bytes
  // in UTF-8 and must still count as one key, #20.
  for (const Case& c : cases) {
    ASSERT_TRUE(tmux.SendKeys(c.keys));
    EXPECT_TRUE(tmux.WaitForText(c.shown)) << c.keys.back() << "\n" << tmux.Capture();
  }
  ASSERT_TRUE(tmux.SendText("q"));
  EXPECT_EQ(tmux.WaitForExit(), 0);
  EXPECT_TRUE(tmux.TerminalSettingsRestored());
  EXPECT_FALSE(tmux.AlternateScreenOn());
  // The normal screen keeps the last one's text down to the cursor, after the "q" on row 10.
  const std::string kept = "\n  TERMINAL DEMO READY\n\n  ╔══╗\n  ╚══╝\n\n  COLOUR\n\n\n  KEY 113 #21\n";
  // Only the start of the pane is compared; whatever follows the kept text is left open. The 20
  // keys of the table make this "q" (113) number 21.
  EXPECT_EQ(tmux.Capture().substr(0, kept.size()), kept);
  // Leaving by "q" is an ordinary end, so the hang-up hook must not have written its file.
  EXPECT_FALSE(HostFileExists(work.File("HANGUP.TXT")));
}

TEST_F(TerminalTest, ColoursReachTheTerminal) {
  Start();
  ASSERT_TRUE(tmux.WaitForText("TERMINAL DEMO READY"));
  // Yellow (PC 14) on blue: the bright foreground and background 4 in the pane's SGR.
  std::string pane = tmux.CaptureStyled();
  EXPECT_NE(pane.find("44"), std::string::npos) << pane;
  // Terminals may spell bright yellow in three ways: 93, bold with 33, or entry 11 of the
  // 256-colour palette.
  EXPECT_TRUE(pane.find("93") != std::string::npos || pane.find("1;33") != std::string::npos ||
              pane.find("38;5;11") != std::string::npos)
      << pane;
  tmux.SendText("q");
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

// Ten tones of 2 ms come well within a tenth of a second: one ring; the upper bound
// leaves room for a loaded machine.
TEST_F(TerminalTest, TonesRingTheBellAtMostOnceATenth) {
  for (const char* sound : {"on", "off"}) {
    // A new session for each setting starts both the raw output and the key count afresh, so the
    // bells of one run cannot be counted in the other.
    TmuxSession session;
    ASSERT_TRUE(session.Start(ShellQuote(DemoBinary()), {{"DOS_SOUND", sound}, {"LANG", "C.UTF-8"}}, work.path()));
    ASSERT_TRUE(session.WaitForText("TERMINAL DEMO READY"));
    session.SendText("b");
    ASSERT_TRUE(session.WaitForText("KEY 98 #1"));
    session.SendText("q");
    EXPECT_EQ(session.WaitForExit(), 0);
    std::string out = session.RawOutput();
    // The bell moves no text on the screen, so it is counted in the raw output and not in a
    // capture of the pane.
    auto bells = std::count(out.begin(), out.end(), '\a');
    if (std::string(sound) == "on") {
      EXPECT_GE(bells, 1);
      EXPECT_LE(bells, 3);
    } else {
      EXPECT_EQ(bells, 0);
    }
  }
}

TEST_F(TerminalTest, MonochromeWhenAsked) {
  Start({{"DOS_DISPLAY", "mono"}});
  ASSERT_TRUE(tmux.WaitForText("MONO")) << tmux.Capture();
  tmux.SendText("x");
  // "x" ends the demo with status 7, which shows that a status other than 0 is passed on and the
  // terminal is restored all the same.
  EXPECT_EQ(tmux.WaitForExit(), 7);
  EXPECT_TRUE(tmux.TerminalSettingsRestored());
}

TEST_F(TerminalTest, SigtermAtAKeyWaitRunsTheHooksAndEndsWithZero) {
  Start({{"DOS_SCREEN", work.File("last.txt")}});
  ASSERT_TRUE(tmux.WaitForText("TERMINAL DEMO READY"));
  ASSERT_TRUE(tmux.Signal(SIGTERM));
  EXPECT_EQ(tmux.WaitForExit(), 0);
  EXPECT_TRUE(tmux.TerminalSettingsRestored());
  EXPECT_FALSE(tmux.AlternateScreenOn());
  EXPECT_EQ(ReadHostFile(work.File("HANGUP.TXT")), "closed\n");
  // The last screen is written on this way out too, although no key ended the program.
  EXPECT_NE(ReadHostFile(work.File("last.txt")).find("TERMINAL DEMO READY"), std::string::npos);
}

TEST_F(TerminalTest, AnExceptionStillRestoresTheTerminal) {
  Start();
  ASSERT_TRUE(tmux.WaitForText("TERMINAL DEMO READY"));
  tmux.SendText("e");
  EXPECT_EQ(tmux.WaitForExit(), 1);
  EXPECT_TRUE(tmux.TerminalSettingsRestored());
  // Looked for after the exit: the message must stand on the screen the user is left with.
  EXPECT_NE(tmux.Capture().find("demo failure"), std::string::npos) << tmux.Capture();
}

TEST_F(TerminalTest, ASmallTerminalIsAskedToGrow) {
  Start({}, 70, 20);
  ASSERT_TRUE(tmux.WaitForText("at least 80 x 25")) << tmux.Capture();
  // The demo's own screen must not show, even in part, before the terminal is large enough.
  EXPECT_EQ(tmux.Capture().find("TERMINAL DEMO READY"), std::string::npos);
  ASSERT_TRUE(tmux.Resize(80, 25));
  EXPECT_TRUE(tmux.WaitForText("TERMINAL DEMO READY")) << tmux.Capture();
  tmux.SendText("q");
  EXPECT_EQ(tmux.WaitForExit(), 0);
}

// The request to enlarge says the way out; Ctrl-C there ends the program as a hang-up
// does (its hooks run, status 0), while any other key is dropped.
TEST_F(TerminalTest, CtrlCAtTheRequestToEnlargeEndsTheProgramAsAHangUp) {
  Start({}, 60, 20);
  ASSERT_TRUE(tmux.WaitForText("at least 80 x 25")) << tmux.Capture();
  EXPECT_NE(tmux.Capture().find("Ctrl-C ends the program; what was saved is kept"), std::string::npos)
      << tmux.Capture();
  ASSERT_TRUE(tmux.SendKeys({"Escape"}));
  ASSERT_TRUE(tmux.SendText("q"));  // dropped, or the demo would end with status 0 and no hook
  ASSERT_TRUE(tmux.SendKeys({"C-c"}));
  EXPECT_EQ(tmux.WaitForExit(), 0);
  EXPECT_EQ(ReadHostFile(work.File("HANGUP.TXT")), "closed\n");
  EXPECT_TRUE(tmux.TerminalSettingsRestored());
  EXPECT_FALSE(tmux.AlternateScreenOn());
}

TEST_F(TerminalTest, CtrlCOnAScreenLargeEnoughIsAKeyAsAlways) {
  Start();
  ASSERT_TRUE(tmux.WaitForText("TERMINAL DEMO READY"));
  ASSERT_TRUE(tmux.SendKeys({"C-c"}));
  // Ctrl-C arrives as code 3 and counts as key 1; the program runs on until "q".
  EXPECT_TRUE(tmux.WaitForText("KEY 3 #1")) << tmux.Capture();
  tmux.SendText("q");
  EXPECT_EQ(tmux.WaitForExit(), 0);
  EXPECT_FALSE(HostFileExists(work.File("HANGUP.TXT")));
}

// Script mode: keys from DOS_KEYS, nothing drawn, the last screen in DOS_SCREEN.
int RunScripted(const TempDir& work, const std::string& keys) {
  WriteHostFile(work.File("keys.txt"), keys);
  // The names in DOS_KEYS and DOS_SCREEN are relative, hence the cd first. Standard input is
  // /dev/null, so keys can come only from the file.
  std::string command = "cd " + ShellQuote(work.path()) + " && DOS_KEYS=keys.txt DOS_SCREEN=screen.txt " +
                        ShellQuote(DemoBinary()) + " > out.txt 2>&1 < /dev/null";
  int status = std::system(command.c_str());
  // A program ended by a signal gives -1, which cannot be mistaken for an exit status.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ScriptModeTest, KeysFromTheFileAndTheLastScreenWritten) {
  TempDir work;
  EXPECT_EQ(RunScripted(work, "a{UP}\n# done\nq"), 0);
  std::string screen = ReadHostFile(work.File("screen.txt"));
  EXPECT_NE(screen.find("  TERMINAL DEMO READY\n"), std::string::npos) << screen;
  // "a", {UP} and "q" make three keys: neither the line ends nor the "#" line in the file counts
  // as one.
  EXPECT_NE(screen.find("  KEY 113 #3\n"), std::string::npos) << screen;
  // One line end for each of the 25 screen rows, the empty ones included.
  EXPECT_EQ(std::count(screen.begin(), screen.end(), '\n'), 25);
  EXPECT_EQ(ReadHostFile(work.File("out.txt")), "");  // nothing drawn
  EXPECT_FALSE(HostFileExists(work.File("HANGUP.TXT")));
}

TEST(ScriptModeTest, KeysPipedInWithoutATerminal) {
  TempDir work;
  // The doubled backslashes leave the escapes to the shell's printf, which sends "a", a line feed
  // and the byte 127: three keys, hence #3 below. The status of a pipeline is that of its last
  // command, here the demo.
  std::string command = "cd " + ShellQuote(work.path()) + " && printf 'a\\n\\177' | DOS_SCREEN=screen.txt " +
                        ShellQuote(DemoBinary()) + " > out.txt 2>&1";
  int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // A line end reads as Enter and DEL as Backspace; the end of the input is a hang-up.
  EXPECT_NE(ReadHostFile(work.File("screen.txt")).find("KEY 8 #3"), std::string::npos);
  EXPECT_EQ(ReadHostFile(work.File("HANGUP.TXT")), "closed\n");
}

TEST(ScriptModeTest, RunningOutOfKeysIsAHangUp) {
  TempDir work;
  EXPECT_EQ(RunScripted(work, "a"), 0);
  EXPECT_EQ(ReadHostFile(work.File("HANGUP.TXT")), "closed\n");
  EXPECT_NE(ReadHostFile(work.File("screen.txt")).find("KEY 97 #1"), std::string::npos);
  // An unknown key name is an error with status 2 and not a hang-up. This run replaces keys.txt
  // and out.txt, but HANGUP.TXT remains from the first, so it is not checked again.
  EXPECT_EQ(RunScripted(work, "{WHAT}"), 2);
  EXPECT_NE(ReadHostFile(work.File("out.txt")).find("DOS_KEYS"), std::string::npos);
}

}  // namespace
}  // namespace tf
