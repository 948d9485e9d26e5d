// A new ledger: the seeded ControlRecord with the user's dates, and the three data
// files with the clearing account.
#include "ledger/data_files.h"
#include "startup/tfdstart.h"

namespace tf {

namespace {

// Files already made stay as they are; the next run finds the set incomplete and
// creates everything again.
[[noreturn]] void CannotCreate(Ledger& l, const std::string& fileName) {
  ShowError(l.con, "CANNOT CREATE " + fileName);
  CloseLedgerFiles(l);
  EndProgram(0);
}

void WriteNewControlRecord(Ledger& l) {
  LedgerFiles& f = l.files;
  const ControlBytes bytes = EncodeControlRecord(l.control);
  const int code = WritePlainRecord(l.con.dos, f.controlFile, 0, bytes);
  if (code != DosOK) {
    WriteAt(l.con, "WRITE -- IORESULT = " + IntToText(code), 28, 21);
    CannotCreate(l, f.controlFileName);
  }
}

void CreateControlFile(Ledger& l) {
  LedgerFiles& f = l.files;
  const DosResult created = DosCreate(l.con.dos, f.controlFileName, f.controlFile);
  if (!created.ok()) {
    WriteAt(l.con, "CREATE -- IORESULT = " + IntToText(created.code), 28, 21);
    CannotCreate(l, f.controlFileName);
  }
  WriteNewControlRecord(l);
}

}  // namespace

void CreateDataFiles(Ledger& l) {
  l.control = ControlRecord{};  // its defaults are the seed values of a new ledger
  if (!EnterDates(l)) {
    ClearScreen(l.con);
    EndProgram(0);
  }
  WriteNewDataFiles(l);
}

void WriteNewDataFiles(Ledger& l) {
  Console& c = l.con;
  LedgerFiles& f = l.files;
  WriteAt(c, "CREATING FILES ... ", 17, 18);
  CreateControlFile(l);
  CreateRecordFile(l.store, f.ledger, f.ledgerFileName, int(AccountRecordSize));
  if (!l.store.storeOK) CannotCreate(l, f.ledgerFileName);
  CreateKeyIndex(l.store, f.index, f.indexFileName, 6);
  f.accountFilesOpen = true;
  AddClearingAccount(l);
  if (!l.store.storeOK) {
    WriteAt(c, "ERROR CREATING CLEARING ACCOUNT", 28, 21);
    CannotCreate(l, f.indexFileName);
  }
  // The clearing account is an account like any other: SCR.TFD counts it from the
  // start, so the control display and listing of a new ledger say 1, not 0.
  l.control.accountsUsed = int16_t(UsedRecordCount(f.ledger));
  WriteNewControlRecord(l);
  CloseLedgerFiles(l);
  c.fieldStep = 1;
}

}  // namespace tf
