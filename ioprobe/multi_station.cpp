// Multi-station mode: every station waits until one of them creates the queue file in
// the root of the shared drive, then all start their tests. The station that created
// it holds a lock on it for its test, so one that nobody holds is a dead station's.
#include "ioprobe/ioprobe.h"

namespace tf {

namespace {

constexpr int PollMs = 55;  // one clock tick between looks at the shared folder

void ShowMultiStationPanel(Probe& p) {
  for (int row = 8; row <= 21; ++row) WriteAt(p, row, 15, std::string(50, ' '), 15, 6);
  DoubleFrame(p, 8, 15, 22, 65, 15, 4);
  const std::string rule(3, '\xcd');
  WriteAt(p, 10, 22, rule + "  MULTI-STATION TESTING MODE  " + rule, 11, 6);
  static constexpr const char* lines[] = {
      "This mode is to allow mulitple stations", "to run the I/O tests at the same time.",
      "All stations to participate in the test", "should be set into this mode (pressing",
      "<F2> from the main screen).  To begin",  "testing, press <F1> from the last work",
      "station activated.  All stations will",  "then start testing.  <ESC> WILL ABORT !",
  };
  int row = 13;
  for (const char* line : lines) WriteAt(p, row++, 21, line, 15, 6);
}

// This station's draft of the queue file: "\TESTQnnn.NEW", after its test file.
std::string DraftName(const Probe& p) {
  const size_t dot = p.testFileName.find('.');
  return "\\TESTQ" + (dot == std::string::npos ? std::string("000") : p.testFileName.substr(dot + 1)) + ".NEW";
}

// The queue file appears with its lock already held: it is made under a name of this
// station's own, locked, and renamed, so no station can find it unheld and remove it.
// Without the file the others cannot see the signal, but this station still runs.
void GiveTheSignal(Probe& p) {
  const std::string draft = DraftName(p);
  if (!p.queueLock.Take(p.dos, draft, FileLock::Exclusive, true).ok()) return;
  if (DosRename(p.dos, draft, QueueFileName).ok()) {
    p.createdQueue = true;
    return;
  }
  // Refused when another station's signal came first: this station joins that round.
  DosDelete(p.dos, draft);
  p.queueLock.Release();
}

}  // namespace

QueueState LookAtQueueFile(Probe& p) {
  HeldLock look;
  const DosResult r = look.Take(p.dos, QueueFileName, FileLock::Shared);
  // One that cannot be opened is there all the same, and may be held.
  if (r.code == DosLockViolation || r.code == DosAccessDenied) return QueueState::Live;
  if (!r.ok()) return QueueState::Absent;
  // Removed only while this station holds it alone, so never under a live station.
  if (look.Change(FileLock::Exclusive).ok()) DosDelete(p.dos, QueueFileName);
  return QueueState::Stale;
}

bool WaitForAllStations(Probe& p) {
  const SavedScreen saved = SaveScreen(p);
  ShowMultiStationPanel(p);
  for (int i = 0; i < 4; ++i) Buzz(p);
  bool signalled = false;
  for (;;) {
    const int key = KeyPressed(p.dos) ? ReadProbeKey(p) : 0;
    if (key == KeyEscape) break;
    // The signal is looked for before F1 makes one, so a station never takes
    // another's queue file for its own.
    signalled = LookAtQueueFile(p) == QueueState::Live;
    if (!signalled && key == KeyF1) {
      GiveTheSignal(p);
      signalled = true;
    }
    if (signalled) break;
    Delay(p.dos, PollMs);
  }
  RestoreScreen(p, saved);
  return signalled;
}

void ReleaseQueueFile(Probe& p) {
  if (!p.createdQueue) return;
  // Removed while still held, so that no station finds it unheld in between; a server
  // that refuses to remove an open file has it removed once it is closed.
  const bool removed = DosDelete(p.dos, QueueFileName).ok();
  p.queueLock.Release();
  if (!removed) DosDelete(p.dos, QueueFileName);
  p.createdQueue = false;
}

}  // namespace tf
