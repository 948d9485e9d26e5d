// Positioned writing, the error message and the two pauses.
#include <algorithm>

#include "console/console.h"

namespace tf {

// Text reaches the screen through WriteAt, which places the cursor and cuts the text to
// ScreenColumns; the number and yes/no writers only format before calling it. The error message
// uses row 23 and the pauses row 24, each cleared afterwards. The pauses also change fieldStep, so
// a caller's position in its fields depends on the key pressed.
void WriteAt(Console& c, std::string_view text, int column, int row) {
  GotoXY(c.dos.screen, column, row);
  WriteText(c.dos.screen, text.substr(0, ScreenColumns));
}

void ClearLineFrom(Console& c, int column, int row) {
  GotoXY(c.dos.screen, column, row);
  ClearToEndOfLine(c.dos.screen);
}

void ClearScreen(Console& c) { ClearWindow(c.dos.screen); }

void WriteIntAt(Console& c, int16_t value, int width, int column, int row) {
  WriteAt(c, FixedText(value, width, 0), column, row);
}

void WriteAmountAt(Console& c, Real6 value, int width, int decimals, int column, int row) {
  WriteAt(c, FixedText(value.value(), width, decimals), column, row);
}

void ShowYesNo(Console& c, uint8_t flag, int column, int row) {
  // Unanswered is tested first, because any other nonzero flag shows as YES.
  WriteAt(c, flag == Unanswered ? "___" : flag != 0 ? "YES" : "NO ", column, row);
}

void ShowError(Console& c, std::string_view message) {
  // PauseForSpace moves fieldStep on, or sets it to FieldEscape; putting the old value back lets
  // the caller decide where to go after the error.
  int16_t fieldStep = c.fieldStep;
  ErrorBeep(c);
  ClearLineFrom(c, 1, 23);
  message = message.substr(0, ScreenColumns);
  // A message of 79 or 80 characters would start at column 0, which is off the screen.
  WriteAt(c, message, std::max(1, (ScreenColumns - int(message.size())) / 2), 23);
  PauseForSpace(c);
  ClearLineFrom(c, 1, 23);
  c.fieldStep = fieldStep;
}

void PauseForSpace(Console& c) {
  ClearLineFrom(c, 1, 24);
  WriteAt(c, "PRESS SPACE BAR TO CONTINUE", 26, 24);
  c.previousFieldStep = c.fieldStep;
  for (;;) {
    EditKey key = ReadEditKey(c);
    if (key == ' ') {
      c.fieldStep = int16_t(c.fieldStep + 1);
      break;
    }
    if (key == KeyEsc) {
      c.fieldStep = FieldEscape;
      break;
    }
    InvalidKeyBuzz(c);
  }
  ClearLineFrom(c, 1, 24);
}

void PauseOrGoBack(Console& c) {
  ClearLineFrom(c, 1, 24);
  WriteAt(c, "PRESS SPACE BAR TO CONTINUE OR UP-ARROW TO GO BACK", 14, 24);
  std::bitset<256> terminators = c.terminatorKeys;
  c.terminatorKeys.reset(KeyEnter);
  for (;;) {
    EditKey key = ReadEditKey(c);
    if (key == ' ') {
      // Space counts as KeyDown here, so a pause at step 3 leaves fieldStep 4 and
      // previousFieldStep 3.
      AdvanceFieldStep(c, KeyDown);
      break;
    }
    if (key == KeyUp || key == KeyEsc) {
      AdvanceFieldStep(c, key);
      break;
    }
    InvalidKeyBuzz(c);
  }
  c.terminatorKeys = terminators;
  ClearLineFrom(c, 1, 24);
}

void IoErrorFatal(Console& c, int code, std::string_view fileName) {
  ClearLineFrom(c, 1, 24);
  WriteAt(c, "Runtime error " + IntToText(code) + ": I/O error on " + std::string(fileName), 1, 24);
  ErrorBeep(c);
  // Codes outside 1 to 255 end the program with 1, so an I/O error never passes 0 to EndProgram.
  EndProgram(code > 0 && code < 256 ? code : 1);
}

}  // namespace tf
