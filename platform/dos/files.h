// Drives and files the DOS way. A drive letter maps to a host directory; DOS names
// are resolved case-blind; every operation gives a DOS result code. Where DOS would
// have raised a critical error the backend says so, and the Dos wrapper (dos.h)
// consults the installed critical-error handler.
#pragma once
#include <chrono>
#include <functional>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tf {

// DOS result codes used by the programs.
enum DosCode : int {
  DosOK = 0,
  DosFileNotFound = 2,
  DosPathNotFound = 3,
  DosAccessDenied = 5,
  DosInvalidHandle = 6,
  DosInvalidDrive = 15,
  DosReadPastEnd = 100,
  DosDiskWriteError = 101,
  DosFileNotOpen = 103,
  DosLockViolation = 33,
};

// Critical error codes as DOS passes them to the handler (low byte of DI).
enum CriticalCode : int {
  CriticalWriteProtect = 0,
  CriticalNotReady = 2,
  CriticalPrinterOutOfPaper = 9,
  CriticalWriteFault = 10,
  CriticalReadFault = 11,
  CriticalGeneralFailure = 12,
};

struct DosResult {
  int code = DosOK;
  int critical = -1;  // >= 0: DOS would have called the critical-error handler with it
  int hostError = 0;  // the host's errno behind a failure, when one was met
  bool ok() const { return code == DosOK && critical < 0; }
};

// Why an operation failed, for a message to the user: the host's own words for its
// error ("Permission denied"), else the DOS code's meaning.
std::string DosResultReason(const DosResult& r);

struct DriveMap {
  std::map<char, std::string> roots;  // upper-case letter -> host directory
  std::string workingDirectory;       // host working directory
  char defaultDrive = 'C';
};

// Builds the map from DOS_DRIVE_X variables; C is the working directory unless
// DOS_DRIVE_C says otherwise.
DriveMap DriveMapFromEnvironment(const std::string& workingDirectory);

struct FileHandle {
  int fd = -1;
  std::string name;      // the name as the program gave it
  std::string hostPath;  // resolved host path
  bool isOpen() const { return fd >= 0; }
};

enum class OpenMode { ReadOnly, ReadWrite };

// Locks of the open file description (F_OFD_SETLK) on a byte range: a shared lock
// beside other shared ones, an exclusive one alone; Unlock gives it up. The kernel drops
// a lock when its description closes, so a killed program leaves none behind.
enum class FileLock { Shared, Exclusive, Unlock };
// The bytes a lock covers; a length of 0 runs to the end of the file however far it
// grows (with offset 0, the whole file). A range may lie past the end of the file.
struct LockRange {
  uint64_t offset = 0, length = 0;
};
// No: a conflicting lock gives DosLockViolation at once. Yes: waits until it is gone.
// Test: takes nothing, and tells whether the lock could be taken now (DosLockViolation
// when another description holds one in its way), as F_OFD_GETLK does.
enum class LockWait { No, Yes, Test };

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Resolves a DOS name (or host path) to a host path; code 3 for a missing directory,
  // 15 for an invalid drive; critical NotReady for a mapped drive whose root is missing.
  virtual DosResult Resolve(std::string_view name, std::string& hostPath) = 0;
  virtual DosResult Open(std::string_view name, OpenMode mode, FileHandle& h) = 0;
  virtual DosResult Create(std::string_view name, FileHandle& h) = 0;  // create or truncate
  virtual DosResult Read(FileHandle& h, uint64_t offset, std::span<uint8_t> buffer, size_t& got) = 0;
  virtual DosResult Write(FileHandle& h, uint64_t offset, std::span<const uint8_t> bytes, size_t& put) = 0;
  virtual DosResult Size(FileHandle& h, uint64_t& size) = 0;
  virtual DosResult Truncate(FileHandle& h, uint64_t size) = 0;
  virtual DosResult Close(FileHandle& h) = 0;
  virtual DosResult Rename(std::string_view from, std::string_view to) = 0;
  virtual DosResult Delete(std::string_view name) = 0;
  virtual DosResult DiskFree(char driveLetter, uint64_t& bytes) = 0;
  virtual char CurrentDrive() = 0;
  virtual bool IsDirectory(std::string_view name) = 0;
  // Flushes the file's data to the disk; SyncFolder does the same for the directory
  // that holds `name` (so that a file created or removed there stays so).
  virtual DosResult Sync(FileHandle& h) = 0;
  virtual DosResult SyncFolder(std::string_view name) = 0;
  // A lock held by another description gives DosLockViolation, or is waited for.
  virtual DosResult Lock(FileHandle& h, FileLock kind, LockRange range, LockWait wait) = 0;
  // Folders of the programs' own beside the books (the kept copies), never a DOS call:
  // make one, remove an empty one, and the names a folder holds (without . and ..).
  virtual DosResult MakeFolder(std::string_view name) = 0;
  virtual DosResult RemoveFolder(std::string_view name) = 0;
  virtual DosResult ListFolder(std::string_view name, std::vector<std::string>& names) = 0;
};

