// The rollback file: a header, then records appended one flush at a time. A record is
// its body's length, the body (kind, name, a number, data) and a checksum of the body,
// so that a record cut short by a crash is recognised and ignored: the change it
// would have undone was never made, since changes follow their record to the disk.
#include "changes/rollback.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <set>

namespace tf {

namespace {

constexpr char Magic[8] = {'T', 'F', 'R', 'O', 'L', 'L', '0', '1'};

enum Kind : uint8_t {
  KindLength = 1,   // the file had this length
  KindBytes = 2,    // these bytes stood at this offset
  KindAbsent = 3,   // the file did not exist
  KindContent = 4,  // the file held this before it was deleted
  KindRenamed = 5,  // the file was renamed to the data's name
};

void PutLE(std::string& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
}

uint64_t GetLE(const uint8_t* p, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= uint64_t(p[i]) << (8 * i);
  return v;
}

uint32_t Checksum(const uint8_t* p, size_t n) {
  uint32_t h = 2166136261u;  // FNV-1a
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
  return h;
}

void AppendRecord(std::string& out, Kind kind, std::string_view name, uint64_t number, std::string_view data) {
  std::string body;
  body.push_back(char(kind));
  PutLE(body, name.size(), 2);
  body.append(name);
  PutLE(body, number, 8);
  PutLE(body, data.size(), 4);
  body.append(data);
  PutLE(out, body.size(), 4);
  out += body;
  PutLE(out, Checksum(reinterpret_cast<const uint8_t*>(body.data()), body.size()), 4);
}

struct LogRecord {
  Kind kind;
  std::string name;
  uint64_t number;
  std::string data;
};

// The whole records of a rollback file, up to the first one that is cut short.
std::vector<LogRecord> ParseLog(const std::string& bytes) {
  std::vector<LogRecord> records;
  if (bytes.size() < sizeof Magic || std::memcmp(bytes.data(), Magic, sizeof Magic) != 0) return records;
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  size_t at = sizeof Magic;
  while (bytes.size() - at >= 8) {
    const size_t length = size_t(GetLE(p + at, 4));
    if (length < 15 || bytes.size() - at - 8 < length) break;
    const uint8_t* body = p + at + 4;
    if (uint32_t(GetLE(body + length, 4)) != Checksum(body, length)) break;
    const size_t nameLength = size_t(GetLE(body + 1, 2));
    if (3 + nameLength + 12 > length) break;
    const size_t dataLength = size_t(GetLE(body + 3 + nameLength + 8, 4));
    if (3 + nameLength + 12 + dataLength != length) break;
    LogRecord r;
    r.kind = Kind(body[0]);
    r.name.assign(reinterpret_cast<const char*>(body + 3), nameLength);
    r.number = GetLE(body + 3 + nameLength, 8);
    r.data.assign(reinterpret_cast<const char*>(body + 3 + nameLength + 12), dataLength);
    records.push_back(std::move(r));
    at += 4 + length + 4;
  }
  return records;
}

std::string Join(const std::string& folder, const std::string& name) {
  if (!name.empty() && name[0] == '/') return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool HostExists(FileSystem& fs, const std::string& path) {
  FileHandle h;
  if (!fs.Open(path, OpenMode::ReadOnly, h).ok()) return false;
  fs.Close(h);
  return true;
}

// Reads a whole host file; false when it cannot be opened or read.
bool ReadWhole(FileSystem& fs, FileHandle& h, std::string& out) {
  uint64_t size = 0;
  if (!fs.Size(h, size).ok()) return false;
  out.assign(size_t(size), '\0');
  size_t got = 0;
  if (!fs.Read(h, 0, std::span<uint8_t>(reinterpret_cast<uint8_t*>(out.data()), out.size()), got).ok()) return false;
  out.resize(got);
  return true;
}

DosResult WriteAll(FileSystem& fs, FileHandle& h, uint64_t offset, std::string_view bytes) {
  size_t put = 0;
  DosResult r = fs.Write(h, offset, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), put);
  if (r.ok() && put != bytes.size()) r = DosResult{DosDiskWriteError, -1};
  return r;
}

// Puts one record's state back. Every step may already have been done by an earlier
// play-back that was cut short, so each one reads as "make it so".
DosResult Undo(FileSystem& fs, const std::string& folder, const LogRecord& r, std::set<std::string>& synced) {
  const std::string path = Join(folder, r.name);
  FileHandle h;
  switch (r.kind) {
    case KindLength:
    case KindBytes: {
      DosResult opened = fs.Open(path, OpenMode::ReadWrite, h);
      if (opened.code == DosFileNotFound) return {};  // nothing to mend: removed by a later record's undo
      if (!opened.ok()) return opened;
      DosResult done = r.kind == KindLength ? fs.Truncate(h, r.number) : WriteAll(fs, h, r.number, r.data);
      if (done.ok()) done = fs.Sync(h);
      fs.Close(h);
      synced.insert(path);
      return done;
    }
    case KindAbsent:
      if (!HostExists(fs, path)) return {};
      return fs.Delete(path);
    case KindContent: {
      DosResult created = fs.Create(path, h);
      if (!created.ok()) return created;
      DosResult done = WriteAll(fs, h, 0, r.data);
      if (done.ok()) done = fs.Sync(h);
      fs.Close(h);
      return done;
    }
    case KindRenamed: {
      const std::string to = Join(folder, r.data);
      if (!HostExists(fs, to) || HostExists(fs, path)) return {};
      return fs.Rename(to, path);
    }
  }
  return {};
}

PlayBackResult PlayBackRecords(FileSystem& fs, const std::string& folder, const std::string& logPath,
                               const std::string& bytes);

// A program that finds a rollback file just created holds its lock for as long as it
// takes to see that there is nothing in it to undo; the lock is waited for that long.
DosResult LockNewLog(FileSystem& fs, FileHandle& log) {
  DosResult r;
  for (int tries = 0; tries < 2000; ++tries) {
    r = LockWholeFile(fs, log, FileLock::Exclusive);
    if (r.code != DosLockViolation) return r;
    ::usleep(1000);
  }
  return r;
}

}  // namespace

DosResult FolderOf(FileSystem& files, std::string_view nameInFolder, std::string& hostFolder) {
  std::string path;
  DosResult r = files.Resolve(nameInFolder, path);
  if (!r.ok()) return r;
  if (files.IsDirectory(path)) {
    hostFolder = path;
  } else {
    const size_t slash = path.find_last_of('/');
    hostFolder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  }
  return {};
}

PlayBackResult PlayBackRollback(FileSystem& fs, std::string_view nameInFolder, std::string_view rollbackName) {
  std::string folder;
  if (!FolderOf(fs, nameInFolder, folder).ok()) return PlayBackResult::NothingToDo;
  const std::string logPath = Join(folder, std::string(rollbackName));
  FileHandle log;
  DosResult opened = fs.Open(logPath, OpenMode::ReadWrite, log);
  if (opened.code == DosFileNotFound) return PlayBackResult::NothingToDo;
  if (!opened.ok()) opened = fs.Open(logPath, OpenMode::ReadOnly, log);
  if (!opened.ok()) return PlayBackResult::Failed;
  if (LockWholeFile(fs, log, FileLock::Exclusive).code == DosLockViolation) {
    fs.Close(log);
    return PlayBackResult::NothingToDo;
  }
  std::string bytes;
  const bool read = ReadWhole(fs, log, bytes);
  if (!read) {
    fs.Close(log);
    return PlayBackResult::Failed;
  }
  const PlayBackResult result = PlayBackRecords(fs, folder, logPath, bytes);
  fs.Close(log);
  return result;
}

LeftBehind LookAtRollback(FileSystem& fs, std::string_view nameInFolder, std::string_view rollbackName) {
  std::string folder;
  if (!FolderOf(fs, nameInFolder, folder).ok()) return LeftBehind::Nothing;
  FileHandle log;
  if (!fs.Open(Join(folder, std::string(rollbackName)), OpenMode::ReadOnly, log).ok()) return LeftBehind::Nothing;
  uint64_t size = 0;
  std::string bytes;
  LeftBehind left = LeftBehind::ChangeHalfMade;  // what cannot be read is not passed over
  if (fs.Size(log, size).ok() && size == 0) {
    left = LeftBehind::Nothing;
  } else if (ReadWhole(fs, log, bytes) && ParseLog(bytes).empty() &&
             fs.Lock(log, FileLock::Exclusive, LockRange{}, LockWait::Test).ok()) {
    left = LeftBehind::ChangeNeverBegan;
  }
  fs.Close(log);
  return left;
}

namespace {

PlayBackResult PlayBackRecords(FileSystem& fs, const std::string& folder, const std::string& logPath,
                               const std::string& bytes) {
  const std::vector<LogRecord> records = ParseLog(bytes);
  // Without a whole record nothing was changed yet; the file may be a change's that is
  // just beginning, created but not yet locked, so it stays (the next change reuses it).
  if (records.empty()) return PlayBackResult::NothingToDo;
  std::set<std::string> synced;
  for (auto r = records.rbegin(); r != records.rend(); ++r) {
    if (!Undo(fs, folder, *r, synced).ok()) return PlayBackResult::Failed;
  }
  if (!fs.SyncFolder(logPath).ok()) return PlayBackResult::Failed;
  if (!fs.Delete(logPath).ok()) return PlayBackResult::Failed;
  fs.SyncFolder(folder);
  return PlayBackResult::Undone;
}

}  // namespace

RollbackFileSystem::~RollbackFileSystem() { RetireLog(); }

void RollbackFileSystem::RetireLog() {
  if (!log_.isOpen()) return;
  inner_.Close(log_);
  // Empty, it undoes nothing; with records, a change did not end and is undone later.
  if (logSize_ == 0) inner_.Delete(logPath_);
  log_ = FileHandle{};
  logSize_ = 0;
}

void RollbackFileSystem::Reset() {
  depth_ = 0;
  failed_ = false;
  foldersChanged_ = false;
  touched_.clear();
}

DosResult RollbackFileSystem::Begin(std::string_view nameInFolder, std::string_view rollbackName) {
  if (depth_ > 0) {
    ++depth_;
    return {};
  }
  Reset();
  // A drive's folder stays where it is for a run: resolved once, not at every posting.
  if (nameInFolder != beginName_ || folderHost_.empty()) {
    beginName_.clear();
    DosResult r = FolderOf(inner_, nameInFolder, folderHost_);
    if (!r.ok()) return r;
    beginName_ = std::string(nameInFolder);
  }
  rollbackName_ = std::string(rollbackName);
  const std::string logPath = Join(folderHost_, rollbackName_);
  if (logPath != logPath_) RetireLog();
  logPath_ = logPath;
  depth_ = 1;
  return {};
}

std::string RollbackFileSystem::NameInLog(const std::string& hostPath) const {
  const std::string prefix = folderHost_.back() == '/' ? folderHost_ : folderHost_ + "/";
  if (hostPath.compare(0, prefix.size(), prefix) == 0 && hostPath.find('/', prefix.size()) == std::string::npos)
    return hostPath.substr(prefix.size());
  return hostPath;
}

DosResult RollbackFileSystem::Record(const std::string& records) {
  if (failed_) return DosResult{DosDiskWriteError, -1};
  if (records.empty()) return {};
  DosResult r;
  const bool created = !log_.isOpen();
  if (created) {
    logSize_ = 0;
    r = inner_.Create(logPath_, log_);
    // Held while this layer lasts, so that no other program plays it back meanwhile.
    if (r.ok()) r = LockNewLog(inner_, log_);
    if (!r.ok() && log_.isOpen()) inner_.Close(log_);
  }
  const std::string bytes = logSize_ == 0 ? std::string(Magic, sizeof Magic) + records : records;
  if (r.ok()) r = WriteAll(inner_, log_, logSize_, bytes);
  if (r.ok()) r = inner_.Sync(log_);
  // The folder is flushed once, so that the rollback file itself survives a crash.
  if (r.ok() && created) r = inner_.SyncFolder(logPath_);
  if (!r.ok()) {
    failed_ = true;
    return r;
  }
  logSize_ += bytes.size();
  return {};
}

RollbackFileSystem::Touched& RollbackFileSystem::TouchedFile(const std::string& hostPath, FileHandle* h, DosResult& r) {
  auto found = touched_.find(hostPath);
  if (found != touched_.end()) return found->second;
  Touched& t = touched_[hostPath];
  if (h) r = inner_.Size(*h, t.originalLength);
  return t;
}

DosResult RollbackFileSystem::RecordOverwrite(FileHandle& h, uint64_t offset, uint64_t length, std::string& records) {
  DosResult r;
  Touched& t = TouchedFile(h.hostPath, &h, r);
  if (!r.ok() || t.created) return r;
  const std::string name = NameInLog(h.hostPath);
  const uint64_t end = offset + length;
  if (end > t.originalLength && !t.lengthKept) {
    AppendRecord(records, KindLength, name, t.originalLength, {});
    t.lengthKept = true;
  }
  // The parts of [offset, min(end, original length)) whose bytes are not kept yet.
  uint64_t from = offset;
  const uint64_t to = std::min(end, t.originalLength);
  std::sort(t.kept.begin(), t.kept.end());
  std::vector<std::pair<uint64_t, uint64_t>> gaps;
  for (const auto& [a, b] : t.kept) {
    if (from >= to) break;
    if (b <= from) continue;
    if (a >= to) break;
    if (a > from) gaps.emplace_back(from, a);
    from = std::max(from, b);
  }
  if (from < to) gaps.emplace_back(from, to);
  for (const auto& [a, b] : gaps) {
    std::string original(size_t(b - a), '\0');
    size_t got = 0;
    r = inner_.Read(h, a, std::span<uint8_t>(reinterpret_cast<uint8_t*>(original.data()), original.size()), got);
    if (!r.ok()) return r;
    original.resize(got);
    AppendRecord(records, KindBytes, name, a, original);
    t.kept.emplace_back(a, b);
  }
  return {};
}

void RollbackFileSystem::KeepAhead(std::span<const KeptRegion> regions) {
  if (depth_ == 0) return;
  std::string records;
  for (const KeptRegion& k : regions) {
    if (!RecordOverwrite(*k.handle, k.offset, k.length, records).ok()) {
      failed_ = true;
      return;
    }
  }
  Record(records);  // sets failed_ itself
}

void RollbackFileSystem::Changed(FileHandle& h) {
  auto t = touched_.find(h.hostPath);
  if (t != touched_.end()) t->second.unflushed = h;
}

DosResult RollbackFileSystem::Write(FileHandle& h, uint64_t offset, std::span<const uint8_t> bytes, size_t& put) {
  put = 0;
  if (depth_ == 0) return inner_.Write(h, offset, bytes, put);
  std::string records;
  DosResult r = RecordOverwrite(h, offset, bytes.size(), records);
  if (r.ok()) r = Record(records);
  if (!r.ok()) return r;
  Changed(h);
  return inner_.Write(h, offset, bytes, put);
}

DosResult RollbackFileSystem::Close(FileHandle& h) {
  if (depth_ > 0) {
    auto t = touched_.find(h.hostPath);
    // Flushed while the description is still there to flush through.
    if (t != touched_.end() && t->second.unflushed.fd == h.fd) {
      if (!inner_.Sync(h).ok()) failed_ = true;
      t->second.unflushed = FileHandle{};
    }
  }
  return inner_.Close(h);
}

DosResult RollbackFileSystem::Truncate(FileHandle& h, uint64_t size) {
  if (depth_ == 0) return inner_.Truncate(h, size);
  uint64_t current = 0;
  DosResult r = inner_.Size(h, current);
  std::string records;
  // The bytes cut off are kept, then the length.
  if (r.ok()) r = RecordOverwrite(h, size, current > size ? current - size : 0, records);
  if (r.ok()) {
    Touched& t = touched_[h.hostPath];
    if (!t.created && !t.lengthKept) {
      AppendRecord(records, KindLength, NameInLog(h.hostPath), t.originalLength, {});
      t.lengthKept = true;
    }
  }
  if (r.ok()) r = Record(records);
  if (!r.ok()) return r;
  Changed(h);
  return inner_.Truncate(h, size);
}

DosResult RollbackFileSystem::Create(std::string_view name, FileHandle& h) {
  if (depth_ == 0) return inner_.Create(name, h);
  std::string path;
  DosResult r = inner_.Resolve(name, path);
  if (!r.ok()) return r;
  std::string records;
  FileHandle existing;
  auto known = touched_.find(path);
  const DosResult found = known != touched_.end() ? DosResult{} : inner_.Open(path, OpenMode::ReadOnly, existing);
  if (known != touched_.end() && known->second.created) {
    // Made by this change: removing it undoes everything.
  } else if (found.code == DosFileNotFound) {
    touched_[path].created = true;
    AppendRecord(records, KindAbsent, NameInLog(path), 0, {});
    foldersChanged_ = true;
  } else if (!found.ok()) {
    return found;
  } else {
    // Emptied in place, so that the file (and any lock on it) stays the same file.
    if (!existing.isOpen()) r = inner_.Open(path, OpenMode::ReadOnly, existing);
    uint64_t current = 0;
    if (r.ok()) r = inner_.Size(existing, current);
    if (r.ok()) {
      existing.hostPath = path;
      r = RecordOverwrite(existing, 0, current, records);
    }
    if (r.ok()) {
      Touched& t = touched_[path];
      if (!t.created && !t.lengthKept) {
        AppendRecord(records, KindLength, NameInLog(path), t.originalLength, {});
        t.lengthKept = true;
      }
    }
  }
  if (existing.isOpen()) inner_.Close(existing);
  if (r.ok()) r = Record(records);
  if (!r.ok()) return r;
  return inner_.Create(name, h);
}

DosResult RollbackFileSystem::Delete(std::string_view name) {
  if (depth_ == 0) return inner_.Delete(name);
  std::string path;
  DosResult r = inner_.Resolve(name, path);
  if (!r.ok()) return r;
  std::string records;
  auto t = touched_.find(path);
  if (t == touched_.end() || !t->second.created) {
    FileHandle h;
    r = inner_.Open(path, OpenMode::ReadOnly, h);
    if (!r.ok()) return r;  // the delete would fail the same way
    std::string content;
    const bool read = ReadWhole(inner_, h, content);
    inner_.Close(h);
    if (!read) return DosResult{DosAccessDenied, -1};
    AppendRecord(records, KindContent, NameInLog(path), 0, content);
  }
  r = Record(records);
  if (!r.ok()) return r;
  r = inner_.Delete(name);
  if (r.ok()) {
    touched_.erase(path);
    foldersChanged_ = true;
  }
  return r;
}

DosResult RollbackFileSystem::Rename(std::string_view from, std::string_view to) {
  if (depth_ == 0) return inner_.Rename(from, to);
  std::string fromPath, toPath;
  DosResult r = inner_.Resolve(from, fromPath);
  if (r.ok()) r = inner_.Resolve(to, toPath);
  if (!r.ok()) return r;
  // What was written under the old name is on the disk before the name moves.
  for (const std::string& path : {fromPath, toPath}) {
    auto t = touched_.find(path);
    if (r.ok() && t != touched_.end() && t->second.unflushed.isOpen()) r = inner_.Sync(t->second.unflushed);
  }
  if (!r.ok()) return r;
  std::string records;
  AppendRecord(records, KindRenamed, NameInLog(fromPath), 0, NameInLog(toPath));
  r = Record(records);
  if (!r.ok()) return r;
  r = inner_.Rename(from, to);
  if (r.ok()) {
    // Later changes under either name are recorded afresh.
    touched_.erase(fromPath);
    touched_.erase(toPath);
    foldersChanged_ = true;
  }
  return r;
}

DosResult RollbackFileSystem::Commit() {
  if (depth_ == 0) return {};
  if (--depth_ > 0) return {};
  DosResult r;
  if (failed_) r = DosResult{DosDiskWriteError, -1};
  for (auto& [path, t] : touched_) {
    if (!r.ok()) break;
    if (t.unflushed.isOpen()) r = inner_.Sync(t.unflushed);
  }
  if (r.ok() && foldersChanged_) r = inner_.SyncFolder(logPath_);
  // Emptied, and that flushed, the rollback file undoes nothing: from here the change
  // stands. (Emptied rather than removed, so that the next change writes to it without
  // making a file; it is removed when this layer ends.)
  if (r.ok() && log_.isOpen() && logSize_ > 0) {
    r = inner_.Truncate(log_, 0);
    if (r.ok()) r = inner_.Sync(log_);
    if (r.ok()) logSize_ = 0;
  }
  if (!r.ok()) {
    depth_ = 1;  // still open for Abandon
    return r;
  }
  Reset();
  return {};
}

DosResult RollbackFileSystem::Abandon() {
  if (depth_ == 0) return {};
  const bool logged = log_.isOpen() && logSize_ > 0;
  Reset();
  if (!logged) return {};
  // Let go of, so that the play-back can lock it as any other program's would.
  inner_.Close(log_);
  log_ = FileHandle{};
  logSize_ = 0;
  return PlayBackRollback(inner_, logPath_, rollbackName_) == PlayBackResult::Failed ? DosResult{DosDiskWriteError, -1}
                                                                        : DosResult{};
}

}  // namespace tf
