// Multi-station mode: every station waits until one of them creates the queue file in
// the root of the shared drive, then all start their tests.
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

void GiveTheSignal(Probe& p) {
  FileHandle h;
  // Without the file the others cannot see the signal, but this station still runs.
  if (!DosCreate(p.dos, QueueFileName, h).ok()) return;
  p.queueFile = h;
  p.createdQueue = true;
}

}  // namespace

bool QueueFileExists(Probe& p) { return FileThere(p.dos, QueueFileName); }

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
    signalled = QueueFileExists(p);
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
  if (p.queueFile.isOpen()) DosClose(p.dos, p.queueFile);
  DosDelete(p.dos, QueueFileName);
  p.createdQueue = false;
}

}  // namespace tf