// The real backend: POSIX calls, one errno mapper.
class PosixFileSystem : public FileSystem {
 public:
  explicit PosixFileSystem(DriveMap drives);
  DosResult Resolve(std::string_view name, std::string& hostPath) override;
  DosResult Open(std::string_view name, OpenMode mode, FileHandle& h) override;
  DosResult Create(std::string_view name, FileHandle& h) override;
  DosResult Read(FileHandle& h, uint64_t offset, std::span<uint8_t> buffer, size_t& got) override;
  DosResult Write(FileHandle& h, uint64_t offset, std::span<const uint8_t> bytes, size_t& put) override;
  DosResult Size(FileHandle& h, uint64_t& size) override;
  DosResult Truncate(FileHandle& h, uint64_t size) override;
  DosResult Close(FileHandle& h) override;
  DosResult Rename(std::string_view from, std::string_view to) override;
  DosResult Delete(std::string_view name) override;
  DosResult DiskFree(char driveLetter, uint64_t& bytes) override;
  char CurrentDrive() override;
  bool IsDirectory(std::string_view name) override;
  DosResult Sync(FileHandle& h) override;
  DosResult SyncFolder(std::string_view name) override;
  DosResult Lock(FileHandle& h, FileLock kind, LockRange range, LockWait wait) override;
  DosResult MakeFolder(std::string_view name) override;
  DosResult RemoveFolder(std::string_view name) override;
  DosResult ListFolder(std::string_view name, std::vector<std::string>& names) override;
  const DriveMap& drives() const { return drives_; }
  // DOS_FLUSH=off: Sync and SyncFolder return at once (faster; a killed program
  // still loses nothing, a power cut may).
  void SetFlushing(bool on) { flushing_ = on; }
  // Maps (or remaps) a drive letter to a host directory; tests add drives with it.
  void SetDriveRoot(char letter, std::string hostDirectory) { drives_.roots[letter] = std::move(hostDirectory); }

 private:
  DriveMap drives_;
  bool flushing_ = true;
};

