// Timing by the BIOS tick count, the progress line and its bar, and the sizes a run
// steps through.
#include <cstdio>

#include "ioprobe/ioprobe.h"

namespace tf {

namespace {

constexpr int BarRow = 18;
constexpr int BarColumn = 7;
constexpr int ArrowColumn = 73;
constexpr int FullBar = 65;  // n at or above this is drawn full, with the arrow
constexpr int ResultWidth = 70;

}  // namespace

uint32_t TickSampler::Sample(uint32_t now) {
  int64_t ticks = int64_t(now) - int64_t(previous);
  if (ticks < 0) ticks += MidnightTickCorrection;
  previous = now;
  return static_cast<uint32_t>(ticks);
}

int BarLength(double kilobytesPerSecond) {
  const double thirds = kilobytesPerSecond / 3;
  const int n = thirds >= FullBar ? FullBar : static_cast<int>(thirds);
  return n + 1;
}

void ShowProgress(Probe& p, Progress& g) {
  g.totalTicks += g.sinceDisplay;
  g.sinceDisplay = 0;
  const double seconds = g.totalTicks / TicksPerSecond;
  WriteAt(p, BarRow, 6, std::string(72, ' '), 11, 1);
  char line[128];
  int length = std::snprintf(line, sizeof line, "TIME = %3.0f  I/O COUNT = %d   TOTAL BYTES = %ld", seconds,
                             g.ioCount, static_cast<long>(g.totalBytes));
  // A run shorter than one tick has no throughput to show.
  if (g.totalTicks > 0) {
    const double rate = g.totalBytes / seconds / 1024;
    std::snprintf(line + length, sizeof line - length, "   KB/SEC = %3.1f", rate);
    const int bar = BarLength(rate);
    WriteAt(p, BarRow, BarColumn, std::string(bar, '\xb0'), 11, 1);
    if (bar == FullBar + 1) WriteAt(p, BarRow, ArrowColumn, "\x10", 11, 1);
  }
  // Padded, so a figure that has grown shorter leaves no digits of the last one.
  std::string text = line;
  if (text.size() < ResultWidth) text.resize(ResultWidth, ' ');
  WriteAt(p, 16, 6, text, 11, 1);
  PresentScreen(p.dos);
}

int SizeStep(int recordSize, int repetitions, int io) {
  if (recordSize < repetitions) return 0;
  const int step = recordSize / repetitions;
  return io == IoAlternate ? step / 2 : step;
}

int RandomRecordSize(Dos& dos, int menuSize) {
  if (menuSize <= 1) return 1;
  const int d = menuSize - 1;
  const int q = d / 100;
  const int r = d % 100;
  int sum = 0;
  for (int i = 0; i < q; ++i) sum += dos.clock->Now().hundredths + 1;
  sum += dos.clock->Now().hundredths * r / 100;
  return 1 + sum;
}

}  // namespace tf
