// Menu entry 3: the organisation form, read from and written back to SCR.TFD.
#include "ledger/book_change.h"
#include "ledger/data_files.h"
#include "ledger/system_control.h"
#include "startup/tfdstart.h"

namespace tf {

void EnterOrganization(Ledger& l) {
  ShowStartupScreen(l, StartupOrganizationScreen);
  OpenControlFile(l);
  ReadControlRecord(l);
  if (RunOrganizationForm(l.con, l.control)) SaveControlRecord(l);
  CloseControlFile(l);
  l.con.fieldStep = 1;
}

}  // namespace tf
