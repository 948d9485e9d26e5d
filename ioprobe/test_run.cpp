// One test run: the transfers timed by the clock at its full resolution, and the
// repetitions of the run in repeat mode. A hang-up (SIGTERM, SIGHUP, or Ctrl-C at a
// terminal while the runs go on) ends the program after the transfer under way.
#include <algorithm>
#include <cstdio>

#include "ioprobe/ioprobe.h"

namespace tf {

namespace {

constexpr int RepeatPauseMs = 3000;
constexpr int PauseStepMs = 100;  // how late a hang-up in the pause can be acted on

void PrepareResultArea(Probe& p) {
  // As wide as the line can be, so no figure of the last run is left at its end.
  WriteAt(p, ResultRow, ResultColumn, std::string(ResultWidth, ' '), 11, 1);
  WriteAt(p, 18, 3, "KB/ ", 11, 1);
  std::string dots = "SEC ";
  for (int i = 0; i < 33; ++i) dots += i < 32 ? "\xfe " : "\xfe";
  WriteAt(p, 19, 3, dots, 11, 1);
  WriteAt(p, 20, 6, "0     15   30   45   60   75   90   105  120  135  150  165  180  195", 11, 1);
}

constexpr int RunCompleted = -1;

int TransferError(Probe& p) {
  uint64_t freeBytes = 0;
  const bool known = DosDiskFree(p.dos, 0, freeBytes).ok();
  return known && freeBytes < MinimumFreeForWrites ? ErrorOutOfSpace : ErrorUndetermined;
}

// The sizes of a run and where its transfers go; the file pointer is kept here, so
// moving it costs no call.
struct RunState {
  int size = 0;
  int step = 0;
  bool writing = false;
  uint64_t pointer = 0;
  uint64_t writePosition = 0;
  uint64_t keptPosition = 0;
};

void NextRecordSize(Probe& p, RunState& run, size_t transferred, const RunClock& clock) {
  const ProbeParameters& m = p.params;
  switch (m.manipulation) {
    case ManipulateDecrement:
      run.size -= run.step;
      break;
    case ManipulateIncrement:
      run.size += run.step;
      break;
    case ManipulateRandom:
      // Every reading of one draw sees the fast clock as read after the transfer: they
      // follow it within a microsecond, far inside one hundredth of a second.
      run.size = RandomRecordSize([&clock] { return clock.Hundredths(); }, m.recordSize);
      break;
    default:
      break;
  }
  if (m.io == IoAlternate && run.writing && run.size > static_cast<int>(transferred)) {
    run.size = static_cast<int>(transferred);
  }
}

// True when the run went through all its transfers; false when one fell short.
bool TimedTransfers(Probe& p, RunState& run, Progress& g) {
  const ProbeParameters& m = p.params;
  const bool alternate = m.io == IoAlternate;
  RunClock clock(*p.dos.clock);
  TickSampler ticks;
  ticks.Sample(clock.Ticks());
  g.ioCount = 1;
  while (g.ioCount <= m.repetitions) {
    if (alternate) {
      run.writing = !run.writing;
      if (run.writing) {
        --g.ioCount;
        run.pointer = run.keptPosition = run.writePosition;
      } else {
        run.pointer = run.keptPosition;
      }
    }
    // The size never exceeds the menu's largest, the buffer's size; the bound is kept
    // here all the same, so no transfer can leave the buffer.
    const size_t want = static_cast<size_t>(std::min(run.size, MaxRecordSize));
    size_t done = 0;
    const DosResult r = run.writing
                            ? DosWrite(p.dos, p.testFile, run.pointer, {p.buffer.data(), want}, done)
                            : DosRead(p.dos, p.testFile, run.pointer, {p.buffer.data(), want}, done);
    EndIfHangUp(p);
    run.pointer += done;
    if (run.writing) run.writePosition += done;
    if (m.file == FileOverlay) run.pointer = run.writePosition = 0;
    if (!r.ok() || done < want) return false;
    g.totalBytes += static_cast<uint32_t>(done);
    clock.Read();
    g.elapsedNs = clock.ElapsedNanoseconds();
    g.sinceDisplay += ticks.Sample(clock.Ticks());
    if (g.sinceDisplay >= ProgressTicks) ShowProgress(p, g);
    NextRecordSize(p, run, done, clock);
    ++g.ioCount;
  }
  clock.Read();
  g.elapsedNs = clock.ElapsedNanoseconds();
  --g.ioCount;
  return true;
}

// The pause between repeated runs, in steps, so that a hang-up is not kept waiting.
void RepeatPause(Probe& p) {
  for (int left = RepeatPauseMs; left > 0; left -= PauseStepMs) {
    EndIfHangUp(p);
    Delay(p.dos, std::min(left, PauseStepMs));
  }
  EndIfHangUp(p);
}

// RunCompleted when the run ended with its result, else the error that ended it.
int OneRun(Probe& p) {
  const ProbeParameters& m = p.params;
  ClearHelpPanel(p);
  PrepareResultArea(p);
  RunState run;
  run.size = m.recordSize;
  run.step = m.manipulation == ManipulateIncrement || m.manipulation == ManipulateDecrement
                 ? SizeStep(m.recordSize, m.repetitions, m.io)
                 : 0;
  if (m.manipulation == ManipulateIncrement && run.step != 0) run.size = 1;
  if (m.io != IoRead) p.writeRunStarted = true;
  if (!p.writeRunStarted) return ErrorWriteFirst;
  if (!DosOpen(p.dos, p.testFileName, OpenMode::ReadWrite, p.testFile).ok()) return ErrorTestFileAccess;
  WriteAt(p, 9, 55, "-FILENAME-", 10, 1);
  WriteAt(p, 10, 54, p.testFileName, 10, 1);
  // Alternate starts as a read, so that its first step is a write.
  run.writing = m.io == IoWrite;
  Progress g;
  if (!TimedTransfers(p, run, g)) return TransferError(p);
  ShowProgress(p, g);
  char total[48];
  std::snprintf(total, sizeof total, "Total seconds = %3.1f", g.elapsedNs / 1e9);
  WriteAt(p, 23, 2, total, 11, 5);
  if (p.dos.textOutput) p.dos.textOutput(RunResultText(m, p.testFileName, g));
  return RunCompleted;
}

bool DiscardedWaitingKeys(Probe& p) {
  if (!KeyPressed(p.dos)) return false;
  while (KeyPressed(p.dos)) ReadProbeKey(p);
  return true;
}

}  // namespace

void RunTest(Probe& p) {
  int ended = RunCompleted;
  {
    // The runs read no key but to see whether one is waiting, so Ctrl-C at a terminal
    // is let through as a signal until they end; in the error window it is a key again.
    InterruptKeyScope interrupts(p.dos);
    while ((ended = OneRun(p)) == RunCompleted && p.params.repeat) {
      if (DiscardedWaitingKeys(p)) break;
      RepeatPause(p);
      if (DiscardedWaitingKeys(p)) break;
      WriteAt(p, 23, 2, std::string(30, ' '), 11, 5);
      DosClose(p.dos, p.testFile);
    }
  }
  if (ended != RunCompleted) ShowErrorWindow(p, ended);
  EndOfTestQuestion(p);
}

void EndIfHangUp(Probe& p) {
  if (!HangUpPending()) return;
  RunHangUpHooks(p.dos);
  EndProgram(0);
}

void EndOfTestQuestion(Probe& p) {
  if (p.testFile.isOpen()) DosClose(p.dos, p.testFile);
  WriteAt(p, 24, 2, "Continue Testing ? (Y/N)", 11, 5);
  // Asked already, so that a station still waiting for the others to see the signal
  // shows why it waits and takes the answer as the end of it.
  ReleaseQueueFileOnceSeen(p);
  for (;;) {
    const int key = ReadProbeKey(p);
    if (key == 'Y' || key == 'y') break;
    if (key == 'N' || key == 'n') EndIoprobe(p);
    Buzz(p);
  }
  WriteAt(p, 23, 2, std::string(29, ' '), 11, 5);
  WriteAt(p, 24, 2, std::string(29, ' '), 11, 5);
}

}  // namespace tf
