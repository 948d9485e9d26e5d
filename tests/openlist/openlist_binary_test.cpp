// The real program over the repository's example server file and files of its own.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/binary_run.h"
#include "tests/support/test_dos.h"

namespace tf {
namespace {

const std::string Heading =
    "\n Con  User              Files\n"
    " ----------------------------------------\n";

// The example file's listing, the marker left to the caller.
std::string ExampleListing(const std::string& marker) {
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
    if (run.program.empty() || source == nullptr) GTEST_SKIP() << "TF_BIN_DIR and TF_SOURCE_DIR are set by ctest";
    example = std::string(source) + "/openlist/example-server.txt";
    run.directory = dir.path();
  }

  // A server file whose connection 3 has more files than a page holds.
  std::string LongServer() {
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
  run.outputTo = "/dev/full";
  const BinaryOutcome o = RunBinary(run);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.errors, "openlist: standard output: No space left on device\n");
}

TEST_F(OpenlistBinaryTest, WithoutAServerFileThereIsNoNetwork) {
  run.environment = {{"NETWARE_SERVER", ""}};
  const BinaryOutcome o = RunBinary(run);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.output, "\aOPENLIST must be run on a Novell network.\n");
}

TEST_F(OpenlistBinaryTest, ADamagedServerFileIsNamedOnStandardError) {
  WriteHostFile(dir.File("bad.txt"), "server FS1\nstation 5\nstation 500\n");
  run.environment = {{"NETWARE_SERVER", dir.File("bad.txt")}};
  const BinaryOutcome o = RunBinary(run);
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.output, "");
  EXPECT_EQ(o.errors, "NETWARE_SERVER file " + dir.File("bad.txt") +
                          ", line 3: expected: station NUMBER (1-100)\n");
}

TEST_F(OpenlistBinaryTest, PagingTakesKeysFromTheScriptOrStandardInput) {
  WriteHostFile(dir.File("keys.txt"), "# one key for the one page break\n{ENTER}\n");
  const std::string summary = "1 Connection, 25 Files.\n";
  run.environment = {{"NETWARE_SERVER", LongServer()}, {"DOS_KEYS", dir.File("keys.txt")}};
  BinaryOutcome o = RunBinary(run);
  EXPECT_EQ(o.status, 0);
  EXPECT_TRUE(o.output.ends_with(summary)) << o.output;

  run.environment = {{"NETWARE_SERVER", LongServer()}, {"DOS_KEYS", ""}};
  run.input = "x";
  o = RunBinary(run);
  EXPECT_EQ(o.status, 0);
  EXPECT_TRUE(o.output.ends_with(summary)) << o.output;

  run.input = "";  // the end of the keys at the prompt ends the program there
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
    EXPECT_TRUE(o.output.ends_with(run.signalAfter)) << o.output;
  }
}

}  // namespace
}  // namespace tf
