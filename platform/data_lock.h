// One program at a time on a set of data files. The files of a folder are held through
// an open file description lock on one of them, the anchor: exclusive for a program
// that changes them, shared for one that only reads. The kernel (and the file server,
// for NFS and SMB mounts) drops the lock when the description closes, also when the
// program is killed or its station crashes, so nothing ever needs clearing by hand.
#pragma once
#include <string_view>

#include "platform/dos.h"

namespace tf {

// A lock held for a run on a description of its own, so that nothing else the program
// opens or closes gives it up; released when this ends.
class HeldLock {
 public:
  HeldLock() = default;
  ~HeldLock() { Release(); }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;

  // Opens `name` (created when missing and `create` is set) and locks it; the result is
  // DosLockViolation when another description holds a lock that conflicts.
  DosResult Take(Dos& dos, std::string_view name, FileLock kind, bool create = false);
  // Turns the lock held into another kind on the same description.
  DosResult Change(FileLock kind);
  void Release();
  bool held() const { return handle_.isOpen(); }

 private:
  Dos* dos_ = nullptr;
  FileHandle handle_;
};

// CannotUndo: a rollback file is there but could not be played back (a read-only or
// failing disk); the files must not be used until it can.
enum class DataAccess { Granted, InUse, Missing, CannotUndo };

// Takes the lock of the data files whose anchor is `anchorName` (Missing when the anchor
// does not exist), then plays back a rollback file that an interrupted change left
// beside them; `undone` tells whether it did. A reader holds the files exclusively
// while it plays back.
DataAccess TakeDataFiles(Dos& dos, std::string_view anchorName, FileLock kind, HeldLock& lock, bool& undone);

}  // namespace tf
