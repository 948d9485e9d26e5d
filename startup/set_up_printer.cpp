// Menu entry 4: the printer form; SCR.TFD is opened only when a setting changed.
#include "ledger/book_change.h"
#include "ledger/data_files.h"
#include "ledger/system_control.h"
#include "startup/tfdstart.h"

namespace tf {

void SetUpPrinter(Ledger& l) {
  ShowStartupScreen(l, StartupPrinterScreen);
  if (RunPrinterForm(l.con, l.control)) {
    OpenControlFile(l);
    SaveControlRecord(l);
    CloseControlFile(l);
  }
  l.con.fieldStep = 1;
}

}  // namespace tf
