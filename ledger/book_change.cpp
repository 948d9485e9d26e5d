#include "ledger/book_change.h"

#include "ledger/data_files.h"

namespace tf {

namespace {
constexpr const char* ConfigFileName = "CONFIG.TFD";
}  // namespace

BookChange::BookChange(Ledger& l) : BookChange(l, l.files.controlFileName, RollbackFileName) {}

BookChange BookChange::ForSettingsFile(Ledger& l) { return BookChange(l, ConfigFileName, SettingsRollbackFileName); }

BookChange::BookChange(Ledger& l, std::string_view nameInFolder, const char* rollbackName) : l_(l) {
  RollbackFileSystem* rollback = l.con.dos.rollback;
  if (!rollback) return;  // a machine without the layer (some tests): changes go straight to the files
  const DosResult r = rollback->Begin(nameInFolder, rollbackName);
  if (!r.ok()) IoErrorFatal(l.con, r.code, nameInFolder);
  open_ = true;
}

void BookChange::Commit() {
  if (!open_) return;
  FlushStoreFiles(l_.store);
  const DosResult r = l_.con.dos.rollback->Commit();
  if (r.ok()) {
    open_ = false;
    return;
  }
  IoErrorFatal(l_.con, r.code, l_.files.dataDrive.empty() ? ConfigFileName : l_.files.dataDrive + ":");
}

BookChange::~BookChange() { Undo(); }

void BookChange::Undo() {
  if (!open_) return;
  open_ = false;
  // What the store cached now belongs to the undone change; none of it may be written.
  l_.con.dos.rollback->Abandon();
  ForgetStoreFiles(l_.store);
}

void KeepAhead(Ledger& l, std::span<const KeptRegion> regions) {
  if (RollbackFileSystem* rollback = l.con.dos.rollback) rollback->KeepAhead(regions);
}

KeptRegion RecordRegion(RecordFile& f, int32_t recordNumber) {
  return {&f.handle, uint64_t(recordNumber) * f.recordLength, f.recordLength};
}

KeptRegion AllRecordsRegion(RecordFile& f) { return {&f.handle, 0, uint64_t(f.recordCount) * f.recordLength}; }

KeptRegion ControlRecordRegion(Ledger& l) { return {&l.files.controlFile, 0, ControlRecordSize}; }

void SaveControlRecord(Ledger& l) {
  BookChange change(l);
  WriteControlRecord(l);
  change.Commit();
}

void PlayBackSettingsFile(Ledger& l) {
  PlayBackRollback(*l.con.dos.files, ConfigFileName, SettingsRollbackFileName);
}

}  // namespace tf
