// tfdreport: the built tool prints, report by report, the bytes that the built tfd
// prints from its report selection on the same books with the same clock; it never
// changes a data file, and it refuses wrong command lines and missing or damaged books.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "reports/reports.h"
#include "tests/support/binary_run.h"
#include "tests/support/piped_program.h"
#include "tests/support/ledger/ledger_fixture.h"
#include "tests/support/test_dos.h"

namespace tf {
namespace {

constexpr const char* Clock = "2026-12-22T10:15:00";

// The selection's thirteen lines, the tool's option for each, and a text its printout
// must hold.
struct Report {
  ReportChoice field;
  const char* option;
  const char* printed;
};
const Report Reports[] = {
    {ChooseTrialBalance, "--trial-balance", "TRIAL BALANCE"},
    {ChooseBudgetListing, "--budget-listing", "BUDGET LISTING"},
    {ChooseVarianceAllAccounts, "--budget-variance", "     All Accounts     "},
    {ChooseVarianceByProgram, "--variance-by-program", "For Service Program  1"},
    {ChooseVarianceByFund, "--variance-by-fund", "For Funding Source  01"},
    {ChooseVarianceFunctionalSummary, "--functional-summary", "  Functional Summary  "},
    {ChooseIncomeAllAccounts, "--income-statement", "INCOME STATEMENT"},
    {ChooseIncomeByProgram, "--income-by-program", "For Service Program"},
    {ChooseIncomeByFund, "--income-by-fund", "For Funding Source"},
    {ChooseBalanceSheet, "--balance-sheet", "BALANCE SHEET"},
    {ChooseSystemControl, "--system-control", "SYSTEM CONTROL INFORMATION"},
    {ChooseChartOfAccounts, "--chart-of-accounts", "CHART OF ACCOUNTS"},
    {ChooseJournal, "--journal", "TRANSACTION JOURNAL"},
};

using Environment = std::vector<std::pair<std::string, std::string>>;

BinaryOutcome Launch(const std::string& program, const std::vector<std::string>& args, const Environment& environment = {},
                  const std::string& directory = {}) {
  BinaryRun run;
  run.program = program;
  run.args = args;
  run.environment = environment;
  run.directory = directory;
  return RunBinary(run);
}

BinaryOutcome Tfdreport(const std::vector<std::string>& args, const std::string& clock = Clock) {
  return Launch(BinaryPath("tfdreport"), args, {{"DOS_CLOCK", clock}});
}

BinaryOutcome Makeledger(const std::vector<std::string>& args) { return Launch(BinaryPath("makeledger"), args); }

// Main-menu choice 2 with the given fields answered Y and the others Enter, then the
// space bar that starts the printing; keys from a pipe, where a line end is Enter.
std::string SelectionKeys(const std::vector<ReportChoice>& chosen) {
  std::string keys = "2\n";
  for (int field = 1; field <= ReportChoices; ++field)
    keys += std::find(chosen.begin(), chosen.end(), ReportChoice(field)) != chosen.end() ? "y" : "\n";
  return keys + " ";
}

// Runs tfd in `dir` with its keys typed into a pipe, each visit to the selection only
// once tfd waits for it (a key typed while it prints would be thrown away): drive C,
// the processing date kept, the visits given, the journal's clearing declined, quit.
// Returns the printer's bytes.
std::string TfdPrints(const std::string& dir, const std::vector<std::vector<ReportChoice>>& visits) {
  constexpr int PrintingMs = 300000;  // a 32,000-account report in the sanitizer build
  const std::string printer = dir + ".tfd.prn";
  PipedProgram tfd;
  EXPECT_TRUE(tfd.Start(BinaryPath("tfd"), dir, {{"DOS_LPT1", printer}, {"DOS_CLOCK", Clock}}));
  auto typeWhenAsked = [&tfd](const std::string& keys) {
    EXPECT_TRUE(tfd.Type(keys));
    EXPECT_TRUE(tfd.WaitUntilWaiting(PrintingMs)) << "tfd did not come to a wait after " << keys;
  };
  typeWhenAsked(" \n\n");
  for (const auto& chosen : visits) {
    typeWhenAsked(SelectionKeys(chosen));
    if (std::find(chosen.begin(), chosen.end(), ChooseJournal) != chosen.end()) typeWhenAsked("n ");
  }
  EXPECT_TRUE(tfd.Type("\x1by"));
  EXPECT_EQ(tfd.WaitForExit(20000), std::optional<int>(0));
  std::filesystem::remove(dir + "/out.txt");  // what tfd wrote on the terminal: nothing
  return ReadHostFile(printer);
}

// Where the printouts part, for a failure message.
std::string FirstDifference(std::string_view a, std::string_view b) {
  const size_t at = size_t(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
  if (at == a.size() && a.size() == b.size()) return "none";
  return "byte " + std::to_string(at) + ": \"" + std::string(a.substr(at, 40)) + "\" against \"" +
         std::string(b.substr(at, 40)) + "\"";
}

std::map<std::string, std::string> AllFiles(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    files[e.path().filename().string()] = ReadHostFile(e.path().string());
  return files;
}

// tfd prints each report from a visit of its own to the selection, all in one run;
// tfdreport prints each with its option. tfd's printout is then the tool's printouts
// one after the other.
void ExpectEachReportAsTfdPrintsIt(const std::string& ledger) {
  std::vector<std::vector<ReportChoice>> visits;
  for (const Report& r : Reports) visits.push_back({r.field});
  const std::string tfd = TfdPrints(ledger, visits);
  const std::map<std::string, std::string> books = AllFiles(ledger);
  size_t at = 0;
  for (const Report& r : Reports) {
    const BinaryOutcome tool = Tfdreport({r.option, ledger});
    ASSERT_EQ(tool.status, 0) << r.option << ": " << tool.errors;
    EXPECT_EQ(tool.errors, "") << r.option;
    EXPECT_NE(tool.output.find(r.printed), std::string::npos) << r.option;
    const std::string_view tfdsOwn = std::string_view(tfd).substr(std::min(at, tfd.size()), tool.output.size());
    EXPECT_TRUE(tfdsOwn == tool.output) << r.option << " differs from tfd's at " << FirstDifference(tfdsOwn, tool.output);
    at += tool.output.size();
  }
  EXPECT_EQ(at, tfd.size());
  EXPECT_EQ(AllFiles(ledger), books);  // the tool changed nothing, the journal is not cleared
}

class TfdreportOnLedger : public ::testing::Test {
 protected:
  TempDir scratch;
  const std::string ledger = scratch.File("ledger");
};

TEST_F(TfdreportOnLedger, PrintsEachReportOfTheSampleAsTfdPrintsIt) {
  ASSERT_EQ(Makeledger({"--sample", ledger}).status, 0);
  ExpectEachReportAsTfdPrintsIt(ledger);
}

TEST_F(TfdreportOnLedger, PrintsEachReportOf32000AccountsAsTfdPrintsIt) {
  ASSERT_EQ(Makeledger({"--accounts", "32000", "--lines", "32000", "--seed", "1", ledger}).status, 0);
  ExpectEachReportAsTfdPrintsIt(ledger);
}

// Several reports at once come in the selection's fixed order, whatever the order of
// the options, as one visit to the selection with those lines answered Y prints them:
// the variants of one report share its compressed-print codes.
TEST_F(TfdreportOnLedger, SeveralReportsComeInTheSelectionsOrder) {
  ASSERT_EQ(Makeledger({"--sample", ledger}).status, 0);
  const std::vector<ReportChoice> some = {ChooseTrialBalance, ChooseVarianceByProgram, ChooseVarianceByFund,
                                          ChooseIncomeAllAccounts, ChooseBalanceSheet, ChooseJournal};
  std::vector<ReportChoice> every;
  for (const Report& r : Reports) every.push_back(r.field);
  const std::string tfd = TfdPrints(ledger, {some, every});

  const BinaryOutcome someTool = Tfdreport({"--journal", "--balance-sheet", "--variance-by-fund", ledger,
                                            "--income-statement", "--variance-by-program", "--trial-balance"});
  ASSERT_EQ(someTool.status, 0) << someTool.errors;
  const BinaryOutcome everyTool = Tfdreport({"--all", ledger});
  ASSERT_EQ(everyTool.status, 0) << everyTool.errors;
  EXPECT_TRUE(tfd == someTool.output + everyTool.output)
      << FirstDifference(tfd, someTool.output + everyTool.output);
  EXPECT_LT(someTool.output.size(), everyTool.output.size());
}

TEST_F(TfdreportOnLedger, WritesToAFileOrAsThePdfOfLptview) {
  ASSERT_EQ(Makeledger({"--sample", ledger}).status, 0);
  const BinaryOutcome plain = Tfdreport({"--trial-balance", "--balance-sheet", ledger});
  ASSERT_EQ(plain.status, 0);
  const std::map<std::string, std::string> books = AllFiles(ledger);

  const std::string file = scratch.File("reports.prn");
  const BinaryOutcome toFile = Tfdreport({"--output", file, "--trial-balance", "--balance-sheet", ledger});
  EXPECT_EQ(toFile.status, 0) << toFile.errors;
  EXPECT_EQ(toFile.output, "");
  EXPECT_TRUE(ReadHostFile(file) == plain.output);

  // The PDF is lptview's drawing of the same bytes: the same pages with the same text.
  const std::string pdf = scratch.File("reports.pdf"), lptviewPdf = scratch.File("lptview.pdf");
  EXPECT_EQ(Tfdreport({"--pdf", pdf, "--trial-balance", "--balance-sheet", ledger}).status, 0);
  const BinaryOutcome piped = Tfdreport({"--trial-balance", "--balance-sheet", "--pdf", "-", ledger});
  EXPECT_EQ(piped.status, 0) << piped.errors;
  EXPECT_TRUE(piped.output.starts_with("%PDF-"));
  EXPECT_EQ(Launch(BinaryPath("lptview"), {"--pdf", lptviewPdf, file}).status, 0);
  WriteHostFile(scratch.File("piped.pdf"), piped.output);
  auto pdfText = [](const std::string& path) { return Launch("/usr/bin/pdftotext", {"-layout", path, "-"}).output; };
  const std::string expected = pdfText(lptviewPdf);
  EXPECT_NE(expected.find("TRIAL BALANCE"), std::string::npos);
  EXPECT_NE(expected.find("BALANCE SHEET"), std::string::npos);
  EXPECT_EQ(pdfText(pdf), expected);
  EXPECT_EQ(pdfText(scratch.File("piped.pdf")), expected);
  EXPECT_EQ(AllFiles(ledger), books);
}

// cairo and fontconfig come in only for a PDF, from the module beside the binary's
// folder; without the module a PDF fails as output that cannot be written, and the
// printer's bytes are still printed.
TEST_F(TfdreportOnLedger, LoadsThePdfLibrariesOnlyForAPdf) {
  ASSERT_EQ(Makeledger({"--sample", ledger}).status, 0);
  const Environment loads{{"DOS_CLOCK", Clock}, {"LD_DEBUG", "libs"}};
  const std::string tool = BinaryPath("tfdreport");
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--version"}, {"--trial-balance", ledger}}) {
    const BinaryOutcome o = Launch(tool, args, loads);
    EXPECT_EQ(o.status, 0) << args[0];
    EXPECT_EQ(o.errors.find("libcairo"), std::string::npos) << args[0];
  }
  const BinaryOutcome pdf = Launch(tool, {"--trial-balance", "--pdf", "-", ledger}, loads);
  EXPECT_EQ(pdf.status, 0);
  EXPECT_TRUE(pdf.output.starts_with("%PDF-"));
  EXPECT_NE(pdf.errors.find("libcairo"), std::string::npos);

  const std::string alone = scratch.File("bin");
  std::filesystem::create_directory(alone);
  std::filesystem::copy_file(tool, alone + "/tfdreport");
  std::filesystem::permissions(alone + "/tfdreport", std::filesystem::perms::owner_all);
  const BinaryOutcome missing = Launch(alone + "/tfdreport", {"--trial-balance", "--pdf", "-", ledger}, {{"DOS_CLOCK", Clock}});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.output, "");
  EXPECT_NE(missing.errors.find("tfdreport: standard output: the PDF writer cannot be loaded: "), std::string::npos) << missing.errors;
  EXPECT_EQ(Launch(alone + "/tfdreport", {"--trial-balance", ledger}, {{"DOS_CLOCK", Clock}}).status, 0);
}

// The run stamp is the clock's: DOS_CLOCK as tfd takes it.
TEST_F(TfdreportOnLedger, StampsTheRunWithTheClock) {
  ASSERT_EQ(Makeledger({"--sample", ledger}).status, 0);
  const BinaryOutcome morning = Tfdreport({"--chart-of-accounts", ledger}, "1990-01-05T09:05:00");
  EXPECT_NE(morning.output.find("CHART OF ACCOUNTS            1/5/90  9:05\r\n"), std::string::npos)
      << morning.output.substr(0, 400);
  const BinaryOutcome afternoon = Tfdreport({"--chart-of-accounts", ledger}, "1989-12-21T14:30:00");
  EXPECT_NE(afternoon.output.find("CHART OF ACCOUNTS            12/21/89 14:30\r\n"), std::string::npos);
  const BinaryOutcome badClock = Tfdreport({"--chart-of-accounts", ledger}, "tomorrow");
  EXPECT_EQ(badClock.status, 2);
  EXPECT_NE(badClock.errors.find("DOS_CLOCK"), std::string::npos);
  EXPECT_EQ(badClock.output, "");
}

// The system control listing names the drive tfd knows the data files by.
TEST_F(TfdreportOnLedger, NamesTheDataDriveItIsTold) {
  ASSERT_EQ(Makeledger({"--sample", ledger}).status, 0);
  EXPECT_NE(Tfdreport({"--system-control", ledger}).output.find("Data files are on drive C\r\n"), std::string::npos);
  EXPECT_NE(Tfdreport({"--system-control", "--drive", "f", ledger}).output.find("Data files are on drive F\r\n"),
            std::string::npos);
}

TEST_F(TfdreportOnLedger, ReadsTheWorkingFolderWithoutADirectory) {
  ASSERT_EQ(Makeledger({"--sample", ledger}).status, 0);
  const BinaryOutcome here = Launch(BinaryPath("tfdreport"), {"--trial-balance"}, {{"DOS_CLOCK", Clock}}, ledger);
  EXPECT_EQ(here.status, 0) << here.errors;
  EXPECT_TRUE(here.output == Tfdreport({"--trial-balance", ledger}).output);
}

struct WrongCommandLine {
  std::vector<std::string> args;
  const char* named;  // what the first line of the message names
};

TEST_F(TfdreportOnLedger, RefusesAWrongCommandLine) {
  ASSERT_EQ(Makeledger({"--sample", ledger}).status, 0);
  const std::vector<WrongCommandLine> cases = {
      {{ledger}, "no report chosen"},
      {{"--trial-balances", ledger}, "--trial-balances: not an option"},
      {{"--trial-balance", "--output"}, "--output needs a value"},
      {{"--trial-balance", "--output", "a.prn", "--pdf", "a.pdf", ledger}, "only one of --output and --pdf"},
      {{"--trial-balance", ledger, ledger}, "one folder of data files only"},
      {{"--trial-balance", "--drive", "CD", ledger}, "--drive CD: not a drive letter"},
      {{"--trial-balance", "--drive", "3", ledger}, "--drive 3: not a drive letter"},
  };
  for (const WrongCommandLine& c : cases) {
    const BinaryOutcome o = Tfdreport(c.args);
    EXPECT_EQ(o.status, 2) << c.args[0];
    EXPECT_EQ(o.output, "");
    EXPECT_NE(o.errors.substr(0, o.errors.find('\n')).find(c.named), std::string::npos) << o.errors;
    EXPECT_NE(o.errors.find("usage: tfdreport"), std::string::npos) << o.errors;
  }
}

TEST_F(TfdreportOnLedger, AFolderWithoutBooksSaysHowToNameTheirs) {
  std::filesystem::create_directory(ledger);
  const BinaryOutcome o = Tfdreport({"--trial-balance", ledger});
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.output, "");
  EXPECT_NE(o.errors.find("no books here"), std::string::npos) << o.errors;
  EXPECT_NE(o.errors.find("tfdreport REPORT... DIR"), std::string::npos) << o.errors;
}

