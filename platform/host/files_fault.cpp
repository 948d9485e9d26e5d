// Fault injection and transfer counts over another file system.
#include <algorithm>
#include <csignal>
#include <cctype>
#include <thread>

#include "platform/dos/files.h"

namespace tf {

// Passes file operations to an inner file system, and on request makes chosen ones fail, simulates
// a crash at a given change, or counts transfers. Faults and counts are found by the upper-case
// last part of a name, so C:\DATA\Ledger.dat and LEDGER.DAT share one key. Changes that would
// alter the disk ask ChangeReachesDisk first; when it refuses, Stop ends the run by a signal or an
// exception. After an exception stopped_ stays set: most changes then report success without
// reaching the inner system, while reads still do.
std::string FileKey(std::string_view name) {
  size_t cut = name.find_last_of("/\\:");
  std::string key(cut == std::string_view::npos ? name : name.substr(cut + 1));
  for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return key;
}

void FaultInjectingFileSystem::FailNth(Op op, std::string fileName, int n, DosResult result, int times) {
  faults_.push_back(Fault{op, FileKey(fileName), n < 1 ? 1 : n, result, times < 1 ? 1 : times});
}

// Checks every planned fault, since several may wait for the same operation and file. With n = 3
// the first two matching operations lower the countdown to 1 and the third fails.
bool FaultInjectingFileSystem::TakeFault(Op op, std::string_view name, DosResult& result) {
  std::string key = FileKey(name);
  bool failed = false;
  for (size_t i = 0; i < faults_.size();) {
    Fault& f = faults_[i];
    if (f.op != op || f.file != key) {
      ++i;
      continue;
    }
    if (f.countdown > 1) {
      --f.countdown;
      ++i;
      continue;
    }
    // Due now; a second fault due at the same operation waits for the next one.
    if (failed) {
      ++i;
      continue;
    }
    failed = true;
    result = f.result;
    // A critical fault stays due until its times run out, so a retry meets it again; any other
    // kind is dropped after one failure, whatever its times. Erasing moves the next fault into
    // slot i, so i does not advance.
    if (f.result.critical >= 0 && --f.times > 0) {
      ++i;
    } else {
      faults_.erase(faults_.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  return failed;
}

// Makes the k-th change from now the one that fails to reach the disk; k = 0 never stops. The
// change counter is shared with CallAtChange, so arming either restarts the count for both.
void FaultInjectingFileSystem::StopAtChange(uint64_t k, long tornBytes, bool kill) {
  changes_ = 0;
  stopAt_ = k;
  tornBytes_ = tornBytes;
  killAtStop_ = kill;
  stopped_ = false;
}

void FaultInjectingFileSystem::CallAtChange(uint64_t k, std::function<void()> call) {
  changes_ = 0;
  callAt_ = k;
  call_ = std::move(call);
}

bool FaultInjectingFileSystem::ChangeReachesDisk() {
  if (stopped_) return false;
  ++changes_;
  // The call runs before the change it is tied to is made, so it sees the disk as it was after the
  // previous one.
  if (call_ && changes_ == callAt_) call_();
  return stopAt_ == 0 || changes_ < stopAt_;
}

void FaultInjectingFileSystem::Stop() {
  // Set before the throw, so that cleanup code running while the exception unwinds cannot alter
  // the disk.
  stopped_ = true;
  if (killAtStop_) ::raise(SIGKILL);
  throw SimulatedCrash{};
}

void FaultInjectingFileSystem::ResetCounts() {
  counts_.clear();
  total_ = Counts{};
}

FaultInjectingFileSystem::Counts FaultInjectingFileSystem::CountsFor(std::string_view fileName) const {
  auto it = counts_.find(FileKey(fileName));
  return it == counts_.end() ? Counts{} : it->second;
}

DosResult FaultInjectingFileSystem::Resolve(std::string_view name, std::string& hostPath) {
  return inner_.Resolve(name, hostPath);
}

DosResult FaultInjectingFileSystem::Open(std::string_view name, OpenMode mode, FileHandle& h) {
  DosResult fault;
  if (TakeFault(Op::Open, name, fault)) return fault;
  return inner_.Open(name, mode, h);
}

DosResult FaultInjectingFileSystem::Create(std::string_view name, FileHandle& h) {
  DosResult fault;
  if (TakeFault(Op::Create, name, fault)) return fault;
  // After the stop nothing new may be created, but the caller still needs a working handle, so an
  // existing file is opened with its contents kept.
  if (stopped_) return inner_.Open(name, OpenMode::ReadWrite, h);
  if (!ChangeReachesDisk()) Stop();
  return inner_.Create(name, h);
}

DosResult FaultInjectingFileSystem::Read(FileHandle& h, uint64_t offset, std::span<uint8_t> buffer, size_t& got) {
  got = 0;
  DosResult fault;
  if (TakeFault(Op::Read, h.name, fault)) return fault;
  if (transferDelay_.count() > 0) std::this_thread::sleep_for(transferDelay_);
  DosResult r = inner_.Read(h, offset, buffer, got);
  // Counts under the file and in the total, even when the inner read failed. A read refused by a
  // planned fault returns earlier and is not counted.
  for (Counts* c : {&counts_[FileKey(h.name)], &total_}) {
    ++c->reads;
    c->bytesRead += got;
  }
  return r;
}

DosResult FaultInjectingFileSystem::Write(FileHandle& h, uint64_t offset, std::span<const uint8_t> bytes,
                                          size_t& put) {
  put = 0;
  DosResult fault;
  if (TakeFault(Op::Write, h.name, fault)) return fault;
  if (stopped_) {
    // Claims the full length, since a put of 0 with a good result would look like a short write.
    put = bytes.size();
    return {};
  }
  if (!ChangeReachesDisk()) {
    // A torn write: with tornBytes_ 100, a 512-byte write leaves its first 100 bytes on the disk
    // before the stop. The minimum is needed because first() must not ask for more than the span
    // holds.
    if (tornBytes_ > 0) inner_.Write(h, offset, bytes.first(std::min(bytes.size(), size_t(tornBytes_))), put);
    Stop();
  }
  if (transferDelay_.count() > 0) std::this_thread::sleep_for(transferDelay_);
  DosResult r = inner_.Write(h, offset, bytes, put);
  for (Counts* c : {&counts_[FileKey(h.name)], &total_}) {
    ++c->writes;
    c->bytesWritten += put;
  }
  return r;
}

DosResult FaultInjectingFileSystem::Size(FileHandle& h, uint64_t& size) { return inner_.Size(h, size); }

DosResult FaultInjectingFileSystem::Truncate(FileHandle& h, uint64_t size) {
  if (stopped_) return {};
  if (!ChangeReachesDisk()) Stop();
  return inner_.Truncate(h, size);
}

DosResult FaultInjectingFileSystem::Sync(FileHandle& h) {
  // Counted even after the stop, so the number shows the flushes asked for, not those carried out.
  for (Counts* c : {&counts_[FileKey(h.name)], &total_}) ++c->syncs;
  if (stopped_) return {};
  return inner_.Sync(h);
}

DosResult FaultInjectingFileSystem::SyncFolder(std::string_view name) {
  ++total_.syncs;
  if (stopped_) return {};
  return inner_.SyncFolder(name);
}

DosResult FaultInjectingFileSystem::Close(FileHandle& h) {
  DosResult fault;
  if (!TakeFault(Op::Close, h.name, fault)) return inner_.Close(h);
  // A critical fault leaves the file open for the retry; any other still closes it,
  // as DOS releases the handle even when the close reports an error.
  if (fault.critical < 0) inner_.Close(h);
  return fault;
}

DosResult FaultInjectingFileSystem::Rename(std::string_view from, std::string_view to) {
  // Rename, Delete and the folder operations count as changes for the stop but do not consult the
  // planned faults.
  if (stopped_) return {};
  if (!ChangeReachesDisk()) Stop();
  return inner_.Rename(from, to);
}

DosResult FaultInjectingFileSystem::Delete(std::string_view name) {
  if (stopped_) return {};
  if (!ChangeReachesDisk()) Stop();
  return inner_.Delete(name);
}

DosResult FaultInjectingFileSystem::MakeFolder(std::string_view name) {
  if (stopped_) return {};
  if (!ChangeReachesDisk()) Stop();
  return inner_.MakeFolder(name);
}

DosResult FaultInjectingFileSystem::RemoveFolder(std::string_view name) {
  if (stopped_) return {};
  if (!ChangeReachesDisk()) Stop();
  return inner_.RemoveFolder(name);
}

DosResult FaultInjectingFileSystem::DiskFree(char driveLetter, uint64_t& bytes) {
  // A set diskFree_ answers for every drive letter, and the inner system is not asked.
  if (diskFree_) {
    bytes = *diskFree_;
    return {};
  }
  return inner_.DiskFree(driveLetter, bytes);
}

}  // namespace tf
