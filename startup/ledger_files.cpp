// The file set of TFDSTART's account operations, the clearing account every ledger
// holds, and SCR.TFD on its own.
#include "ledger/data_files.h"
#include "startup/tfdstart.h"

namespace tf {

namespace {

[[noreturn]] void CannotOpen(Ledger& l, const std::string& fileName) {
  ShowError(l.con, "CANNOT OPEN " + fileName);
  CloseLedgerFiles(l);
  EndProgram(0);
}

}  // namespace

void AddClearingAccount(Ledger& l) {
  l.account = ClearingAccountRecord();
  l.accountKey = ClearingAccountNumber;
  const AccountBytes bytes = EncodeAccountRecord(l.account);
  AddRecord(l.store, l.files.ledger, l.files.index, l.accountRecordNumber, bytes);
  AddKey(l.store, l.files.index, l.accountRecordNumber, l.accountKey);
}

void OpenLedgerFiles(Ledger& l) {
  LedgerFiles& f = l.files;
  OpenRecordFile(l.store, f.ledger, f.ledgerFileName, int(AccountRecordSize));
  if (!l.store.storeOK) CannotOpen(l, f.ledgerFileName);
  OpenKeyIndex(l.store, f.index, f.indexFileName, 6);
  if (!l.store.storeOK) CannotOpen(l, f.indexFileName);
  f.accountFilesOpen = true;

  int32_t ref = 0;
  FindKey(l.store, f.index, ref, ClearingAccountNumber);
  if (!l.store.storeOK) {
    AddClearingAccount(l);
    if (!l.store.storeOK) {
      ShowError(l.con, "ERROR CREATING CLEARING ACCOUNT");
      CloseLedgerFiles(l);
      EndProgram(0);
    }
  }

  const DosResult opened = DosOpen(l.con.dos, f.controlFileName, OpenMode::ReadWrite, f.controlFile);
  if (!opened.ok()) {
    ClearLineFrom(l.con, 1, 22);
    ClearLineFrom(l.con, 1, 21);
    WriteAt(l.con, "OPEN -- IORESULT = " + IntToText(opened.code), 28, 21);
    CannotOpen(l, f.controlFileName);
  }
  // A damaged SCR.TFD must not cost the index the clearing key just put back.
  ControlBytes bytes{};
  const int code = ReadPlainRecord(l.con.dos, f.controlFile, 0, bytes);
  if (code != DosOK) {
    CloseLedgerFiles(l);
    IoErrorFatal(l.con, code, f.controlFileName);
  }
  l.control = DecodeControlRecord(bytes);
  l.control.accountsUsed = int16_t(UsedRecordCount(f.ledger));
}

// SCR.TFD first, then the index, then the ledger.
void CloseLedgerFiles(Ledger& l) { CloseAccountFiles(l); }

void RecreateControlFile(Ledger& l) {
  const DosResult r = DosCreate(l.con.dos, l.files.controlFileName, l.files.controlFile);
  if (!r.ok()) IoErrorFatal(l.con, r.code, l.files.controlFileName);
}

}  // namespace tf
