/*
 * Checks how output written through a stdio stream is judged a success or a failure. WriteAll
 * hands text to the stream, and its true means only that the stream took it. CloseOutput gives the
 * final verdict and, on failure, prints one line of program, output name and reason to standard
 * error. Each test captures standard error before opening its stream and compares the text
 * exactly.
 */
#include "platform/host/output_check.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

namespace tf {
namespace {

TEST(OutputCheck, AFullDeviceIsAFailureNamedOnStandardError) {
  testing::internal::CaptureStderr();  // before the write: capturing flushes every stream
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  EXPECT_TRUE(WriteAll(full, "a line that the buffer takes\n"));  // the fault shows at the flush
  EXPECT_FALSE(CloseOutput(full, "jrnlinfo", "standard output"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "jrnlinfo: standard output: No space left on device\n");
}

TEST(OutputCheck, AFileThatTookEverythingIsNoFailure) {
  const std::string path = (std::filesystem::temp_directory_path() / "output_check_test.txt").string();
  testing::internal::CaptureStderr();
  std::FILE* out = std::fopen(path.c_str(), "w");
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(WriteAll(out, "written\n"));
  EXPECT_TRUE(CloseOutput(out, "makeledger", path));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // Seven letters and a newline make 8 bytes. The size is read after CloseOutput because until
  // then they may still sit in the stream's buffer.
  EXPECT_EQ(std::filesystem::file_size(path), 8u);
  std::filesystem::remove(path);
}

TEST(OutputCheck, AWriteThatFailedPastTheStreamFailsTheOutputForItsReason) {
  const std::string path = (std::filesystem::temp_directory_path() / "output_check_past.txt").string();
  testing::internal::CaptureStderr();
  std::FILE* out = std::fopen(path.c_str(), "w");
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(WriteAll(out, "the stream itself took this\n"));
  // The file itself took the text; the error number passed last is what makes the result false and
  // supplies the reason.
  EXPECT_FALSE(CloseOutput(out, "openlist", "standard output", ENOSPC));
  EXPECT_EQ(ReportOutputFailure("nbroster", "/tmp/NBROSTER.FIL", "not closed (DOS error 5)"), OutputFailedStatus);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "openlist: standard output: No space left on device\n"
            "nbroster: /tmp/NBROSTER.FIL: not closed (DOS error 5)\n");
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace tf
