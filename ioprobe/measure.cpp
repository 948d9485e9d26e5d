// Timing at the clock's full resolution, the progress line and its bar, and the sizes a
// run steps through.
#include <cstdio>

#include "ioprobe/ioprobe.h"

namespace tf {

namespace {

constexpr int BarRow = 18;
constexpr int BarColumn = 7;
constexpr int ArrowColumn = 73;
constexpr int FullBar = 65;  // n at or above this is drawn full, with the arrow
constexpr uint32_t TicksPerDay = 0x1800B0;
constexpr double TicksPerNanosecond = 1193180.0 / 65536 / 1e9;

int64_t MsOfDay(const DosDateTime& t) {
  return ((t.hour * 60LL + t.minute) * 60 + t.second) * 1000 + t.hundredths * 10;
}

std::string Printed(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

RunClock::RunClock(Clock& clock) : clock_(clock) {
  // The slow readings, once: the time of day (zone and date) and the tick count.
  startMsOfDay_ = MsOfDay(clock_.Now());
  startTicks_ = clock_.Ticks();
  start_ = clock_.ElapsedNanoseconds();
  now_ = start_;
  ticks_ = startTicks_;
  hundredths_ = static_cast<int>(startMsOfDay_ / 10 % 100);
}

void RunClock::Read() {
  now_ = clock_.ElapsedNanoseconds();
  const int64_t elapsed = now_ - start_;
  ticks_ = static_cast<uint32_t>((startTicks_ + static_cast<uint64_t>(elapsed * TicksPerNanosecond)) % TicksPerDay);
  hundredths_ = static_cast<int>((startMsOfDay_ + elapsed / 1'000'000) / 10 % 100);
}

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

std::string ResultLine(int64_t elapsedNs, int ioCount, uint32_t totalBytes) {
  const double seconds = elapsedNs / 1e9;
  char counts[96];
  std::snprintf(counts, sizeof counts, "TIME = %3.0f  I/O COUNT = %d   TOTAL BYTES = %ld", seconds, ioCount,
                static_cast<long>(totalBytes));
  std::string line = counts;
  // A run that took no measurable time has no throughput to show.
  if (elapsedNs <= 0) return line;
  const double kilobytes = totalBytes / seconds / 1024;
  const std::string forms[] = {
      "   KB/SEC = " + Printed("%3.1f", kilobytes),
      "   KB/SEC = " + Printed("%.0f", kilobytes),
      "   MB/SEC = " + Printed("%3.1f", kilobytes / 1024),
      "   MB/SEC = " + Printed("%.0f", kilobytes / 1024),
  };
  for (const std::string& rate : forms) {
    if (line.size() + rate.size() <= ResultWidth) return line + rate;
  }
  // Not reached by figures a run can give (the counts leave five columns at least, and
  // 99999 MB/SEC is beyond any disk); the frame is kept all the same.
  return (line + forms[3]).substr(0, ResultWidth);
}

void ShowProgress(Probe& p, Progress& g) {
  g.sinceDisplay = 0;
  WriteAt(p, BarRow, 6, std::string(72, ' '), 11, 1);
  if (g.elapsedNs > 0) {
    const int bar = BarLength(g.totalBytes / (g.elapsedNs / 1e9) / 1024);
    WriteAt(p, BarRow, BarColumn, std::string(bar, '\xb0'), 11, 1);
    if (bar == FullBar + 1) WriteAt(p, BarRow, ArrowColumn, "\x10", 11, 1);
  }
  // Padded to the frame, so a figure that has grown shorter leaves no digits of the last.
  std::string text = ResultLine(g.elapsedNs, g.ioCount, g.totalBytes);
  text.resize(ResultWidth, ' ');
  WriteAt(p, ResultRow, ResultColumn, text, 11, 1);
  PresentScreen(p.dos);
}

std::string RunResultText(const ProbeParameters& m, std::string_view testFile, const Progress& g) {
  static constexpr const char* io[] = {"", "read", "write", "alternate"};
  static constexpr const char* sizes[] = {"", "increment", "decrement", "random", "steady"};
  const double seconds = g.elapsedNs / 1e9;
  char text[256];
  std::snprintf(text, sizeof text,
                "file=%.*s io=%s record=%d repetitions=%d order=%s sizes=%s transfers=%d bytes=%lu seconds=%.6f",
                int(testFile.size()), testFile.data(), io[m.io >= 1 && m.io <= 3 ? m.io : 0], m.recordSize,
                m.repetitions, m.file == FileOverlay ? "overlay" : "sequential",
                sizes[m.manipulation >= 1 && m.manipulation <= 4 ? m.manipulation : 0], g.ioCount,
                static_cast<unsigned long>(g.totalBytes), seconds);
  // Without elapsed time (a clock that stands still) there is no rate.
  return std::string(text) + " kb/sec=" + (g.elapsedNs > 0 ? Printed("%.1f", g.totalBytes / seconds / 1024) : "-");
}

int SizeStep(int recordSize, int repetitions, int io) {
  if (recordSize < repetitions) return 0;
  const int step = recordSize / repetitions;
  return io == IoAlternate ? step / 2 : step;
}

}  // namespace tf
