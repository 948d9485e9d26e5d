// The key reader and the field-number protocol.
#include "console/console.h"

namespace tf {

namespace {

// Turns raw key bytes into the codes the editors compare with, and turns the key that ended a
// field into a move between fields. ReadEditKey feeds the editors; they pass a terminator to
// AdvanceFieldStep, and AdvanceScreenStep reads the resulting fieldStep to move between screens.
constexpr EditKey Extended(int scanCode) { return EditKey(128 + scanCode); }

EditKey TranslateKey(EditKey code) {
  switch (code) {
    case Extended(75): case Extended(63): return KeyLeft;          // left, F5
    case Extended(77): case Extended(64): case 12: return KeyRight;  // right, F6, Ctrl-L
    case Extended(71): return KeyHome;
    case Extended(79): return KeyEndOfText;
    case Extended(72): case Extended(61): case 11: return KeyUp;    // up, F3, Ctrl-K
    case Extended(80): case Extended(62): case 10: return KeyDown;  // down, F4, Ctrl-J
    case Extended(83): return KeyDel;
    case Extended(60): return KeyClear;                             // F2
    default: return code;
  }
}

}  // namespace

EditKey ReadEditKey(Console& c) {
  int code = ReadKeyByte(c.dos) & 0xFF;
  if (code == 0) {
    code = ReadKeyByte(c.dos) & 0xFF;
    // A key without a character arrives as 0 and a scan code: left is 0, 75 and becomes 203, which
    // TranslateKey maps to KeyLeft.
    if (code < 128) code += 128;
  }
  return TranslateKey(EditKey(code));
}

void SetStandardTerminators(Console& c) {
  c.terminatorKeys.reset();
  for (EditKey key : {KeyUp, KeyEnter, KeyDown, KeyEsc}) c.terminatorKeys.set(key);
}

void AdvanceFieldStep(Console& c, EditKey key) {
  c.previousFieldStep = c.fieldStep;
  switch (key) {
    case KeyUp: c.fieldStep = int16_t(c.fieldStep - 1); break;
    case KeyEnter: case KeyDown: c.fieldStep = int16_t(c.fieldStep + 1); break;
    case KeyEsc: c.fieldStep = FieldEscape; break;
    default: break;
  }
}

void AdvanceScreenStep(Console& c) {
  // Up in field 1 makes fieldStep 0, which goes back one screen.
  if (c.fieldStep > 0)
    c.screenStep = c.fieldStep == FieldEscape ? FieldEscape : int16_t(c.screenStep + 1);
  else
    c.screenStep = int16_t(c.screenStep - 1);
}

}  // namespace tf
