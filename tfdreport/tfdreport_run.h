// tfd's reports without its screens: the reports of the selection, printed through
// their own entry points on a ledger whose files are opened for reading only.
#pragma once
#include <string>

#include "platform/dos/dos.h"
#include "reports/reports.h"

namespace tf {

struct ReportsRun {
  // Empty when the reports were printed; else why the books could not be read or
  // the reports ended, for the user.
  std::string failure;
  bool changeUndone = false;  // a change that a crash interrupted was undone first
};

// Prints the chosen reports of the ledger on drive `driveLetter` of `dos` to its
// printer, in the selection's fixed order, the bytes tfd prints for that selection.
// Nothing is asked and nothing written: the printing polls see no key, so no report
// stops; the journal is not offered for clearing; a report that would wait for a key
// (a fatal condition) ends the run as a failure.
ReportsRun PrintReportsOfLedger(Dos& dos, const ReportSelection& selection, char driveLetter = 'C');

}  // namespace tf