// An output that is a file of the books, by its name in their folder or through a
// link from anywhere, is never written, nor is standard output sent to one.
TEST_F(TfdreportOnLedger, NeverWritesOverAFileOfTheLedger) {
  ASSERT_EQ(Makeledger({"--sample", ledger}).status, 0);
  std::filesystem::create_directories(ledger + "/kept/2026-12-18");
  std::filesystem::copy_file(ledger + "/SCR.TFD", ledger + "/kept/2026-12-18/SCR.TFD");
  std::filesystem::create_symlink(ledger + "/LEDGER.TFD", scratch.File("symbolic.prn"));
  std::filesystem::create_symlink("ledger/TR00077.TFD", scratch.File("dangling.prn"));
  std::filesystem::create_hard_link(ledger + "/SCR.TFD", scratch.File("hard.prn"));
  std::filesystem::create_hard_link(ledger + "/kept/2026-12-18/SCR.TFD", scratch.File("kept.prn"));
  const std::map<std::string, std::string> books = AllFiles(ledger);
  const std::string outside = ReadHostFile(scratch.File("hard.prn"));
  const std::string names[] = {ledger + "/SCR.TFD", ledger + "/tranjrnl.tfd", ledger + "/TR00034.TFD",
                               ledger + "/.tfd-rollback", ledger + "/.tfd-changes", ledger + "/kept/report.prn",
                               scratch.File("symbolic.prn"), scratch.File("dangling.prn"),
                               scratch.File("hard.prn"), scratch.File("kept.prn")};
  for (const std::string& name : names) {
    for (const std::string option : {"--output", "--pdf"}) {
      const BinaryOutcome o = Tfdreport({"--trial-balance", option, name, ledger});
      EXPECT_EQ(o.status, 2) << option << " " << name;
      EXPECT_NE(o.errors.find("of the books in"), std::string::npos) << o.errors;
    }
  }
  const std::string command = "DOS_CLOCK=" + std::string(Clock) + " '" + BinaryPath("tfdreport") +
                              "' --trial-balance '" + ledger + "' >> '" + ledger + "/INDEX.TFD' 2>/dev/null";
  const int status = std::system(command.c_str());
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 2);
  EXPECT_EQ(AllFiles(ledger), books);
  EXPECT_EQ(ReadHostFile(scratch.File("hard.prn")), outside);
  EXPECT_EQ(ReadHostFile(ledger + "/kept/2026-12-18/SCR.TFD"), books.at("SCR.TFD"));
  EXPECT_FALSE(std::filesystem::exists(ledger + "/TR00077.TFD"));
}

