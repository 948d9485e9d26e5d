// Calendar dates: display, the date field editor, comparison and day counting.
#pragma once
#include <string>

#include "console/console.h"
#include "store/records.h"

namespace tf {

std::string FormatDate(const CalendarDate& d);  // " 5/ 3/1989"; no date: "MM/DD/YYYY"
void ShowDate(Console& c, const CalendarDate& d, int column, int row);
void EditDate(Console& c, CalendarDate& d, int column, int row);
int CompareDates(const CalendarDate& a, const CalendarDate& b);  // 1 later, 2 earlier, 0 equal
// A date that is set and names a real day (month 1-12, day within its month).
bool IsRealDate(const CalendarDate& d);
bool IsLeapYear(int year);
struct DayNumber { int year = 0; int day = 0; };
DayNumber DayOfYear(const CalendarDate& d);
CalendarDate DateOfDayNumber(int n, int year);
void NextDay(CalendarDate& d);
Real6 DaysBetween(const CalendarDate& a, const CalendarDate& b);
int16_t MonthsBetween(const CalendarDate& a, const CalendarDate& b);

}  // namespace tf
