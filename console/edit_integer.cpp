// The integer field editor (int16, up to five characters).
#include "console/field_edit.h"

namespace tf {

namespace {

// Val for an int16: an optional minus sign and digits. The result is the 1-based
// position of the first character that does not fit, 0 when it converted.
int ConvertInteger(const std::string& text, int16_t& value) {
  size_t i = text.size() > 0 && text[0] == '-' ? 1 : 0;
  if (i == text.size()) return int(i) + 1;
  long result = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return int(i) + 1;
    result = result * 10 + (text[i] - '0');
    if (result > 32768) return int(i) + 1;
  }
  if (text[0] == '-') result = -result;
  if (result > 32767) return int(text.size());
  value = int16_t(result);
  return 0;
}

bool IsDigit(EditKey key) { return key >= '0' && key <= '9'; }

}  // namespace

void EditInteger(Console& c, int16_t& value, int width, int column, int row) {
  std::string text = TrimLeadingChar(RemoveAllChar(FixedText(value, width, 0), ' '), '0');
  FieldText f{text, int(text.size()), width, column, row};
  ShowFieldText(c, f);
  for (;;) {
    PlaceFieldCursor(c, f);
    EditKey key = ReadEditKey(c);
    bool hasMinus = f.text.find('-') != std::string::npos;
    if (IsDigit(key)) {
      // A digit in front of the minus sign would leave a text that does not convert.
      if (int(f.text.size()) >= width || (f.p == 0 && hasMinus)) {
        InvalidKeyBuzz(c);
        continue;
      }
      InsertAtCursor(c, f, char(key));
      if (f.text.size() == 5 && f.text > "32767") {
        DeleteBeforeCursor(c, f);
        InvalidKeyBuzz(c);
      }
    } else if (key == '-') {
      if (!hasMinus && int(f.text.size()) < width && f.p == 0) InsertAtCursor(c, f, '-');
      else InvalidKeyBuzz(c);
    } else if (HandleFieldKey(c, f, key)) {
      break;
    }
  }
  value = 0;
  if (!f.text.empty() && f.text != "-") {
    int errorPosition = ConvertInteger(f.text, value);
    if (errorPosition != 0) ConversionErrorFatal(c, errorPosition, column + width, row);
  }
  WriteIntAt(c, value, width, column, row);
}

}  // namespace tf
