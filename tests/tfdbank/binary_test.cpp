// The built tfdbank: the README's worked month run as pasted, each command printing
// what the README shows; beside a running tfd it is refused; a row that cannot be read
// is named and nothing is posted.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "tests/support/binary_run.h"
#include "tests/support/piped_program.h"
#include "tests/support/test_dos.h"

namespace tf {
namespace {

// One example from the README: commands to paste, and the output promised for them.
struct Step {
  std::string commands;  // a ```sh block
  std::vector<std::string> shown;  // the indented block after it, when there is one
};

// Brings printed output to the form the README can show: form feeds, trailing spaces and blank
// lines at the end are dropped, while blank lines in between stay.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::erase(line, '\f');
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(line);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// Walks the section line by line in one of three states: inside a shell block, inside the indented
// output after it, or in prose. Indented lines before the first shell block are ignored, since
// there is no step to hold them.
std::vector<Step> StepsOf(const std::string& readme, const std::string& heading) {
  std::vector<Step> steps;
  const size_t start = readme.find("\n" + heading + "\n");
  // The search starts one past `start`, or it would find the section's own heading. Deeper
  // headings such as "### " do not match and stay in the section; when no further "## " follows,
  // substr runs to the end of the text.
  const size_t end = readme.find("\n## ", start + 1);
  std::istringstream in(readme.substr(start, end - start));
  bool inCode = false, inShown = false;
  for (std::string line; std::getline(in, line);) {
    if (line == "```sh") {
      inCode = true;
      steps.push_back({});
    } else if (inCode && line == "```") {
      inCode = false;
    } else if (inCode) {
      steps.back().commands += line + "\n";
    } else if (!steps.empty() && (line.starts_with("    ") || (inShown && line.empty()))) {
      inShown = true;
      steps.back().shown.push_back(line.empty() ? line : line.substr(4));
    } else {
      inShown = false;
    }
  }
  // The blank line between the output and the next prose was collected too, and is taken off here.
  for (Step& s : steps)
    while (!s.shown.empty() && s.shown.back().empty()) s.shown.pop_back();
  return steps;
}

TEST(TfdbankBinary, TheReadmesWorkedMonthPrintsWhatTheReadmeShows) {
  const char* source = std::getenv("TF_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const std::vector<Step> steps = StepsOf(ReadHostFile(std::string(source) + "/README.md"), "## The bank statement");
  // Guards against a vacuous pass: if the shell blocks were no longer recognised, the loop below
  // would have nothing to check.
  ASSERT_EQ(steps.size(), 4u);
  // The steps share one directory, so each works on the files that earlier ones left.
  TempDir dir;
  const char* path = std::getenv("PATH");
  for (const Step& step : steps) {
    SCOPED_TRACE(step.commands);
    BinaryRun run;
    run.program = "/bin/bash";
    // With -e bash stops at the first command that fails, so the status check covers more than the
    // last command of a block.
    run.args = {"-e", "-c", step.commands};
    run.directory = dir.path();
    run.environment = {{"PATH", BinaryPath("") + ":" + (path ? path : "/usr/bin:/bin")}};
    const BinaryOutcome o = RunBinary(run);
    ASSERT_EQ(o.status, 0) << o.errors;
    if (step.shown.empty()) continue;
    const std::vector<std::string> printed = LinesOf(o.output);
    if (step.shown.front() == "...") {  // its last lines only
      // Keeps the iterator below from moving before the start. For a shown block of "...", "a",
      // "b" at least 2 lines must be printed, and the last 2 are compared with "a" and "b".
      ASSERT_GE(printed.size(), step.shown.size() - 1);
      EXPECT_EQ(std::vector<std::string>(printed.end() - long(step.shown.size() - 1), printed.end()),
                std::vector<std::string>(step.shown.begin() + 1, step.shown.end()));
    } else {
      EXPECT_EQ(printed, step.shown);
    }
  }
}

// "skip 1" passes over the "h" line that heads each statement below, and the rule sends the
// SERVICE CHARGE row to account 607001.
const char* const Rules = "bank 101001\ndate 1 MM/DD/YYYY\ndescription 2\namount 3\nskip 1\nrule 607001 SERVICE*\n";

TEST(TfdbankBinary, AnUnreadableRowPostsNothingAndBesideARunningTfdItIsRefused) {
  TempDir dir;
  BinaryRun make;
  make.program = BinaryPath("makeledger");
  make.args = {"--sample", dir.path()};
  ASSERT_EQ(RunBinary(make).status, 0);
  WriteHostFile(dir.File("s.rules"), Rules);
  WriteHostFile(dir.File("good.csv"), "h\n12/15/2026,SERVICE CHARGE,-3.00\n");
  WriteHostFile(dir.File("bad.csv"), "h\n12/15/2026,SERVICE CHARGE,-3.00\n12/32/2026,SERVICE CHARGE,-3.00\n");
  const std::string journal = ReadHostFile(dir.File("TRANJRNL.TFD"));
  auto import = [&](const char* statement) {
    BinaryRun run;
    run.program = BinaryPath("tfdbank");
    run.args = {"import", statement, "--rules", "s.rules", "--post"};
    run.directory = dir.path();
    return RunBinary(run);
  };
  BinaryOutcome o = import("bad.csv");
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.errors,
            "tfdbank: bad.csv, line 3, field date: '12/32/2026' is no such day (years 1980-2099); nothing was posted\n");
  EXPECT_EQ(ReadHostFile(dir.File("TRANJRNL.TFD")), journal);

  PipedProgram tfd;  // at its main menu, holding the writer's lock
  ASSERT_TRUE(tfd.Start(ProgramDir() + "/tfd", dir.path(), {{"DOS_CLOCK", "2026-12-18T09:00:00"}}));
  ASSERT_TRUE(tfd.Type(" \n\n"));
  // The import must not start before tfd has settled and holds the lock, or it could go through.
  ASSERT_TRUE(tfd.WaitUntilWaiting());
  o = import("good.csv");
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.errors, "tfdbank: DATA FILES IN USE ON DRIVE C: another program or station is working with them; run "
                      "tfdbank again when that one has ended\n");
  EXPECT_EQ(ReadHostFile(dir.File("TRANJRNL.TFD")), journal);
  ASSERT_TRUE(tfd.Signal(SIGTERM));
  // Waits for tfd to be gone, so the same import that was just refused can now get the lock.
  ASSERT_EQ(tfd.WaitForExit(5000), std::optional<int>(0));

  o = import("good.csv");
  EXPECT_EQ(o.status, 0) << o.errors;
  EXPECT_NE(o.output.find("Posted 1 row as transaction 35."), std::string::npos) << o.output;
  // The earlier refusals left no trace: the journal is exactly 96 bytes longer than at the start,
  // from this one row.
  EXPECT_EQ(ReadHostFile(dir.File("TRANJRNL.TFD")).size(), journal.size() + 96);

  BinaryRun pdf;
  pdf.program = BinaryPath("tfdbank");
  pdf.args = {"reconcile", "good.csv", "--rules", "s.rules", "--ending-balance", "20017.84", "--pdf", "-"};
  pdf.directory = dir.path();
  o = RunBinary(pdf);
  EXPECT_EQ(o.status, 0) << o.errors;
  // With "--pdf -" the document goes to standard output, so the text about the difference is
  // looked for in standard error.
  EXPECT_TRUE(o.output.starts_with("%PDF-")) << o.output.substr(0, 20);
  EXPECT_NE(o.errors.find("difference"), std::string::npos) << o.errors;
}

}  // namespace
}  // namespace tf
