// Multi-station mode in process: the panel, the signal seen or given, and what a
// hang-up leaves of the queue file.
#include <gmock/gmock.h>

#include "tests/ioprobe/probe_rig.h"

namespace tf {
namespace {

// The test clock, with a look at each pause of the multi-station wait.
class PollClock : public Clock {
 public:
  explicit PollClock(Clock& inner) : inner_(inner) {}
  DosDateTime Now() override { return inner_.Now(); }
  uint32_t Ticks() override { return inner_.Ticks(); }
  void Delay(int ms) override {
    inner_.Delay(ms);
    if (ms == 55 && onPoll) onPoll(++polls);
  }
  std::function<void(int)> onPoll;
  int polls = 0;

 private:
  Clock& inner_;
};

struct StationRig : ProbeRig {
  StationRig() : clock(t.clock) { t.dos.clock = &clock; }
  ~StationRig() { EndOtherStation(); }
  // Another station's signal: the queue file, held as its station holds it.
  void AnotherStationsSignal(std::string_view content = "") {
    WriteHostFile(t.File("TESTFILE.QUE"), content);
    ASSERT_TRUE(t.posix->Open(QueueFileName, OpenMode::ReadWrite, otherStation).ok());
    ASSERT_TRUE(LockWholeFile(*t.posix, otherStation, FileLock::Exclusive).ok());
  }
  void EndOtherStation() {
    if (otherStation.isOpen()) t.posix->Close(otherStation);
  }
  // What another station's look finds: a lock on the queue file.
  bool QueueFileHeld() {
    FileHandle h;
    if (!t.posix->Open(QueueFileName, OpenMode::ReadOnly, h).ok()) return false;
    const bool held = LockWholeFile(*t.posix, h, FileLock::Shared).code == DosLockViolation;
    t.posix->Close(h);
    return held;
  }
  PollClock clock;
  FileHandle otherStation;
};

TEST(IoprobeStations, PanelOverTheMenuAndEscBringsTheScreenBack) {
  ProbeRig plain;
  plain.Run("");
  StationRig r;
  Screen during;
  r.clock.onPoll = [&](int poll) {
    if (poll == 1) during = r.t.dos.screen, r.t.Keys("{ESC}");
  };
  r.Run("{F2}");
  for (int row = 1; row <= ScreenRows; ++row) {
    for (int column = 1; column <= ScreenColumns; ++column) {
      const Cell a = r.t.dos.screen.At(column, row), b = plain.t.dos.screen.At(column, row);
      ASSERT_TRUE(a.ch == b.ch && a.attr == b.attr) << "row " << row << " column " << column;
    }
  }
  EXPECT_EQ(r.Tones(BuzzMs), 4);
  auto text = [&](int row, int column, size_t n) { return RowBytes(during, row + 1).substr(column, n); };
  auto attr = [&](int row, int column) { return during.At(column + 1, row + 1).attr; };
  EXPECT_EQ(text(10, 22, 36), "\xcd\xcd\xcd  MULTI-STATION TESTING MODE  \xcd\xcd\xcd");
  EXPECT_EQ(attr(10, 22), ProbeRig::Colour(11, 6));
  const char* lines[] = {"This mode is to allow mulitple stations", "to run the I/O tests at the same time.",
                         "All stations to participate in the test", "should be set into this mode (pressing",
                         "<F2> from the main screen).  To begin", "testing, press <F1> from the last work",
                         "station activated.  All stations will", "then start testing.  <ESC> WILL ABORT !"};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(text(13 + i, 21, std::string(lines[i]).size()), lines[i]);
  EXPECT_EQ(attr(13, 21), ProbeRig::Colour(15, 6));
  EXPECT_EQ(text(8, 15, 1) + text(8, 65, 1) + text(22, 15, 1) + text(22, 65, 1), "\xc9\xbb\xc8\xbc");
  EXPECT_EQ(attr(22, 40), ProbeRig::Colour(15, 4));
  EXPECT_EQ(attr(21, 64), ProbeRig::Colour(15, 6));
  EXPECT_TRUE(r.files.transfers.empty());
}

TEST(IoprobeStations, AnotherStationsSignalStartsTheTestAndIsLeftAlone) {
  StationRig r;
  r.clock.onPoll = [&](int poll) {
    if (poll == 3) r.AnotherStationsSignal();
  };
  r.Run("{F2}");
  EXPECT_EQ(r.Sizes(true).size(), 1000u);
  EXPECT_EQ(r.Text(24, 2, 24), "Continue Testing ? (Y/N)");
  EXPECT_TRUE(r.HostFile("TESTFILE.QUE"));
}

TEST(IoprobeStations, F1GivesTheSignalForTheRunAndTakesItAwayAfter) {
  StationRig r;
  bool queueDuringRun = false, heldDuringRun = true;
  r.files.onTransfer = [&] {
    queueDuringRun = queueDuringRun || r.HostFile("TESTFILE.QUE");
    // Held by this station for the whole run, so the others take it for a live round.
    heldDuringRun = heldDuringRun && r.QueueFileHeld();
  };
  r.clock.onPoll = [&](int poll) {
    if (poll == 2) r.t.Keys("x{F1}");
  };
  r.Run("{F2}");
  EXPECT_TRUE(queueDuringRun);
  EXPECT_TRUE(heldDuringRun);
  EXPECT_EQ(r.Sizes(true).size(), 1000u);
  EXPECT_FALSE(r.queueAtEnd);  // gone before the question waits
  EXPECT_FALSE(r.HostFile("TESTFILE.QUE"));
  EXPECT_FALSE(r.HostFile("TESTQ001.NEW"));  // the draft it was made as
}

// A station that waits holds the wait file shared; the signal stands until it has let
// go, however soon the signalling station's own test ends.
TEST(IoprobeStations, TheSignalStaysUntilNoStationWaits) {
  StationRig r;
  FileHandle waiting;
  WriteHostFile(r.t.File("TESTFILE.WAI"), "");
  ASSERT_TRUE(r.t.posix->Open(WaitFileName, OpenMode::ReadWrite, waiting).ok());
  ASSERT_TRUE(LockWholeFile(*r.t.posix, waiting, FileLock::Shared).ok());
  int pollsAfterTheRun = 0;
  bool heldMeanwhile = true;
  r.clock.onPoll = [&](int) {
    if (r.files.transfers.empty()) return;  // the look before F1
    heldMeanwhile = heldMeanwhile && r.QueueFileHeld();
    if (++pollsAfterTheRun == 3) r.t.posix->Close(waiting);  // the other station starts
  };
  r.Run("{F2}{F1}");
  EXPECT_EQ(r.Sizes(true).size(), 1000u);
  EXPECT_EQ(pollsAfterTheRun, 3);  // the look after that pause finds nobody waiting
  EXPECT_TRUE(heldMeanwhile);
  EXPECT_FALSE(r.queueAtEnd);
  EXPECT_FALSE(r.HostFile("TESTFILE.WAI"));
}

TEST(IoprobeStations, F1WhenTheSignalIsAlreadyThereDoesNotTakeItOver) {
  StationRig r;
  r.AnotherStationsSignal("another station's");
  r.Run("{F2}{F1}");
  EXPECT_EQ(r.Sizes(true).size(), 1000u);
  EXPECT_EQ(ReadHostFile(r.t.File("TESTFILE.QUE")), "another station's");
}

TEST(IoprobeStations, AQueueFileNobodyHoldsIsStaleRemovedAndANewRoundBegins) {
  StationRig r;
  WriteHostFile(r.t.File("TESTFILE.QUE"), "left by a station that died");
  bool goneBeforeTheSignal = false;
  r.clock.onPoll = [&](int poll) {
    if (poll == 1) goneBeforeTheSignal = !r.HostFile("TESTFILE.QUE");
    if (poll == 3) r.AnotherStationsSignal();
  };
  r.Run("{F2}");
  EXPECT_TRUE(goneBeforeTheSignal);
  EXPECT_EQ(r.clock.polls, 3);  // it waited for the new round's signal
  EXPECT_EQ(r.Sizes(true).size(), 1000u);
  EXPECT_TRUE(r.HostFile("TESTFILE.QUE"));  // the live one is left alone
}

TEST(IoprobeStations, F1OverAStaleQueueFileGivesANewSignal) {
  StationRig r;
  WriteHostFile(r.t.File("TESTFILE.QUE"), "left by a station that died");
  bool heldDuringRun = false;
  r.files.onTransfer = [&] { heldDuringRun = r.QueueFileHeld(); };
  r.Run("{F2}{F1}");
  EXPECT_EQ(r.Sizes(true).size(), 1000u);
  EXPECT_TRUE(heldDuringRun);
  EXPECT_FALSE(r.HostFile("TESTFILE.QUE"));
}

TEST(IoprobeStations, TheQueueFileLooksLiveOnlyWhileSomeoneHoldsIt) {
  StationRig r;
  Probe p(r.t.dos);
  EXPECT_EQ(LookAtQueueFile(p), QueueState::Absent);
  r.AnotherStationsSignal();
  EXPECT_EQ(LookAtQueueFile(p), QueueState::Live);
  EXPECT_TRUE(r.HostFile("TESTFILE.QUE"));
  r.EndOtherStation();
  EXPECT_EQ(LookAtQueueFile(p), QueueState::Stale);
  EXPECT_FALSE(r.HostFile("TESTFILE.QUE"));
}

TEST(IoprobeStations, HangUpAtAnErrorLeavesNoQueueFileThisStationCreated) {
  StationRig r;
  // A read run first: the error window waits with the queue file open; the keys end.
  r.Run("222{ENTER}1{ENTER}{F2}{F1}");
  EXPECT_EQ(r.Text(7, 20, 34), "YOU MUST PERFORM A WRITE OPERATION");
  EXPECT_TRUE(r.queueAtEnd);
  EXPECT_FALSE(r.HostFile("TESTFILE.QUE"));
  EXPECT_FALSE(r.HostFile("TESTFILE.001"));
}

TEST(IoprobeStations, HangUpWhileWaitingLeavesOthersQueueFileAndRemovesTheTestFile) {
  StationRig r;
  r.clock.onPoll = [&](int poll) {
    if (poll == 2) {
      r.AnotherStationsSignal();
      r.t.Keys("{ESC}");
    }
  };
  // Esc wins over a signal seen at the same look; the keys then end at the menu.
  r.Run("{F2}");
  EXPECT_TRUE(r.files.transfers.empty());
  EXPECT_TRUE(r.HostFile("TESTFILE.QUE"));
  EXPECT_FALSE(r.HostFile("TESTFILE.001"));
}

}  // namespace
}  // namespace tf