// A report is written beside the old one and takes its place only when whole: a run
// that fails (a size limit, a full disk) leaves last month's report byte for byte and
// no half-written file beside it.
TEST_F(TfdreportOnLedger, AFailedWriteLeavesTheOldReportAsItWas) {
  ASSERT_EQ(Makeledger({"--sample", ledger}).status, 0);
  const std::string old(20000, 'o');
  struct Case {
    const char* what;
    std::string folder;  // where the report goes
    std::string limit;   // the shell's ulimit -f, in 512-byte blocks
  };
  std::vector<Case> cases = {{"size limit", scratch.File("out"), "ulimit -f 8; "}};
  const std::string small = scratch.File("small");
  std::filesystem::create_directory(small);
  const bool mounted = ::geteuid() == 0 && std::system(("mount -t tmpfs -o size=64k tmpfs '" + small + "'").c_str()) == 0;
  if (mounted) cases.push_back({"full disk", small, ""});
  std::filesystem::create_directory(scratch.File("out"));
  for (const Case& c : cases) {
    for (const std::string option : {"--output", "--pdf"}) {
      const std::string target = c.folder + "/report";
      WriteHostFile(target, old);
      const std::string command = c.limit + "DOS_CLOCK=" + std::string(Clock) + " '" + BinaryPath("tfdreport") +
                                  "' --all " + option + " '" + target + "' '" + ledger + "' 2> '" +
                                  scratch.File("err.txt") + "'";
      const int status = std::system(command.c_str());
      EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1) << c.what << " " << option;
      EXPECT_NE(ReadHostFile(scratch.File("err.txt")).find("tfdreport: " + target + ": "), std::string::npos)
          << ReadHostFile(scratch.File("err.txt"));
      EXPECT_TRUE(ReadHostFile(target) == old) << c.what << " " << option;
      size_t files = 0;
      for (const auto& e : std::filesystem::directory_iterator(c.folder)) files += e.is_regular_file();
      EXPECT_EQ(files, 1u) << c.what << " " << option << ": a temporary file was left";
    }
  }
  if (mounted) std::system(("umount '" + small + "'").c_str());
  // The same run with room to spare replaces the old report.
  const std::string target = scratch.File("out/report");
  EXPECT_EQ(Tfdreport({"--all", "--output", target, ledger}).status, 0);
  EXPECT_NE(ReadHostFile(target).find("TRIAL BALANCE"), std::string::npos);
}

