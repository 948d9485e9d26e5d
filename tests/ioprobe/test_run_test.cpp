// Test runs: transfers, sizes, modes, timing and what the result area shows.
#include <gmock/gmock.h>
#include <signal.h>

#include <cstdlib>
#include <cstring>

#include "tests/ioprobe/probe_rig.h"

namespace tf {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Menu keys for record size, repetitions, I/O, file and manipulation, from option 1.
std::string Settings(int size, int repetitions, int io, int file, int manipulation) {
  return "2{ENTER}" + std::to_string(size) + "{ENTER}2{ENTER}" + std::to_string(repetitions) + "{ENTER}2{ENTER}" +
         std::to_string(io) + "{ENTER}2{ENTER}" + std::to_string(file) + "{ENTER}2{ENTER}" +
         std::to_string(manipulation) + "{ENTER}";
}

std::string Bar(int length) { return std::string(length, '\xb0'); }

TEST(IoprobeRun, F1AtOnceWritesTheDefaultsAndShowsTheResult) {
  ProbeRig r;
  SteadyRunClock clock(r.t.clock, 5'000'000'000, 1002);  // 5 seconds from the start to the last reading
  r.t.dos.clock = &clock;
  r.Run("{F1}");
  const std::vector<size_t> writes = r.Sizes(true);
  ASSERT_EQ(writes.size(), 1000u);
  EXPECT_EQ(r.Sizes(false).size(), 0u);
  EXPECT_EQ(writes.front(), 512u);
  EXPECT_EQ(writes.back(), 512u);
  EXPECT_EQ(r.files.transfers.back().offset, 999u * 512);
  EXPECT_EQ(r.testFileSizeAtEnd, 512000);
  // 512000 bytes / 5 / 1024 = 100.0.
  std::string row16 = " \xba    TIME =   5  I/O COUNT = 1000   TOTAL BYTES = 512000   KB/SEC = 100.0";
  row16.resize(78, ' ');
  EXPECT_EQ(r.RowText(16), row16 + "\xba");
  // 100 / 3 = 33, and one more: 34 characters from column 7.
  EXPECT_EQ(r.Text(18, 3, 40), "KB/ " + Bar(34) + "  ");
  EXPECT_EQ(r.Attr(18, 7), ProbeRig::Colour(11, 1));
  EXPECT_EQ(r.Text(23, 2, 19), "Total seconds = 5.0");
  EXPECT_EQ(r.Attr(23, 2), ProbeRig::Colour(11, 5));
  EXPECT_EQ(r.Text(24, 2, 24), "Continue Testing ? (Y/N)");
  EXPECT_EQ(r.Text(9, 55, 10), "-FILENAME-");
  EXPECT_EQ(r.Text(10, 54, 12), "TESTFILE.001");
  EXPECT_EQ(r.Text(8, 45, 22), std::string(22, ' '));  // help panel cleared
  std::string dots = "SEC ";
  for (int i = 0; i < 33; ++i) dots += i ? " \xfe" : "\xfe";
  EXPECT_EQ(r.Text(19, 3, 71), dots + "  ");
  EXPECT_EQ(r.Text(20, 6, 69), "0     15   30   45   60   75   90   105  120  135  150  165  180  195");
  EXPECT_FALSE(r.HostFile("TESTFILE.001"));
}

TEST(IoprobeRun, BarLengthByThroughput) {
  struct Case {
    double rate;
    int length;
  };
  const Case cases[] = {{0, 1}, {2.9, 1}, {3, 2}, {100, 34}, {191.9, 64}, {192, 65}, {194.9, 65}, {195, 66}, {5000, 66}};
  for (const Case& c : cases) EXPECT_EQ(BarLength(c.rate), c.length) << c.rate;
}

TEST(IoprobeRun, TopRateShowsAFullBarAndTheArrow) {
  ProbeRig r;
  SteadyRunClock clock(r.t.clock, 60'000'000, 1002);  // 512000 bytes in 0.06 seconds
  r.t.dos.clock = &clock;
  r.Run("{F1}");
  EXPECT_EQ(r.Text(18, 7, 67), Bar(66) + "\x10");
  EXPECT_EQ(r.Text(23, 2, 19), "Total seconds = 0.1");
}

TEST(IoprobeRun, TheFiguresComeFromTheElapsedTimeAtFullResolution) {
  struct Case {
    int64_t ns;
    const char *time, *rate;
    int bar;
    const char* total;
  };
  // 512000 bytes: 1666.7 KB/s in 0.3 s (under six ticks), 39.1 KB/s in 12.8 s.
  const Case cases[] = {{300'000'000, "  0", "1666.7", 66, "0.3"}, {12'800'000'000, " 13", "39.1", 14, "12.8"}};
  for (const Case& c : cases) {
    ProbeRig r;
    SteadyRunClock clock(r.t.clock, c.ns, 1002);
    r.t.dos.clock = &clock;
    r.Run("{F1}");
    EXPECT_EQ(r.Text(16, 6, 70).substr(0, 63 + std::string(c.rate).size()),
              std::string("TIME = ") + c.time + "  I/O COUNT = 1000   TOTAL BYTES = 512000   KB/SEC = " + c.rate)
        << c.ns;
    EXPECT_EQ(r.Text(18, 7, c.bar + 1), Bar(c.bar) + (c.bar == 66 ? "\x10" : " ")) << c.ns;
    EXPECT_EQ(r.Text(23, 2, 16 + std::string(c.total).size()), std::string("Total seconds = ") + c.total) << c.ns;
  }
}

TEST(IoprobeRun, RunThatTakesNoMeasurableTimeShowsNoRate) {
  ProbeRig r;  // the virtual clock stands still during the run
  r.Run("{F1}");
  EXPECT_EQ(r.Text(16, 6, 72), "TIME =   0  I/O COUNT = 1000   TOTAL BYTES = 512000" + std::string(21, ' '));
  EXPECT_EQ(r.Text(18, 7, 1), " ");
  EXPECT_EQ(r.Text(23, 2, 19), "Total seconds = 0.0");
}

TEST(IoprobeRun, ARateTooWideLosesItsDecimalsThenShowsMegabytes) {
  struct Case {
    int64_t ns;
    int count;
    uint32_t bytes;
    const char* line;
  };
  const Case cases[] = {
      {5'000'000'000, 1000, 512000, "TIME =   5  I/O COUNT = 1000   TOTAL BYTES = 512000   KB/SEC = 100.0"},
      // 10,000,000.0 KB/s needs ten columns where nine are left.
      {50'000, 1000, 512000, "TIME =   0  I/O COUNT = 1000   TOTAL BYTES = 512000   KB/SEC = 10000000"},
      {100'000'000'000, 10000, 327670000, "TIME = 100  I/O COUNT = 10000   TOTAL BYTES = 327670000   KB/SEC = 3200"},
      {1'000'000'000'000, 10000, 327670000, "TIME = 1000  I/O COUNT = 10000   TOTAL BYTES = 327670000   KB/SEC = 320"},
      // 639,980.5 KB/s is 625.0 MB/s; 11,647,444 KB/s is 11,374.5 MB/s.
      {500'000'000, 10000, 327670000, "TIME =   0  I/O COUNT = 10000   TOTAL BYTES = 327670000   MB/SEC = 625.0"},
      {27'473'000, 10000, 327670000, "TIME =   0  I/O COUNT = 10000   TOTAL BYTES = 327670000   MB/SEC = 11374"},
      {0, 10000, 327670000, "TIME =   0  I/O COUNT = 10000   TOTAL BYTES = 327670000"},
  };
  for (const Case& c : cases) {
    const std::string line = ResultLine(c.ns, c.count, c.bytes);
    EXPECT_EQ(line, c.line) << c.ns;
    EXPECT_LE(line.size(), 72u) << c.ns;  // columns 6-77, inside the frame
  }
}

TEST(IoprobeRun, TheWidestRateStaysInsideTheFrame) {
  ProbeRig r;
  SteadyRunClock clock(r.t.clock, 27'473'000, 10002);
  r.t.dos.clock = &clock;
  r.Run(Settings(32767, 10000, 2, 1, 4) + "{F1}");
  std::string row16 = " \xba    TIME =   0  I/O COUNT = 10000   TOTAL BYTES = 327670000   MB/SEC = 11374";
  EXPECT_EQ(r.RowText(16), row16 + "\xba");  // the last figure in column 77
}

TEST(IoprobeRun, ANewRunStartsWithTheWholeResultLineCleared) {
  ProbeRig r;
  SteadyRunClock clock(r.t.clock, 27'473'000, 10002);
  r.t.dos.clock = &clock;
  std::string atSecondRun;
  r.files.onTransfer = [&] {
    if (r.files.transfers.size() == 10001) atSecondRun = r.Text(16, 6, 72);
  };
  r.Run(Settings(32767, 10000, 2, 1, 4) + "{F1}y{F1}");
  EXPECT_EQ(atSecondRun, std::string(72, ' '));  // the last run's "11374" reached column 77
}

TEST(IoprobeRun, TheRunClockReadsTheDateZoneAndTicksOnceAndTheFastClockAfterwards) {
  // The virtual clock at 10:00:00.37; the run's clock follows it from its own readings.
  VirtualClock inner(DosDateTime{1995, 6, 15, 4, 10, 0, 0, 37});
  struct CountingClock : Clock {
    explicit CountingClock(Clock& c) : inner(c) {}
    DosDateTime Now() override { return ++slow, inner.Now(); }
    uint32_t Ticks() override { return ++slow, inner.Ticks(); }
    void Delay(int ms) override { inner.Delay(ms); }
    int64_t ElapsedNanoseconds() override { return ++fast, inner.ElapsedNanoseconds(); }
    Clock& inner;
    int slow = 0, fast = 0;
  } counting(inner);
  RunClock clock(counting);
  for (int i = 1; i <= 1000; ++i) {
    inner.Advance(7);
    clock.Read();
    EXPECT_EQ(clock.Hundredths(), inner.Now().hundredths) << i;
    EXPECT_NEAR(double(clock.Ticks()), double(inner.Ticks()), 1.0) << i;
    EXPECT_EQ(clock.ElapsedNanoseconds(), i * 7'000'000LL);
  }
  EXPECT_EQ(counting.slow, 2);
  EXPECT_EQ(counting.fast, 1001);
}

TEST(IoprobeRun, TickSamplesAcrossMidnightAddTheDocumentedCount) {
  struct Case {
    uint32_t previous, now, ticks;
  };
  const Case cases[] = {{100, 118, 18}, {0x1800AF, 0x1800AF, 0}, {0x1800AF, 2, 2 + 0x1800B3 - 0x1800AF}, {5, 0, 0x1800B3 - 5}};
  for (const Case& c : cases) {
    TickSampler s{c.previous};
    EXPECT_EQ(s.Sample(c.now), c.ticks);
    EXPECT_EQ(s.previous, c.now);
  }
}

struct SizeCase {
  const char* name;
  int size, repetitions, io, manipulation;
  std::vector<size_t> writes, reads;
};

TEST(IoprobeRun, RecordSizeSequences) {
  const SizeCase cases[] = {
      {"increment, step 0", 512, 1000, 2, 1, std::vector<size_t>(1000, 512), {}},
      {"increment", 1000, 10, 2, 1, {1, 101, 201, 301, 401, 501, 601, 701, 801, 901}, {}},
      {"decrement", 1000, 10, 2, 2, {1000, 900, 800, 700, 600, 500, 400, 300, 200, 100}, {}},
      // Alternate halves the step; each read asks for no more than its write gave.
      {"alternate decrement", 1000, 3, 3, 2, {1000, 668, 336}, {834, 502, 170}},
      {"alternate increment", 100, 3, 3, 1, {1, 17, 33}, {1, 17, 33}},
      {"steady", 7, 2, 2, 4, {7, 7}, {}},
  };
  for (const SizeCase& c : cases) {
    ProbeRig r;
    r.Run(Settings(c.size, c.repetitions, c.io, 1, c.manipulation) + "{F1}");
    EXPECT_THAT(r.Sizes(true), ElementsAreArray(c.writes)) << c.name;
    EXPECT_THAT(r.Sizes(false), ElementsAreArray(c.reads)) << c.name;
  }
  EXPECT_EQ(SizeStep(999, 1000, 2), 0);
  EXPECT_EQ(SizeStep(1000, 1000, 3), 0);
  EXPECT_EQ(SizeStep(32767, 10, 3), 1638);
}

TEST(IoprobeRun, AlternateReadsBackEachWriteAndCountsThePairOnce) {
  ProbeRig r;
  r.Run(Settings(100, 10, 3, 1, 4) + "{F1}");
  ASSERT_EQ(r.files.transfers.size(), 20u);
  for (size_t i = 0; i < 20; ++i) {
    const Transfer& x = r.files.transfers[i];
    EXPECT_EQ(x.write, i % 2 == 0) << i;
    EXPECT_EQ(x.offset, i / 2 * 100) << i;  // the read goes back to its write
  }
  EXPECT_EQ(r.Text(16, 6, 47), "TIME =   0  I/O COUNT = 10   TOTAL BYTES = 2000");
  EXPECT_EQ(r.testFileSizeAtEnd, 1000);
}

TEST(IoprobeRun, OverlayKeepsTheFileAtItsLargestRecord) {
  for (int io : {2, 3}) {
    ProbeRig r;
    r.Run(Settings(1000, 10, io, 2, 2) + "{F1}");
    for (const Transfer& x : r.files.transfers) EXPECT_EQ(x.offset, 0u);
    EXPECT_EQ(r.testFileSizeAtEnd, 1000) << io;
  }
}

TEST(IoprobeRun, FileValuesThreeAndFourAreSequential) {
  ProbeRig r;
  r.Run(Settings(10, 3, 2, 4, 4) + "{F1}");
  EXPECT_EQ(r.files.transfers.back().offset, 20u);
}

TEST(IoprobeRun, RandomSizesFromTheHundredthsOfTheTime) {
  struct Case {
    int hundredths, menuSize, size;
  };
  // 1 + q (h + 1) + h r / 100, with q, r = (m - 1) / 100, (m - 1) % 100.
  const Case cases[] = {{37, 1, 1}, {0, 250, 3}, {50, 250, 1 + 2 * 51 + 50 * 49 / 100}, {99, 32767, 1 + 327 * 100 + 99 * 66 / 100},
                        {99, 101, 1 + 1 * 100 + 0}, {99, 99, 1 + 99 * 98 / 100}};
  for (const Case& c : cases) {
    EXPECT_EQ(RandomRecordSize([&c] { return c.hundredths; }, c.menuSize), c.size) << c.hundredths << " " << c.menuSize;
    EXPECT_LE(c.size, c.menuSize);
  }
}

TEST(IoprobeRun, RandomSizeReadsTheTimeAnewForEachTerm) {
  // 250: two terms of (h + 1), then h x 49 / 100 from a third reading.
  int readings = 0;
  const int hundredths[] = {10, 20, 30};
  EXPECT_EQ(RandomRecordSize([&] { return hundredths[readings++]; }, 250), 1 + 11 + 21 + 30 * 49 / 100);
  EXPECT_EQ(readings, 3);
}

TEST(IoprobeRun, RandomRunDrawsEachNextSize) {
  ProbeRig r;  // the test clock's hundredths are 0: every draw gives 1 + q
  r.Run(Settings(501, 3, 2, 1, 3) + "{F1}");
  EXPECT_THAT(r.Sizes(true), ElementsAre(501, 6, 6));
}

// Runs `body` in a child process, which ends with status 0 when `body` returns true.
void ExpectInAChild(const std::function<bool()>& body, const std::string& what) {
  EXPECT_EXIT(std::exit(body() ? 0 : 1), ::testing::ExitedWithCode(0), "") << what;
}

TEST(IoprobeRun, ASignalEndsTheRunAfterTheTransferUnderWayAndRemovesTheTestFile) {
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
    // In a child: a signal noted stays noted for the rest of the process.
    ExpectInAChild(
        [signal] {
          InstallHangUpSignals();
          ProbeRig r;
          r.files.onTransfer = [&] {
            if (r.files.transfers.size() == 5) ::raise(signal);
          };
          const int status = r.Run("{F1}");
          return status == 0 && r.files.transfers.size() == 5 && r.testFileSizeAtEnd == 5 * 512 &&
                 !r.HostFile("TESTFILE.001") && r.Text(24, 2, 24) != "Continue Testing ? (Y/N)";
        },
        strsignal(signal));
  }
}

TEST(IoprobeRun, ASignalInThePauseBetweenRepeatedRunsEndsItThere) {
  ExpectInAChild(
      [] {
        InstallHangUpSignals();
        ProbeRig r;
        // The pause goes in steps of 100 ms; the signal comes in the first.
        struct PauseClock : Clock {
          explicit PauseClock(Clock& c) : inner(c) {}
          DosDateTime Now() override { return inner.Now(); }
          uint32_t Ticks() override { return inner.Ticks(); }
          void Delay(int ms) override {
            inner.Delay(ms);
            if (ms == 100 && ++steps == 1) ::raise(SIGTERM);
          }
          Clock& inner;
          int steps = 0;
        } clock(r.t.clock);
        r.t.dos.clock = &clock;
        const int status = r.Run("{ENTER}y{F1}");
        return status == 0 && clock.steps == 1 && r.Sizes(true).size() == 1000 && !r.HostFile("TESTFILE.001");
      },
      "SIGTERM in the pause");
}

TEST(IoprobeRun, RepeatGoesOnUntilAKeyThenAsks) {
  ProbeRig r;
  int polls = 0;
  // A key arrives while the second run is under way.
  r.files.onTransfer = [&] {
    if (r.files.transfers.size() == 1500 && polls++ == 0) r.t.Keys("x");
  };
  r.Run("{ENTER}y{F1}");
  EXPECT_EQ(r.Sizes(true).size(), 2000u);
  EXPECT_EQ(r.Text(24, 2, 24), "Continue Testing ? (Y/N)");
  EXPECT_EQ(r.Tones(BuzzMs), 0);  // the key was discarded, not taken as an answer
}

TEST(IoprobeRun, ContinueReturnsToTheMenuAndNoEndsTheProgram) {
  ProbeRig r;
  EXPECT_EQ(r.Run("{F1}x{F1}y{F1}n"), 0);
  EXPECT_EQ(r.Tones(BuzzMs), 2);  // "x" and F1 at the question
  EXPECT_EQ(r.Sizes(true).size(), 2000u);
  EXPECT_FALSE(r.HostFile("TESTFILE.001"));
}

TEST(IoprobeRun, TheLastScreenStaysWithTheResultsAboveThePrompt) {
  ProbeRig r;
  EXPECT_EQ(r.Run("{ENTER}n{F1}n"), 0);  // an option edited first, with the cursor in its field
  // Nothing is cleared; the cursor waits at the start of the last row, so the terminal
  // keeps rows 0-23, the results and the total with them, and the prompt comes below.
  EXPECT_EQ(r.Text(16, 6, 51), "TIME =   0  I/O COUNT = 1000   TOTAL BYTES = 512000");
  EXPECT_EQ(r.Text(23, 2, 19), "Total seconds = 0.0");
  EXPECT_EQ(r.Attr(23, 2), ProbeRig::Colour(11, 5));
  EXPECT_EQ(r.t.dos.screen.cursorRow, 25);
  EXPECT_EQ(r.t.dos.screen.cursorColumn, 1);
  const std::string kept = ScreenTextToCursor(r.t.dos.screen, true);
  EXPECT_NE(kept.find("TOTAL BYTES = 512000"), std::string::npos) << kept;
  EXPECT_NE(kept.find("Total seconds = 0.0"), std::string::npos) << kept;
  EXPECT_EQ(kept.find("Continue Testing"), std::string::npos) << kept;
}

TEST(IoprobeRun, AnswerYesClearsTheTotalAndTheQuestion) {
  ProbeRig r;
  r.Run("{F1}Y");
  EXPECT_EQ(r.Text(23, 2, 29), std::string(29, ' '));
  EXPECT_EQ(r.Text(24, 2, 29), std::string(29, ' '));
  EXPECT_EQ(r.Attr(7, 4), ProbeRig::Colour(15, 12));  // the menu again, at option 1
}

}  // namespace
}  // namespace tf
