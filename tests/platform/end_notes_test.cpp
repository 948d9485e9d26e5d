// The notes a full-screen program leaves on standard error once its terminal is
// restored.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/host/run_program.h"
#include "platform/dos/end_notes.h"
#include "tests/support/test_dos.h"

namespace tf {
namespace {

TEST(EndNotes, EachKindIsSaidOnceInTheOrderFirstNoted) {
  EndNotes n;
  EXPECT_EQ(n.Text("tfd"), "");
  n.Set("printer", "printed to LPT1.PRN");
  n.Set("data folder", "no ledger in /books");
  n.Set("printer", "printed to report.prn");  // replaced where it stood
  EXPECT_TRUE(n.Has("printer"));
  EXPECT_EQ(n.Text("tfd"), "tfd: printed to report.prn\ntfd: no ledger in /books\n");
  EXPECT_EQ(n.Text(""), "printed to report.prn\nno ledger in /books\n");
  n.Drop("printer");
  n.Drop("never noted");
  EXPECT_FALSE(n.Has("printer"));
  EXPECT_EQ(n.Text("tfdstart"), "tfdstart: no ledger in /books\n");
}

// Standard error of the test process, caught in a file for the length of one run.
class CaughtStandardError {
 public:
  CaughtStandardError() : path_(dir_.File("stderr.txt")) {
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
  }
  ~CaughtStandardError() { Release(); }
  std::string Text() {
    Release();
    return ReadHostFile(path_);
  }

 private:
  void Release() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    saved_ = -1;
  }
  TempDir dir_;
  std::string path_;
  int saved_ = -1;
};

TEST(EndNotes, RunProgramWritesThemAfterTheRunWithTheProgramsName) {
  TempDir dir;
  WriteHostFile(dir.File("keys.txt"), "x");
  ::setenv("DOS_KEYS", dir.File("keys.txt").c_str(), 1);
  CaughtStandardError caught;
  const int status = RunProgram("tfd", [](Dos& dos) {
    dos.endNotes.Set("first", "one thing");
    dos.endNotes.Set("second", "another");
    for (;;) ReadKeyByte(dos);  // the end of the keys ends the run as a hang-up
  });
  const std::string text = caught.Text();
  ::unsetenv("DOS_KEYS");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(text, "tfd: one thing\ntfd: another\n");
}

}  // namespace
}  // namespace tf
