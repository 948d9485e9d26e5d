// Texts and amounts as the exports write them. Titles and memos come from the files
// and may hold anything: control bytes become blanks and code page 437 becomes UTF-8,
// and the journal's own syntax characters are replaced where they would change the
// meaning of a line.
#include <algorithm>
#include <cmath>

#include "platform/dos/cp437.h"
#include "platform/dos/screen.h"
#include "export/export_books.h"

namespace tf {

namespace {

bool IsControl(uint8_t byte) { return byte < 0x20 || byte == 0x7F; }

// `replace` maps a byte to the one written instead (0: keep it).
template <typename Replace>
std::string JournalSafe(std::string_view cp437, Replace replace) {
  // Most texts are plain: printable ASCII, single blanks inside, nothing to replace.
  bool plain = !cp437.empty() && cp437.front() != ' ' && cp437.back() != ' ';
  for (size_t i = 0; plain && i < cp437.size(); ++i) {
    const uint8_t byte = uint8_t(cp437[i]);
    plain = byte >= 0x20 && byte < 0x7F && replace(byte) == '\0' && !(byte == ' ' && cp437[i + 1] == ' ');
  }
  if (plain) return std::string(cp437);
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
    if (byte < 0x80) {
      out.push_back(char(byte));
    } else {
      AppendUtf8(out, Cp437ToUnicode(byte));
    }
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
  // Read dates are real ones of years 1-9999 (the reader refuses others); the parts
  // are kept within their digits all the same.
  const unsigned year = unsigned(std::clamp<int>(d.year, 0, 9999));
  const unsigned month = unsigned(std::clamp<int>(d.month, 0, 99)), day = unsigned(std::clamp<int>(d.day, 0, 99));
  const char text[10] = {char('0' + year / 1000), char('0' + year / 100 % 10), char('0' + year / 10 % 10),
                         char('0' + year % 10),   '-',
                         char('0' + month / 10),  char('0' + month % 10),
                         '-',                     char('0' + day / 10),
                         char('0' + day % 10)};
  return std::string(text, sizeof text);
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
