#include "changes/data_lock.h"

#include <sys/prctl.h>

#include <array>
#include <thread>

#include "changes/rollback.h"

namespace tf {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Between two looks at a lock: short for the first milliseconds, since most changes are
// over by then and a writer's next change waits for a reader that waited (Queue) to
// look again; longer after that, for the changes that take seconds.
class Pause {
 public:
  void Wait() {
    if (++looks_ >= ShortLooks) {
      std::this_thread::sleep_for(Long);
      return;
    }
    // The kernel would let a short pause run 50 µs over (the thread's timer slack),
    // which a change waiting for one brief read after another pays each time.
    const int slack = ::prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
    ::prctl(PR_SET_TIMERSLACK, 1000UL, 0, 0, 0);
    std::this_thread::sleep_for(Short);
    if (slack > 0) ::prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(slack), 0, 0, 0);
  }

 private:
  static constexpr int ShortLooks = 200;
  static constexpr std::chrono::microseconds Short{10}, Long{1000};
  int looks_ = 0;
};

// An empty one is what a writer keeps between its changes, or what a killed one left
// after its last change stood.
bool ChangeLeftHalfMade(Dos& dos, std::string_view anchorName) {
  std::string folder;
  if (!FolderOf(*dos.files, anchorName, folder).ok()) return false;
  FileHandle h;
  if (!dos.files->Open(folder + "/" + RollbackFileName, OpenMode::ReadOnly, h).ok()) return false;
  uint64_t size = 0;
  const bool sized = dos.files->Size(h, size).ok();
  dos.files->Close(h);
  return !sized || size > 0;
}

std::string ReadOvertakenNote(std::chrono::milliseconds limit) {
  const auto ms = limit.count();
  const std::string held = ms % 1000 == 0 ? std::to_string(ms / 1000) + " seconds" : std::to_string(ms) + " ms";
  return "a program reading the data files held them for more than " + held +
         " (stopped, or on a share that hangs); changes went ahead without waiting for it, and it reads "
         "them again";
}

}  // namespace

DosResult HeldLock::Open(Dos& dos, std::string_view name, FileLock kind, bool create) {
  Release();
  dos_ = &dos;
  DosResult r = DosOpen(dos, name, OpenMode::ReadWrite, handle_);
  // A reader on a read-only share still locks, on a read-only description.
  if (!r.ok() && r.code != DosFileNotFound && kind == FileLock::Shared)
    r = DosOpen(dos, name, OpenMode::ReadOnly, handle_);
  if (r.code == DosFileNotFound && create) r = DosCreate(dos, name, handle_);
  std::string folder;
  countPath_ = FolderOf(*dos.files, name, folder).ok() ? folder + "/" + ChangeCountFileName : std::string();
  return r;
}

FileSystem& HeldLock::CountFiles() const {
  // Beneath the rollback layer: a change that is undone still counts.
  return dos_->rollback ? dos_->rollback->inner() : *dos_->files;
}

std::optional<uint64_t> HeldLock::ChangeCount() {
  FileSystem& fs = CountFiles();
  FileHandle h;
  // Opened afresh each time, so that a share's client asks its server.
  const DosResult opened = fs.Open(countPath_, OpenMode::ReadOnly, h);
  if (opened.code == DosFileNotFound) return 0;
  if (!opened.ok()) return std::nullopt;
  std::array<uint8_t, 8> bytes{};
  size_t got = 0;
  const bool read = fs.Read(h, 0, bytes, got).ok();
  fs.Close(h);
  if (!read) return std::nullopt;
  uint64_t count = 0;
  for (size_t i = 0; i < got; ++i) count |= uint64_t(bytes[i]) << (8 * i);
  return count;
}

DosResult HeldLock::CountChange() {
  FileSystem& fs = CountFiles();
  FileHandle h;
  DosResult r = fs.Open(countPath_, OpenMode::ReadWrite, h);
  if (r.code == DosFileNotFound) r = fs.Create(countPath_, h);
  if (!r.ok()) return r;
  std::array<uint8_t, 8> bytes{};
  size_t got = 0;
  r = fs.Read(h, 0, bytes, got);
  uint64_t count = 0;
  for (size_t i = 0; i < got; ++i) count |= uint64_t(bytes[i]) << (8 * i);
  ++count;
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(count >> (8 * i));
  size_t put = 0;
  if (r.ok()) r = fs.Write(h, 0, bytes, put);
  if (r.ok() && put != bytes.size()) r = DosResult{DosDiskWriteError, -1};
  // Closed at once: a share's client sends what was written at the close, so readers
  // on other stations see the count before the change writes anything. No flush: the
  // count matters only to reads under way, which a crash ends.
  const DosResult closed = fs.Close(h);
  return r.ok() ? closed : r;
}

bool HeldLock::ChangeUnderWay() {
  return LockByte(DataLockBytes::Changing, FileLock::Shared, LockWait::Test).code == DosLockViolation;
}

