// Text and number helpers shared by every screen and report.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "console/console.h"

namespace tf {

std::string RepeatChar(char ch, int n) {
  return std::string(size_t(std::clamp(n, 0, 80)), ch);
}

std::string PadRight(std::string_view text, char ch, int width) {
  std::string out(text);
  if (int(out.size()) < width) out.append(size_t(width) - out.size(), ch);
  return out;
}

std::string RemoveAllChar(std::string_view text, char ch) {
  std::string out;
  for (char t : text)
    if (t != ch) out += t;
  return out;
}

std::string TrimLeadingChar(std::string_view text, char ch) {
  size_t first = text.find_first_not_of(ch);
  return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

std::string TrimTrailingChar(std::string_view text, char ch) {
  size_t last = text.find_last_not_of(ch);
  return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

std::string CentreText(std::string_view text, int width) {
  int length = int(text.size());
  if (length >= width) return std::string(text);
  std::string out = std::string(size_t((width - length) / 2), ' ') + std::string(text);
  return PadRight(out, ' ', width);
}

std::string PadWithSpaces(std::string_view text, int n) {
  std::string out(text);
  if (n > 0) out.append(size_t(n), ' ');
  return out;
}

std::string UpperText(std::string_view text) {
  std::string out(text);
  for (char& ch : out)
    if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
  return out;
}

std::string IntToText(long value) { return std::to_string(value); }

namespace {

// A six-byte real carries a little under twelve decimal digits; the text is built from
// eleven of them, so the binary noise below them never decides a rounding.
constexpr int SignificantDigits = 11;

// Adds one to a string of decimal digits.
void IncrementDigits(std::string& digits) {
  for (size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return;
    }
    digits[i] = '0';
  }
  digits.insert(digits.begin(), '1');
}

// The digits of |value| * 10^decimals, rounded half away from zero: the value's first
// SignificantDigits digits, then those down to 10^-decimals.
std::string ScaledDigitsOfText(double magnitude, int decimals) {
  if (magnitude == 0.0) return "0";
  char buffer[40];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                 std::chars_format::scientific, SignificantDigits - 1);
  if (ec != std::errc()) return "0";
  std::string_view text(buffer, size_t(end - buffer));
  size_t e = text.find('e');
  std::string digits = RemoveAllChar(text.substr(0, e), '.');
  int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
  // Digit i (0-based) has the place value 10^(exponent - i); keep those down to 10^-decimals.
  int kept = exponent + 1 + decimals;
  if (kept >= int(digits.size())) return digits + std::string(size_t(kept) - digits.size(), '0');
  if (kept < 0) return "0";
  bool roundUp = digits[size_t(kept)] >= '5';
  digits.resize(size_t(kept));
  if (digits.empty()) digits = "0";
  if (roundUp) IncrementDigits(digits);
  return digits;
}

// The same without the text, for the amounts reports print by the thousand: a value
// that, scaled to its last decimal, fits in SignificantDigits digits and lies clear of
// a half (by more than the first rounding can move it) rounds as the text would. The
// scaled value, rounded; false leaves the value to the text.
bool FewScaledWhole(double magnitude, int decimals, uint64_t& whole) {
  static constexpr double Scale[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
  if (decimals >= int(std::size(Scale))) return false;
  const double scaled = magnitude * Scale[decimals];
  if (!(scaled >= 0.0 && scaled < 1e10)) return false;
  // Below 10^10 and not below zero, the whole part is the value cut to an integer.
  const uint64_t down = uint64_t(scaled);
  const double fraction = scaled - double(down);
  if (!(std::fabs(fraction - 0.5) > scaled * 1e-10 + 1e-9)) return false;
  whole = fraction > 0.5 ? down + 1 : down;
  return true;
}

// Its digits into `out` (room for 24).
bool FewScaledDigits(double magnitude, int decimals, char* out, size_t& n) {
  uint64_t whole = 0;
  if (!FewScaledWhole(magnitude, decimals, whole)) return false;
  const auto [end, ec] = std::to_chars(out, out + 24, whole);
  if (ec != std::errc()) return false;
  n = size_t(end - out);
  return true;
}

std::string ScaledDigits(double magnitude, int decimals) {
  char buffer[24];
  size_t n = 0;
  if (FewScaledDigits(magnitude, decimals, buffer, n)) return std::string(buffer, n);
  return ScaledDigitsOfText(magnitude, decimals);
}

// "00" to "99": the digits go two to a step, a step's division being the dear part.
constexpr std::array<char, 200> DigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[size_t(2 * i)] = char('0' + i / 10);
    pairs[size_t(2 * i + 1)] = char('0' + i % 10);
  }
  return pairs;
}();

// `pair` (below 100) as two digits ending at `end`; where they start.
char* PutDigitPair(unsigned pair, char* end) {
  end -= 2;
  end[0] = DigitPairs[2 * pair];
  end[1] = DigitPairs[2 * pair + 1];
  return end;
}

// `whole` (the value scaled by 10^decimals, below 10^10) with its point, led by zeros
// to one whole digit at least, and with a comma between thousands when `grouped`: built
// from its last digit back, ending at `end`; where it starts.
char* PutFixedWhole(uint64_t whole, int decimals, bool grouped, char* end) {
  char* at = end;
  int placed = 0;
  for (; placed + 2 <= decimals; placed += 2, whole /= 100) at = PutDigitPair(unsigned(whole % 100), at);
  if (placed < decimals) {
    *--at = char('0' + whole % 10);
    whole /= 10;
  }
  if (decimals > 0) *--at = '.';
  while (grouped && whole >= 1000) {
    const unsigned group = unsigned(whole % 1000);
    whole /= 1000;
    at = PutDigitPair(group % 100, at);
    *--at = char('0' + group / 100);
    *--at = ',';
  }
  for (; whole >= 100; whole /= 100) at = PutDigitPair(unsigned(whole % 100), at);
  if (whole >= 10) return PutDigitPair(unsigned(whole), at);
  *--at = char('0' + whole);
  return at;
}

std::string FixedTextOfDigits(double value, int width, int decimals, std::string digits) {
  if (int(digits.size()) <= decimals) digits.insert(0, size_t(decimals) + 1 - digits.size(), '0');
  // A value that rounds to zero is shown without a sign, so that the residue of a
  // balanced sum never prints as "-0.00".
  const bool zero = digits.find_first_not_of('0') == std::string::npos;
  const bool minus = value < 0 && !zero;
  const size_t whole = digits.size() - size_t(decimals);
  const size_t length = (minus ? 1 : 0) + whole + (decimals > 0 ? size_t(decimals) + 1 : 0);
  std::string text;
  text.reserve(std::max(length, size_t(std::max(width, 0))));
  if (int(length) < width) text.append(size_t(width) - length, ' ');
  if (minus) text += '-';
  text.append(digits, 0, whole);
  if (decimals > 0) {
    text += '.';
    text.append(digits, whole, size_t(decimals));
  }
  return text;
}

std::string FormatThousandsOfText(Real6 value, int width, int decimals) {
  const std::string fixed = FixedText(std::fabs(value.value()), width, decimals);
  const std::string_view plain = std::string_view(fixed).substr(std::min(fixed.find_first_not_of(' '), fixed.size()));
  const size_t point = plain.find('.');
  const size_t intLength = point == std::string_view::npos ? plain.size() : point;
  std::string out;
  out.reserve(plain.size() + intLength / 3 + 1);
  // Every value below zero keeps its sign, also one whose digits round to nothing.
  if (value.value() < 0) out += '-';
  for (size_t i = 0; i < intLength; ++i) {
    if (i > 0 && (intLength - i) % 3 == 0) out += ',';
    out += plain[i];
  }
  out += plain.substr(intLength);
  if (out.size() > 15) out.resize(15);
  return out;
}

}  // namespace

