// The STARTUP MENU and the dispatch of its ten entries.
#include "console/colours.h"
#include "ledger/book_change.h"
#include "ledger/data_files.h"
#include "ledger/system_control.h"
#include "startup/tfdstart.h"

namespace tf {

namespace {

// Esc at the choice asks whether to quit; true when the answer is yes.
bool QuitConfirmed(Console& c) {
  WriteAt(c, "  ", 27, 21);
  WriteAt(c, "QUIT NOW? (Y/N)", 27, 23);
  uint8_t quit = 0;
  AskYesNo(c, quit, 43, 23);
  if (quit) return true;
  c.fieldStep = 1;
  ClearLineFrom(c, 27, 23);
  return false;
}

// Asks until the choice is 1-10; 0 when the quit was confirmed.
int16_t ChooseFromStartupMenu(Console& c) {
  for (;;) {
    c.fieldStep = 1;
    int16_t choice = 0;
    EditInteger(c, choice, 2, 27, 21);
    if (c.fieldStep < 1) choice = 0;
    if (c.fieldStep == FieldEscape) {
      if (QuitConfirmed(c)) return 0;
      continue;
    }
    if (choice >= 1 && choice <= 10) return choice;
  }
}

// Menu entry 2: new dates go to a freshly created SCR.TFD.
void ChangeDates(Ledger& l) {
  if (!EnterDates(l)) return;
  BookChange change(l);
  RecreateControlFile(l);
  WriteControlRecord(l);
  change.Commit();
  CloseControlFile(l);
}

}  // namespace

void RunStartupEntry(Ledger& l, int choice) {
  switch (choice) {
    case 1: ChangeColours(l.con, l.config); break;
    case 2: ChangeDates(l); break;
    case 3: EnterOrganization(l); break;
    case 4: SetUpPrinter(l); break;
    case 5: AddStartupAccounts(l); break;
    case 6: ChangeStartupAccounts(l); break;
    case 7: DeleteStartupAccounts(l); break;
    case 8: PrintStartupTrialBalance(l); break;
    case 9: ShowControlInformation(l.con, l.control, l.files.dataDrive[0]); break;  // the record in memory
    case 10: PrintControlInformation(l); break;
    default: break;
  }
  l.con.fieldStep = 1;
}

void RunStartupMenu(Ledger& l) {
  for (;;) {
    ShowStartupScreen(l, StartupMenuScreen);
    l.menuChoice = ChooseFromStartupMenu(l.con);
    if (l.menuChoice == 0) return;
    RunStartupEntry(l, l.menuChoice);
  }
}

}  // namespace tf
