#include "platform/data_lock.h"

namespace tf {

DosResult HeldLock::Take(Dos& dos, std::string_view name, FileLock kind, bool create) {
  Release();
  dos_ = &dos;
  DosResult r = DosOpen(dos, name, OpenMode::ReadWrite, handle_);
  // A reader on a read-only share still locks, on a read-only description.
  if (!r.ok() && r.code != DosFileNotFound && kind == FileLock::Shared)
    r = DosOpen(dos, name, OpenMode::ReadOnly, handle_);
  if (r.code == DosFileNotFound && create) r = DosCreate(dos, name, handle_);
  if (!r.ok()) return r;
  r = dos.files->Lock(handle_, kind);
  if (!r.ok()) Release();
  return r;
}

DosResult HeldLock::Change(FileLock kind) {
  if (!held()) return DosResult{DosFileNotOpen, -1};
  return dos_->files->Lock(handle_, kind);
}

void HeldLock::Release() {
  // Closing the description is what gives the lock up.
  if (handle_.isOpen()) dos_->files->Close(handle_);
  handle_ = FileHandle{};
}

namespace {

// An empty one is what a killed program leaves after its last change stood.
bool RollbackFileExists(Dos& dos, std::string_view anchorName) {
  std::string folder;
  if (!FolderOf(*dos.files, anchorName, folder).ok()) return false;
  FileHandle h;
  if (!dos.files->Open(folder + "/" + RollbackFileName, OpenMode::ReadOnly, h).ok()) return false;
  uint64_t size = 0;
  const bool sized = dos.files->Size(h, size).ok();
  dos.files->Close(h);
  return !sized || size > 0;
}

}  // namespace

DataAccess TakeDataFiles(Dos& dos, std::string_view anchorName, FileLock kind, HeldLock& lock, bool& undone) {
  undone = false;
  const DosResult r = lock.Take(dos, anchorName, kind);
  if (r.code == DosLockViolation) return DataAccess::InUse;
  if (!r.ok()) return DataAccess::Missing;
  if (!RollbackFileExists(dos, anchorName)) return DataAccess::Granted;
  // With the lock held, no change is under way: the rollback file is a dead one's.
  if (kind == FileLock::Shared && !lock.Change(FileLock::Exclusive).ok()) {
    lock.Release();
    return DataAccess::InUse;
  }
  const PlayBackResult played = PlayBackRollback(*dos.files, anchorName);
  if (played == PlayBackResult::Failed) {
    lock.Release();
    return DataAccess::CannotUndo;
  }
  undone = played == PlayBackResult::Undone;
  if (kind == FileLock::Shared) lock.Change(FileLock::Shared);
  return DataAccess::Granted;
}

}  // namespace tf