TEST_F(TfdreportOnLedger, SaysWhenItsOutputCannotBeWritten) {
  ASSERT_EQ(Makeledger({"--sample", ledger}).status, 0);
  const BinaryOutcome noFolder = Tfdreport({"--trial-balance", "--output", scratch.File("no/such.prn"), ledger});
  EXPECT_EQ(noFolder.status, 1);
  EXPECT_NE(noFolder.errors.find("no/such.prn"), std::string::npos) << noFolder.errors;
  const BinaryOutcome noPdf = Tfdreport({"--trial-balance", "--pdf", scratch.File("no/such.pdf"), ledger});
  EXPECT_EQ(noPdf.status, 1);
  EXPECT_NE(noPdf.errors.find("no/such.pdf"), std::string::npos) << noPdf.errors;

  // A full disk behind standard output.
  const std::string command = "DOS_CLOCK=" + std::string(Clock) + " '" + BinaryPath("tfdreport") +
                              "' --all '" + ledger + "' > /dev/full 2> '" + scratch.File("err.txt") + "'";
  const int status = std::system(command.c_str());
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
  EXPECT_NE(ReadHostFile(scratch.File("err.txt")).find("tfdreport: standard output: No space left on device"),
            std::string::npos)
      << ReadHostFile(scratch.File("err.txt"));
}