// Amounts of the usual size are built in one buffer, without the text of the value:
// the reports format them by the hundred thousand.
std::string FixedText(double value, int width, int decimals) {
  if (!std::isfinite(value)) value = 0.0;
  decimals = std::clamp(decimals, 0, 30);
  uint64_t whole = 0;
  if (!FewScaledWhole(std::fabs(value), decimals, whole))
    return FixedTextOfDigits(value, width, decimals, ScaledDigitsOfText(std::fabs(value), decimals));
  char text[48];
  char* end = text + sizeof text;
  char* start = PutFixedWhole(whole, decimals, false, end);
  if (value < 0 && whole != 0) *--start = '-';
  const size_t length = size_t(end - start);
  if (int(length) >= width) return std::string(start, length);
  std::string padded(size_t(width) - length, ' ');
  padded.append(start, length);
  return padded;
}

std::string_view FormatThousandsInto(Real6 value, int decimals, ThousandsRoom& room) {
  const double v = value.value();
  uint64_t whole = 0;
  if (!FewScaledWhole(std::isfinite(v) ? std::fabs(v) : 0.0, std::clamp(decimals, 0, 30), whole)) return {};
  char* end = room.data() + room.size();
  char* start = PutFixedWhole(whole, std::clamp(decimals, 0, 30), true, end);
  // Every value below zero keeps its sign, also one whose digits round to nothing.
  if (v < 0) *--start = '-';
  return {start, std::min<size_t>(size_t(end - start), 15)};
}

std::string FormatThousands(Real6 value, int width, int decimals) {
  ThousandsRoom room;
  const std::string_view text = FormatThousandsInto(value, decimals, room);
  return text.empty() ? FormatThousandsOfText(value, width, decimals) : std::string(text);
}

double PrintedCents(Real6 amount) {
  const double v = amount.value();
  const double cents = std::fabs(v) * 100.0;
  // The text rounds the amount's first eleven digits, which can only differ from
  // rounding the exact value when it lies next to a half cent.
  if (cents < 1e13) {
    const double down = double(uint64_t(cents)), fraction = cents - down;
    if (std::fabs(fraction - 0.5) > cents * 1e-10 + 1e-9) return std::copysign(fraction > 0.5 ? down + 1 : down, v);
  }
  const std::string digits = ScaledDigits(std::fabs(v), 2);
  double whole = 0.0;
  std::from_chars(digits.data(), digits.data() + digits.size(), whole);
  return std::copysign(whole, v);
}

AmountSum& AmountSum::operator+=(Real6 amount) {
  cents_ += PrintedCents(amount);
  return *this;
}

AmountSum& AmountSum::operator-=(Real6 amount) {
  cents_ -= PrintedCents(amount);
  return *this;
}

Real6 AmountSum::amount() const { return Real6(cents_ / 100.0); }

bool AmountsEqual(Real6 a, Real6 b) { return std::fabs((a - b).value()) < 0.00001; }

bool AmountGreater(Real6 a, Real6 b) { return (a - b).value() > 0.00001; }

char CurrentDriveLetter(Console& c) {
  return c.dos.files != nullptr ? c.dos.files->CurrentDrive() : 'C';
}

}  // namespace tf
