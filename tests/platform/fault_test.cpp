/*
 * Checks the file system wrapper that makes chosen operations fail and counts transfers. A fault
 * is set by operation, file name and position, then triggered through the ordinary Dos calls, so
 * the tests also show what a caller sees: a plain code, or a critical error passed to the handler.
 * Two files are open from SetUp on, one to take the fault and one to show that others are
 * untouched.
 */
#include <gtest/gtest.h>

#include "tests/support/test_dos.h"

namespace tf {
namespace {

using Op = FaultInjectingFileSystem::Op;

class FaultTest : public testing::Test {
 protected:
  void SetUp() override {
    WriteHostFile(t.File("LEDGER.TFD"), std::string(100, 'L'));
    WriteHostFile(t.File("INDEX.TFD"), std::string(100, 'I'));
    ASSERT_TRUE(DosOpen(t.dos, "LEDGER.TFD", OpenMode::ReadWrite, ledger).ok());
    // The name differs from the stored one in case and drive prefix but reaches the same file.
    ASSERT_TRUE(DosOpen(t.dos, "C:index.tfd", OpenMode::ReadWrite, index).ok());
  }
  // A test may have closed a handle already; the second close then only returns a code, which is
  // ignored.
  void TearDown() override {
    DosClose(t.dos, ledger);
    DosClose(t.dos, index);
  }
  // Reads 10 bytes from the start each time, which the byte totals below rely on.
  DosResult Read(FileHandle& h, size_t* got = nullptr) {
    uint8_t b[10];
    size_t n = 0;
    DosResult r = DosRead(t.dos, h, 0, b, n);
    if (got) *got = n;
    return r;
  }
  DosResult Write(FileHandle& h, size_t size = 4) {
    std::vector<uint8_t> b(size, 'w');
    size_t put = 0;
    return DosWrite(t.dos, h, 0, b, put);
  }
  TestDos t;
  FileHandle ledger, index;
};

TEST_F(FaultTest, TheNthOperationOnThatFileFailsOnce) {
  Read(ledger);  // before the fault is set: not counted
  // The count starts when the fault is set, so the third read from now fails: 0, 0, the fault, 0.
  // The -1 means no critical error.
  t.files->FailNth(Op::Read, "ledger.tfd", 3, DosResult{DosReadPastEnd, -1});
  std::vector<int> codes;
  for (int i = 0; i < 4; ++i) {
    codes.push_back(Read(ledger).code);
    Read(index);  // another file does not move the count
    Write(ledger);  // nor does another kind of operation
  }
  EXPECT_EQ(codes, (std::vector<int>{0, 0, DosReadPastEnd, 0}));
}

TEST_F(FaultTest, OpenCreateAndCloseFaults) {
  // Only the last part of the name is matched, so this also hits SCR.TFD in the current directory.
  t.files->FailNth(Op::Open, "\\SUB\\SCR.TFD", 1, DosResult{DosAccessDenied, -1});
  t.files->FailNth(Op::Create, "TRANJRNL.TFD", 2, DosResult{DosPathNotFound, -1});
  t.files->FailNth(Op::Close, "INDEX.TFD", 1, DosResult{DosDiskWriteError, -1});
  WriteHostFile(t.File("SCR.TFD"), "s");
  FileHandle h;
  EXPECT_EQ(DosOpen(t.dos, "SCR.TFD", OpenMode::ReadOnly, h).code, DosAccessDenied);
  EXPECT_FALSE(h.isOpen());
  EXPECT_TRUE(DosOpen(t.dos, "SCR.TFD", OpenMode::ReadOnly, h).ok());
  DosClose(t.dos, h);
  EXPECT_TRUE(DosCreate(t.dos, "TRANJRNL.TFD", h).ok());
  DosClose(t.dos, h);
  EXPECT_EQ(DosCreate(t.dos, "TRANJRNL.TFD", h).code, DosPathNotFound);
  EXPECT_EQ(DosClose(t.dos, index).code, DosDiskWriteError);
  EXPECT_FALSE(index.isOpen());  // the handle is released all the same
}

TEST_F(FaultTest, CriticalFaultLastsItsTimesAndARetryAfterwardsSucceeds) {
  // From the second write on, three attempts fail. Retries count as attempts: the second call
  // fails three times, calls the handler each time and succeeds on its fourth try.
  t.files->FailNth(Op::Write, "LEDGER.TFD", 2, DosResult{0, CriticalWriteFault}, 3);
  int handlerCalls = 0;
  t.dos.criticalErrorHandler = [&](const CriticalErrorInfo& info) {
    ++handlerCalls;
    EXPECT_EQ(info.code, CriticalWriteFault);
    EXPECT_EQ(info.drive, 2);  // C
    return CriticalAction::Retry;
  };
  EXPECT_TRUE(Write(ledger).ok());
  EXPECT_EQ(handlerCalls, 0);
  EXPECT_TRUE(Write(ledger).ok());
  EXPECT_EQ(handlerCalls, 3);
  EXPECT_EQ(t.FileBytes("LEDGER.TFD").substr(0, 4), "wwww");

  t.dos.criticalErrorHandler = nullptr;
  t.files->FailNth(Op::Read, "LEDGER.TFD", 1, DosResult{0, CriticalReadFault}, 2);
  // Starts at a value the read could not return, so the 0 below proves that it was set.
  size_t got = 99;
  DosResult r = Read(ledger, &got);
  EXPECT_EQ(r.code, CriticalReadFault + 19);  // no handler: the DOS code, at once
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(Read(ledger).code, CriticalReadFault + 19);  // its second time
  EXPECT_TRUE(Read(ledger).ok());
}

TEST_F(FaultTest, TransfersAreCountedPerFileAndInTotal) {
  // Drops whatever was counted before this point.
  t.files->ResetCounts();
  Read(ledger);
  Read(ledger);
  Write(ledger, 6);
  Read(index);
  auto l = t.files->CountsFor("c:\\Ledger.Tfd");
  EXPECT_EQ(l.reads, 2u);
  EXPECT_EQ(l.bytesRead, 20u);
  EXPECT_EQ(l.writes, 1u);
  EXPECT_EQ(l.bytesWritten, 6u);
  EXPECT_EQ(t.files->CountsFor("INDEX.TFD").reads, 1u);
  EXPECT_EQ(t.files->CountsFor("OTHER.TFD").reads, 0u);
  auto total = t.files->TotalCounts();
  EXPECT_EQ(total.reads, 3u);
  EXPECT_EQ(total.bytesRead, 30u);
  EXPECT_EQ(total.writes, 1u);
  t.files->ResetCounts();
  EXPECT_EQ(t.files->TotalCounts().reads, 0u);
  EXPECT_EQ(t.files->CountsFor("LEDGER.TFD").writes, 0u);
}

TEST_F(FaultTest, DiskFreeCanBeSet) {
  t.files->SetDiskFree(12345);
  uint64_t bytes = 0;
  EXPECT_TRUE(DosDiskFree(t.dos, 'C', bytes).ok());
  EXPECT_EQ(bytes, 12345u);
  t.files->SetDiskFree(std::nullopt);
  DosDiskFree(t.dos, 'C', bytes);
  // Without the set figure the real one comes back, taken to differ from 12345.
  EXPECT_NE(bytes, 12345u);
}

// A backslash, a slash or a drive colon each end the part that is cut off.
TEST(FileKeyTest, LastComponentUpperCased) {
  EXPECT_EQ(FileKey("ledger.tfd"), "LEDGER.TFD");
  EXPECT_EQ(FileKey("C:\\DATA\\Index.Tfd"), "INDEX.TFD");
  EXPECT_EQ(FileKey("D:scr.tfd"), "SCR.TFD");
  EXPECT_EQ(FileKey("/tmp/x/tranjrnl.tfd"), "TRANJRNL.TFD");
}

}  // namespace
}  // namespace tf
