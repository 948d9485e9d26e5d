// Changes to files made all or nothing, in the manner of a rollback journal.
//
// Between Begin and Commit every change that passes through this file system is
// recorded, before it is made, in a rollback file in the folder that Begin names:
// the original bytes of a region before it is first overwritten, a file's length
// before it first grows or shrinks, a file created (to delete again), a file deleted
// (its whole content) and a rename. Each record reaches the disk (file and folder
// flushed) before the change it undoes. Commit flushes the changed files, then empties
// the rollback file and flushes it; from that moment the change stands. The emptied file
// is kept, locked, for the next change, and removed when the layer ends.
//
// The promise: at every moment the files are either as they were before Begin, or as
// they are after Commit, or a rollback file beside them holds what it takes to bring
// them back to the first. Playing it back is idempotent, so a crash while it is played
// back is mended by playing it back again.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/files.h"

namespace tf {

// Not a DOS name, so no program of the suite can open or create it by its own names.
constexpr const char* RollbackFileName = ".tfd-rollback";

// A region a change is about to overwrite or extend.
struct KeptRegion {
  FileHandle* handle;
  uint64_t offset, length;
};

class RollbackFileSystem : public FileSystem {
 public:
  explicit RollbackFileSystem(FileSystem& inner) : inner_(inner) {}
  ~RollbackFileSystem() override;

  // Starts a change whose rollback file goes in the folder of `nameInFolder` (a file's
  // name, "C:SCR.TFD", or a folder's, "C:"). A Begin inside a change only nests: the
  // outer Commit counts.
  DosResult Begin(std::string_view nameInFolder, std::string_view rollbackName = RollbackFileName);
  // Flushes what changed and removes the rollback file. A failure leaves the rollback
  // file in place, and the caller should Abandon.
  DosResult Commit();
  // Undoes now what the change made so far. Without a disk to write to, the rollback
  // file stays behind for the next start.
  DosResult Abandon();
  bool Active() const { return depth_ > 0; }
  // Keeps the regions in the rollback file ahead of their writes, in one write of it, so
  // that those writes add nothing to it. A failure fails the change at its next write.
  void KeepAhead(std::span<const KeptRegion> regions);

  DosResult Resolve(std::string_view name, std::string& hostPath) override { return inner_.Resolve(name, hostPath); }
  DosResult Open(std::string_view name, OpenMode mode, FileHandle& h) override { return inner_.Open(name, mode, h); }
  DosResult Create(std::string_view name, FileHandle& h) override;
  DosResult Read(FileHandle& h, uint64_t offset, std::span<uint8_t> buffer, size_t& got) override {
    return inner_.Read(h, offset, buffer, got);
  }
  DosResult Write(FileHandle& h, uint64_t offset, std::span<const uint8_t> bytes, size_t& put) override;
  DosResult Size(FileHandle& h, uint64_t& size) override { return inner_.Size(h, size); }
  DosResult Truncate(FileHandle& h, uint64_t size) override;
  DosResult Close(FileHandle& h) override;
  DosResult Rename(std::string_view from, std::string_view to) override;
  DosResult Delete(std::string_view name) override;
  DosResult DiskFree(char driveLetter, uint64_t& bytes) override { return inner_.DiskFree(driveLetter, bytes); }
  char CurrentDrive() override { return inner_.CurrentDrive(); }
  bool IsDirectory(std::string_view name) override { return inner_.IsDirectory(name); }
  DosResult Sync(FileHandle& h) override { return inner_.Sync(h); }
  DosResult SyncFolder(std::string_view name) override { return inner_.SyncFolder(name); }
  DosResult Lock(FileHandle& h, FileLock kind, LockRange range, LockWait wait) override {
    return inner_.Lock(h, kind, range, wait);
  }
  // The files beneath the layer, for what must never be undone.
  FileSystem& inner() { return inner_; }
  // Folders are no part of a change: a kept copy is made whole before one begins.
  DosResult MakeFolder(std::string_view name) override { return inner_.MakeFolder(name); }
  DosResult RemoveFolder(std::string_view name) override { return inner_.RemoveFolder(name); }
  DosResult ListFolder(std::string_view name, std::vector<std::string>& names) override {
    return inner_.ListFolder(name, names);
  }

 private:
  struct Touched {
    bool created = false;        // did not exist before: removed on rollback, nothing else to keep
    bool lengthKept = false;     // the original length is recorded
    uint64_t originalLength = 0;
    std::vector<std::pair<uint64_t, uint64_t>> kept;  // [from, to) regions whose bytes are recorded
    FileHandle unflushed;        // open: the description of changes not yet flushed
  };
  // Notes that `h` changed its file, to be flushed at its Close or at Commit.
  void Changed(FileHandle& h);
  // Records (and flushes) `records`, creating the rollback file with the first ones.
  DosResult Record(const std::string& records);
  // The records a write of [offset, offset + length) on `hostPath` needs first.
  DosResult RecordOverwrite(FileHandle& h, uint64_t offset, uint64_t length, std::string& records);
  Touched& TouchedFile(const std::string& hostPath, FileHandle* h, DosResult& r);
  std::string NameInLog(const std::string& hostPath) const;
  void Reset();
  // Closes the rollback file held between changes, and removes it when it is empty.
  void RetireLog();

  FileSystem& inner_;
  int depth_ = 0;
  std::string beginName_;   // the name Begin last resolved, and its folder:
  std::string folderHost_;  // host directory of the rollback file
  std::string rollbackName_;
  std::string logPath_;
  FileHandle log_;
  uint64_t logSize_ = 0;
  bool failed_ = false;     // a record could not be written: no change may follow
  bool foldersChanged_ = false;
  std::map<std::string, Touched> touched_;
};

enum class PlayBackResult { NothingToDo, Undone, Failed };

// Plays back a rollback file left in the folder of `nameInFolder` by a change that did
// not end, then removes it. Run at start, before the files are used, with the ledger
// lock held.
// A rollback file that a live change holds (its description locked) is left alone, and
// so is one without a whole record: nothing was changed after it, and it may be a
// change's that is just beginning.
PlayBackResult PlayBackRollback(FileSystem& files, std::string_view nameInFolder,
                                std::string_view rollbackName = RollbackFileName);
// What a rollback file beside the data files means to a program about to read them:
// none there, or empty (a writer's between its changes); one with a whole record
// (a change under way, or a killed writer's, to be played back); or one without a
// whole record that no live change holds: its writer was killed as it began writing
// it, before anything was changed, so nothing is to be undone.
enum class LeftBehind { Nothing, ChangeHalfMade, ChangeNeverBegan };
LeftBehind LookAtRollback(FileSystem& files, std::string_view nameInFolder,
                          std::string_view rollbackName = RollbackFileName);
// The host directory of a name as Begin and PlayBackRollback take it.
DosResult FolderOf(FileSystem& files, std::string_view nameInFolder, std::string& hostFolder);

// The one line every program shows when PlayBackRollback undid a change.
constexpr const char* ChangeUndoneNotice = "AN INTERRUPTED CHANGE TO THE DATA FILES WAS UNDONE";

}  // namespace tf
