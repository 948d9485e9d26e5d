// Programs that change a folder's data files, and programs that read them beside those.
// Every program locks bytes of one of the files, the anchor, through open file
// description locks on a description of its own, which the kernel (and the file
// server, for NFS and SMB mounts) drops when the description closes, also when the
// program is killed or its station crashes: nothing ever needs clearing by hand.
//
// The bytes lie past the end of any anchor, from 2^30 on (inside the 31-bit offsets of
// every file server, and never read or written, so a server that enforces byte-range
// locks refuses no program's reads of the anchor):
//
//   Writer    exclusive for the whole run of the one program that changes the files;
//             held a moment by a reader that undoes what a killed writer left.
//   Gate      exclusive from the moment a writer wants to change the files until its
//             change ends; a reader takes it shared for a moment to start its read.
//   Change    exclusive while a change is under way; shared for the whole of a read.
//   Queue     shared by readers that found a change under way: they start their read
//             past a closed gate, and the writer's next change waits until they have,
//             so that a writer never starves them either.
//   PlayBack  exclusive while a reader holds Writer to undo a killed writer's change;
//             a writer that starts then waits for it instead of being refused.
//
// A writer's change: Gate exclusive, wait until Queue is free, Change exclusive (waiting
// for the reads under way, at most one read each), the change, then Change and Gate
// given back. A read: Gate shared, Change shared, Gate given back, the read, Change
// given back; while Gate is closed, a reader that holds Queue takes Change shared once
// it is free and gives Queue back, another takes Queue when Change is held (a change
// under way), and each looks again for a bounded time. So a read sees the files as the
// last whole change left them, and a change waits for one read at most.
#pragma once
#include <chrono>
#include <cstdint>
#include <string_view>

#include "platform/dos/dos.h"

namespace tf {

// Offsets of the lock bytes in the anchor (one byte each).
struct DataLockBytes {
  static constexpr uint64_t Writer = uint64_t(1) << 30;
  static constexpr uint64_t Gate = Writer + 1;
  static constexpr uint64_t Change = Writer + 2;
  static constexpr uint64_t Queue = Writer + 3;
  static constexpr uint64_t PlayBack = Writer + 4;
};

// How long a reader waits for a change to end (a year-end close on a full ledger over a
// slow share takes seconds; one that waits for the user's answer may take longer), and
// how long a starting writer waits for a reader's play-back.
constexpr std::chrono::milliseconds DataLockWait{60000};

enum class DataAccess;

// A program's locks on one anchor, held on a description of its own, so that nothing
// else the program opens or closes gives them up; released when this ends.
class HeldLock {
 public:
  HeldLock() = default;
  ~HeldLock() { Release(); }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;

  // Opens `name` (created when missing and `create` is set) and locks it: Exclusive
  // takes Writer (DosLockViolation when another program holds it), Shared starts a read
  // (DosLockViolation when no change ended within the wait).
  DosResult Take(Dos& dos, std::string_view name, FileLock kind, bool create = false);
  // Around a change to the files, nested ones counting as one: the writer keeps readers
  // out (waiting for the reads under way). Counted also before Writer is taken, which
  // then locks at once (a new ledger is made inside its own change).
  DosResult BeginChange();
  void EndChange();
  void Release();
  bool held() const { return handle_.isOpen(); }
  bool writing() const { return writer_; }
  // How long a read waits for a change to end; a test shortens it.
  void SetWaitLimit(std::chrono::milliseconds limit) { waitLimit_ = limit; }

 private:
  using Deadline = std::chrono::steady_clock::time_point;
  friend DataAccess TakeDataFiles(Dos& dos, std::string_view anchorName, FileLock kind, HeldLock& lock,
                                  bool& undone);
  DosResult Open(Dos& dos, std::string_view name, FileLock kind, bool create);
  DosResult LockByte(uint64_t at, FileLock kind, LockWait wait);
  void Unlock(uint64_t at) { LockByte(at, FileLock::Unlock, LockWait::No); }
  DosResult TakeWriter(Deadline deadline);
  bool PlayBackUnderWay();
  DosResult EnterRead(Deadline deadline);
  void LeaveRead();
  DosResult LockChange();
  void UnlockChange();
  Deadline DeadlineFromNow() const { return std::chrono::steady_clock::now() + waitLimit_; }

  Dos* dos_ = nullptr;
  FileHandle handle_;
  bool writer_ = false, reading_ = false, changeLocked_ = false;
  int changeDepth_ = 0;  // the changes begun and not ended, whether locked or not
  std::chrono::milliseconds waitLimit_ = DataLockWait;
};

// InUse: another program changes the files (to a writer). Busy: a change did not end
// within the wait (to a reader). CannotUndo: a rollback file is there but could not be
// played back (a read-only or failing disk); the files must not be used until it can.
enum class DataAccess { Granted, InUse, Busy, Missing, CannotUndo };

// Takes the lock of the data files whose anchor is `anchorName` (Missing when the anchor
// does not exist or takes no locks): Exclusive for a writer, Shared for a reader, which
// then holds a read until the lock is released. A rollback file that an interrupted
// change left beside them is played back first, by the writer, or by a reader when no
// writer is there (a reader beside a writer waits for the writer to do it); `undone`
// tells whether this program did.
DataAccess TakeDataFiles(Dos& dos, std::string_view anchorName, FileLock kind, HeldLock& lock, bool& undone);

}  // namespace tf
