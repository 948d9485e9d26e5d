#include "platform/host/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>

#include "tests/support/test_dos.h"

namespace tf {
namespace {

std::string Replace(const std::string& path, const std::string& bytes) {
  ReplacedFile file;
  if (!file.Open(path)) return "not opened";
  std::fputs(bytes.c_str(), file.stream());
  return file.Finish("test") ? "" : "not finished";
}

// The new content takes the place of the file a link leads to, with that file's mode;
// a device is written in place, never renamed over.
TEST(ReplacedFile, ReplacesWhatTheLinkLeadsToAndWritesADeviceInPlace) {
  TempDir dir;
  WriteHostFile(dir.File("report.prn"), "last month");
  ::chmod(dir.File("report.prn").c_str(), 0640);
  std::filesystem::create_symlink("report.prn", dir.File("latest.prn"));
  EXPECT_EQ(Replace(dir.File("latest.prn"), "this month"), "");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("latest.prn")));
  EXPECT_EQ(ReadHostFile(dir.File("report.prn")), "this month");
  struct stat st {};
  ASSERT_EQ(::stat(dir.File("report.prn").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);  // no temporary file left

  // A null device of the test's own (root makes one), so a fault harms nothing else.
  const std::string null = dir.File("null");
  if (::mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) GTEST_SKIP() << "no device node without root";
  EXPECT_EQ(Replace(null, "gone"), "");
  ASSERT_EQ(::stat(null.c_str(), &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// Given up before Finish, the old file stays and the temporary one goes.
TEST(ReplacedFile, AnAbandonedFileLeavesTheOldOne) {
  TempDir dir;
  WriteHostFile(dir.File("report.prn"), "last month");
  {
    ReplacedFile file;
    ASSERT_TRUE(file.Open(dir.File("report.prn")));
    std::fputs("half of this", file.stream());
  }
  EXPECT_EQ(ReadHostFile(dir.File("report.prn")), "last month");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

}  // namespace
}  // namespace tf
