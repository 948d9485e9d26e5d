// Main-menu choice 8, the organisation and printer forms it shares with TFDSTART, and
// the control-information screen both programs show.
#pragma once
#include <string_view>

#include "ledger/ledger.h"

namespace tf {

// The choice of the three screens, around one opening of SCR.TFD alone.
void MaintainSystemControl(Ledger& l);
// The two forms as TFD runs them, SCR.TFD open: the record goes back to it only when
// the form was completed and changed something.
void EditOrganization(Ledger& l);
void EditPrinterSetup(Ledger& l);
// The dates, the data drive with its free bytes, and the account and journal counts of
// `r` as stored (accountsUsed is not recounted), then a wait for the space bar.
void ShowControlInformation(Console& c, const ControlRecord& r, char dataDrive);

// The pieces both programs' forms are made of. The labels go on a cleared screen; the
// printer screen's title is the program's own. A form shows the record's values, runs
// its fields and leaves FieldStep as the last field left it (FieldEscape on Esc, when
// the record is put back as it was).
void ShowOrganizationLabels(Console& c);
void ShowPrinterLabels(Console& c, std::string_view title, int titleColumn);
// True when the form was completed (the space bar at its end).
bool RunOrganizationForm(Console& c, ControlRecord& r);
// True when completed with a change to the printer settings.
bool RunPrinterForm(Console& c, ControlRecord& r);

}  // namespace tf
