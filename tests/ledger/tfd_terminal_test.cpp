// TFD in a real 80 x 25 terminal under tmux.
#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "tests/support/ledger/ledger_fixture.h"
#include "tests/support/tmux_session.h"

namespace tf {
namespace {

// Runs the built program inside tmux, types at it and compares what the pane shows, then checks
// the exit status, the restored terminal settings and, where it matters, the ledger files. The
// program is a separate process, so each step waits for the text of the next screen before it
// types again. StartTfd has to come before ToMainMenu, which takes over at the title pause. Tests
// that need another folder, locale or session call Start themselves. TfdThenPrompt prints a prompt
// after the program so that its position shows where the cursor was left.
std::string TfdCommand() {
  const char* dir = std::getenv("TF_BIN_DIR");
  return ShellQuote(std::string(dir ? dir : "build/bin") + "/tfd");
}

// The program, then a prompt of the shell's kind; the status is the program's.
const std::string Prompt = "PROMPT$";
// The status is saved first because printf would replace $?. The subshell's exit then makes it the
// status of the whole command, which is what WaitForExit reports to the tests.
std::string TfdThenPrompt() { return TfdCommand() + "; s=$?; printf '" + Prompt + " '; (exit $s)"; }

// Removes trailing blanks only, since leading ones carry the column. For a blank row
// find_last_not_of returns npos, and npos + 1 wraps to 0, which gives an empty string.
std::string Trimmed(std::string s) { return s.substr(0, s.find_last_not_of(' ') + 1); }

// The pane's first rows once the program has ended: what it left, then the prompt
// where its cursor stood.
void ExpectLeftInTheTerminal(TmuxSession& tmux, const std::vector<std::string>& rows) {
  // The prompt is printed after the program has ended, so once it appears the program's last
  // output is already in the pane.
  ASSERT_TRUE(tmux.WaitForText(Prompt));
  const auto pane = tmux.CaptureLines();
  ASSERT_GE(pane.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(Trimmed(pane[i]), rows[i]) << "row " << i + 1;
  // The text has to remain on the normal screen, where a user still sees it after the program has
  // gone.
  EXPECT_FALSE(tmux.AlternateScreenOn());
}

// Members are destroyed in reverse order, so the tmux session goes before the ledger fixture whose
// folder the program runs in.
class TfdTerminal : public ::testing::Test {
 protected:
  LedgerFixture f;
  TmuxSession tmux;
  // An ASSERT that fails in this helper returns from the helper, not from the test that called it.
  void StartTfd() {
    ASSERT_TRUE(tmux.Start(TfdThenPrompt(), {{"DOS_SOUND", "off"}, {"DOS_CLOCK", "1989-07-20T09:30:00"}},
                           f.t.driveC.path()));
    ASSERT_TRUE(tmux.WaitForText("PRESS SPACE BAR TO CONTINUE"));
  }
  void ToMainMenu() {
    tmux.SendText(" ");
    ASSERT_TRUE(tmux.WaitForText("On which drive"));
    tmux.SendKeys({"Enter"});
    ASSERT_TRUE(tmux.WaitForText("SYSTEM DATES"));
    // Enter accepts the proposed date, which is the last processing date and therefore valid.
    tmux.SendKeys({"Enter"});
    ASSERT_TRUE(tmux.WaitForText("MAIN MENU"));
  }
};

TEST_F(TfdTerminal, TitleMenuQuitQuestionAndFarewell) {
  StartTfd();
  const auto title = tmux.CaptureLines();
  ASSERT_GE(title.size(), 24u);
  EXPECT_EQ(Trimmed(title[0]), std::string(28, ' ') + std::string("────────────────────"));
  EXPECT_EQ(Trimmed(title[2]), std::string(28, ' ') + "     TALLYFOLD");
  EXPECT_EQ(Trimmed(title[5]), std::string(28, ' ') + "    Version 1.11");
  EXPECT_EQ(Trimmed(title[7]), std::string(28, ' ') + std::string("────────────────────"));
  std::string doubleRule;
  // The character takes several bytes in UTF-8, so the rule is built by appending; the fill
  // constructor of std::string repeats a single byte.
  for (int i = 0; i < 79; ++i) doubleRule += "═";
  EXPECT_EQ(Trimmed(title[12]), doubleRule);
  EXPECT_EQ(Trimmed(title[23]), std::string(25, ' ') + "PRESS SPACE BAR TO CONTINUE");

  ToMainMenu();
  const auto menu = tmux.CaptureLines();
  EXPECT_EQ(Trimmed(menu[6]), std::string(17, ' ') + "1    Post ledger accounts");
  EXPECT_EQ(Trimmed(menu[18]), std::string(17, ' ') + "ESC  Exit the program");

  tmux.SendKeys({"Escape"});
  ASSERT_TRUE(tmux.WaitForText("QUIT NOW? (Y/N)"));
  tmux.SendText("n");
  ASSERT_TRUE(tmux.WaitForText("MAIN MENU"));
  // The menu's title may already be in the pane while the question is still shown, so the wait
  // above can succeed too early. This polls for up to 50 times 20 ms, one second, until the
  // question has gone.
  for (int i = 0; i < 50 && tmux.Capture().find("QUIT NOW") != std::string::npos; ++i) usleep(20000);
  EXPECT_EQ(tmux.Capture().find("QUIT NOW"), std::string::npos);

  tmux.SendKeys({"Escape"});
  ASSERT_TRUE(tmux.WaitForText("QUIT NOW? (Y/N)"));
  tmux.SendText("y");
  const auto status = tmux.WaitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0);
  EXPECT_TRUE(tmux.TerminalSettingsRestored());
  // The farewell on rows 5 and 7 from column 9; three line ends put the cursor on row 10.
  const std::string indent(8, ' ');
  ExpectLeftInTheTerminal(tmux, {"", "", "", "", indent + "Thank you for using the Tallyfold program.", "",
                                 indent + "Don't forget to back up your data files!", "", "", Prompt});
}

// What a printer command says (lp's request id) never lands on tfd's screen; it comes
// under the farewell once the terminal is the shell's again.
TEST_F(TfdTerminal, WhatThePrinterCommandSaysComesAfterTheRunNotOverTheMenu) {
  ASSERT_TRUE(tmux.Start(TfdThenPrompt(),
                         {{"DOS_SOUND", "off"},
                          {"DOS_CLOCK", "1989-07-20T09:30:00"},
                          {"DOS_LPT1", "|cat > /dev/null; echo request id is lp-7; echo paper low >&2"}},
                         f.t.driveC.path()));
  ASSERT_TRUE(tmux.WaitForText("PRESS SPACE BAR TO CONTINUE"));
  ToMainMenu();
  tmux.SendText("2");
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitForText("Trial Balance"));
  tmux.SendText("y");
  for (int field = 2; field <= 13; ++field) tmux.SendKeys({"Enter"});
  tmux.SendText(" ");
  ASSERT_TRUE(tmux.WaitForText("Post ledger accounts"));  // the report printed, its command ended
  usleep(200000);
  const std::string menu = tmux.Capture();
  EXPECT_EQ(menu.find("request id"), std::string::npos) << menu;
  EXPECT_EQ(menu.find("paper low"), std::string::npos) << menu;
  tmux.SendKeys({"Escape"});
  ASSERT_TRUE(tmux.WaitForText("QUIT NOW? (Y/N)"));
  tmux.SendText("y");
  ASSERT_TRUE(tmux.WaitForText(Prompt));
  const std::string after = tmux.Capture();
  EXPECT_NE(after.find("tfd: the printer command said: request id is lp-7"), std::string::npos) << after;
  EXPECT_NE(after.find("tfd: the printer command said: paper low"), std::string::npos) << after;
}

TEST_F(TfdTerminal, ALocaleWithoutUtf8GetsAsciiRules) {
  // LC_ALL takes precedence over the other locale variables, so the result does not depend on the
  // locale of the machine running the tests.
  ASSERT_TRUE(tmux.Start(TfdCommand(), {{"DOS_SOUND", "off"}, {"LC_ALL", "C"}}, f.t.driveC.path()));
  ASSERT_TRUE(tmux.WaitForText("PRESS SPACE BAR TO CONTINUE"));
  const auto title = tmux.CaptureLines();
  ASSERT_GE(title.size(), 13u);
  EXPECT_EQ(Trimmed(title[0]), std::string(28, ' ') + std::string(20, '-'));
  EXPECT_EQ(Trimmed(title[12]), std::string(79, '='));
  tmux.Signal(SIGTERM);
  // If no status arrives in time, value_or gives -1, which fails the comparison instead of reading
  // an empty optional.
  EXPECT_EQ(tmux.WaitForExit().value_or(-1), 0);
}

TEST_F(TfdTerminal, DriveWithoutDataFilesEndsWithTheAdvice) {
  TempDir empty;
  ASSERT_TRUE(tmux.Start(TfdThenPrompt(), {{"DOS_SOUND", "off"}}, empty.path()));
  ASSERT_TRUE(tmux.WaitForText("PRESS SPACE BAR TO CONTINUE"));
  tmux.SendText(" ");
  ASSERT_TRUE(tmux.WaitForText("On which drive"));
  tmux.SendKeys({"Enter"});
  const auto status = tmux.WaitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0);
  EXPECT_TRUE(tmux.TerminalSettingsRestored());
  // The advice on rows 7 and 9-11 under the drive question with its answer; two line
  // ends after it put the cursor on row 13, where the note on standard error starts
  // (wrapped at 80 columns), and the prompt follows it.
  const std::string indent(8, ' ');
  // The question is 43 characters long from column 9 and so ends at column 51; the answer stands
  // at column 54, which leaves the two blanks before the C.
  std::vector<std::string> rows = {"", "", "", "", indent + "On which drive do you keep your data files?  C", "",
                                   indent + "DATA FILES NOT FOUND ON DRIVE C", "",
                                   indent + "If you have not run the TFDSTART program to create them,",
                                   indent + "do so before running the TFD program.  If you have created",
                                   indent + "them, select the right disk.", ""};
  // The note names the resolved folder, which differs from the temporary path if that contains a
  // symbolic link. With a null buffer realpath allocates the result, so it is freed once the note
  // has been put together.
  char* real = ::realpath(empty.path().c_str(), nullptr);
  const std::string note = "tfd: no ledger (SCR.TFD, LEDGER.TFD, INDEX.TFD) in " + std::string(real) +
                           ", drive C: start tfd in the ledger's folder or name it with DOS_DRIVE_C=FOLDER (or "
                           "DOS_DRIVE_D=FOLDER and answer D); tfdstart makes a new ledger";
  std::free(real);
  // Cuts the note where an 80-column terminal wraps it: 200 characters would give rows of 80, 80
  // and 40. Each piece is trimmed because the pane rows are trimmed before they are compared.
  for (size_t at = 0; at < note.size(); at += 80) rows.push_back(Trimmed(note.substr(at, 80)));
  rows.push_back(Prompt);
  ExpectLeftInTheTerminal(tmux, rows);
}

