// The real program over the repository's example server file and files of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "tests/support/binary_run.h"
#include "tests/support/test_dos.h"

namespace tf {
namespace {

// Runs the built openlist program and compares its exit status, standard output and standard error
// with exact text. SetUp finds the program and the example file through the environment; each test
// then fills in run, whose environment picks the server file, the keys and the locale, and hands
// it to RunBinary. Server files and key scripts written by a test go into the fixture's temporary
// directory. Settings in run last from one call to the next within a test, so a second run
// inherits what is not set again.
const std::string Heading =
    "\n Con  User              Files\n"
    " ----------------------------------------\n";

// The example file's listing, the marker left to the caller.
std::string ExampleListing(const std::string& marker) {
  // A connection without files stops at 23 characters, as Tomas does (4 + 2 + 5 + 12), because the
  // space before a file name is written with the name. Later files therefore start at column 24,
  // under the first.
  return Heading +
         "   1  Supervisor        sys.log\n" +
         marker + "  5  Maria             ledger.tfd\n"
         "                        index.tfd\n"
         "                        scr.tfd\n"
         "                        tranjrnl.tfd\n"
         "   9  Tomas            \n"
         "  12  Printq            q_0001.srv\n"
         "4 Connections, 6 Files.\n";
}

class OpenlistBinaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    run.program = BinaryPath("openlist");
    const char* source = std::getenv("TF_SOURCE_DIR");
    // The skip also returns from SetUp, before example and run.directory are set; gtest then
    // leaves the test body out.
    if (run.program.empty() || source == nullptr) GTEST_SKIP() << "TF_BIN_DIR and TF_SOURCE_DIR are set by ctest";
    example = std::string(source) + "/openlist/example-server.txt";
    run.directory = dir.path();
  }

  // A server file whose connection 3 has more files than a page holds.
  std::string LongServer() {
    // Connection 3 is this station's own, so it carries the marker. A page holds 21 files, so 25
    // make exactly one page break, after F21, and one key is enough to reach the summary.
    std::string text = "server FS1\nversion 3 11\nstation 3\nconsole yes\nconnection 3 1 PAT\n";
    for (int i = 1; i <= 25; ++i) text += "open 3 F" + std::to_string(i) + "\n";
    WriteHostFile(dir.File("long.txt"), text);
    return dir.File("long.txt");
  }

  TempDir dir;
  BinaryRun run;
  std::string example;
};

TEST_F(OpenlistBinaryTest, TheExampleServerInTheCAndUtf8Locales) {
  struct Case {
    const char* locale;
    std::string marker;
  };
  // The marker byte 0xFE goes out unchanged in the C locale; in a UTF-8 locale it becomes U+25A0,
  // which takes three bytes.
  for (const Case& c : {Case{"C", "\xFE"}, Case{"C.UTF-8", "\xE2\x96\xA0"}}) {
    run.environment = {{"NETWARE_SERVER", example}, {"LC_ALL", c.locale}};
    const BinaryOutcome o = RunBinary(run);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.output, ExampleListing(c.marker)) << c.locale;
    EXPECT_EQ(o.errors, "");
  }
}

TEST_F(OpenlistBinaryTest, AListingThatCannotBeWrittenEndsWithStatus1AndSaysSo) {
  run.environment = {{"NETWARE_SERVER", example}};
  // Opening /dev/full succeeds and writing to it fails with ENOSPC, which gives the system's text
  // in the message below.
  run.outputTo = "/dev/full";
  const BinaryOutcome o = RunBinary(run);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.errors, "openlist: standard output: No space left on device\n");
}

TEST_F(OpenlistBinaryTest, WithoutAServerFileThereIsNoNetworkAndStandardErrorSaysWhatToSet) {
  run.environment = {{"NETWARE_SERVER", ""}};
  BinaryOutcome o = RunBinary(run);
  // A refused start still ends with status 0, so the status alone does not tell it from a listing;
  // the reason is on standard error.
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.output, "OPENLIST must be run on a Novell network.\n");  // no bell into a pipe
  EXPECT_TRUE(o.errors.starts_with("openlist: NETWARE_SERVER is not set")) << o.errors;
  // One line end means that the advice is a single line with nothing after it.
  EXPECT_EQ(std::count(o.errors.begin(), o.errors.end(), '\n'), 1) << o.errors;

  WriteHostFile(dir.File("nostation.txt"), "server FS1\nversion 3 11\nconsole yes\n");
  run.environment = {{"NETWARE_SERVER", dir.File("nostation.txt")}};
  o = RunBinary(run);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.output, "OPENLIST must be run on a Novell network.\n");  // no bell into a pipe
  EXPECT_EQ(o.errors, "openlist: the server file " + dir.File("nostation.txt") +
                          " has no station line (station N, 1-100)\n");
}

