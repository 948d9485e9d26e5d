// The editing keys common to the text, integer and amount fields.
#include "console/field_edit.h"

namespace tf {

namespace {

// The editors pass one FieldText through these functions, which change its text and p together and
// redraw from the changed place on, so that the screen keeps matching the text. p has to stay
// between 0 and the text's length. An editor hands HandleFieldKey the keys it does not take itself
// and leaves its loop when that returns true.
void RedrawFrom(Console& c, const FieldText& f, int from) {
  WriteAt(c, f.text.substr(size_t(from)) + "_", f.column + from, f.row);
}

}  // namespace

void ShowFieldText(Console& c, FieldText& f) {
  WriteAt(c, f.text + RepeatChar('_', f.width - int(f.text.size())), f.column, f.row);
}

void PlaceFieldCursor(Console& c, const FieldText& f) { GotoXY(c.dos.screen, f.column + f.p, f.row); }

void InsertAtCursor(Console& c, FieldText& f, char ch) {
  f.text.insert(size_t(f.p), 1, ch);
  // The shifted tail covers one underscore, so the caller must have checked that the text is
  // shorter than width.
  WriteAt(c, f.text.substr(size_t(f.p)), f.column + f.p, f.row);
  ++f.p;
}

void DeleteBeforeCursor(Console& c, FieldText& f) {
  // Needs p above 0: at 0 the position would wrap to a huge size_t and erase would throw.
  --f.p;
  f.text.erase(size_t(f.p), 1);
  RedrawFrom(c, f, f.p);
}

bool HandleFieldKey(Console& c, FieldText& f, EditKey key) {
  int length = int(f.text.size());
  switch (key) {
    case KeyHome: f.p = 0; return false;
    case KeyEndOfText: f.p = length; return false;
    case KeyRight:
      if (f.p < length) ++f.p; else InvalidKeyBuzz(c);
      return false;
    case KeyLeft:
      if (f.p > 0) --f.p; else InvalidKeyBuzz(c);
      return false;
    case KeyDel:
      if (f.p < length) {
        f.text.erase(size_t(f.p), 1);
        RedrawFrom(c, f, f.p);
      } else {
        InvalidKeyBuzz(c);
      }
      return false;
    case KeyBackspace:
      if (f.p > 0) DeleteBeforeCursor(c, f); else InvalidKeyBuzz(c);
      return false;
    case KeyClear:
      f.text.clear();
      f.p = 0;
      ShowFieldText(c, f);
      return false;
    default:
      if (c.terminatorKeys.test(key)) {
        AdvanceFieldStep(c, key);
        return true;
      }
      InvalidKeyBuzz(c);
      return false;
  }
}

void ConversionErrorFatal(Console& c, int errorPosition, int column, int row) {
  WriteAt(c, "** CONVERSION ERROR " + IntToText(errorPosition), column, row);
  EndProgram(0);
}

}  // namespace tf
