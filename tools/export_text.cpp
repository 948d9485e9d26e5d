// Texts and amounts as the exports write them. Titles and memos come from the files
// and may hold anything: control bytes become blanks and code page 437 becomes UTF-8,
// and the journal's own syntax characters are replaced where they would change the
// meaning of a line.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/cp437.h"
#include "platform/screen.h"
#include "tools/export_books.h"

namespace tf {

namespace {

bool IsControl(uint8_t byte) { return byte < 0x20 || byte == 0x7F; }

// `replace` maps a byte to the one written instead (0: keep it).
template <typename Replace>
std::string JournalSafe(std::string_view cp437, Replace replace) {
  std::string out;
  out.reserve(cp437.size());
  bool blankPending = false;
  for (const char ch : cp437) {
    uint8_t byte = uint8_t(ch);
    // 255 is the no-break space, which the journal readers take for a blank too.
    if (IsControl(byte) || byte == 0xFF) byte = ' ';
    if (const char other = replace(byte)) byte = uint8_t(other);
    if (byte == ' ') {
      blankPending = !out.empty();
      continue;
    }
    if (blankPending) out.push_back(' ');
    blankPending = false;
    AppendUtf8(out, Cp437ToUnicode(byte));
  }
  return out;
}

}  // namespace

std::string SafeText(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (const char ch : cp437) {
    const uint8_t byte = uint8_t(ch);
    if (byte < 0x80) {
      out.push_back(IsControl(byte) ? ' ' : ch);
    } else {
      AppendUtf8(out, Cp437ToUnicode(byte));
    }
  }
  return out;
}

std::string JournalText(std::string_view cp437) {
  return JournalSafe(cp437, [](uint8_t byte) { return byte == ';' ? ',' : '\0'; });
}

std::string JournalAccountText(std::string_view cp437) {
  return JournalSafe(cp437, [](uint8_t byte) {
    if (byte == ';') return ',';
    if (byte == ':') return '-';
    return '\0';
  });
}

std::string IsoDate(const CalendarDate& d) {
  if (!d.IsSet()) return {};
  char text[24];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
  return text;
}

bool SixDigits(std::string_view number) {
  return number.size() == 6 && std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int64_t Cents(Real6 amount) { return std::llround(amount.value() * 100.0); }

std::string CentsText(int64_t cents) {
  const uint64_t magnitude = cents < 0 ? uint64_t(0) - uint64_t(cents) : uint64_t(cents);
  std::string text = std::to_string(magnitude / 100);
  const unsigned fraction = unsigned(magnitude % 100);
  text += '.';
  text += char('0' + fraction / 10);
  text += char('0' + fraction % 10);
  return cents < 0 ? "-" + text : text;
}

}  // namespace tf
