/*
 * Checks how clock settings are parsed and how the virtual and the real clock report time. A
 * setting goes through At into a DosDateTime, which starts a VirtualClock; the tests then move
 * that clock with Delay or Advance and read it back with Now or Ticks, so exact values can be
 * expected. RealClock follows the host, so its tests use tolerances and lower bounds instead.
 */
#include <gtest/gtest.h>

#include "platform/dos/devices.h"

namespace tf {
namespace {

// A text that fails to parse is recorded as a failure but does not stop the test: t is returned
// all the same, and the checks that follow may fail too.
DosDateTime At(std::string_view text) {
  DosDateTime t;
  EXPECT_TRUE(ParseClockSetting(text, t)) << text;
  return t;
}

TEST(ClockTest, SettingGivesTheDateTimeAndWeekday) {
  DosDateTime t = At("1995-06-15T10:20:30");
  EXPECT_EQ(t.year, 1995);
  EXPECT_EQ(t.month, 6);
  EXPECT_EQ(t.day, 15);
  EXPECT_EQ(t.hour, 10);
  EXPECT_EQ(t.minute, 20);
  EXPECT_EQ(t.second, 30);
  EXPECT_EQ(t.hundredths, 0);
  // Weekdays count from Sunday as 0, so 1995-06-15, a Thursday, is 4.
  struct Case {
    const char* when;
    int dayOfWeek;
  } days[] = {
      {"1980-01-01T00:00:00", 2}, {"1995-06-15T10:20:30", 4}, {"2000-02-29T12:00:00", 2},
      {"2024-12-29T23:59:59", 0}, {"1999-12-31T00:00:00", 5},
  };
  for (const Case& c : days) EXPECT_EQ(At(c.when).dayOfWeek, c.dayOfWeek) << c.when;
}

TEST(ClockTest, MalformedSettingsAreRefused) {
  for (const char* bad : {"", "1995-06-15", "1995-06-15 10:20:30", "1995-6-15T10:20:30", "1995-06-15T10:20:3x",
                          "1995-13-01T00:00:00", "1995-02-29T00:00:00", "1995-06-31T00:00:00",
                          "1995-06-15T24:00:00", "1995-06-15T10:60:00", "1979-12-31T23:59:59",
                          "1995-06-15T10:20:30Z"}) {
    DosDateTime t;
    EXPECT_FALSE(ParseClockSetting(bad, t)) << bad;
  }
}

TEST(ClockTest, ARefusedSettingSaysWhatIsWrongAndTheYearsTheClockHolds) {
  struct Case {
    const char* text;
    const char* problem;
  };
  const char* const years = "the clock holds the years 1980 to 2099 only";
  // The year is judged before the rest: 0000-01-01 gets the message about the years, not the one
  // about a missing date.
  for (const Case& c : {Case{"1979-12-31T23:59:59", years}, Case{"2100-01-01T00:00:00", years},
                        Case{"0000-01-01T00:00:00", years}, Case{"9999-12-31T23:59:59", years},
                        Case{"1995-02-29T00:00:00", "no such date or time"},
                        Case{"1995-06-15T24:00:00", "no such date or time"},
                        Case{"1995-06-15", "expected YYYY-MM-DDTHH:MM:SS"}}) {
    DosDateTime t;
    std::string problem;
    EXPECT_FALSE(ParseClockSetting(c.text, t, &problem)) << c.text;
    EXPECT_EQ(problem, c.problem) << c.text;
  }
  DosDateTime t;
  EXPECT_TRUE(ParseClockSetting("2099-12-31T23:59:59", t));  // the last moment it holds
  EXPECT_TRUE(ParseClockSetting("1980-01-01T00:00:00", t));  // and the first
}

TEST(ClockTest, VirtualDelaysMoveTheClockOnAcrossMidnightAndMonthEnds) {
  // One second to midnight plus 1500 ms leaves half a second of the next day, hence 00:00:00 and
  // 50 hundredths.
  VirtualClock clock(At("1996-02-28T23:59:59"));
  clock.Delay(1500);
  DosDateTime t = clock.Now();
  EXPECT_EQ(t.month, 2);
  EXPECT_EQ(t.day, 29);  // 1996 is a leap year
  EXPECT_EQ(t.hour, 0);
  EXPECT_EQ(t.second, 0);
  EXPECT_EQ(t.hundredths, 50);
  EXPECT_EQ(t.dayOfWeek, 4);
  clock.Advance(24LL * 3600 * 1000);
  EXPECT_EQ(clock.Now().month, 3);
  EXPECT_EQ(clock.Now().day, 1);
  // Going back 5 ms from .500 would give .495 and read as 49 hundredths, so the 50 below shows
  // that nothing moved.
  clock.Delay(-5);  // a negative delay does not turn the clock back
  EXPECT_EQ(clock.Now().hundredths, 50);
}

TEST(ClockTest, TicksCountFromMidnightAtTheBiosRate) {
  // Ticks are cut to whole numbers: ten seconds make 10 * 1193180 / 65536 = 182.06, read as 182.
  struct Case {
    const char* when;
    int64_t advanceMs;
    uint32_t ticks;
  } cases[] = {
      {"1995-06-15T00:00:00", 0, 0},
      {"1995-06-15T00:00:00", 1000, 18},          // 18.2 a second
      {"1995-06-15T00:00:10", 0, 182},
      {"1995-06-15T01:00:00", 0, 65543},          // 3600 * 1193180 / 65536
      {"1995-06-15T12:00:00", 0, 0x1800B0 / 2},
      {"1995-06-15T23:59:59", 960, 0x1800AF},     // the last tick below the wrap
      {"1995-06-15T23:59:59", 999, 0},            // a day is 1573040.77 ticks: 1800B0h wraps to 0
      {"1995-06-15T23:59:59", 1000, 0},           // midnight
  };
  for (const Case& c : cases) {
    VirtualClock clock(At(c.when));
    // A setting holds whole seconds, so the milliseconds have to be added here.
    clock.Advance(c.advanceMs);
    EXPECT_EQ(clock.Ticks(), c.ticks) << c.when << " +" << c.advanceMs;
  }
}

TEST(ClockTest, RealClockAgreesWithItself) {
  RealClock clock;
  DosDateTime t = clock.Now();
  uint32_t ticks = clock.Ticks();
  EXPECT_GE(t.year, 2020);
  EXPECT_LT(ticks, 0x1800B0u);
  // The hundredths are left out, which alone can put expected 18 ticks behind; 40 ticks are about
  // 2.2 seconds. The product needs 64 bits, as late in the day it passes 10^11.
  uint32_t expected = static_cast<uint32_t>(((t.hour * 60 + t.minute) * 60 + t.second) * 1193180LL / 65536);
  // The two readings are a moment apart; a day's wrap between them is allowed for.
  EXPECT_TRUE(ticks - expected <= 40 || expected - ticks >= 0x1800B0 - 40) << ticks << " vs " << expected;
}

TEST(ClockTest, RealDelaySleeps) {
  RealClock clock;
  // Only a lower bound is checked, since a sleep may overrun on a busy host.
  auto start = std::chrono::steady_clock::now();
  clock.Delay(60);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(60));
}

}  // namespace
}  // namespace tf