bool HeldLock::ReadStands() {
  if (!reading_) return true;
  const std::optional<uint64_t> now = ChangeCount();
  return now && countAtRead_ && *now == *countAtRead_;
}

DosResult HeldLock::Take(Dos& dos, std::string_view name, FileLock kind, bool create) {
  DosResult r = Open(dos, name, kind, create);
  if (r.ok()) r = kind == FileLock::Exclusive ? TakeWriter(DeadlineFromNow()) : EnterRead(DeadlineFromNow());
  if (!r.ok()) Release();
  return r;
}

DosResult HeldLock::LockByte(uint64_t at, FileLock kind, LockWait wait) {
  return dos_->files->Lock(handle_, kind, LockRange{at, 1}, wait);
}

bool HeldLock::PlayBackUnderWay() {
  const DosResult r = LockByte(DataLockBytes::PlayBack, FileLock::Shared, LockWait::No);
  if (r.ok()) Unlock(DataLockBytes::PlayBack);
  return r.code == DosLockViolation;
}

DosResult HeldLock::TakeWriter(Deadline deadline) {
  for (Pause pause;; pause.Wait()) {
    DosResult r = LockByte(DataLockBytes::Writer, FileLock::Exclusive, LockWait::No);
    if (r.code == DosLockViolation && PlayBackUnderWay() && SteadyClock::now() < deadline) continue;
    // The play-back may have ended between the two looks.
    if (r.code == DosLockViolation) r = LockByte(DataLockBytes::Writer, FileLock::Exclusive, LockWait::No);
    if (!r.ok()) return r;
    writer_ = true;
    return changeDepth_ > 0 ? LockChange() : DosResult{};
  }
}

DosResult HeldLock::EnterRead(Deadline deadline) {
  bool queued = false;
  DosResult r;
  for (Pause pause;; pause.Wait()) {
    r = LockByte(DataLockBytes::Gate, FileLock::Shared, LockWait::No);
    const bool gateOpen = r.ok();
    if (gateOpen || r.code == DosLockViolation) r = LockByte(DataLockBytes::Change, FileLock::Shared, LockWait::No);
    if (gateOpen) Unlock(DataLockBytes::Gate);
    if (r.ok() && !gateOpen && !queued) {
      // A writer at the gate waits for the reads under way, not for this one; a reader
      // that waited through its last change reads before its next one.
      Unlock(DataLockBytes::Change);
      r = DosResult{DosLockViolation, -1};
      if (SteadyClock::now() >= deadline) break;
      continue;
    }
    if (r.ok()) {
      // Noted before Changing is tested: a change that begins after the test counts
      // itself after this, so the read's end finds it.
      countAtRead_ = ChangeCount();
      if (ChangeUnderWay()) {
        // A change that went ahead without a read that stopped: it is under way.
        Unlock(DataLockBytes::Change);
        r = DosResult{DosLockViolation, -1};
      }
    }
    if (r.code == DosLockViolation && !queued)
      queued = LockByte(DataLockBytes::Queue, FileLock::Shared, LockWait::No).ok();  // the next turn
    if (r.code != DosLockViolation || SteadyClock::now() >= deadline) break;
  }
  if (queued) Unlock(DataLockBytes::Queue);
  reading_ = r.ok();
  return r;
}

void HeldLock::LeaveRead() {
  if (reading_) Unlock(DataLockBytes::Change);
  reading_ = false;
}

DosResult HeldLock::LockAgainstReaders(uint64_t at, Deadline deadline, bool& got) {
  got = false;
  for (Pause pause;; pause.Wait()) {
    const DosResult r = LockByte(at, FileLock::Exclusive, LockWait::No);
    if (r.ok()) got = true;
    if (r.code != DosLockViolation) return r;
    if (SteadyClock::now() >= deadline) return {};
  }
}

DosResult HeldLock::LockChange() {
  // No read starts from here but those of readers that waited through the last change;
  // once they are in, the reads under way end. A reader that has stopped is waited for
  // only so long: one that holds Gate or Queue a moment, or Change for its read.
  const Deadline deadline = SteadyClock::now() + readHoldLimit_;
  bool gate = false, queue = false, change = false;
  DosResult r = LockAgainstReaders(DataLockBytes::Gate, deadline, gate);
  if (r.ok()) r = LockAgainstReaders(DataLockBytes::Queue, deadline, queue);
  if (queue) Unlock(DataLockBytes::Queue);
  if (r.ok()) r = LockAgainstReaders(DataLockBytes::Change, deadline, change);
  if (r.ok()) r = LockByte(DataLockBytes::Changing, FileLock::Exclusive, LockWait::No);
  const bool changing = r.ok();
  if (r.ok()) r = CountChange();
  if (!r.ok()) {
    if (changing) Unlock(DataLockBytes::Changing);
    if (change) Unlock(DataLockBytes::Change);
    if (gate) Unlock(DataLockBytes::Gate);
    return r;
  }
  if (!gate || !queue || !change)
    dos_->endNotes.Set(ReadOvertakenNoteKind, ReadOvertakenNote(readHoldLimit_));
  gateHeld_ = gate;
  changeHeld_ = change;
  changeLocked_ = true;
  return {};
}

