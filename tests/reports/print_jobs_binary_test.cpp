// The built tfd and tfdstart with a printer file or command: the line on standard
// error that says where the run's printout went, and a printer command that fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/support/binary_run.h"
#include "tests/support/ledger/ledger_fixture.h"

namespace tf {
namespace {

// From the title screen to the trial balance of the report selection.
const std::string PrintTrialBalanceKeys =
    " {ENTER}{ENTER}2{ENTER}y{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}{ENTER} ";
// Keys for the critical-error window: the report's polls for Esc throw the first few
// away, the window passes over the rest.
std::string AtTheWindow(const std::string& key) { return std::string(20, 'x') + key; }
const std::string LookInstead =
    "; to look at a printout instead, set DOS_LPT1=report.prn and run lptview --text report.prn";

BinaryOutcome RunScripted(LedgerFixture& f, const std::string& program, const std::string& keys, const std::string& lpt1) {
  WriteHostFile(f.File("keys.txt"), keys);
  BinaryRun run;
  run.program = BinaryPath(program);
  run.directory = f.t.driveC.path();
  run.environment = {{"DOS_KEYS", "keys.txt"},         {"DOS_SCREEN", "screen.txt"},
                     {"DOS_CLOCK", "1989-07-20T09:30:00"}, {"DOS_DRIVE_C", f.t.driveC.path()},
                     {"DOS_LPT1", lpt1}};
  return RunBinary(run);
}

bool PlainPath(const std::string& path) {
  return std::all_of(path.begin(), path.end(), [](char c) { return std::isalnum(uint8_t(c)) || c == '/' || c == '_' || c == '.' || c == '-'; });
}

TEST(PrintedReportsLine, NamesTheFileAppendedToAndHowToViewItAfterTfdAndTfdstart) {
  ASSERT_FALSE(BinaryPath("tfd").empty());
  struct Case {
    const char* program;
    std::string keys;
    const char* title;  // of the report printed
  };
  for (const Case& c : {Case{"tfd", PrintTrialBalanceKeys, "TRIAL BALANCE"},
                        Case{"tfdstart", " {ENTER}10{ENTER}", "SYSTEM CONTROL INFORMATION"}}) {
    SCOPED_TRACE(c.program);
    LedgerFixture f;
    const std::string file = f.File("report.prn");
    ASSERT_TRUE(PlainPath(file)) << file;
    WriteHostFile(file, "EARLIER RUN\f");
    const BinaryOutcome out = RunScripted(f, c.program, c.keys, "report.prn");
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(out.errors, std::string(c.program) + ": printed reports were appended to " + file +
                              "; to view them: lptview --text " + file + " | less\n");
    const std::string printed = ReadHostFile(file);
    EXPECT_TRUE(printed.starts_with("EARLIER RUN\f")) << printed;
    EXPECT_NE(printed.find(c.title), std::string::npos) << printed;
  }
}

TEST(PrintedReportsLine, NothingPrintedNothingSaid) {
  LedgerFixture f;
  const BinaryOutcome out = RunScripted(f, "tfd", " {ENTER}{ENTER}{ESC}y", "report.prn");
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(out.errors, "");
  EXPECT_FALSE(HostFileExists(f.File("report.prn")));
}

TEST(PrintedReportsLine, NamesTheCommandThatPrinted) {
  LedgerFixture f;
  const BinaryOutcome out = RunScripted(f, "tfd", PrintTrialBalanceKeys, "|cat > piped.prn");
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(out.errors, "tfd: printed reports were fed to the command 'cat > piped.prn'" + LookInstead + "\n");
  EXPECT_NE(ReadHostFile(f.File("piped.prn")).find("TRIAL BALANCE"), std::string::npos);
}

// What the command says (lp's request id) would be written over tfd's screen: it
// stays off the program's output and comes on standard error at the end.
TEST(PrintedReportsLine, WhatTheCommandSaysComesAfterTheRunNotOnTheScreen) {
  LedgerFixture f;
  const BinaryOutcome out =
      RunScripted(f, "tfd", PrintTrialBalanceKeys + "{ESC}y", "|cat > piped.prn; echo request id is lp-7; echo queued >&2");
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(out.output, "");
  EXPECT_EQ(out.errors,
            "tfd: the printer command said: request id is lp-7\n"
            "tfd: the printer command said: queued\n"
            "tfd: printed reports were fed to the command 'cat > piped.prn; echo request id is lp-7; echo queued >&2'" +
                LookInstead + "\n");
}

// A printer file that cannot be written shows the printer's window; after Esc the
// end of the run says that the report was not printed, and why.
TEST(PrinterFileFaults, AReportLostAtThePrintersWindowIsNamedOnStandardError) {
  struct Case {
    std::string setting;
    std::string reason;
  };
  const Case cases[] = {{"no/such/report.prn", "No such file or directory"},
                        {"folder", "Is a directory"},
                        {"/dev/full", "No space left on device"}};
  for (const Case& c : cases) {
    LedgerFixture f;
    std::filesystem::create_directory(f.File("folder"));
    const BinaryOutcome out = RunScripted(f, "tfd", PrintTrialBalanceKeys + AtTheWindow("{ESC}"), c.setting);
    EXPECT_EQ(out.status, 0);
    const std::string screen = ReadHostFile(f.File("screen.txt"));
    EXPECT_NE(screen.find("There is a problem with the printer, LPT1"), std::string::npos) << screen;
    const std::string file = c.setting[0] == '/' ? c.setting : f.File(c.setting);
    EXPECT_EQ(out.errors, "tfd: the last report was not printed: the printer file " + file +
                              " (DOS_LPT1) could not be written: " + c.reason + "\n");
  }
}

TEST(PrinterCommandFaults, AMissingCommandShowsThePrintersWindowAndEscEndsTheRun) {
  LedgerFixture f;
  const BinaryOutcome out = RunScripted(f, "tfd", PrintTrialBalanceKeys + AtTheWindow("{ESC}"), "|/nonexistent/lp -o raw");
  EXPECT_EQ(out.status, 0);
  const std::string screen = ReadHostFile(f.File("screen.txt"));
  EXPECT_NE(screen.find("There is a problem with the printer, LPT1"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("MAIN MENU"), std::string::npos) << screen;
  // The shell's own word on the command first, then where the printout went.
  EXPECT_TRUE(out.errors.ends_with("tfd: printed reports were fed to the command '/nonexistent/lp -o raw' (the last "
                                   "report was not printed: the command ended with status 127)" +
                                   LookInstead + "\n"))
      << out.errors;
}

TEST(PrinterCommandFaults, EnterPrintsTheWholeReportAgainToANewRunOfTheCommand) {
  LedgerFixture f;
  // The first run reads the whole report and fails; the second prints it.
  WriteHostFile(f.File("lpr.sh"),
                "if [ -e tried ]; then cat >> printed.prn; else touch tried; cat > failed.prn; exit 1; fi\n");
  const BinaryOutcome out = RunScripted(f, "tfd", PrintTrialBalanceKeys + AtTheWindow("{ENTER}"), "|sh lpr.sh");
  EXPECT_EQ(out.status, 0);
  const std::string first = ReadHostFile(f.File("failed.prn")), printed = ReadHostFile(f.File("printed.prn"));
  EXPECT_NE(printed.find("TRIAL BALANCE"), std::string::npos) << printed;
  EXPECT_EQ(printed, first);  // whole, and once
  EXPECT_NE(ReadHostFile(f.File("screen.txt")).find("MAIN MENU"), std::string::npos);
  EXPECT_EQ(out.errors, "tfd: printed reports were fed to the command 'sh lpr.sh'" + LookInstead + "\n");
}

}  // namespace
}  // namespace tf
