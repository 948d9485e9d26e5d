// --version: the suite's own version and the version whose screens and files it keeps.
#include <gtest/gtest.h>

#include "platform/host/program_info.h"

namespace tf {
namespace {

TEST(ProgramInfo, VersionSaysTheSuitesVersionAndTheScreensKept) {
  const std::string suite(SuiteVersion());
  ASSERT_FALSE(suite.empty());
  EXPECT_NE(suite, "1.11");
  EXPECT_EQ(VersionText("tfd"),
            "tfd (Tallyfold suite) " + suite + "\nThe screens, keys and data files of Tallyfold 1.11, as they were.\n");
  // rfind from position 0 can match only at the very start, so 0 means the text begins with this
  // whole line.
  EXPECT_EQ(VersionText("nbroster").rfind("nbroster (Tallyfold suite) " + suite + "\n", 0), 0u);
}

TEST(ProgramInfo, VersionIsAnsweredBeforeAnythingElse) {
  const char* arguments[] = {"jrnlinfo", "TR00001.TFD", "--version", "--", "--help"};
  const ProgramHelp help{"jrnlinfo", "jrnlinfo [FILE]", "purpose", "details"};
  testing::internal::CaptureStdout();
  // The count must match the array, which has no closing null pointer. --version is answered
  // although a file name stands before it and --help after it.
  const std::optional<int> status = AnswerHelpOrVersion(5, const_cast<char**>(arguments), help);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, VersionText("jrnlinfo"));
}

}  // namespace
}  // namespace tf
