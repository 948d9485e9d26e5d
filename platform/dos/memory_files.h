// Files of one folder held in memory, read-only: a copy of data files taken under a
// lock, which the ledger's reading code then reads as it reads the disk. Names are
// resolved case-blind as on the disk; writes, creates and every other change are
// refused with access denied; locks are always granted (nothing can change the copy).
#pragma once
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos/files.h"

namespace tf {

// Bytes a copy fills as it is made: not cleared first (megabytes on every page).
template <class T>
struct FilledAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = FilledAllocator<U>;
  };
  FilledAllocator() = default;
  template <class U>
  FilledAllocator(const FilledAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* at) noexcept {
    ::new (static_cast<void*>(at)) U;
  }
  template <class U, class... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
};
using MemoryBytes = std::vector<uint8_t, FilledAllocator<uint8_t>>;

struct MemoryFile {
  std::string name;  // in the folder, as the disk spells it
  MemoryBytes bytes;  // from `heldFrom` to the file's end
  // Where the bytes held begin: a copy of a file's end alone keeps its size, and a read
  // of any byte before it is refused.
  uint64_t heldFrom = 0;
};

class MemoryFileSystem : public FileSystem {
 public:
  // `folder` is a host path: the root of drive `letter` and the working directory.
  MemoryFileSystem(std::string folder, std::vector<MemoryFile> files, char letter = 'C');
  MemoryFileSystem(const MemoryFileSystem&) = delete;
  MemoryFileSystem& operator=(const MemoryFileSystem&) = delete;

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
  char CurrentDrive() override { return letter_; }
  bool IsDirectory(std::string_view name) override;
  DosResult Sync(FileHandle& h) override;
  DosResult SyncFolder(std::string_view name) override;
  DosResult Lock(FileHandle& h, FileLock kind, LockRange range, LockWait wait) override;
  DosResult MakeFolder(std::string_view name) override;
  DosResult RemoveFolder(std::string_view name) override;
  DosResult ListFolder(std::string_view name, std::vector<std::string>& names) override;

  const std::string& folder() const { return folder_; }
  size_t HeldBytes() const;

 private:
  // The file a host path names (-1: none).
  int FileAt(const std::string& hostPath) const;
  const MemoryFile* FileOf(const FileHandle& h) const;

  std::string folder_;
  std::vector<MemoryFile> files_;
  char letter_;
};

}  // namespace tf