// A wrapper that injects faults and counts transfers, for tests and benchmarks.
// File names are compared case-blind on their last component (LEDGER.TFD).
class FaultInjectingFileSystem : public FileSystem {
 public:
  enum class Op { Open, Create, Read, Write, Close };
  explicit FaultInjectingFileSystem(FileSystem& inner) : inner_(inner) {}
  // The n-th (1-based) operation of this kind on that file, counted from now, fails
  // with the result; a result with critical >= 0 keeps failing until `times` runs out.
  void FailNth(Op op, std::string fileName, int n, DosResult result, int times = 1);
  void SetDiskFree(std::optional<uint64_t> bytes) { diskFree_ = bytes; }
  // A slow disk (a share far away): every read and write waits this long first.
  void SetTransferDelay(std::chrono::microseconds delay) { transferDelay_ = delay; }
  // A crash at the k-th change (write, truncate, create, rename or delete on any file,
  // counted from now): a write keeps only its first `tornBytes` bytes (none when
  // negative), then the disk takes no further change and, with kill set, the process
  // dies of SIGKILL; otherwise SimulatedCrash is thrown.
  void StopAtChange(uint64_t k, long tornBytes = -1, bool kill = false);
  uint64_t ChangeCount() const { return changes_; }
  // Calls `call` just before the k-th change counted from now (as StopAtChange counts),
  // which then goes ahead: a signal arriving at that moment, for instance.
  void CallAtChange(uint64_t k, std::function<void()> call);
  struct Counts { uint64_t reads = 0, writes = 0, bytesRead = 0, bytesWritten = 0, syncs = 0; };
  Counts CountsFor(std::string_view fileName) const;  // case-blind last component
  Counts TotalCounts() const { return total_; }
  void ResetCounts();

  DosResult Resolve(std::string_view name, std::string& hostPath) override;
  DosResult Open(std::string_view name, OpenMode mode, FileHandle& h) override;
  DosResult Create(std::string_view name, FileHandle& h) override;
  DosResult Read(FileHandle& h, uint64_t offset, std::span<uint8_t> buffer, size_t& got) override;
  DosResult Write(FileHandle& h, uint64_t offset, std::span<const uint8_t> bytes, size_t& put) override;
  DosResult Size(FileHandle& h, uint64_t& size) override;
  DosResult Truncate(FileHandle& h, uint64_t size) override;
  DosResult Close(FileHandle& h) override;
  DosResult Rename(std::string_view from, std::string_view to) override;
  DosResult Delete(std::string_view name) override;
  DosResult DiskFree(char driveLetter, uint64_t& bytes) override;
  char CurrentDrive() override { return inner_.CurrentDrive(); }
  bool IsDirectory(std::string_view name) override { return inner_.IsDirectory(name); }
  DosResult Sync(FileHandle& h) override;
  DosResult SyncFolder(std::string_view name) override;
  DosResult Lock(FileHandle& h, FileLock kind, LockRange range, LockWait wait) override {
    return inner_.Lock(h, kind, range, wait);
  }
  // Making and removing a folder count as changes; listing one does not.
  DosResult MakeFolder(std::string_view name) override;
  DosResult RemoveFolder(std::string_view name) override;
  DosResult ListFolder(std::string_view name, std::vector<std::string>& names) override {
    return inner_.ListFolder(name, names);
  }

 private:
  struct Fault { Op op; std::string file; int countdown; DosResult result; int times; };
  bool TakeFault(Op op, std::string_view name, DosResult& result);
  // Counts a change; false when the disk no longer takes it (after a stop).
  bool ChangeReachesDisk();
  [[noreturn]] void Stop();
  uint64_t changes_ = 0, stopAt_ = 0, callAt_ = 0;
  std::function<void()> call_;
  long tornBytes_ = -1;
  bool killAtStop_ = false, stopped_ = false;
  FileSystem& inner_;
  std::vector<Fault> faults_;
  std::optional<uint64_t> diskFree_;
  std::chrono::microseconds transferDelay_{0};
  std::map<std::string, Counts> counts_;
  Counts total_;
};

// The whole file, without waiting.
inline DosResult LockWholeFile(FileSystem& files, FileHandle& h, FileLock kind) {
  return files.Lock(h, kind, LockRange{}, LockWait::No);
}

// Thrown by a FaultInjectingFileSystem at the change it was told to stop at.
struct SimulatedCrash {};

// The DOS result for a host error: a plain code, or the critical error DOS would have
// raised (a read-only file system, an I/O error, a device that is not there).
DosResult DosResultFromErrno(int err, bool writing);

// Last path component, upper-cased (the key fault injection and counts use).
std::string FileKey(std::string_view name);

}  // namespace tf