void HeldLock::UnlockChange() {
  if (!changeLocked_) return;
  Unlock(DataLockBytes::Changing);
  if (changeHeld_) Unlock(DataLockBytes::Change);
  if (gateHeld_) Unlock(DataLockBytes::Gate);
  changeLocked_ = gateHeld_ = changeHeld_ = false;
}

DosResult HeldLock::BeginChange() {
  if (changeDepth_ > 0 || !writer_) {
    ++changeDepth_;
    return {};
  }
  const DosResult r = LockChange();
  if (r.ok()) ++changeDepth_;
  return r;
}

void HeldLock::EndChange() {
  if (changeDepth_ == 0) return;
  if (--changeDepth_ == 0) UnlockChange();
}

void HeldLock::Release() {
  // Closing the description is what gives the locks up. The count of changes begun
  // stays: a lock taken again inside a change locks it at once.
  if (handle_.isOpen()) dos_->files->Close(handle_);
  handle_ = FileHandle{};
  writer_ = reading_ = changeLocked_ = gateHeld_ = changeHeld_ = false;
  countAtRead_.reset();
}

namespace {

// With Writer held: a change a killed writer left, undone with readers kept out.
PlayBackResult PlayBackWithReadersOut(Dos& dos, std::string_view anchorName, HeldLock& lock) {
  if (!ChangeLeftHalfMade(dos, anchorName)) return PlayBackResult::NothingToDo;
  lock.BeginChange();  // a failure means locks do not work there: readers take none either
  const PlayBackResult played = PlayBackRollback(*dos.files, anchorName);
  lock.EndChange();
  return played;
}

DataAccess TakeForWriting(Dos& dos, std::string_view anchorName, HeldLock& lock, bool& undone) {
  const DosResult r = lock.Take(dos, anchorName, FileLock::Exclusive);
  if (r.code == DosLockViolation) return DataAccess::InUse;
  if (!r.ok()) return DataAccess::Missing;
  const PlayBackResult played = PlayBackWithReadersOut(dos, anchorName, lock);
  if (played == PlayBackResult::Failed) {
    lock.Release();
    return DataAccess::CannotUndo;
  }
  undone = played == PlayBackResult::Undone;
  return DataAccess::Granted;
}

}  // namespace

DataAccess TakeDataFiles(Dos& dos, std::string_view anchorName, FileLock kind, HeldLock& lock, bool& undone) {
  undone = false;
  if (kind == FileLock::Exclusive) return TakeForWriting(dos, anchorName, lock, undone);
  if (!lock.Open(dos, anchorName, FileLock::Shared, false).ok()) {
    lock.Release();
    return DataAccess::Missing;
  }
  const HeldLock::Deadline deadline = lock.DeadlineFromNow();
  for (Pause pause;; pause.Wait()) {
    const DosResult r = lock.EnterRead(deadline);
    if (r.code == DosLockViolation) break;
    if (!r.ok()) {
      lock.Release();
      return DataAccess::Missing;  // no locks there: the reader reads as it can
    }
    const LeftBehind left = LookAtRollback(*dos.files, anchorName);
    if (left == LeftBehind::Nothing) return DataAccess::Granted;
    if (left == LeftBehind::ChangeNeverBegan) {
      // As the writer takes it: nothing to undo, overwritten by its next change.
      dos.endNotes.Set(ChangeNeverBeganNoteKind, ChangeNeverBeganNote);
      return DataAccess::Granted;
    }
    // A killed writer's change, undone by whoever holds Writer: a writer that has just
    // started (this reader waits for it), or this reader when there is none.
    lock.LeaveRead();
    const DosResult standIn = lock.LockByte(DataLockBytes::PlayBack, FileLock::Exclusive, LockWait::No);
    const DosResult alone =
        standIn.ok() ? lock.LockByte(DataLockBytes::Writer, FileLock::Exclusive, LockWait::No) : standIn;
    PlayBackResult played = PlayBackResult::NothingToDo;
    if (alone.ok()) {
      lock.writer_ = true;
      played = PlayBackWithReadersOut(dos, anchorName, lock);
      lock.writer_ = false;
      lock.Unlock(DataLockBytes::Writer);
    }
    if (standIn.ok()) lock.Unlock(DataLockBytes::PlayBack);
    // A read-only description, or a disk that takes no writes: not from here.
    if (played == PlayBackResult::Failed || (!alone.ok() && alone.code != DosLockViolation)) {
      lock.Release();
      return DataAccess::CannotUndo;
    }
    undone = undone || played == PlayBackResult::Undone;
    if (SteadyClock::now() >= deadline) break;
  }
  lock.Release();
  return DataAccess::Busy;
}

}  // namespace tf
