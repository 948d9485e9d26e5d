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
//   Changing  exclusive by the writer for the whole of every change, whatever else it
//             got; no other program ever takes it, readers only test it.
//
// A writer's change: Gate exclusive, wait until Queue is free, Change exclusive (waiting
// for the reads under way, at most one read each), Changing, one more in the change
// count (ChangeCountFileName beside the anchor), the change, then Changing, Change and
// Gate given back. A read: Gate shared, Change shared, Gate given back, the count
// noted, Changing tested free, the read, Change given back; while Gate is closed, a
// reader that holds Queue takes Change shared once it is free and gives Queue back,
// another takes Queue when Change is held (a change under way), and each looks again
// for a bounded time. So a read sees the files as the last whole change left them, and
// a change waits for one read at most.
//
// A reader that stops (a process stopped, a share that hangs, a laptop asleep) would
// hold what it holds for ever: a writer waits for Gate, Queue and Change no longer than
// ReadHoldLimit, then goes ahead without them. Such a change still holds Changing and
// counts itself before its first write, so that a read it overtook finds the count moved
// when it ends (ReadStands) and reads again, and a read that starts meanwhile waits.
#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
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
  static constexpr uint64_t Changing = Writer + 5;
};

// Beside the anchor: the changes begun since the file was made, eight bytes, an
// unsigned little-endian number, one more (and the file closed) before each change's
// first write. Never undone and never removed; a missing file counts 0.
constexpr const char* ChangeCountFileName = ".tfd-changes";

// How long a change waits for the reads under way before it goes ahead without them,
// and how often a reader reads again when a change overtook its read before it gives up.
constexpr std::chrono::milliseconds ReadHoldLimit{5000};
constexpr int OvertakenReadTries = 3;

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
  // How long a change waits for the reads under way; a test shortens it.
  void SetReadHoldLimit(std::chrono::milliseconds limit) { readHoldLimit_ = limit; }
  // At the end of a read: false when a change went ahead while it was under way (it
  // was overtaken), so that what was read may be part old and part new and is to be
  // read again. True when no read is held under the protocol (files without locks).
  bool ReadStands();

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
  // Takes `at` exclusive against readers, looking again until `deadline`; `got` false
  // when a reader still held it then.
  DosResult LockAgainstReaders(uint64_t at, Deadline deadline, bool& got);
  bool ChangeUnderWay();
  DosResult CountChange();
  std::optional<uint64_t> ChangeCount();
  FileSystem& CountFiles() const;
  Deadline DeadlineFromNow() const { return std::chrono::steady_clock::now() + waitLimit_; }

  Dos* dos_ = nullptr;
  FileHandle handle_;
  bool writer_ = false, reading_ = false, changeLocked_ = false;
  bool gateHeld_ = false, changeHeld_ = false;  // what a change got of Gate and Change
  int changeDepth_ = 0;  // the changes begun and not ended, whether locked or not
  std::chrono::milliseconds waitLimit_ = DataLockWait;
  std::chrono::milliseconds readHoldLimit_ = ReadHoldLimit;
  std::string countPath_;  // host path of the change count
  std::optional<uint64_t> countAtRead_;
};

// The end notes of a writer whose change went ahead without a read, and of a reader that
// found a rollback file of a change that never began.
constexpr const char* ReadOvertakenNoteKind = "read overtaken";
constexpr const char* ChangeNeverBeganNoteKind = "change never began";
constexpr const char* ChangeNeverBeganNote =
    "a rollback file (.tfd-rollback) without a whole record lies beside the data files: a program "
    "was stopped as its change began, before anything was changed; there is nothing to undo, and "
    "tfd's next change clears it";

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
