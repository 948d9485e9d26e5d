// The amount field editor: sign, integer digits, point and decimals within the width.
#include <charconv>

#include "console/field_edit.h"

namespace tf {

namespace {

// Val for a real: an optional minus sign, digits, and optionally a point followed by
// digits. The result is the 1-based position of the first bad character, 0 when the
// text converted.
int ConvertAmount(const std::string& text, Real6& value) {
  size_t i = !text.empty() && text[0] == '-' ? 1 : 0;
  size_t digitsStart = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  if (i == digitsStart) return int(i) + 1;
  if (i < text.size() && text[i] == '.') {
    size_t decimalsStart = ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == decimalsStart) return int(i) + 1;
  }
  if (i != text.size()) return int(i) + 1;
  double result = 0.0;
  std::from_chars(text.data(), text.data() + text.size(), result);
  value = Real6(result);
  return 0;
}

// The field as the number shows it: no spaces, no leading zeros, and no trailing
// zeros or point after the decimals.
std::string AmountFieldText(Real6 value, int width, int decimals) {
  std::string text = TrimLeadingChar(RemoveAllChar(FixedText(value.value(), width, decimals), ' '), '0');
  if (text.find('.') != std::string::npos) text = TrimTrailingChar(TrimTrailingChar(text, '0'), '.');
  return text;
}

// The text of the field completed into a number the conversion takes.
std::string CompletedAmountText(std::string text) {
  if (text.empty() || text == "." || text == "-" || text == "-.") return "0";
  if (text[0] == '.') text.insert(0, "0");
  if (text.starts_with("-.")) text.insert(1, "0");
  if (text.back() == '.') text.pop_back();
  return text;
}

struct AmountShape {
  int P = 0;  // 1-based position of the point, 0 without one
  int L = 0;
  int D = 0;  // digits after the point
};

AmountShape MeasureAmount(const std::string& text) {
  AmountShape s;
  s.P = int(text.find('.') + 1);  // npos + 1 is 0
  s.L = int(text.size());
  s.D = s.P > 0 ? s.L - s.P : 0;
  return s;
}

bool IsDigit(EditKey key) { return key >= '0' && key <= '9'; }

}  // namespace

void EditAmount(Console& c, Real6& value, int width, int decimals, int column, int row) {
  const int M = width - decimals;
  std::string text = AmountFieldText(value, width, decimals);
  FieldText f{text, int(text.size()), width, column, row};
  ShowFieldText(c, f);
  for (;;) {
    AmountShape s = MeasureAmount(f.text);
    if ((s.P == 0 && s.L > M - 1) || (s.P > 0 && (s.P > M || s.D > decimals))) {
      HandleFieldKey(c, f, KeyClear);
      ErrorBeep(c);
      s = MeasureAmount(f.text);
    }
    PlaceFieldCursor(c, f);
    EditKey key = ReadEditKey(c);
    // Nothing goes in front of the minus sign: the text would not convert, and the
    // conversion error would end the program with the account files still open.
    const bool beforeMinus = f.p == 0 && f.text.starts_with('-');
    const bool hasMinus = f.text.find('-') != std::string::npos;
    if (key == '.') {
      const bool ignored = s.P > 0 || s.L - f.p > decimals;
      if (!ignored && beforeMinus) InvalidKeyBuzz(c);
      else if (!ignored) InsertAtCursor(c, f, '.');
    } else if (IsDigit(key)) {
      bool fits = (s.P == 0 && s.L < M - 1) || (s.P > 0 && f.p < s.P && s.P < M) ||
                  (s.P > 0 && f.p >= s.P && s.D < decimals);
      if (fits && !beforeMinus) InsertAtCursor(c, f, char(key));
      else InvalidKeyBuzz(c);
    } else if (key == '-') {
      bool fits = (s.P == 0 && s.L < M - 1) || (s.P > 0 && s.P < M);
      if (!hasMinus && f.p == 0 && fits) InsertAtCursor(c, f, '-');
      else InvalidKeyBuzz(c);
    } else if (HandleFieldKey(c, f, key)) {
      break;
    }
  }
  value = Real6();
  int errorPosition = ConvertAmount(CompletedAmountText(f.text), value);
  if (errorPosition != 0) ConversionErrorFatal(c, errorPosition, column + width, row);
  WriteAmountAt(c, value, width, decimals, column, row);
}

}  // namespace tf
