// The fixed text of TFDSTART's screens.
#include "ledger/system_control.h"
#include "platform/host/program_info.h"
#include "startup/tfdstart.h"

namespace tf {

namespace {

// Only the three lines between EmphasisOn and EmphasisOff are emphasised. The rules use the code
// page 437 line characters, \xc4 single and \xcd double, and the upper pair spans columns 29 to
// 47.
void ShowTitle(Console& c) {
  const std::string rule(19, '\xc4');
  WriteAt(c, rule, 29, 1);
  EmphasisOn(c);
  WriteAt(c, "     TALLYFOLD", 29, 3);
  WriteAt(c, "  STARTUP PROGRAM", 29, 5);
  WriteAt(c, "   Version " + std::string(ScreensVersion), 29, 6);
  EmphasisOff(c);
  WriteAt(c, rule, 29, 8);
  WriteAt(c, std::string(79, '\xcd'), 1, 13);
}

// Draws labels only; no date is read or checked here.
void ShowDatesLabels(Console& c) {
  WriteAt(c, "DATES", 33, 3);
  WriteAt(c, "Please enter the following dates.  All four", 17, 6);
  WriteAt(c, "dates are required.  Press ESC to cancel.", 17, 7);
  WriteAt(c, "Beginning of fiscal year:", 17, 10);
  WriteAt(c, "Beginning of current period:", 17, 12);
  WriteAt(c, "End of current period:", 17, 14);
  WriteAt(c, "End of fiscal year:", 17, 16);
}

// The numbers in these texts must agree with the cases of RunStartupEntry and the 1 to 10 that
// ChooseFromStartupMenu accepts. The arrow fills columns 22 to 24 of row 21, clear of the
// two-digit choice edited at column 27 of that row.
void ShowMenu(Console& c) {
  struct Line { int column, row; const char* text; };
  static constexpr Line lines[] = {
      {28, 1, "TALLYFOLD"}, {34, 2, "STARTUP MENU"}, {22, 4, "Please select:"},
      {22, 6, "1    Change colors"}, {22, 7, "2    Change dates"},
      {22, 8, "3    Enter organization information"}, {22, 9, "4    Set up your printer"},
      {22, 11, "5    Add ledger accounts"}, {22, 12, "6    Change ledger accounts"},
      {22, 13, "7    Delete ledger accounts"}, {22, 15, "8    Print trial balance"},
      {22, 16, "9    Display system control information"},
      {22, 17, "10   Print system control information"},
      {22, 19, "ESC  Exit the program"}, {22, 21, "==>"},
  };
  for (const Line& line : lines) WriteAt(c, line.text, line.column, line.row);
}

}  // namespace

// The screen is cleared first, so callers draw their fields and messages after this call. A plain
// int also admits values the enum does not name, such as 1 or 2, hence the default.
void ShowStartupScreen(Ledger& l, int kind) {
  Console& c = l.con;
  ClearScreen(c);
  switch (kind) {
    case StartupTitleScreen: ShowTitle(c); break;
    case StartupDatesScreen: ShowDatesLabels(c); break;
    case StartupMenuScreen: ShowMenu(c); break;
    case StartupOrganizationScreen: ShowOrganizationLabels(c); break;
    case StartupPrinterScreen: ShowPrinterLabels(c, "SET UP YOUR PRINTER", 31); break;
    // Kinds 7, 8 and 9 are the account screens of the opening-chart entries.
    case StartupAddAccountsScreen: ShowAccountScreen(l, "ADD LEDGER ACCOUNTS", 31, true); break;
    // The title's 22 characters at column 30 end at column 51, leaving 29 columns free on either
    // side of 80. Passing false omits the Esc note on row 4.
    case StartupDeleteAccountsScreen: ShowAccountScreen(l, "DELETE LEDGER ACCOUNTS", 30, false); break;
    case StartupChangeAccountsScreen: ShowAccountScreen(l, "CHANGE LEDGER ACCOUNTS", 30, true); break;
    default: ErrorBeep(c); break;
  }
}

}  // namespace tf