// At a terminal the printer's control bytes would garble the screen: the pages come
// as text there, as lptview --text shows them; into a pipe the bytes are tfd's.
TEST_F(TfdreportOnLedger, ShowsThePagesAsTextAtATerminal) {
  ASSERT_EQ(Makeledger({"--sample", ledger}).status, 0);
  const std::string command = "DOS_CLOCK=" + std::string(Clock) + " script -qec \"'" + BinaryPath("tfdreport") +
                              "' --budget-variance '" + ledger + "'\" /dev/null > '" + scratch.File("tty.txt") + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string shown = ReadHostFile(scratch.File("tty.txt"));
  const std::string piped = Tfdreport({"--budget-variance", ledger}).output;
  ASSERT_NE(piped.find('\x0f'), std::string::npos) << "the sample prints the variance compressed";
  EXPECT_NE(shown.find("BUDGET VARIANCE REPORT"), std::string::npos) << shown;
  EXPECT_EQ(shown.find_first_of("\x0f\x12\x1b"), std::string::npos) << "control bytes at the terminal";
}

// Damaged or missing books: one message on standard error, status 2, nothing printed
// and nothing changed.
struct DamagedBooks {
  const char* what;
  const char* file;
  std::string bytes;  // the file's new content; empty: the file is removed
  const char* option;
  const char* message;
};

