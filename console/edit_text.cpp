// The text field editor: always inserting, characters 32-126.
#include "console/field_edit.h"

namespace tf {

// Edits a copy of the text until HandleFieldKey reports a terminator, then blanks the leftover
// underscores and stores the copy in the caller's string, after Esc just as after Enter.
void EditText(Console& c, std::string& text, int width, int column, int row) {
  FieldText f{text, int(text.size()), width, column, row};
  ShowFieldText(c, f);
  for (;;) {
    PlaceFieldCursor(c, f);
    EditKey key = ReadEditKey(c);
    if (key >= 32 && key <= 126) {
      if (int(f.text.size()) >= width) InvalidKeyBuzz(c); else InsertAtCursor(c, f, char(key));
    } else if (HandleFieldKey(c, f, key)) {
      break;
    }
  }
  int length = int(f.text.size());
  WriteAt(c, RepeatChar(' ', width - length), column + length, row);
  text = f.text;
}

}  // namespace tf
