// The command line and the usage text.
#include <cstdio>

#include "nbroster/nbroster.h"

namespace tf {

// Takes an optional sign, digits and trailing blanks: "+5 " gives 5, while a leading blank, a lone
// sign or an empty text fails. `value` is written on success only.
bool ParseAdapterArgument(std::string_view text, int16_t& value) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return false;
  int32_t n = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return false;
    n = n * 10 + (ch - '0');
    // Checked at each digit, so n never exceeds 327689 before it is refused, however long the
    // text. 32768 itself must pass here because "-32768" is valid; without the minus it is refused
    // below.
    if (n > 32768) return false;
  }
  if (negative) n = -n;
  if (n > 32767) return false;
  value = int16_t(n);
  return true;
}

bool ParseAdapterRange(std::span<const std::string> args, uint8_t& first, uint8_t& last) {
  int16_t n1 = 0, n2 = 0;
  if (args.size() != 2 || !ParseAdapterArgument(args[0], n1) || !ParseAdapterArgument(args[1], n2)) return false;
  const auto isAdapter = [](int16_t n) { return n >= FirstAdapter && n <= LastAdapter; };
  // Both numbers must be in range before they are narrowed to a byte below. Equal numbers are
  // accepted and mean one adapter.
  if (!isAdapter(n1) || !isAdapter(n2) || n1 > n2) return false;
  first = uint8_t(n1);
  last = uint8_t(n2);
  return true;
}

bool ParseAnswerWindow(std::string_view text, int& milliseconds) {
  // Five digits keep n at 99999 or less, so the sum cannot overflow. Leading zeros count too:
  // "000100" is refused. Signs and blanks are not accepted here.
  if (text.empty() || text.size() > 5) return false;
  int n = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return false;
    n = n * 10 + (ch - '0');
  }
  if (n < 1 || n > LongestAnswerWindowMs) return false;
  milliseconds = n;
  return true;
}

void WriteUsage(LineConsole& console) {
  static constexpr const char* lines[] = {
      "Usage is NBROSTER n1 n2",
      "This program is for use with NETBIOS adapters that allow remote adapter access.",
      "Where n1 is the number of the adapter to start checking.",
      "Where n2 is the number of the adapter to stop checking.",
      "Ex: NBROSTER 1 9",
      "Previous example will check on-line status of adapters 1 thru 9",
  };
  for (size_t i = 0; i < std::size(lines); ++i) {
    LineWriteLn(console, lines[i]);
    // A blank line separates the texts, with none after the last.
    if (i + 1 < std::size(lines)) LineWriteLn(console);
  }
}

std::string AdapterNumberText(uint8_t adapter) {
  // Room for the three digits of 255 and the terminator; 7 becomes "007".
  char text[4];
  std::snprintf(text, sizeof text, "%03u", unsigned(adapter));
  return text;
}

}  // namespace tf
