#include "ledger/data_files.h"
#include "ledger/ledger.h"

namespace tf {

void StartServices(Ledger& l) {
  InitStore(l.store);
  DetectDisplay(l.con);
  SetStandardTerminators(l.con);
  InstallLedgerHangUpHook(l);
}

void RunTfd(Dos& dos) {
  Console con(dos);
  Store store(con);
  Ledger ledger(con, store);
  HangUpHookScope hooks(dos);
  StartServices(ledger);
  StartUpDataFiles(ledger);
  RunMainMenu(ledger);
  ShowFarewell(con);
}

}  // namespace tf
