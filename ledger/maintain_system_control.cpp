// Main-menu choice 8: the organisation, the printer set-up and the dates page, with
// SCR.TFD the only file open.
#include "ledger/book_change.h"
#include "ledger/data_files.h"
#include "ledger/system_control.h"

namespace tf {

namespace {

void ShowSystemControlMenu(Console& c) {
  ClearScreen(c);
  WriteAt(c, "VIEW/CHANGE SYSTEM CONTROL INFORMATION", 22, 2);
  WriteAt(c, "Please select:", 17, 5);
  WriteAt(c, "1    Organization information", 17, 7);
  WriteAt(c, "2    Printer setup", 17, 9);
  WriteAt(c, "3    Dates and control information (view only)", 17, 11);
  WriteAt(c, "ESC  Return to Main Menu", 17, 13);
  WriteAt(c, "==>", 17, 15);
}

// 1, 2 or 3; 0 when Esc left the choice.
int16_t ChooseSystemControlScreen(Console& c) {
  int16_t choice = 0;
  do {
    c.fieldStep = 1;
    choice = 0;
    EditInteger(c, choice, 1, 22, 15);
    if (c.fieldStep == FieldEscape) return 0;
  } while (choice < 1 || choice > 3);
  return choice;
}

}  // namespace

void EditOrganization(Ledger& l) {
  Console& c = l.con;
  ClearScreen(c);
  ShowOrganizationLabels(c);
  const ControlRecord kept = l.control;
  // An unchanged record is not written, so SCR.TFD stays as it was.
  if (RunOrganizationForm(c, l.control) && EncodeControlRecord(l.control) != EncodeControlRecord(kept))
    SaveControlRecord(l);
}

void EditPrinterSetup(Ledger& l) {
  Console& c = l.con;
  ClearScreen(c);
  ShowPrinterLabels(c, "PRINTER SETUP", 34);
  if (RunPrinterForm(c, l.control)) SaveControlRecord(l);
}

void MaintainSystemControl(Ledger& l) {
  Console& c = l.con;
  OpenControlFile(l);
  ReadControlRecord(l);
  for (;;) {
    ShowSystemControlMenu(c);
    const int16_t choice = ChooseSystemControlScreen(c);
    if (choice == 0) break;
    if (choice == 1) EditOrganization(l);
    else if (choice == 2) EditPrinterSetup(l);
    else ShowControlInformation(c, l.control, l.files.dataDrive.empty() ? 'C' : l.files.dataDrive[0]);
  }
  CloseControlFile(l);
  c.fieldStep = 1;
}

}  // namespace tf
