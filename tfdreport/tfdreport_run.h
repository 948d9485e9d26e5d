// tfd's reports without its screens: the reports of the selection, printed through
// their own entry points on a ledger whose files are opened for reading only.
#pragma once
#include <string>

#include "platform/dos/dos.h"
#include "reports/account_history.h"
#include "reports/reports.h"

namespace tf {

struct ReportsRun {
  // Empty when the reports were printed; else why the books could not be read or
  // the reports ended, for the user.
  std::string failure;
  bool changeUndone = false;  // a change that a crash interrupted was undone first
  // For standard error after the printout: what the books lack (transactions in no
  // journal of the folder).
  std::vector<std::string> notes;
};

// The books' past beside the selection.
struct ReportsRequest {
  ReportSelection selection;
  // The journal report of a history file instead of the journal: a name in the data
  // folder ("TR00008.TFD") or a host path.
  std::string journalFile;
  bool history = false;                // every history file, oldest first, before the journal
  std::vector<AccountRange> accounts;  // their histories, after the selection's reports
};

// Prints the chosen reports of the ledger on drive `driveLetter` of `dos` to its
// printer, in the selection's fixed order, the bytes tfd prints for that selection.
// Nothing is asked and nothing written: the printing polls see no key, so no report
// stops; the journal is not offered for clearing; a report that would wait for a key
// (a fatal condition) ends the run as a failure.
ReportsRun PrintReportsOfLedger(Dos& dos, const ReportSelection& selection, char driveLetter = 'C');
// The same with history journals and account histories; each history file is a print
// job of its own, as each report is.
ReportsRun PrintReportsOfLedger(Dos& dos, const ReportsRequest& request, char driveLetter = 'C');
// A printout that goes to its place as it is printed, not kept until the read stands:
// a read that a change overtook starts it again from nothing, and a failed run leaves
// it to the caller to throw away.
class StreamedPrintout : public Printer {
 public:
  // False when what was written could not be taken back.
  virtual bool StartAgain() = 0;
};
// The same, printed into `printout` as the reports print (a long printout then never
// waits whole in memory); the run's failure says when it could not start again.
ReportsRun PrintReportsOfLedger(Dos& dos, const ReportsRequest& request, char driveLetter, StreamedPrintout& printout);
// The account histories alone, as data (for a program that shows them its own way):
// the books opened for reading and closed again around ReadAccountHistories. The run's
// failure says why not; the histories' `missing` what the books lack.
ReportsRun ReadAccountHistoriesOfLedger(Dos& dos, const std::vector<AccountRange>& ranges,
                                        AccountHistories& histories, char driveLetter = 'C');

}  // namespace tf
