/*
 * Joins the data lock, the rollback file and the store's cache so that a group of file changes
 * stands whole or not at all. For the data files the lock comes first and the rollback second; at
 * the end the rollback is settled before readers are let in again. Two flags record what is still
 * held, so Commit, Undo and the destructor can follow one another without releasing anything
 * twice.
 */
#include "ledger/book_change.h"
#include "changes/rollback.h"

#include "ledger/data_files.h"

namespace tf {

namespace {
constexpr const char* ConfigFileName = "CONFIG.TFD";
}  // namespace

BookChange::BookChange(Ledger& l) : BookChange(l, l.files.controlFileName, RollbackFileName, true) {}

BookChange BookChange::ForSettingsFile(Ledger& l) {
  return BookChange(l, ConfigFileName, SettingsRollbackFileName, false);
}

BookChange::BookChange(Ledger& l, std::string_view nameInFolder, const char* rollbackName, bool dataFiles) : l_(l) {
  if (dataFiles) {
    const DosResult locked = l.files.dataLock.BeginChange();
    if (!locked.ok()) IoErrorFatal(l.con, locked.code, nameInFolder);
    readersOut_ = true;
  }
  RollbackFileSystem* rollback = l.con.dos.rollback;
  if (!rollback) return;  // a machine without the layer (some tests): changes go straight to the files
  const DosResult r = rollback->Begin(nameInFolder, rollbackName);
  if (!r.ok()) {
    LetReadersIn();  // (no destructor runs for a constructor that throws)
    IoErrorFatal(l.con, r.code, nameInFolder);
  }
  open_ = true;
}

void BookChange::Commit() {
  if (open_) {
    // The cached pages must be written while the rollback can still undo them.
    FlushStoreFiles(l_.store);
    const DosResult r = l_.con.dos.rollback->Commit();
    if (!r.ok())
      IoErrorFatal(l_.con, r.code, l_.files.dataDrive.empty() ? ConfigFileName : l_.files.dataDrive + ":");
    // Cleared only on success: after a throw above, the destructor finds it set and undoes the
    // change.
    open_ = false;
  }
  LetReadersIn();
}

BookChange::~BookChange() { Undo(); }

void BookChange::Undo() {
  if (open_) {
    open_ = false;
    // What the store cached now belongs to the undone change; none of it may be written.
    l_.con.dos.rollback->Abandon();
    ForgetStoreFiles(l_.store);
  }
  LetReadersIn();
}

void BookChange::LetReadersIn() {
  if (readersOut_) l_.files.dataLock.EndChange();
  readersOut_ = false;
}

void KeepAhead(Ledger& l, std::span<const KeptRegion> regions) {
  if (RollbackFileSystem* rollback = l.con.dos.rollback) rollback->KeepAhead(regions);
}

KeptRegion RecordRegion(RecordFile& f, int32_t recordNumber) {
  // Records lie end to end from record 0: with a length of 100, record 3 is bytes 300 to 399. The
  // cast comes first so that the product is formed in 64 bits.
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
