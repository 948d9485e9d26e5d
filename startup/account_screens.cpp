// The screens of the opening-chart entries are TFD's account screen under a title.
#include "ledger/account_screen.h"
#include "startup/tfdstart.h"

namespace tf {

void ShowAccountScreen(Ledger& l, std::string_view title, int titleColumn, bool escNote) {
  WriteAt(l.con, title, titleColumn, 2);
  if (escNote) WriteAt(l.con, "Press ESC to cancel without saving the information", 9, 4);
  DrawAccountLabels(l);
}

}  // namespace tf
