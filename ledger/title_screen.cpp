/*
 * Draws the opening and farewell screens, each on a cleared screen at fixed positions.
 */
#include "ledger/ledger.h"
#include "platform/host/program_info.h"

namespace tf {

void ShowTitleScreen(Console& c) {
  // In code page 437, 0xC4 is a single horizontal line and 0xCD a double one.
  const std::string rule(20, '\xc4');
  ClearScreen(c);
  WriteAt(c, rule, 29, 1);
  EmphasisOn(c);
  WriteAt(c, "     TALLYFOLD", 29, 3);
  WriteAt(c, "    Version " + std::string(ScreensVersion), 29, 6);
  EmphasisOff(c);
  WriteAt(c, rule, 29, 8);
  WriteAt(c, std::string(79, '\xcd'), 1, 13);
}

void ShowFarewell(Console& c) {
  ClearScreen(c);
  WriteAt(c, "Thank you for using the Tallyfold program.", 9, 5);
  WriteAt(c, "Don't forget to back up your data files!", 9, 7);
  // From row 7, three line ends take the cursor to row 10, below the message.
  for (int i = 0; i < 3; ++i) WriteLine(c.dos.screen);
}

}  // namespace tf
