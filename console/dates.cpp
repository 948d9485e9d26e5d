// Calendar dates: the text form, comparison and counting in days.
#include <algorithm>
#include <array>
#include <cmath>

#include "console/dates.h"

namespace tf {

namespace {

// Days before the start of each month of a common year, then the year's length.
constexpr std::array<int, 14> Cumulative = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};

int CumulativeBefore(int month) { return month >= 1 && month <= 13 ? Cumulative[size_t(month)] : 0; }

// Leap years in 1..year (negative years counted the same way backwards).
int LeapYearsThrough(int year) {
  auto floorDiv = [](int a, int b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); };
  return floorDiv(year, 4) - floorDiv(year, 100) + floorDiv(year, 400);
}

// FixedText(v, width, 0) put at the end of `text`; without it for the fields of a sound
// date, as the journal prints one a transaction.
void PutField(std::string& text, int v, int width) {
  if (v < 0 || v > 9999) {
    text += FixedText(v, width, 0);
    return;
  }
  char digits[4];
  int n = 0;
  do {
    digits[n++] = char('0' + v % 10);
    v /= 10;
  } while (v != 0);
  if (n < width) text.append(size_t(width - n), ' ');
  while (n > 0) text += digits[--n];
}

}  // namespace

std::string FormatDate(const CalendarDate& d) {
  if (!d.IsSet()) return "MM/DD/YYYY";
  std::string text;
  text.reserve(15);
  PutField(text, d.month, 2);
  text += '/';
  PutField(text, d.day, 2);
  text += '/';
  PutField(text, d.year, 4);
  return text;
}

void ShowDate(Console& c, const CalendarDate& d, int column, int row) {
  WriteAt(c, FormatDate(d), column, row);
}

int CompareDates(const CalendarDate& a, const CalendarDate& b) {
  if (!a.IsSet() || !b.IsSet()) return a.IsSet() ? 1 : b.IsSet() ? 2 : 0;
  auto ka = std::array<int, 3>{a.year, a.month, a.day};
  auto kb = std::array<int, 3>{b.year, b.month, b.day};
  return ka > kb ? 1 : ka < kb ? 2 : 0;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

DayNumber DayOfYear(const CalendarDate& d) {
  if (!d.IsSet()) return {};
  int n = CumulativeBefore(d.month) + d.day;
  if (IsLeapYear(d.year) && d.month > 2) ++n;
  return {d.year, n};
}

CalendarDate DateOfDayNumber(int n, int year) {
  if (n == 0 && year == 0) return {};
  bool leap = IsLeapYear(year);
  int d = leap && n >= 60 ? n - 1 : n;
  int month = 1;
  while (month < 12 && Cumulative[size_t(month) + 1] < d) ++month;
  int day = d - Cumulative[size_t(month)];
  if (leap && n == 60) ++day;
  return {int16_t(year), int16_t(month), int16_t(day)};
}

void NextDay(CalendarDate& d) {
  if (!d.IsSet()) return;
  DayNumber dn = DayOfYear(d);
  ++dn.day;
  if (dn.day >= (IsLeapYear(dn.year) ? 367 : 366)) {
    ++dn.year;
    dn.day = 1;
  }
  d = DateOfDayNumber(dn.day, dn.year);
}

Real6 DaysBetween(const CalendarDate& a, const CalendarDate& b) {
  // Leap years from a.year to b.year - 1; negative when b lies in an earlier year.
  int leapDays = LeapYearsThrough(b.year - 1) - LeapYearsThrough(a.year - 1);
  long days = 365L * (b.year - a.year) + (DayOfYear(b).day - DayOfYear(a).day) + leapDays;
  return Real6(double(days));
}

int16_t MonthsBetween(const CalendarDate& a, const CalendarDate& b) {
  double months = ((DaysBetween(a, b) + Real6(1.0)) / Real6(30.4167)).value();
  return int16_t(std::clamp(std::round(months), -32768.0, 32767.0));
}

}  // namespace tf