TEST_F(TfdreportOnLedger, RefusesMissingOrDamagedBooks) {
  const std::vector<DamagedBooks> cases = {
      {"no control file", "SCR.TFD", "", "--trial-balance", "SCR.TFD is missing"},
      {"no account file", "LEDGER.TFD", "", "--trial-balance", "LEDGER.TFD is missing"},
      {"no index", "INDEX.TFD", "", "--chart-of-accounts", "INDEX.TFD is missing"},
      {"a cut control record", "SCR.TFD", std::string(100, '\0'), "--system-control",
       "SCR.TFD is damaged: shorter than one control record"},
      {"an index of noise", "INDEX.TFD", std::string(4096, '\x5a'), "--trial-balance", "INDEX.TFD is damaged"},
      {"a journal cut short", "TRANJRNL.TFD", std::string(96 * 3, ' '), "--journal",
       "TRANJRNL.TFD is damaged: it holds 3 lines where SCR.TFD counts 114; tallyfold(5) says how to mend the books"},
      // Counters that contradict the journal damn every report, as they do tfd's start.
      {"a journal cut short, trial balance", "TRANJRNL.TFD", std::string(96 * 3, ' '), "--trial-balance",
       "TRANJRNL.TFD is damaged: it holds 3 lines where SCR.TFD counts 114; tallyfold(5)"},
      {"a journal cut short, balance sheet", "TRANJRNL.TFD", std::string(96 * 3, ' '), "--balance-sheet",
       "where SCR.TFD counts 114; tallyfold(5)"},
      {"a journal cut short, statement", "TRANJRNL.TFD", std::string(96 * 3, ' '), "--income-by-fund",
       "where SCR.TFD counts 114; tallyfold(5)"},
      {"a journal cut short, control listing", "TRANJRNL.TFD", std::string(96 * 3, ' '), "--system-control",
       "where SCR.TFD counts 114; tallyfold(5)"},
  };
  for (const DamagedBooks& c : cases) {
    const std::string dir = scratch.File(std::string("ledger-") + std::to_string(&c - cases.data()));
    ASSERT_EQ(Makeledger({"--sample", dir}).status, 0);
    if (c.bytes.empty())
      std::filesystem::remove(dir + "/" + c.file);
    else
      WriteHostFile(dir + "/" + c.file, c.bytes);
    const std::map<std::string, std::string> before = AllFiles(dir);
    const BinaryOutcome o = Tfdreport({c.option, dir});
    EXPECT_EQ(o.status, 2) << c.what;
    EXPECT_EQ(o.output, "") << c.what;
    EXPECT_NE(o.errors.find(c.message), std::string::npos) << c.what << ": " << o.errors;
    EXPECT_EQ(std::count(o.errors.begin(), o.errors.end(), '\n'), 1) << c.what << ": " << o.errors;
    EXPECT_EQ(AllFiles(dir), before) << c.what;
  }
}

