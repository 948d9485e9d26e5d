// TFDSTART from its first screen to its closing note: settings, title, data drive,
// the refusal once transactions exist, creation of a new ledger, the menu.
#include "console/colours.h"
#include "ledger/data_files.h"
#include "startup/tfdstart.h"

namespace tf {

namespace {

// Once TFD has posted, the opening chart is closed for good; nothing is written.
[[noreturn]] void RefuseToRun(Console& c) {
  ErrorBeep(c);
  WriteAt(c, "TRANSACTIONS HAVE BEEN POSTED.", 9, 7);
  WriteAt(c, "YOU MAY NOT RUN THE STARTUP PROGRAM NOW.", 9, 8);
  WriteLine(c.dos.screen);
  EndProgram(0);
}

void ReadExistingControlRecord(Ledger& l) {
  OpenControlFile(l);
  ReadControlRecord(l);
  CloseControlFile(l);
}

void ShowClosingNote(Console& c) {
  ClearScreen(c);
  WriteAt(c, "NOTE --", 1, 5);
  WriteAt(c, "You may run the Startup program again to continue entering", 1, 6);
  WriteAt(c, "ledger accounts, but once you post transactions you may NOT", 1, 7);
  WriteAt(c, "run it again.", 1, 8);
  WriteLine(c.dos.screen);
}

}  // namespace

void RunStartup(Dos& dos) {
  Console con(dos);
  Store store(dos);
  Ledger l(con, store);
  HangUpHookScope hooks(dos);
  InstallOpeningChartHangUpHook(l);  // before the ledger's hook, which closes the files
  CriticalErrorHandlerScope handler(dos);
  StartServices(l);
  ReadConfigFile(l);

  con.fieldStep = 1;
  ShowStartupScreen(l, StartupTitleScreen);
  PauseForSpace(con);
  if (con.fieldStep == FieldEscape) EndProgram(0);

  SetDataFileNames(l.files, AskDataDrive(l, "On which drive do you want your data files? "));
  HoldDataFiles(l);
  if (DataFilesExist(l)) {
    ReadExistingControlRecord(l);
    if (l.control.lastTransactionNumber != 0) RefuseToRun(con);
    // A journal that holds lines says TFD has posted, whatever the number says.
    RefuseDamagedCounters(l);
  } else {
    CreateDataFiles(l);
  }
  WriteDriveConfig(l);
  RunStartupMenu(l);
  ShowClosingNote(con);
  EndProgram(0);
}

}  // namespace tf
