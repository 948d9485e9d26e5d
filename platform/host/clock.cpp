// Local date and time, the BIOS tick count, and delays, real or virtual.
#include <cerrno>
#include <charconv>
#include <ctime>

#include "platform/dos/devices.h"

namespace tf {

namespace {

// Turns dates into milliseconds of a local calendar counted from 1970-01-01 and back, and derives
// the rest from that one number. RealClock reads it from the system through RealLocalMs,
// VirtualClock builds it from a start moment plus elapsedMs_; both then pass it to FromLocalMs for
// the date and to TicksOfDayMs for the tick count. ParseClockSetting checks a text date strictly
// before it goes through the same conversion.
constexpr int64_t MsPerDay = 86'400'000;
constexpr uint32_t TicksPerDay = 0x1800B0;

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int y, int m, int d) {
  // Years are counted from 1 March, so that the leap day falls at the end of a year. 1970-01-01
  // becomes year 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 is day
  // 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Takes the leap days out before dividing by 365. For day 0, doe 135080 gives (135080 - 92 + 3 -
  // 0) / 365 = 369, and the steps below lead back to 1 January 1970.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// Rounds towards minus infinity, so moments before 1970 fall in the right day: -1 ms belongs to
// day -1, where plain division would give day 0.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

uint32_t TicksOfDayMs(int64_t msOfDay) {
  // The last two milliseconds of a day already reach 0x1800B0 ticks; the remainder turns them into
  // 0, so the count stays below a full day's ticks.
  return static_cast<uint32_t>((msOfDay * 1193180) / (65536 * 1000LL) % TicksPerDay);
}

int DaysInMonth(int y, int m) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : days[m - 1];
}

DosDateTime FromLocalMs(int64_t ms) {
  DosDateTime t;
  int64_t days = FloorDiv(ms, MsPerDay);
  int64_t msOfDay = ms - days * MsPerDay;
  CivilFromDays(days, t.year, t.month, t.day);
  // Sunday is 0: day 0 gives 11 % 7 = 4. Adding 11 keeps the sum positive for days before 1970,
  // where days % 7 can be as low as -6.
  t.dayOfWeek = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  t.hour = static_cast<int>(msOfDay / 3'600'000);
  t.minute = static_cast<int>(msOfDay / 60'000 % 60);
  t.second = static_cast<int>(msOfDay / 1000 % 60);
  t.hundredths = static_cast<int>(msOfDay / 10 % 100);
  return t;
}

int64_t ToLocalMs(const DosDateTime& t) {
  return DaysFromCivil(t.year, t.month, t.day) * MsPerDay +
         ((t.hour * 60LL + t.minute) * 60 + t.second) * 1000 + t.hundredths * 10LL;
}

// The local wall-clock moment as milliseconds of the proleptic local calendar.
int64_t RealLocalMs() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  DosDateTime t;
  t.year = local.tm_year + 1900;
  t.month = local.tm_mon + 1;
  t.day = local.tm_mday;
  t.hour = local.tm_hour;
  t.minute = local.tm_min;
  // A leap second may arrive as 60; it is held at 59 so the moment does not run into the next
  // minute.
  t.second = local.tm_sec > 59 ? 59 : local.tm_sec;
  return ToLocalMs(t) + now.tv_nsec / 1'000'000;
}

bool ParseNumber(std::string_view text, size_t at, size_t width, int& out) {
  if (at + width > text.size()) return false;
  // Checks the digits first because from_chars would accept a minus sign and stop quietly at a
  // stray character.
  for (size_t i = at; i < at + width; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  std::from_chars(text.data() + at, text.data() + at + width, out);
  return true;
}

}  // namespace

int64_t Clock::ElapsedNanoseconds() {
  // Seconds and the rest apart, so that no product leaves 64 bits.
  const int64_t units = int64_t(Ticks()) * 65536;
  // One tick is 65536 units, or 0 whole seconds and 54,925,493 ns. The result moves in steps of
  // that size.
  return units / 1193180 * 1'000'000'000 + units % 1193180 * 1'000'000'000 / 1193180;
}

DosDateTime RealClock::Now() { return FromLocalMs(RealLocalMs()); }

uint32_t RealClock::Ticks() {
  int64_t ms = RealLocalMs();
  return TicksOfDayMs(ms - FloorDiv(ms, MsPerDay) * MsPerDay);
}

int64_t RealClock::ElapsedNanoseconds() {
  timespec now{};
  // The monotonic clock does not jump when the system time is set, so differences between two
  // readings are true durations.
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void RealClock::Delay(int milliseconds) {
  if (milliseconds <= 0) return;
  timespec left{milliseconds / 1000, (milliseconds % 1000) * 1'000'000L};
  // A signal only notes a hang-up; the delay still runs its full length.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

VirtualClock::VirtualClock(DosDateTime start) : startEpochMs_(ToLocalMs(start)) {}

DosDateTime VirtualClock::Now() { return FromLocalMs(startEpochMs_ + elapsedMs_); }

uint32_t VirtualClock::Ticks() {
  int64_t ms = startEpochMs_ + elapsedMs_;
  return TicksOfDayMs(ms - FloorDiv(ms, MsPerDay) * MsPerDay);
}

bool ParseClockSetting(std::string_view text, DosDateTime& out, std::string* problem) {
  auto refuse = [problem](std::string why) {
    if (problem != nullptr) *problem = std::move(why);
    return false;
  };
  DosDateTime t;
  // The length test comes first, as the fixed positions after it are read without further checks.
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || !ParseNumber(text, 0, 4, t.year) || !ParseNumber(text, 5, 2, t.month) ||
      !ParseNumber(text, 8, 2, t.day) || !ParseNumber(text, 11, 2, t.hour) || !ParseNumber(text, 14, 2, t.minute) ||
      !ParseNumber(text, 17, 2, t.second)) {
    return refuse("expected YYYY-MM-DDTHH:MM:SS");
  }
  if (t.year < ClockFirstYear || t.year > ClockLastYear) {
    return refuse("the clock holds the years " + std::to_string(ClockFirstYear) + " to " +
                  std::to_string(ClockLastYear) + " only");
  }
  // The month is tested before DaysInMonth uses it as an index. Lower bounds for the hour, minute
  // and second are not needed, since ParseNumber takes digits alone.
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > DaysInMonth(t.year, t.month) || t.hour > 23 ||
      t.minute > 59 || t.second > 59) {
    return refuse("no such date or time");
  }
  out = FromLocalMs(ToLocalMs(t));  // fills in the day of the week
  return true;
}

}  // namespace tf