// A ledger that tfd never opened has no journal yet; tfd would make one empty, the tool
// prints it as empty and makes none.
TEST_F(TfdreportOnLedger, PrintsAMissingJournalAsEmptyWithoutMakingOne) {
  ASSERT_EQ(Makeledger({"--accounts", "5", "--lines", "0", ledger}).status, 0);
  std::filesystem::remove(ledger + "/TRANJRNL.TFD");
  const std::map<std::string, std::string> books = AllFiles(ledger);
  const BinaryOutcome o = Tfdreport({"--journal", "--output", "-", ledger});
  EXPECT_EQ(o.status, 0) << o.errors;
  EXPECT_NE(o.output.find("\r\nNO TRANSACTIONS IN JOURNAL\r\n"), std::string::npos);
  EXPECT_EQ(AllFiles(ledger), books);
}

// A report that ends tfd (here the balance sheet of a ledger whose clearing account
// 400000 is gone from the index) ends the tool with what tfd shows, and no printout.
TEST(Tfdreport, EndsWithTheMessageOfAReportThatEndsTfd) {
  LedgerFixture f;
  f.AddAccount("100001", "Checking", Real6(10.0));
  f.AddAccount("300001", "Fund balance", Real6(10.0));
  f.DeleteIndexKey("400000");
  const BinaryOutcome o = Tfdreport({"--trial-balance", "--balance-sheet", f.t.driveC.path()});
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.output, "");
  EXPECT_NE(o.errors.find("the reports ended: FATAL ERROR -- ACCT # NOT FOUND"), std::string::npos) << o.errors;
}

}  // namespace
}  // namespace tf