// CPU time (user + system) of a process in clock ticks, from /proc.
long CpuTicks(int pid) {
  std::string stat = ReadHostFile("/proc/" + std::to_string(pid) + "/stat");
  // The process name stands in parentheses and may itself contain blanks or parentheses, so
  // counting starts after the last closing one.
  const size_t afterName = stat.rfind(')');
  // An empty file, as for a process that has ended, gives -1, which the caller can tell from a
  // real count.
  if (afterName == std::string::npos) return -1;
  // Skips the parenthesis and the blank after it, so the first value read is field 3, where the
  // loop starts. User time is then field 14 and system time field 15.
  std::istringstream fields(stat.substr(afterName + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return utime + stime;
}

TEST_F(TfdTerminal, WaitingForAKeyUsesNoProcessorTime) {
  StartTfd();
  ToMainMenu();
  const std::vector<int> pids = tmux.CommandPids();
  ASSERT_EQ(pids.size(), 1u);
  // Makes sure that the process measured is the program and not the shell that started it.
  EXPECT_EQ(ReadHostFile("/proc/" + std::to_string(pids.front()) + "/comm"), "tfd\n");
  const long before = CpuTicks(pids.front());
  usleep(1000000);
  const long after = CpuTicks(pids.front());
  ASSERT_GE(before, 0);
  // At the usual 100 ticks per second this allows 20 ms of work during the one-second wait, which
  // a loop that keeps checking for keys without sleeping would far exceed.
  EXPECT_LE(after - before, 2) << "ticks of processor time in one second at the menu";
  tmux.Signal(SIGTERM);
  EXPECT_EQ(tmux.WaitForExit().value_or(-1), 0);
}

TEST_F(TfdTerminal, HangUpSignalsAtTheMenuEndCleanly) {
  for (int signalNumber : {SIGTERM, SIGHUP}) {
    // Each signal ends the program, so each needs a new session. Both use the same ledger, so the
    // second start also shows that the first ending left it usable.
    TmuxSession session;
    ASSERT_TRUE(session.Start(TfdCommand(), {{"DOS_SOUND", "off"}}, f.t.driveC.path()));
    ASSERT_TRUE(session.WaitForText("PRESS SPACE BAR TO CONTINUE"));
    session.SendText(" ");
    ASSERT_TRUE(session.WaitForText("On which drive"));
    session.SendKeys({"Enter"});
    ASSERT_TRUE(session.WaitForText("SYSTEM DATES"));
    session.SendKeys({"Enter"});
    ASSERT_TRUE(session.WaitForText("MAIN MENU"));
    ASSERT_TRUE(session.Signal(signalNumber));
    const auto status = session.WaitForExit();
    ASSERT_TRUE(status.has_value()) << signalNumber;
    EXPECT_EQ(*status, 0) << signalNumber;
    EXPECT_TRUE(session.TerminalSettingsRestored()) << signalNumber;
    EXPECT_FALSE(session.AlternateScreenOn()) << signalNumber;
  }
}

// A posting waits at "post more?" with the posting files open; the terminal shrinks
// and Ctrl-C at the request to enlarge it ends tfd as a hang-up would: the files
// closed, the posting and its counters kept, the books sound.
TEST_F(TfdTerminal, CtrlCAtTheRequestToEnlargeEndsWithThePostingKept) {
  f.AddAccount("100000", "Cash in bank", Real6(500.0));
  f.AddAccount("300000", "Fund balance", Real6(500.0));
  f.AddAccount("610101", "Rent", Real6(0.0), Real6(1200.0), Real6(100.0));
  // Cash of 500 against a fund balance of 500 puts the books in balance before the posting, so a
  // problem found at the end comes from the run.
  ASSERT_TRUE(f.BooksProblems().empty());
  StartTfd();
  ToMainMenu();
  tmux.SendText("1");
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitForText("POST LEDGER ACCOUNTS"));
  tmux.SendText("1");
  tmux.SendKeys({"Enter"});
  ASSERT_TRUE(tmux.WaitForText("Press ESC to cancel; move cursor to end to post"));
  // Debit 610101 25.00; Enter on the empty line goes to the credits; credit 100000
  // 25.00; Enter to the memo; the memo; save.
  for (const char* text : {"610101", "25", "", "100000", "25", "", "Rent for May"}) {
    // An empty entry stands for Enter alone, which moves on from the debits to the credits and
    // from the credits to the memo.
    if (*text) tmux.SendText(text);
    tmux.SendKeys({"Enter"});
  }
  ASSERT_TRUE(tmux.WaitForText("Do you wish to save this information?"));
  tmux.SendText("y");
  // This question appears after the posting has been saved, so waiting for it ensures that the
  // resize cannot interrupt the save.
  ASSERT_TRUE(tmux.WaitForText("Do you wish to post more? (Y/N)")) << tmux.Capture();

  // Smaller than the 80 by 25 screen in both directions, which makes the program ask for a larger
  // terminal.
  ASSERT_TRUE(tmux.Resize(72, 20));
  ASSERT_TRUE(tmux.WaitForText("Ctrl-C ends the program; what was saved is kept")) << tmux.Capture();
  tmux.SendKeys({"C-c"});
  const auto status = tmux.WaitForExit();
  ASSERT_TRUE(status.has_value()) << tmux.Capture();
  EXPECT_EQ(*status, 0);
  EXPECT_TRUE(tmux.TerminalSettingsRestored());
  const ControlRecord c = f.ReadControl();
  EXPECT_EQ(c.lastTransactionNumber, 1);
  // One debit and one credit share a single journal line, so the counter rises by one.
  EXPECT_EQ(c.journalEntriesUsed, 1);
  EXPECT_EQ(f.ReadAccount("610101").yearToDateBalance.value(), 25.0);
  // 500 less the credit of 25. Both amounts are whole numbers that a double holds exactly, so
  // plain equality works.
  EXPECT_EQ(f.ReadAccount("100000").yearToDateBalance.value(), 475.0);
  // Stops the test if the entry is missing, because the next line reads element 0.
  ASSERT_EQ(f.ReadJournal().size(), 1u);
  EXPECT_EQ(f.ReadJournal()[0].memo, "Rent for May");
  EXPECT_TRUE(f.BooksProblems().empty());
  EXPECT_FALSE(HostFileExists(f.File(".tfd-rollback")));  // removed on an orderly end
}

}  // namespace
}  // namespace tf
