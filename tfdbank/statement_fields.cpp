// The fields of a statement row: dates in the three forms banks write them, and amounts
// with either decimal separator and the other one grouping thousands.
#include <cctype>
#include <string>

#include "tfdbank/statement.h"

namespace tf {

namespace {

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

// Up to `most` digits, at least `least`; false when there are none of them.
bool ReadDigits(std::string_view& text, size_t least, size_t most, int& value) {
  size_t n = 0;
  value = 0;
  while (n < text.size() && n < most && IsDigit(text[n])) value = value * 10 + (text[n++] - '0');
  // On failure text stays where it was, though value may already hold the digits read.
  if (n < least) return false;
  text.remove_prefix(n);
  return true;
}

// The mark is not tied to the form, and the two in a date may differ: 2024/3-5 reads as 5 March
// 2024 in the year-first form.
bool ReadMark(std::string_view& text) {
  if (text.empty() || (text[0] != '/' && text[0] != '-' && text[0] != '.')) return false;
  text.remove_prefix(1);
  return true;
}

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

}  // namespace

bool ValidCalendarDate(const CalendarDate& d) {
  static constexpr int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (d.year < 1980 || d.year > 2099 || d.month < 1 || d.month > 12 || d.day < 1) return false;
  return d.day <= Days[d.month - 1] + (d.month == 2 && IsLeapYear(d.year) ? 1 : 0);
}

bool ReadStatementDate(std::string_view text, DateForm form, CalendarDate& date, std::string& why) {
  const char* const forms[] = {"MM/DD/YYYY", "DD/MM/YYYY", "YYYY-MM-DD"};
  // Set ahead, so the plain returns below carry it. It is left standing on success, so callers
  // must go by the result and not by why.
  why = "not a date of the form " + std::string(forms[int(form)]);
  int a = 0, b = 0, c = 0;
  if (form == DateForm::YearMonthDay) {
    if (!ReadDigits(text, 4, 4, a) || !ReadMark(text) || !ReadDigits(text, 1, 2, b) || !ReadMark(text) ||
        !ReadDigits(text, 1, 2, c) || !text.empty())
      return false;
    date = {int16_t(a), int16_t(b), int16_t(c)};
  } else {
    if (!ReadDigits(text, 1, 2, a) || !ReadMark(text) || !ReadDigits(text, 1, 2, b) || !ReadMark(text) ||
        !ReadDigits(text, 4, 4, c) || !text.empty())
      return false;
    // 03/04/2024 gives a = 3 and b = 4: 4 March with the month first, 3 April with the day first.
    date = form == DateForm::MonthDayYear ? CalendarDate{int16_t(c), int16_t(a), int16_t(b)}
                                          : CalendarDate{int16_t(c), int16_t(b), int16_t(a)};
  }
  // The date is already stored at this point, so a refused one such as 30 February still stands in
  // date.
  if (!ValidCalendarDate(date)) return why = "no such day (years 1980-2099)", false;
  return true;
}

bool ReadStatementAmount(std::string_view text, char decimal, int64_t& cents, std::string& why) {
  const char grouping = decimal == '.' ? ',' : '.';
  why = std::string("not an amount (digits, ") + (decimal == '.' ? "a decimal point" : "a decimal comma") +
        " and two decimals at most)";
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  int64_t whole = 0;
  size_t digits = 0, sinceGroup = 0;
  bool grouped = false;
  while (!text.empty() && (IsDigit(text[0]) || text[0] == grouping || text[0] == ' ')) {
    // A space groups like the other mark. The first group has one to three digits and the later
    // ones exactly three: 1,234,567 passes, 1234,567 and 1,23,456 do not.
    if (text[0] == grouping || text[0] == ' ') {
      // Thousands are grouped by three: "1,5" is no amount when the decimal mark is a point.
      if (digits == 0 || (grouped && sinceGroup != 3) || (!grouped && sinceGroup > 3)) return false;
      grouped = true;
      sinceGroup = 0;
    } else {
      // Leading zeros count too. The cap keeps whole * 100 far inside 64 bits.
      if (++digits > 10) return why = "more than 10 digits before the decimals", false;
      whole = whole * 10 + (text[0] - '0');
      ++sinceGroup;
    }
    text.remove_prefix(1);
  }
  // The loop checks a group when the next separator comes, so the last group is checked here: 1,23
  // ends with two digits and is refused.
  if (grouped && sinceGroup != 3) return false;
  int64_t fraction = 0;
  size_t decimals = 0;
  if (!text.empty() && text[0] == decimal) {
    text.remove_prefix(1);
    // Reads as far as a third decimal, so that 1.234 is refused below for its decimals.
    while (!text.empty() && IsDigit(text[0]) && decimals < 3) {
      fraction = fraction * 10 + (text[0] - '0');
      ++decimals;
      text.remove_prefix(1);
    }
    if (decimals == 0 || decimals > 2) return false;
    // 12.5 has fraction 5, which becomes 50, so the amount is 1250 cents.
    if (decimals == 1) fraction *= 10;
  }
  // .50 passes with no digit before the mark; text left over, such as a trailing minus or a
  // currency sign, does not.
  if (!text.empty() || (digits == 0 && decimals == 0)) return false;
  cents = whole * 100 + fraction;
  if (cents > MaxStatementCents) return why = "more than 9,999,999,999.99", false;
  if (negative) cents = -cents;
  return true;
}

StatementFormat FormatOfName(std::string_view name) {
  std::string ending;
  if (name.size() >= 4) ending = std::string(name.substr(name.size() - 4));
  // Lower case lets .OFX match as well; the cast is needed because tolower is undefined for
  // negative char values.
  for (char& ch : ending) ch = char(std::tolower(static_cast<unsigned char>(ch)));
  return ending == ".ofx" || ending == ".qfx" ? StatementFormat::Ofx : StatementFormat::Csv;
}

}  // namespace tf
