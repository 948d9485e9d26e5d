// Multi-station mode: every station waits until one of them creates the queue file in
// the root of the shared drive, then all start their tests. The station that created
// it holds a lock on it for its test, so one that nobody holds is a dead station's.
// The waiting stations hold shared locks on the wait file, and the queue file stays
// until none is left waiting, so a test shorter than a look's interval misses nobody.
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
  FileHandle h;
  if (!DosCreate(p.dos, draft, h).ok()) return;
  if (LockWholeFile(*p.dos.files, h, FileLock::Exclusive).ok() && DosRename(p.dos, draft, QueueFileName).ok()) {
    p.queueFile = h;
    p.createdQueue = true;
    return;
  }
  // A rename is refused when another station's signal came first: this station joins
  // that round.
  DosDelete(p.dos, draft);
  DosClose(p.dos, h);
}

// The queue file for a look: for reading and writing, so that a stale one can be locked
// for its removal; for reading only on a share that allows no more.
DosResult OpenQueueFile(Probe& p, FileHandle& h) {
  const DosResult r = DosOpen(p.dos, QueueFileName, OpenMode::ReadWrite, h);
  return r.code == DosAccessDenied ? DosOpen(p.dos, QueueFileName, OpenMode::ReadOnly, h) : r;
}

// The wait file, held shared; refused for a moment while a signalling station holds
// it alone to remove it, when the next look tries again.
void JoinTheWaiters(Probe& p) {
  FileHandle h;
  DosResult r = DosOpen(p.dos, WaitFileName, OpenMode::ReadWrite, h);
  if (r.code == DosFileNotFound) r = DosCreate(p.dos, WaitFileName, h);
  if (!r.ok()) return;  // a share without it: the stations start as they always did
  if (LockWholeFile(*p.dos.files, h, FileLock::Shared).ok()) {
    p.waitFile = h;
    return;
  }
  DosClose(p.dos, h);
}

// A station that came as a round's wait file was removed holds a file of no name: it
// joins the new one.
void StayAmongTheWaiters(Probe& p) {
  if (p.waitFile.isOpen() && FileThere(p.dos, WaitFileName)) return;
  if (p.waitFile.isOpen()) DosClose(p.dos, p.waitFile);
  JoinTheWaiters(p);
}

// Holds the wait file alone in `h`, so no station waits (or there is no such file);
// false while one still does.
bool NoStationWaits(Probe& p, FileHandle& h) {
  const DosResult r = DosOpen(p.dos, WaitFileName, OpenMode::ReadWrite, h);
  if (!r.ok()) return true;  // none, or one no station could have locked
  if (LockWholeFile(*p.dos.files, h, FileLock::Exclusive).ok()) return true;
  DosClose(p.dos, h);
  return false;
}

// Removed while held alone, so never from under a station that waits.
void RemoveWaitFile(Probe& p, FileHandle& h) {
  if (!h.isOpen()) return;
  DosDelete(p.dos, WaitFileName);
  DosClose(p.dos, h);
}

}  // namespace

void LeaveTheWaiters(Probe& p) {
  if (!p.waitFile.isOpen()) return;
  DosClose(p.dos, p.waitFile);
  FileHandle h;
  if (NoStationWaits(p, h)) RemoveWaitFile(p, h);
}

QueueState LookAtQueueFile(Probe& p) {
  FileHandle h;
  const DosResult r = OpenQueueFile(p, h);
  // One that cannot be opened is there all the same, and may be held.
  if (r.code == DosAccessDenied) return QueueState::Live;
  if (!r.ok()) return QueueState::Absent;
  // Held by its station, or on a file system without locks, where none can tell: live.
  QueueState state = QueueState::Live;
  if (LockWholeFile(*p.dos.files, h, FileLock::Shared).ok()) {
    state = QueueState::Stale;
    // Removed only while this station holds it alone, so never under a live station.
    if (LockWholeFile(*p.dos.files, h, FileLock::Exclusive).ok()) DosDelete(p.dos, QueueFileName);
  }
  DosClose(p.dos, h);
  return state;
}

bool WaitForAllStations(Probe& p) {
  const SavedScreen saved = SaveScreen(p);
  ShowMultiStationPanel(p);
  JoinTheWaiters(p);
  for (int i = 0; i < 4; ++i) Buzz(p);
  bool signalled = false;
  for (;;) {
    StayAmongTheWaiters(p);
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
  LeaveTheWaiters(p);
  RestoreScreen(p, saved);
  return signalled;
}

void ReleaseQueueFile(Probe& p) {
  if (!p.createdQueue) return;
  // Removed while still held, so that no station finds it unheld in between; a server
  // that refuses to remove an open file has it removed once it is closed.
  const bool removed = DosDelete(p.dos, QueueFileName).ok();
  DosClose(p.dos, p.queueFile);
  if (!removed) DosDelete(p.dos, QueueFileName);
  p.createdQueue = false;
}

void ReleaseQueueFileOnceSeen(Probe& p) {
  if (!p.createdQueue) return;
  FileHandle waitFile;
  while (!NoStationWaits(p, waitFile) && !KeyPressed(p.dos)) {
    EndIfHangUp(p);
    Delay(p.dos, PollMs);
  }
  RemoveWaitFile(p, waitFile);
  ReleaseQueueFile(p);
}

}  // namespace tf
