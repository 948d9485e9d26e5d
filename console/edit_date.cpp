// The date field: a month/day/year template whose slashes are supplied as one types.
#include <algorithm>

#include "console/dates.h"

namespace tf {

namespace {

const char* const DateTemplate = "__/__/____";
constexpr size_t DateTextLength = 10;

// A part of the typed text as a number: empty is 0, and so is a part that is not all
// digits (only a damaged stored date can show one).
int DatePart(const std::string& t, size_t start, size_t length) {
  int value = 0;
  for (char ch : t.substr(std::min(start, t.size()), length)) {
    if (ch < '0' || ch > '9') return 0;
    value = value * 10 + (ch - '0');
  }
  return value;
}

CalendarDate DateOfText(std::string t) {
  for (char& ch : t)
    if (ch == ' ') ch = '0';
  int month = DatePart(t, 0, 2), day = DatePart(t, 3, 2), year = DatePart(t, 6, 4);
  if (month == 0 && day == 0 && year == 0) return {};
  if (year < 80) year += 2000;
  else if (year < 100) year += 1900;
  return {int16_t(year), int16_t(month), int16_t(day)};
}

// The message for an invalid date, or nullptr when the date is valid.
const char* DateError(const CalendarDate& d) {
  if (!d.IsSet()) return nullptr;
  if (d.month < 1 || d.month > 12) return "INVALID MONTH";
  int lastDay = 31;
  if (d.month == 4 || d.month == 6 || d.month == 9 || d.month == 11) lastDay = 30;
  if (d.month == 2) lastDay = IsLeapYear(d.year) ? 29 : 28;
  if (d.day < 1 || d.day > lastDay) return "INVALID DAY";
  return nullptr;
}

void BackOverLastCharacter(Console& c, std::string& t, int column, int row) {
  size_t remove = (t.size() == 3 || t.size() == 6) ? 2 : 1;
  remove = std::min(remove, t.size());
  t.resize(t.size() - remove);
  WriteAt(c, std::string(remove, '_'), column + int(t.size()), row);
}

}  // namespace

bool IsRealDate(const CalendarDate& d) { return d.IsSet() && DateError(d) == nullptr; }

void EditDate(Console& c, CalendarDate& d, int column, int row) {
  const int16_t ownStep = c.fieldStep;
  std::string t;
  if (d.IsSet()) {
    t = FormatDate(d);
    for (char& ch : t)
      if (ch == ' ') ch = '0';
    WriteAt(c, t, column, row);
  } else {
    WriteAt(c, DateTemplate, column, row);
  }
  CalendarDate typed = d;
  const char* error = nullptr;
  while (c.fieldStep == ownStep) {
    GotoXY(c.dos.screen, column + int(t.size()), row);
    EditKey key = ReadEditKey(c);
    if (key >= '0' && key <= '9') {
      if (t.size() >= DateTextLength) {
        InvalidKeyBuzz(c);
        continue;
      }
      std::string keyText(1, char(key));
      if (t.size() == 1 || t.size() == 4) keyText += '/';
      WriteAt(c, keyText, column + int(t.size()), row);
      t += keyText;
    } else if (key == KeyBackspace || key == KeyLeft) {
      if (t.empty()) InvalidKeyBuzz(c); else BackOverLastCharacter(c, t, column, row);
    } else if (key == KeyClear) {
      t.clear();
      WriteAt(c, DateTemplate, column, row);
    } else if (key == KeyHome || key == KeyRight || key == KeyEndOfText || key == KeyDel) {
      // These keys have no meaning in a date.
    } else if (c.terminatorKeys.test(key)) {
      typed = DateOfText(t);
      error = DateError(typed);
      AdvanceFieldStep(c, key);
      if (error != nullptr && c.fieldStep > ownStep && key != KeyEsc) {
        ShowError(c, error);
        c.fieldStep = ownStep;
      }
    } else {
      InvalidKeyBuzz(c);
    }
  }
  // Leaving backwards or with Esc from an invalid date leaves no date.
  d = error != nullptr ? CalendarDate{} : typed;
  ShowDate(c, d, column, row);
}

}  // namespace tf
