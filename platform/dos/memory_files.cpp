/*
 * Answers file system calls from a vector of files held in memory. Resolve turns a name into a
 * host path under folder_, FileAt matches that path exactly against the held names, and Open keeps
 * the resulting index as the handle's fd. FileOf turns that fd back into a file for the calls that
 * take an open handle. The fd is therefore an index into files_, not a system descriptor, and
 * files_ must keep its order while handles are open.
 */
#include "platform/dos/memory_files.h"

#include <algorithm>
#include <cstring>

#include "platform/dos/dos_names.h"

namespace tf {

namespace {

constexpr DosResult Refused{DosAccessDenied, -1, 0};

// The root folder already ends in a slash: "/" and "A.DAT" must give "/A.DAT", since paths are
// later compared as plain strings.
std::string Joined(const std::string& folder, std::string_view name) {
  return folder == "/" ? "/" + std::string(name) : folder + "/" + std::string(name);
}

}  // namespace

// Trailing slashes go, so that "/data/" becomes "/data" and equals the paths and parents compared
// with folder_; a lone "/" stays.
MemoryFileSystem::MemoryFileSystem(std::string folder, std::vector<MemoryFile> files, char letter)
    : folder_(std::move(folder)), files_(std::move(files)), letter_(letter) {
  while (folder_.size() > 1 && folder_.back() == '/') folder_.pop_back();
}

DosResult MemoryFileSystem::Resolve(std::string_view name, std::string& hostPath) {
  const DosName dos = ParseDosName(name);
  // A name not in DOS form is taken as a host path, with no case folding or handling of "..".
  if (!dos.dosForm) {
    hostPath = !name.empty() && name[0] == '/' ? std::string(name) : Joined(folder_, name);
    return {};
  }
  if (dos.drive != 0 && dos.drive != letter_) return DosResult{DosInvalidDrive, -1, 0};
  // The folder is the drive's root and its current directory; it holds no folders.
  std::vector<std::string_view> parts;
  // ".." takes back the part before it, without checking that it exists: parts A, "..", B leave B.
  // The views point into dos.components, so dos must outlive them.
  for (const std::string& part : dos.components) {
    if (part == ".") continue;
    if (part == "..") {
      if (parts.empty()) return DosResult{DosPathNotFound, -1, 0};
      parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  if (parts.size() > 1) return DosResult{DosPathNotFound, -1, 0};
  if (parts.empty()) {
    hostPath = folder_;
    return {};
  }
  const auto found = std::find_if(files_.begin(), files_.end(),
                                  [&](const MemoryFile& f) { return EqualsCaseBlind(f.name, parts.front()); });
  // The held spelling is used because FileAt compares exactly. An unknown name still resolves, and
  // Open then reports it missing.
  hostPath = Joined(folder_, found != files_.end() ? std::string_view(found->name) : parts.front());
  return {};
}

int MemoryFileSystem::FileAt(const std::string& hostPath) const {
  for (size_t i = 0; i < files_.size(); ++i)
    if (hostPath == Joined(folder_, files_[i].name)) return int(i);
  return -1;
}

const MemoryFile* MemoryFileSystem::FileOf(const FileHandle& h) const {
  return h.fd >= 0 && size_t(h.fd) < files_.size() ? &files_[size_t(h.fd)] : nullptr;
}

DosResult MemoryFileSystem::Open(std::string_view name, OpenMode mode, FileHandle& h) {
  std::string path;
  if (DosResult r = Resolve(name, path); !r.ok()) return r;
  if (path == folder_) return Refused;
  const int at = FileAt(path);
  if (at < 0) {
    // With folder "/data", a missing "/data/X" is file not found, while "/other/X" is path not
    // found.
    const size_t slash = path.find_last_of('/');
    const std::string parent = slash == 0 ? "/" : path.substr(0, slash);
    return DosResult{parent == folder_ ? DosFileNotFound : DosPathNotFound, -1, 0};
  }
  // Tested after the lookup, so a missing file gives not found even when opened for writing.
  if (mode == OpenMode::ReadWrite) return Refused;
  h = FileHandle{at, std::string(name), path};
  return {};
}

DosResult MemoryFileSystem::Create(std::string_view, FileHandle&) { return Refused; }

// Offsets count from the start of the whole file. With heldFrom 1000 and 24 bytes held, the size
// is 1024: a read of 100 at 1010 gets 14 bytes, from index 10; one at 1024 succeeds with none; one
// at 999 is refused.
DosResult MemoryFileSystem::Read(FileHandle& h, uint64_t offset, std::span<uint8_t> buffer, size_t& got) {
  got = 0;
  const MemoryFile* f = FileOf(h);
  if (!f) return DosResult{DosInvalidHandle, -1, 0};
  const uint64_t size = f->heldFrom + f->bytes.size();
  if (offset >= size) return {};
  if (offset < f->heldFrom) return Refused;
  got = size_t(std::min<uint64_t>(buffer.size(), size - offset));
  std::memcpy(buffer.data(), f->bytes.data() + (offset - f->heldFrom), got);
  return {};
}

DosResult MemoryFileSystem::Write(FileHandle&, uint64_t, std::span<const uint8_t>, size_t& put) {
  put = 0;
  return Refused;
}

DosResult MemoryFileSystem::Size(FileHandle& h, uint64_t& size) {
  const MemoryFile* f = FileOf(h);
  if (!f) return DosResult{DosInvalidHandle, -1, 0};
  size = f->heldFrom + f->bytes.size();
  return {};
}

DosResult MemoryFileSystem::Truncate(FileHandle&, uint64_t) { return Refused; }

DosResult MemoryFileSystem::Close(FileHandle& h) {
  if (!FileOf(h)) return DosResult{DosInvalidHandle, -1, 0};
  h = FileHandle{};
  return {};
}

DosResult MemoryFileSystem::Rename(std::string_view, std::string_view) { return Refused; }
DosResult MemoryFileSystem::Delete(std::string_view) { return Refused; }

DosResult MemoryFileSystem::DiskFree(char, uint64_t& bytes) {
  bytes = 0;
  return {};
}

bool MemoryFileSystem::IsDirectory(std::string_view name) {
  std::string path;
  return Resolve(name, path).ok() && path == folder_;
}

// Nothing is ever written, so there is nothing to flush.
DosResult MemoryFileSystem::Sync(FileHandle& h) { return FileOf(h) ? DosResult{} : DosResult{DosInvalidHandle, -1, 0}; }
DosResult MemoryFileSystem::SyncFolder(std::string_view) { return {}; }

DosResult MemoryFileSystem::Lock(FileHandle& h, FileLock, LockRange, LockWait) {
  return FileOf(h) ? DosResult{} : DosResult{DosInvalidHandle, -1, 0};
}

DosResult MemoryFileSystem::MakeFolder(std::string_view) { return Refused; }
DosResult MemoryFileSystem::RemoveFolder(std::string_view) { return Refused; }

DosResult MemoryFileSystem::ListFolder(std::string_view name, std::vector<std::string>& names) {
  names.clear();
  std::string path;
  if (DosResult r = Resolve(name, path); !r.ok()) return r;
  if (path != folder_) return DosResult{DosPathNotFound, -1, 0};
  for (const MemoryFile& f : files_) names.push_back(f.name);
  return {};
}

// Counts only bytes in memory: a file with heldFrom 1000 and 24 bytes adds 24, though Size reports
// 1024.
size_t MemoryFileSystem::HeldBytes() const {
  size_t bytes = 0;
  for (const MemoryFile& f : files_) bytes += f.bytes.size();
  return bytes;
}

}  // namespace tf
