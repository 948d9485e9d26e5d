// Menu entry 10: the system control listing of the record SCR.TFD holds.
#include "ledger/data_files.h"
#include "reports/printer_output.h"
#include "reports/reports.h"
#include "startup/tfdstart.h"

namespace tf {

void PrintControlInformation(Ledger& l) {
  OpenControlFile(l);
  ReadControlRecord(l);
  Reports r(l);
  PrintAsJob(r, PrintSystemControl);
  CloseControlFile(l);
  l.con.fieldStep = 1;
}

}  // namespace tf
