// The README's "Getting started" run as it stands: its shell blocks, in order, in one
// shell, from a source folder whose build/bin holds the built programs, with a fresh
// home. Each run of tfdstart or tfd takes the next key script below, which types what
// the section's steps say; the section cannot drift from the programs unseen. The
// shell block of "Printing reports" is run the same way, from the source folder.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/support/binary_run.h"
#include "tests/support/ledger/ledger_contents.h"
#include "tests/support/test_dos.h"

namespace tf {
namespace {

// The level of a Markdown heading ("### Printing reports" is 3), 0 for other lines.
size_t HeadingLevel(const std::string& line) {
  const size_t hashes = line.find_first_not_of('#');
  return hashes != 0 && hashes != std::string::npos && line[hashes] == ' ' ? hashes : 0;
}

// The lines of the ```sh blocks of the README section under `heading`, up to the next
// heading of its level or above.
std::vector<std::string> ShellCommandsOf(const std::string& readme, const std::string& heading) {
  std::vector<std::string> commands;
  bool inSection = false, inBlock = false;
  size_t at = 0;
  while (at < readme.size()) {
    const size_t end = std::min(readme.find('\n', at), readme.size());
    const std::string line = readme.substr(at, end - at);
    at = end + 1;
    if (!inBlock && HeadingLevel(line) != 0) {
      if (line == heading) {
        inSection = true;
      } else if (HeadingLevel(line) <= HeadingLevel(heading)) {
        inSection = false;
      }
    }
    if (!inSection) continue;
    if (line.starts_with("```")) {
      inBlock = !inBlock && line == "```sh";
      continue;
    }
    if (inBlock) commands.push_back(line);
  }
  return commands;
}

std::vector<std::string> GettingStartedCommands(const std::string& readme) {
  return ShellCommandsOf(readme, "## Getting started");
}

struct ProgramRun {
  const char* program;
  const char* keys;
};

// What the section's steps say to type, run by run.
const ProgramRun Runs[] = {
    {"tfdstart",
     "# 1. the title; the drive\n"
     "{SPACE}{ENTER}\n"
     "# 2. the dates, then the space bar\n"
     "01012025{ENTER}01012025{ENTER}01312025{ENTER}12312025{ENTER}{SPACE}\n"
     "# 3. the organisation\n"
     "3{ENTER}Riverside Food Pantry{ENTER}12 Mill Street{ENTER}Riverside, OR 97000{ENTER}{ENTER}"
     "931234567{ENTER}R-55210{ENTER}{SPACE}\n"
     "# 4. the opening accounts: number, title, side kept, balance, budgets; save, another\n"
     "5{ENTER}\n"
     "100000{ENTER}Checking account{ENTER}{ENTER}8000.00{ENTER}yy\n"
     "300000{ENTER}Fund balance{ENTER}{ENTER}8000.00{ENTER}yy\n"
     "500000{ENTER}Donations{ENTER}{ENTER}0{ENTER}30000.00{ENTER}2500.00{ENTER}yy\n"
     "600000{ENTER}Food purchases{ENTER}{ENTER}0{ENTER}18000.00{ENTER}1500.00{ENTER}yn\n"
     "# 5. the opening trial balance, printed before the next key\n"
     "8{ENTER}{WAIT}\n"
     "# 6. leave\n"
     "{ESC}y\n"},
    {"tfd",
     "# 1. title, drive, the day's date\n"
     "{SPACE}{ENTER}{F2}01152025{ENTER}\n"
     "# 2. posting, deposits into 100000\n"
     "1{ENTER}2{ENTER}100000{ENTER}\n"
     "# 3. a credit line, Enter to the memo, post, no more\n"
     "500000{ENTER}350{ENTER}{ENTER}Sunday collection{ENTER}yn\n"
     "# 4. checks from 100000\n"
     "3{ENTER}100000{ENTER}600000{ENTER}120.50{ENTER}{ENTER}Groceries, Mill Market{ENTER}yn\n"
     "# 5. back to the menu and out\n"
     "{ESC}{ESC}y\n"},
    {"tfd",
     "{SPACE}{ENTER}{ENTER}\n"
     "# the trial balance, five times no, the income statement of all accounts, twice no,\n"
     "# the balance sheet, three times no; the space bar prints\n"
     "2{ENTER}y{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}y{ENTER}{ENTER}y{ENTER}{ENTER}{ENTER}{SPACE}{WAIT}\n"
     "{ESC}y\n"},
    {"tfd",
     "# the same three reports, now to the printer\n"
     "{SPACE}{ENTER}{ENTER}\n"
     "2{ENTER}y{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}y{ENTER}{ENTER}y{ENTER}{ENTER}{ENTER}{SPACE}{WAIT}\n"
     "{ESC}y\n"},
    {"tfd",
     "{SPACE}{ENTER}{ENTER}\n"
     "# the period close: the next period's end, then the space bar at Processing complete\n"
     "3{ENTER}02282025{ENTER}{SPACE}\n"
     "{ESC}y\n"},
    {"tfd",
     "{SPACE}{ENTER}{ENTER}\n"
     "# the year-end close: not the journal first; the first period's and the year's ends\n"
     "4{ENTER}n01312026{ENTER}12312026{ENTER}{SPACE}{WAIT}\n"
     "# the last chance\n"
     "{SPACE}{WAIT}\n"
     "# the journal printed well, clear it, the space bar; the post-closing trial balance\n"
     "yy{SPACE}{WAIT}\n"
     "{ESC}y\n"},
};

// The source folder as the section expects it: build/bin with the programs, those
// that take keys started through a stand-in that hands each run its key script; and
// a printer, an `lp` that keeps each job it is given as a file of its own.
class SourceFolder {
 public:
  SourceFolder() {
    const char* bin = std::getenv("TF_BIN_DIR");
    real = bin ? bin : "";
    for (const char* dir : {"src", "src/build", "src/build/bin", "home", "runs", "printer", "printed"}) {
      ::mkdir(root.File(dir).c_str(), 0755);
    }
    for (const char* program : {"lptview", "tfdexport", "jrnlinfo", "makeledger", "tfdbooks"}) {
      if (::symlink((real + "/" + program).c_str(), Bin(program).c_str()) != 0) ADD_FAILURE() << program;
    }
    const std::string standIn =
        "#!/bin/bash\n"
        "# The next run takes the next key script, which must be this program's.\n"
        "n=$(( $(cat \"$TF_RUNS/count\" 2>/dev/null || echo 0) + 1 ))\n"
        "echo $n > \"$TF_RUNS/count\"\n"
        "keys=\"$TF_RUNS/$n-$(basename \"$0\").keys\"\n"
        "[ -f \"$keys\" ] || { echo \"run $n: no key script for $(basename \"$0\")\" >&2; exit 99; }\n"
        "DOS_KEYS=\"$keys\" DOS_SCREEN=\"$TF_RUNS/$n.screen\" exec \"$TF_REAL_BIN/$(basename \"$0\")\" \"$@\"\n";
    for (const char* program : {"tfd", "tfdstart"}) WriteHostExecutable(Bin(program), standIn);
    WriteHostExecutable(root.File("printer/lp"),
                        "#!/bin/bash\n"
                        "[ $# -eq 0 ] || { echo \"lp: options not expected: $*\" >&2; exit 1; }\n"
                        "n=$(ls \"$TF_PRINTED\" | wc -l)\n"
                        "cat > \"$TF_PRINTED/job-$n\"\n");
    for (size_t i = 0; i < std::size(Runs); ++i) {
      WriteHostFile(Run(i, std::string(Runs[i].program) + ".keys"), Runs[i].keys);
    }
  }
  std::string Bin(const std::string& program) const { return root.File("src/build/bin/" + program); }
  // A file of the i-th run (0-based), as the stand-in names it.
  std::string Run(size_t i, const std::string& what) const {
    return root.File("runs/" + std::to_string(i + 1) + (what[0] == '.' ? "" : "-") + what);
  }
  BinaryOutcome RunShell(const std::vector<std::string>& commands) {
    std::string script;
    for (const std::string& c : commands) script += c + "\n";
    BinaryRun run;
    run.program = "/usr/bin/env";
    run.args = {"-u", "DOS_KEYS", "-u", "DOS_LPT1", "-u", "DOS_SCREEN", "-u", "DOS_DRIVE_D", "-u", "DOS_DISPLAY",
                "bash", "-e", "-o", "pipefail", "-c", script};
    run.directory = root.File("src");
    run.environment = {{"HOME", root.File("home")},
                       {"PATH", root.File("printer") + ":/usr/local/bin:/usr/bin:/bin"},
                       {"TF_RUNS", root.File("runs")},    {"TF_REAL_BIN", real},
                       {"TF_PRINTED", root.File("printed")},
                       {"DOS_CLOCK", "2025-01-15T17:00:00"}, {"DOS_SOUND", "off"}};
    return RunBinary(run);
  }
  TempDir root;
  std::string real;
};

std::vector<std::string> FolderEntries(const std::string& path) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(path.c_str())) {
    while (dirent* e = ::readdir(d)) names.push_back(e->d_name);
    ::closedir(d);
  }
  return names;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(GettingStarted, TheReadmeSectionRunsAsItStandsFromNewBooksToAClosedYear) {
  const char* source = std::getenv("TF_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const std::vector<std::string> commands = GettingStartedCommands(ReadHostFile(std::string(source) + "/README.md"));
  ASSERT_GE(commands.size(), 10u);
  EXPECT_EQ(commands.front(), "export PATH=\"$PWD/build/bin:$PATH\"");

  SourceFolder s;
  const BinaryOutcome o = s.RunShell(commands);
  ASSERT_EQ(o.status, 0) << o.output << o.errors;
  EXPECT_EQ(ReadHostFile(s.root.File("runs/count")), std::to_string(std::size(Runs)) + "\n")
      << "every key script taken, and no run without one";
  EXPECT_FALSE(Contains(o.errors, "no ledger")) << o.errors;

  // Each run of the programs ended at its own farewell, not at a key wait.
  EXPECT_TRUE(Contains(ReadHostFile(s.Run(0, ".screen")), "once you post transactions you may NOT"));
  for (size_t i = 1; i < std::size(Runs); ++i) {
    EXPECT_TRUE(Contains(ReadHostFile(s.Run(i, ".screen")), "Thank you for using the Tallyfold program.")) << i;
  }

  // The opening trial balance on the terminal: the organisation heads it, the four
  // accounts and 400000 at zero, 8,000.00 on both sides.
  for (const char* part : {"Riverside Food Pantry", "TRIAL BALANCE", "100000  Checking account",
                           "300000  Fund balance", "400000  Interfund Clearing Account", "500000  Donations",
                           "600000  Food purchases", "8,000.00         8,000.00"}) {
    EXPECT_TRUE(Contains(o.output, part)) << part << "\n" << o.output;
  }
  const std::string books = s.root.File("home/books");
  const std::string reports = ReadHostFile(books + "/reports.prn");
  for (const char* part : {"TRIAL BALANCE", "INCOME STATEMENT", "BALANCE SHEET"}) {
    EXPECT_TRUE(Contains(reports, part)) << part;
  }
  for (const char* part : {"BUDGET", "Service Program", "Funding Source", "SYSTEM CONTROL", "CHART OF ACCOUNTS", "JOURNAL"}) {
    EXPECT_FALSE(Contains(reports, part)) << part;  // only the three reports chosen
  }
  EXPECT_EQ(ReadHostFile(books + "/reports.pdf").substr(0, 5), "%PDF-");
  // Printed through lptview to the printer: one PDF for each of the three reports.
  std::vector<std::string> jobs = FolderEntries(s.root.File("printed"));
  std::erase_if(jobs, [](const std::string& name) { return name[0] == '.'; });
  EXPECT_EQ(jobs.size(), 3u);
  for (const std::string& job : jobs) {
    const std::string pdf = ReadHostFile(s.root.File("printed/" + job));
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-") << job;
    EXPECT_TRUE(Contains(pdf, "%%EOF")) << job;
  }
  EXPECT_EQ(ReadHostFile(books + "/year-end.pdf").substr(0, 5), "%PDF-");
  const std::string yearEnd = ReadHostFile(books + "/year-end.prn");
  // The period close moved the current period to February, so the statements before
  // the year-end close show it; then the two closing transactions.
  for (const char* part : {"2/ 1/2025 thru  2/28/2025", "YEAR-END CLOSING -- REVENUES",
                           "YEAR-END CLOSING -- EXPENSES", "Sunday collection", "Groceries, Mill Market"}) {
    EXPECT_TRUE(Contains(yearEnd, part)) << part;
  }

  // The closed year: the two postings and the two closings cleared into TR00004.TFD, the
  // net of the year (350.00 - 120.50) in the fund balance, the new year begun.
  EXPECT_TRUE(Contains(o.output, "TR00004.TFD contains transactions numbered from 1 through 4")) << o.output;
  // The copies kept before the period close (on the day typed at the start), the
  // year-end close and the clearing after it.
  for (const char* part : {"2025-01-15 before period close ", "before year-end close ", "before journal clearing ",
                           "3 copies take "})
    EXPECT_TRUE(Contains(o.output, part)) << part << "\n" << o.output;
  TestDos t;
  t.posix->SetDriveRoot('C', books);
  const LedgerContents c = ReadLedger(t.dos);
  EXPECT_EQ(c.control.organizationName, "Riverside Food Pantry");
  EXPECT_EQ(c.control.lastTransactionNumber, 4);
  EXPECT_EQ(c.control.journalEntriesUsed, 0);
  EXPECT_EQ(c.control.fiscalYearStart, (CalendarDate{2026, 1, 1}));
  EXPECT_EQ(c.control.periodEnd, (CalendarDate{2026, 1, 31}));
  EXPECT_EQ(c.control.fiscalYearEnd, (CalendarDate{2026, 12, 31}));
  ASSERT_EQ(c.accounts.size(), 5u);
  const double expected[] = {8229.50, 8229.50, 0.0, 0.0, 0.0};  // 100000 300000 400000 500000 600000
  for (size_t i = 0; i < c.accounts.size(); ++i) {
    EXPECT_NEAR(c.accounts[i].yearToDateBalance.value(), expected[i], 0.001) << c.accounts[i].accountNumber;
  }
  ExpectBooksInBalance(c);

  // The backup holds the folder; the export the accounts.
  bool archived = false;
  for (const std::string& name : FolderEntries(s.root.File("home"))) {
    if (name.starts_with("books-") && name.ends_with(".tar.gz")) {
      archived = ReadHostFile(s.root.File("home/" + name)).substr(0, 2) == "\x1f\x8b";
    }
  }
  EXPECT_TRUE(archived);
  EXPECT_TRUE(Contains(ReadHostFile(books + "/books.journal"), "Checking account"));
  EXPECT_TRUE(Contains(ReadHostFile(books + "/chart.csv"), "100000"));
  EXPECT_TRUE(HostFileExists(books + "/lines.csv"));
}

TEST(GettingStarted, TheCommandsAreTakenFromTheShellBlocksOfThatSectionOnly) {
  const std::string readme =
      "# Title\n\n    bash tools/demo.sh\n\n## Getting started\n\ntext\n\n```sh\ncd ~/books\ntfd\n```\n\n"
      "```\nnot a command\n```\n\n### Sub\n\n```sh\nlptview --text LPT1.PRN\n```\n\n## Installing\n\n"
      "```sh\ncmake --install build\n```\n";
  EXPECT_EQ(GettingStartedCommands(readme), (std::vector<std::string>{"cd ~/books", "tfd", "lptview --text LPT1.PRN"}));
  const std::string nested =
      "## Running\n\n### Printing reports\n\n```sh\n# a comment, not a heading\ncd demo\n```\n\n"
      "### Closing\n\n```sh\ntfd\n```\n";
  EXPECT_EQ(ShellCommandsOf(nested, "### Printing reports"),
            (std::vector<std::string>{"# a comment, not a heading", "cd demo"}));
}

// The printing section's runs as they stand, pasted with the programs on the path as
// Getting started puts them, on books in ~/books: each run prints the sample's trial
// balance, to a file, through lptview to lp, and raw to lp and to lpr.
TEST(ReadmePrinting, TheRunsOfPrintingReportsWorkAsPasted) {
  const char* source = std::getenv("TF_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const std::vector<std::string> commands =
      ShellCommandsOf(ReadHostFile(std::string(source) + "/README.md"), "### Printing reports");
  ASSERT_EQ(commands.size(), 5u);
  EXPECT_EQ(commands.front(), "cd ~/books");

  SourceFolder s;
  ::unlink(s.Bin("tfd").c_str());  // the real one: every run takes the same keys
  ASSERT_EQ(::symlink((s.real + "/tfd").c_str(), s.Bin("tfd").c_str()), 0);
  WriteHostExecutable(s.root.File("printer/lpr"),
                      "#!/bin/bash\n"
                      "[ \"$*\" = -l ] || { echo \"lpr: options not expected: $*\" >&2; exit 1; }\n"
                      "n=$(ls \"$TF_PRINTED\" | wc -l)\n"
                      "cat > \"$TF_PRINTED/job-$n-lpr\"\n");
  WriteHostExecutable(s.root.File("printer/lp"),
                      "#!/bin/bash\n"
                      "n=$(ls \"$TF_PRINTED\" | wc -l)\n"
                      "case \"$*\" in\n"
                      "  '') cat > \"$TF_PRINTED/job-$n-lp\" ;;\n"
                      "  '-o raw') cat > \"$TF_PRINTED/job-$n-lp-raw\" ;;\n"
                      "  *) echo \"lp: options not expected: $*\" >&2; exit 1 ;;\n"
                      "esac\n");
  BinaryRun demo;
  demo.program = s.Bin("makeledger");
  demo.args = {"--sample", s.root.File("home/books")};
  ASSERT_EQ(RunBinary(demo).status, 0);
  // Title, drive, the proposed date; the trial balance alone, printed; out.
  const std::string keys = s.root.File("trial-balance.keys");
  std::string enters;
  for (int i = 0; i < 12; ++i) enters += "{ENTER}";
  WriteHostFile(keys, " {ENTER}{ENTER}2{ENTER}y" + enters + "{SPACE}{WAIT}{ESC}y");

  std::string script;
  for (const std::string& c : commands) script += c + "\n";
  BinaryRun run;
  run.program = "/usr/bin/env";
  run.args = {"-u", "DOS_LPT1", "-u", "DOS_SCREEN", "-u", "DOS_DRIVE_C", "bash", "-e", "-o", "pipefail", "-c", script};
  run.directory = s.root.File("src");
  run.environment = {{"HOME", s.root.File("home")},
                     {"PATH", s.root.File("printer") + ":" + s.root.File("src/build/bin") + ":/usr/local/bin:/usr/bin:/bin"},
                     {"TF_PRINTED", s.root.File("printed")},
                     {"DOS_KEYS", keys},
                     {"DOS_CLOCK", "2026-12-31T17:00:00"},
                     {"DOS_SOUND", "off"}};
  const BinaryOutcome o = RunBinary(run);
  ASSERT_EQ(o.status, 0) << o.output << o.errors;
  EXPECT_FALSE(Contains(o.output + o.errors, "DATA FILES NOT FOUND")) << o.output << o.errors;

  const std::string report = ReadHostFile(s.root.File("home/books/report.prn"));
  EXPECT_TRUE(Contains(report, "TRIAL BALANCE"));
  EXPECT_FALSE(Contains(report, "BALANCE SHEET"));
  const std::string printed = s.root.File("printed/");
  EXPECT_EQ(ReadHostFile(printed + "job-0-lp").substr(0, 5), "%PDF-");
  EXPECT_EQ(ReadHostFile(printed + "job-1-lp-raw"), report);
  EXPECT_EQ(ReadHostFile(printed + "job-2-lpr"), report);
  std::vector<std::string> jobs = FolderEntries(s.root.File("printed"));
  std::erase_if(jobs, [](const std::string& name) { return name[0] == '.'; });
  EXPECT_EQ(jobs.size(), 3u);
}

}  // namespace
}  // namespace tf