// The lines of a text, each without its line end; a last line without one is kept.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST_F(OpenlistBinaryTest, IntoAPipeWithoutKeysTheWholeListingComesWithoutAPrompt) {
  // No DOS_KEYS and standard output a pipe: nobody reads pages. Standard input is left
  // open, so a prompt would wait and the run would fail on its time limit.
  run.environment = {{"NETWARE_SERVER", LongServer()}, {"LC_ALL", "C"}};
  // A prompt ended by SIGTERM gives status 0 too, as AHangUpAtThePromptEndsAtOnce shows, so it is
  // the comparison of the lines that proves no prompt came.
  run.signalAfter = "Press any key to continue...";
  run.signal = SIGTERM;
  const BinaryOutcome o = RunBinary(run);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.errors, "");
  // The heading begins with a line end, hence the empty first line. PAT is shown as Pat and F1 as
  // f1, and the user name is padded to 16 characters, here 3 + 13.
  std::vector<std::string> expected = {"", " Con  User              Files", " " + std::string(40, '-'),
                                       "\xFE  3  " + std::string("Pat").append(13, ' ') + "  f1"};
  for (int i = 2; i <= 25; ++i) expected.push_back(std::string(23, ' ') + " f" + std::to_string(i));
  expected.push_back("1 Connection, 25 Files.");
  EXPECT_EQ(Lines(o.output), expected);
  // Lines gives the same result with or without a final line end, so that needs its own check.
  EXPECT_TRUE(o.output.ends_with("\n"));
}

TEST_F(OpenlistBinaryTest, CtrlCAtThePromptEndsWithStatus1) {
  // DOS_KEYS in the environment is what brings the prompt here; without it the listing runs
  // through, as in the pipe test above.
  run.environment = {{"NETWARE_SERVER", LongServer()}, {"DOS_KEYS", ""}};
  run.signalAfter = "Press any key to continue...";
  run.signal = SIGINT;
  const BinaryOutcome o = RunBinary(run);
  EXPECT_EQ(o.status, 1);
  // No terminal is there to echo the key, so the ^C and the line end are the program's own output.
  EXPECT_TRUE(o.output.ends_with("Press any key to continue...^C\n")) << o.output;
}

TEST_F(OpenlistBinaryTest, HelpNamesEveryExitStatus) {
  run.args = {"--help"};
  const BinaryOutcome o = RunBinary(run);
  EXPECT_EQ(o.status, 0);
  for (const char* words : {"Exit status: 0 after the listing", "1 after Ctrl-C", "2 when the server file"}) {
    EXPECT_NE(o.output.find(words), std::string::npos) << words;
  }
}

TEST_F(OpenlistBinaryTest, ADamagedServerFileIsNamedOnStandardError) {
  WriteHostFile(dir.File("bad.txt"), "server FS1\nstation 5\nstation 500\n");
  run.environment = {{"NETWARE_SERVER", dir.File("bad.txt")}};
  const BinaryOutcome o = RunBinary(run);
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.output, "");
  EXPECT_EQ(o.errors, "openlist: NETWARE_SERVER file " + dir.File("bad.txt") +
                          ", line 3: expected: station NUMBER (1-100)\n");
}

TEST_F(OpenlistBinaryTest, AKeyScriptThatCannotBeReadIsNamedAfterTheProgramsName) {
  run.environment = {{"NETWARE_SERVER", example}, {"DOS_KEYS", dir.File("no-keys.txt")}};
  const BinaryOutcome o = RunBinary(run);
  EXPECT_EQ(o.status, 2);
  // The server file is a good one, so empty output shows that the key script is opened before any
  // of the listing is written.
  EXPECT_EQ(o.output, "");
  EXPECT_EQ(o.errors, "openlist: DOS_KEYS=" + dir.File("no-keys.txt") +
                          ": cannot read the key script: No such file or directory\n");
}

TEST_F(OpenlistBinaryTest, PagingTakesKeysFromTheScriptOrStandardInput) {
  WriteHostFile(dir.File("keys.txt"), "# one key for the one page break\n{ENTER}\n");
  const std::string summary = "1 Connection, 25 Files.\n";
  run.environment = {{"NETWARE_SERVER", LongServer()}, {"DOS_KEYS", dir.File("keys.txt")}};
  BinaryOutcome o = RunBinary(run);
  EXPECT_EQ(o.status, 0);
  EXPECT_TRUE(o.output.ends_with(summary)) << o.output;

  run.environment = {{"NETWARE_SERVER", LongServer()}, {"DOS_KEYS", ""}};
  // Any key turns the page, not just Enter.
  run.input = "x";
  o = RunBinary(run);
  EXPECT_EQ(o.status, 0);
  EXPECT_TRUE(o.output.ends_with(summary)) << o.output;

  run.input = "";  // the end of the keys at the prompt ends the program there
  // The environment is still that of the run before; only the input differs.
  o = RunBinary(run);
  EXPECT_EQ(o.status, 0);
  EXPECT_TRUE(o.output.ends_with("f21\nPress any key to continue...")) << o.output;
}

TEST_F(OpenlistBinaryTest, AHangUpAtThePromptEndsAtOnce) {
  for (int signal : {SIGTERM, SIGHUP}) {
    run.environment = {{"NETWARE_SERVER", LongServer()}, {"DOS_KEYS", ""}};
    run.signalAfter = "Press any key to continue...";
    run.signal = signal;
    const BinaryOutcome o = RunBinary(run);
    EXPECT_EQ(o.status, 0) << signal;
    // Unlike Ctrl-C, these signals add nothing after the prompt, not even a line end, and leave
    // the status at 0.
    EXPECT_TRUE(o.output.ends_with(run.signalAfter)) << o.output;
  }
}

}  // namespace
}  // namespace tf
