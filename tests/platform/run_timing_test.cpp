// What a program that times its own work needs of the platform: the clock's elapsed
// time at full resolution, the host's reason for a failed operation, and SIGINT noted
// as a hang-up while no key is read.
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <cstdlib>

#include "tests/support/test_dos.h"

namespace tf {
namespace {

TEST(ElapsedTime, TheRealClockIsMonotonicAtFullResolution) {
  RealClock clock;
  const int64_t first = clock.ElapsedNanoseconds();
  int64_t last = first;
  for (int i = 0; i < 1000; ++i) {
    const int64_t now = clock.ElapsedNanoseconds();
    EXPECT_GE(now, last);
    last = now;
  }
  clock.Delay(2);
  // Two milliseconds, far below the 55 ms of a tick, are seen.
  EXPECT_GE(clock.ElapsedNanoseconds() - first, 2'000'000);
  EXPECT_LT(clock.ElapsedNanoseconds() - first, 2'000'000'000);
}

TEST(ElapsedTime, TheVirtualClockStandsStillButForDelays) {
  VirtualClock clock(DosDateTime{1989, 6, 15, 4, 10, 0, 0, 0});
  const int64_t start = clock.ElapsedNanoseconds();
  EXPECT_EQ(clock.ElapsedNanoseconds(), start);
  clock.Delay(250);
  EXPECT_EQ(clock.ElapsedNanoseconds() - start, 250'000'000);
  clock.Advance(1000);
  EXPECT_EQ(clock.ElapsedNanoseconds() - start, 1'250'000'000);
}

TEST(ElapsedTime, AClockOfItsOwnHasTheTickCountsTime) {
  struct TickOnly : Clock {
    DosDateTime Now() override { return {}; }
    uint32_t Ticks() override { return ticks; }
    void Delay(int) override {}
    uint32_t ticks = 0;
  } clock;
  // 180 ticks are 9.886 seconds at 1193180 / 65536 a second; the last before midnight
  // 86399.9, beyond what a product of the ticks and 65536 x 10^9 could hold.
  for (uint32_t ticks : {0u, 180u, 0x1800AFu}) {
    clock.ticks = ticks;
    EXPECT_NEAR(clock.ElapsedNanoseconds() / 1e9, ticks * 65536.0 / 1193180, 1e-9) << ticks;
  }
}

TEST(FailureReason, TheHostsWordsWhenItGaveAnErrorElseTheDosCodes) {
  EXPECT_EQ(DosResultReason(DosResultFromErrno(EACCES, true)), "Permission denied");
  EXPECT_EQ(DosResultReason(DosResultFromErrno(EROFS, true)), "Read-only file system");
  EXPECT_EQ(DosResultReason(DosResult{DosAccessDenied}), "access denied");
  EXPECT_EQ(DosResultReason(DosResult{DosPathNotFound}), "path not found");
  EXPECT_EQ(DosResultReason(DosResult{CriticalNotReady + 19}), "drive not ready");
  EXPECT_EQ(DosResultReason(DosResult{101}), "DOS error 101");
}

TEST(FailureReason, CreatingThroughAMissingFolderOrOverAFolderSaysWhy) {
  TestDos t;
  ::mkdir(t.File("FOLDER").c_str(), 0755);
  ASSERT_EQ(::symlink(t.File("gone/x").c_str(), t.File("LINK.DAT").c_str()), 0);
  FileHandle h;
  EXPECT_EQ(DosResultReason(DosCreate(t.dos, "FOLDER", h)), "Is a directory");
  EXPECT_EQ(DosResultReason(DosCreate(t.dos, "LINK.DAT", h)), "No such file or directory");
}

TEST(FailureReason, AFailedCriticalErrorKeepsTheHostsReason) {
  TestDos t;
  // EROFS: DOS would have called the handler; with none the operation fails with 19.
  t.files->FailNth(FaultInjectingFileSystem::Op::Create, "A.DAT", 1, DosResultFromErrno(EROFS, true));
  t.dos.criticalErrorHandler = nullptr;
  FileHandle h;
  const DosResult r = DosCreate(t.dos, "A.DAT", h);
  EXPECT_EQ(r.code, 19);
  EXPECT_EQ(DosResultReason(r), "Read-only file system");
}

// In a child: a hang-up noted stays noted for the rest of the process.
void ExpectInAChild(const std::function<bool()>& body) {
  EXPECT_EXIT(std::exit(body() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST(InterruptKey, SigintIsAHangUpOnlyInsideTheScope) {
  ExpectInAChild([] {
    TestDos t;
    {
      InterruptKeyScope scope(t.dos);
      ::raise(SIGINT);
    }
    return HangUpPending();
  });
  // Outside it SIGINT does what it did.
  EXPECT_EXIT(
      {
        TestDos t;
        { InterruptKeyScope scope(t.dos); }
        ::raise(SIGINT);
        std::exit(0);
      },
      ::testing::KilledBySignal(SIGINT), "");
}

TEST(InterruptKey, AnIgnoredSigintStaysIgnored) {
  ExpectInAChild([] {
    ::signal(SIGINT, SIG_IGN);
    TestDos t;
    {
      InterruptKeyScope scope(t.dos);
      ::raise(SIGINT);
    }
    return !HangUpPending();
  });
}

}  // namespace
}  // namespace tf
