// Test runs: transfers, sizes, modes, timing and what the result area shows.
#include <gmock/gmock.h>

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
  SteadyTickClock ticks(r.t.clock, 91, 1002);  // 91 ticks from the first sample to the last
  r.t.dos.clock = &ticks;
  r.Run("{F1}");
  const std::vector<size_t> writes = r.Sizes(true);
  ASSERT_EQ(writes.size(), 1000u);
  EXPECT_EQ(r.Sizes(false).size(), 0u);
  EXPECT_EQ(writes.front(), 512u);
  EXPECT_EQ(writes.back(), 512u);
  EXPECT_EQ(r.files.transfers.back().offset, 999u * 512);
  EXPECT_EQ(r.testFileSizeAtEnd, 512000);
  // 91 ticks are 5 seconds at 18.2 a second; 512000 bytes / 5 / 1024 = 100.0.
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
  SteadyTickClock ticks(r.t.clock, 1, 1002);  // 512000 bytes in one tick
  r.t.dos.clock = &ticks;
  r.Run("{F1}");
  EXPECT_EQ(r.Text(18, 7, 67), Bar(66) + "\x10");
  EXPECT_EQ(r.Text(23, 2, 19), "Total seconds = 0.1");
}

TEST(IoprobeRun, RunShorterThanATickShowsNoThroughput) {
  ProbeRig r;  // the virtual clock stands still during the run
  r.Run("{F1}");
  EXPECT_EQ(r.Text(16, 6, 70), "TIME =   0  I/O COUNT = 1000   TOTAL BYTES = 512000" + std::string(19, ' '));
  EXPECT_EQ(r.Text(18, 7, 1), " ");
  EXPECT_EQ(r.Text(23, 2, 19), "Total seconds = 0.0");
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
    VirtualClock clock(DosDateTime{1995, 6, 15, 4, 10, 0, 0, c.hundredths});
    Dos dos;
    dos.clock = &clock;
    EXPECT_EQ(RandomRecordSize(dos, c.menuSize), c.size) << c.hundredths << " " << c.menuSize;
    EXPECT_LE(c.size, c.menuSize);
  }
}

TEST(IoprobeRun, RandomRunDrawsEachNextSize) {
  ProbeRig r;  // the test clock's hundredths are 0: every draw gives 1 + q
  r.Run(Settings(501, 3, 2, 1, 3) + "{F1}");
  EXPECT_THAT(r.Sizes(true), ElementsAre(501, 6, 6));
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
  EXPECT_EQ(r.RowText(23), "");
  EXPECT_EQ(r.Attr(23, 2), ProbeRig::Colour(7, 0));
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
