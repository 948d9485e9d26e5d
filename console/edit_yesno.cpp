// Yes/no answers: the field inside a dialog and the plain question.
#include "console/console.h"

namespace tf {

namespace {

// 1 for "Y", 0 for "N" (either case), -1 for any other key.
int YesNoOfKey(EditKey key) {
  if (key == 'Y' || key == 'y') return 1;
  if (key == 'N' || key == 'n') return 0;
  return -1;
}

}  // namespace

void EditYesNo(Console& c, uint8_t& flag, int column, int row) {
  ShowYesNo(c, flag, column, row);
  for (;;) {
    GotoXY(c.dos.screen, column, row);
    EditKey key = ReadEditKey(c);
    if (int answer = YesNoOfKey(key); answer >= 0) {
      flag = uint8_t(answer);
      AdvanceFieldStep(c, KeyDown);
      break;
    }
    // An unanswered question may be left backwards or cancelled, never passed.
    if (c.terminatorKeys.test(key) && (IsAnswered(flag) || key == KeyUp || key == KeyEsc)) {
      AdvanceFieldStep(c, key);
      break;
    }
    InvalidKeyBuzz(c);
  }
  ShowYesNo(c, flag, column, row);
}

void AskYesNo(Console& c, uint8_t& flag, int column, int row) {
  WriteAt(c, "   ", column, row);
  for (;;) {
    GotoXY(c.dos.screen, column, row);
    if (int answer = YesNoOfKey(ReadEditKey(c)); answer >= 0) {
      flag = uint8_t(answer);
      break;
    }
    InvalidKeyBuzz(c);
  }
  WriteAt(c, flag != 0 ? "YES" : "NO ", column, row);
}

}  // namespace tf
