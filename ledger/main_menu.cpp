/*
 * Draws the main menu, reads a choice and runs it, over and over until the user quits. Choices 1,
 * 3 and 5 to 9 call ledger functions directly, while 2 and 4 go through the menuActions table that
 * the program fills in before the menu starts. The console's fieldStep is shared by all of this:
 * the field editors set it, and FieldEscape in it after an action ends the menu.
 */
#include "console/colours.h"
#include "ledger/account_screen.h"
#include "ledger/closes.h"
#include "ledger/ledger.h"
#include "ledger/posting.h"
#include "ledger/system_control.h"

namespace tf {

void ShowMainMenu(Ledger& l) {
  Console& c = l.con;
  ClearScreen(c);
  WriteAt(c, "TALLYFOLD", 27, 1);
  WriteAt(c, "MAIN MENU", 34, 2);
  WriteAt(c, CentreText(l.control.organizationName, 30), 24, 3);
  WriteAt(c, "Please select:", 18, 5);
  WriteAt(c, "1    Post ledger accounts", 18, 7);
  WriteAt(c, "2    Print reports", 18, 8);
  WriteAt(c, "3    Close books -- end of period", 18, 9);
  WriteAt(c, "4    Close books -- end of year", 18, 10);
  WriteAt(c, "5    Add ledger accounts", 18, 12);
  WriteAt(c, "6    Delete ledger accounts", 18, 13);
  WriteAt(c, "7    View ledger accounts, change title & budget", 18, 14);
  WriteAt(c, "8    View/change system control information", 18, 16);
  WriteAt(c, "9    Change colors", 18, 17);
  WriteAt(c, "ESC  Exit the program", 18, 19);
  WriteAt(c, "==>", 18, 21);
}

namespace {

// Asks for a choice until it is 1-9 or the quit is confirmed; 0 means quit.
int ChooseFromMainMenu(Console& c) {
  int16_t choice = 0;
  do {
    // Both values are reset on each pass, so a rejected entry is neither shown again nor able to
    // end the loop.
    c.fieldStep = 1;
    choice = 0;
    EditInteger(c, choice, 1, 23, 21);
    if (c.fieldStep <= 0) choice = 0;
    if (c.fieldStep == FieldEscape) {
      WriteAt(c, " ", 23, 21);
      WriteAt(c, "QUIT NOW? (Y/N)", 31, 23);
      uint8_t quit = 0;
      AskYesNo(c, quit, 47, 23);
      // A declined quit must clear FieldEscape, since the loop condition would otherwise take it
      // as a confirmed one.
      if (!quit) {
        c.fieldStep = 1;
        choice = 0;
        ClearLineFrom(c, 31, 23);
      }
    }
  } while ((choice < 1 || choice > 9) && c.fieldStep != FieldEscape);
  return c.fieldStep == FieldEscape ? 0 : choice;
}

}  // namespace

void RunMainMenu(Ledger& l) {
  for (;;) {
    ShowMainMenu(l);
    l.menuChoice = int16_t(ChooseFromMainMenu(l.con));
    if (l.menuChoice == 0) return;
    RunMenuChoice(l, l.menuChoice);
    // An action that should come back to the menu has to leave fieldStep at something other than
    // FieldEscape, as PostLedgerAccounts does by setting it to 1.
    if (l.con.fieldStep == FieldEscape) return;
  }
}

void RunMenuChoice(Ledger& l, int choice) {
  switch (choice) {
    case 1:
      PostLedgerAccounts(l);
      break;
    case 3:
      ClosePeriod(l);
      break;
    case 5:
      MaintainAccounts(l, AddMode);
      break;
    case 6:
      MaintainAccounts(l, DeleteMode);
      break;
    case 7:
      MaintainAccounts(l, ViewMode);
      break;
    case 8:
      MaintainSystemControl(l);
      break;
    case 9:
      ChangeColours(l.con, l.config);
      break;
    default:
      // Choices 2 and 4 arrive here. A table that is too short or has a null entry makes the
      // choice do nothing, and the menu is drawn again.
      if (choice >= 0 && choice < int(l.menuActions.size()) && l.menuActions[choice] != nullptr)
        l.menuActions[choice](l);
      else
        l.con.fieldStep = 1;
      break;
  }
}

}  // namespace tf
