// Date text, comparison and day counting.
#include "console/dates.h"
#include "tests/console/console_rig.h"

namespace tf {
namespace {

// Checks how dates are formatted and ordered, and how the day arithmetic copes with leap years and
// with a date that is not set. Mostly table driven: a loop runs the function under test on each
// row, and SCOPED_TRACE adds the row's dates to a failure. A default CalendarDate stands for "no
// date" throughout. The helper casts its arguments because int to int16_t would be a narrowing
// conversion inside the braces.
CalendarDate Date(int year, int month, int day) { return {int16_t(year), int16_t(month), int16_t(day)}; }

TEST(FormatDate, PadsMonthAndDayWithSpaces) {
  EXPECT_EQ(FormatDate(Date(1989, 5, 3)), " 5/ 3/1989");
  EXPECT_EQ(FormatDate(Date(2000, 12, 25)), "12/25/2000");
  EXPECT_EQ(FormatDate({}), "MM/DD/YYYY");
  ConsoleRig r;
  ShowDate(r.c, Date(1990, 1, 31), 7, 2);
  EXPECT_EQ(r.Cells(7, 2, 10), " 1/31/1990");
}

// The result names the later argument: 0 for equal dates, 1 when the first is later, 2 when the
// second is. An unset date counts as earlier than a set one, so {} against 1/1/1980 gives 2.
TEST(CompareDates, OrdersChronologicallyWithNoDateFirst) {
  struct Case { CalendarDate a, b; int expected; };
  const Case cases[] = {
      {Date(1989, 5, 3), Date(1989, 5, 3), 0},
      {Date(1989, 5, 4), Date(1989, 5, 3), 1},
      {Date(1989, 4, 30), Date(1989, 5, 1), 2},
      {Date(1990, 1, 1), Date(1989, 12, 31), 1},
      {{}, Date(1980, 1, 1), 2},
      {Date(1980, 1, 1), {}, 1},
      {{}, {}, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(FormatDate(k.a) + " " + FormatDate(k.b));
    EXPECT_EQ(CompareDates(k.a, k.b), k.expected);
  }
}

TEST(IsLeapYear, FollowsTheGregorianRule) {
  EXPECT_TRUE(IsLeapYear(1988));
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_FALSE(IsLeapYear(1989));
  EXPECT_FALSE(IsLeapYear(1900));
}

TEST(DayNumbers, ConvertBothWays) {
  struct Case { CalendarDate date; int day; };
  const Case cases[] = {
      {Date(1989, 1, 1), 1}, {Date(1989, 1, 31), 31}, {Date(1989, 2, 1), 32},
      {Date(1988, 2, 28), 59}, {Date(1988, 2, 29), 60}, {Date(1988, 3, 1), 61},
      {Date(1989, 3, 1), 60}, {Date(1988, 12, 31), 366}, {Date(1989, 12, 31), 365},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(FormatDate(k.date));
    DayNumber n = DayOfYear(k.date);
    EXPECT_EQ(n.year, k.date.year);
    EXPECT_EQ(n.day, k.day);
    // The same row is used backwards: day 60 must give February 29 in 1988 but March 1 in 1989.
    EXPECT_EQ(DateOfDayNumber(k.day, k.date.year), k.date);
  }
  // An unset date becomes day 0 of year 0, and that pair converts back to an unset date.
  EXPECT_EQ(DayOfYear({}).day, 0);
  EXPECT_EQ(DayOfYear({}).year, 0);
  EXPECT_FALSE(DateOfDayNumber(0, 0).IsSet());
}

TEST(NextDay, CrossesMonthYearAndLeapDay) {
  struct Case { CalendarDate from, to; };
  const Case cases[] = {
      {Date(1989, 12, 31), Date(1990, 1, 1)},
      {Date(1988, 12, 31), Date(1989, 1, 1)},
      {Date(1988, 2, 28), Date(1988, 2, 29)},
      {Date(1988, 2, 29), Date(1988, 3, 1)},
      {Date(1989, 2, 28), Date(1989, 3, 1)},
      {Date(1900, 2, 28), Date(1900, 3, 1)},
      {Date(1989, 1, 31), Date(1989, 2, 1)},
      {Date(1989, 4, 30), Date(1989, 5, 1)},
      {Date(1989, 6, 15), Date(1989, 6, 16)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(FormatDate(k.from));
    // NextDay changes its argument in place, so it works on a copy of the const row.
    CalendarDate d = k.from;
    NextDay(d);
    EXPECT_EQ(d, k.to);
  }
}

// The count is second date minus first, negative when they are reversed. From 1900 to 2000 it is
// 100 * 365 + 24 = 36524, because 1900 has no leap day and that of 2000 falls after January 1.
TEST(DaysBetween, CountsLeapDaysOfTheYearsBetween) {
  struct Case { CalendarDate a, b; double days; };
  const Case cases[] = {
      {Date(1988, 1, 1), Date(1989, 1, 1), 366},
      {Date(1989, 1, 1), Date(1988, 1, 1), -366},
      {Date(1989, 1, 1), Date(1990, 1, 1), 365},
      {Date(1987, 3, 1), Date(1988, 3, 1), 366},
      {Date(1988, 3, 1), Date(1989, 3, 1), 365},
      {Date(1989, 7, 1), Date(1989, 9, 30), 91},
      {Date(1900, 1, 1), Date(2000, 1, 1), 36524},
      {Date(1989, 5, 3), Date(1989, 5, 3), 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(FormatDate(k.a) + " " + FormatDate(k.b));
    EXPECT_EQ(DaysBetween(k.a, k.b), Real6(k.days));
  }
}

// Both end days count: July 1 to September 30 is 91 days apart, so 92 days, about 3.02 months,
// which rounds to 3.
TEST(MonthsBetween, RoundsTheInclusivePeriodToWholeMonths) {
  struct Case { CalendarDate a, b; int months; };
  const Case cases[] = {
      {Date(1989, 7, 1), Date(1989, 9, 30), 3},
      {Date(1989, 1, 1), Date(1989, 12, 31), 12},
      {Date(1989, 1, 1), Date(1989, 1, 15), 0},   // 15 days: 0.49 of a month
      {Date(1989, 1, 1), Date(1989, 1, 16), 1},   // 16 days: 0.53
      {Date(1989, 9, 30), Date(1989, 7, 1), -3},  // -90 days
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(FormatDate(k.a) + " " + FormatDate(k.b));
    EXPECT_EQ(MonthsBetween(k.a, k.b), k.months);
  }
}

}  // namespace
}  // namespace tf
