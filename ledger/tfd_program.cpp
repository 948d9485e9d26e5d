/*
 * Builds console, store and ledger on one Dos and runs them from start-up to farewell;
 * LedgerSession sets up the same three without detecting the display.
 */
#include "ledger/data_files.h"
#include "ledger/ledger.h"

namespace tf {

void StartServices(Ledger& l) {
  InitStore(l.store);
  DetectDisplay(l.con);
  InstallCriticalErrorHandler(l.con);
  SetStandardTerminators(l.con);
  InstallLedgerHangUpHook(l);
}

LedgerSession::LedgerSession(Dos& dos, char driveLetter) : con(dos), store(dos), ledger(con, store), hooks(dos) {
  InitStore(store);
  SetStandardTerminators(con);
  SetDataFileNames(ledger.files, driveLetter);
}

void RunTfd(Dos& dos, const MenuActions& actions) {
  Console con(dos);
  Store store(dos);
  Ledger ledger(con, store);
  ledger.menuActions = actions;
  // Declared after the ledger, these two scopes are destroyed before it, while console and store
  // still exist.
  HangUpHookScope hooks(dos);
  CriticalErrorHandlerScope handler(dos);
  StartServices(ledger);
  StartUpDataFiles(ledger);
  RunMainMenu(ledger);
  ShowFarewell(con);
}

}  // namespace tf
