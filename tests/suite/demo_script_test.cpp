// tools/demo.sh keeps the demo ledger of an earlier run, practice postings and all,
// says so first, and writes the sample anew only when asked with --fresh. The build
// tools are stood in for (the programs are the ones built), so the script's own
// steps run as they stand.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/support/binary_run.h"
#include "tests/support/ledger/ledger_contents.h"
#include "tests/support/test_dos.h"

namespace tf {
namespace {

// A source folder with the demo script, a build folder holding the built programs,
// and stand-ins for the package and build steps that the test command has done.
class DemoFolder {
 public:
  DemoFolder() {
    const char* source = std::getenv("TF_SOURCE_DIR");
    ::mkdir(tree.File("tools").c_str(), 0755);
    ::mkdir(tree.File("build").c_str(), 0755);
    ::mkdir(tree.File("stand-ins").c_str(), 0755);
    WriteHostExecutable(tree.File("tools/demo.sh"), ReadHostFile(std::string(source ? source : ".") + "/tools/demo.sh"));
    WriteHostExecutable(tree.File("tools/install-deps.sh"), "#!/bin/sh\nexit 0\n");
    WriteHostExecutable(tree.File("stand-ins/cmake"), "#!/bin/sh\nexit 0\n");
    const char* bin = std::getenv("TF_BIN_DIR");
    if (!bin || ::symlink(bin, tree.File("build/bin").c_str()) != 0) {
      ADD_FAILURE() << "no link to the programs";
    }
  }
  // The script with these arguments and keys for TFD; its output and status.
  BinaryOutcome Run(std::vector<std::string> arguments, const std::string& keys) {
    WriteHostFile(tree.File("keys.txt"), keys);
    const char* path = std::getenv("PATH");
    BinaryRun run{"/bin/bash", {tree.File("tools/demo.sh")}, {}, tree.path()};
    run.args.insert(run.args.end(), arguments.begin(), arguments.end());
    run.environment = {{"PATH", tree.File("stand-ins") + ":" + (path ? path : "/usr/bin:/bin")},
                       {"DOS_KEYS", tree.File("keys.txt")},
                       {"DOS_CLOCK", "2026-12-18T10:00:00"}};
    return RunBinary(run);
  }
  LedgerContents Demo() {
    TestDos t;
    t.posix->SetDriveRoot('C', tree.File("demo"));
    return ReadLedger(t.dos);
  }
  static std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }
  TempDir tree;
};

// Title, drive C, the proposed date; a general journal posting of 100.00 rent paid
// from checking with its memo; then out of posting and out of TFD.
const std::string PracticePosting =
    " {ENTER}{ENTER}1{ENTER}1{ENTER}602001{ENTER}100{ENTER}{ENTER}100001{ENTER}100{ENTER}{ENTER}"
    "Practice rent{ENTER}yn{ESC}{ESC}y";
const std::string JustQuit = " {ENTER}{ENTER}{ESC}y";

TEST(DemoScript, KeepsTheDemoLedgerWithItsPracticePostingsUntilAskedForAFreshOne) {
  DemoFolder d;
  BinaryOutcome first = d.Run({}, PracticePosting);
  ASSERT_EQ(first.status, 0) << first.output << first.errors;
  EXPECT_EQ(DemoFolder::FirstLine(first.output), "Making a new demo ledger in demo/: the sample books of a small non-profit.");
  const LedgerContents sample = d.Demo();
  ASSERT_FALSE(sample.journal.empty());
  EXPECT_EQ(sample.journal.back().memo, "Practice rent");
  const int16_t practice = sample.control.lastTransactionNumber;

  BinaryOutcome again = d.Run({}, JustQuit);
  ASSERT_EQ(again.status, 0) << again.output << again.errors;
  EXPECT_EQ(DemoFolder::FirstLine(again.output),
            "Keeping the demo ledger in demo/ with what was posted to it (bash tools/demo.sh --fresh makes a new one).");
  const LedgerContents kept = d.Demo();
  EXPECT_EQ(kept.control.lastTransactionNumber, practice);
  ASSERT_FALSE(kept.journal.empty());
  EXPECT_EQ(kept.journal.back().memo, "Practice rent");

  BinaryOutcome fresh = d.Run({"--fresh"}, JustQuit);
  ASSERT_EQ(fresh.status, 0) << fresh.output << fresh.errors;
  EXPECT_EQ(DemoFolder::FirstLine(fresh.output), DemoFolder::FirstLine(first.output));
  const LedgerContents anew = d.Demo();
  EXPECT_EQ(anew.control.lastTransactionNumber, practice - 1);
  for (const JournalRecord& line : anew.journal) EXPECT_NE(line.memo, "Practice rent");
}

TEST(DemoScript, AnUnknownArgumentChangesNothing) {
  DemoFolder d;
  ASSERT_EQ(d.Run({}, JustQuit).status, 0);
  const std::string scr = ReadHostFile(d.tree.File("demo/SCR.TFD"));
  BinaryOutcome wrong = d.Run({"--frsh"}, JustQuit);
  EXPECT_EQ(wrong.status, 2);
  EXPECT_EQ(wrong.errors, "usage: bash tools/demo.sh [--fresh]\n");
  EXPECT_EQ(ReadHostFile(d.tree.File("demo/SCR.TFD")), scr);
}

}  // namespace
}  // namespace tf
