// The POSIX file backend. DOS names are resolved here, component by component and
// case-blind; every errno goes through one mapper into a DOS result.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dos/dos_names.h"
#include "platform/dos/files.h"

// Serves DOS-style file calls from a host directory tree. A DriveMap, which can be filled from the
// environment, ties drive letters to host folders; Resolve turns a name into a host path, and
// operations that take a name go through it before their system call. Open and Create leave a
// descriptor and path in the FileHandle, which Read, Write, Size, Truncate, Sync, Lock and Close
// then use without resolving again. Close marks the handle as closed, and later calls on it report
// DosFileNotOpen.
extern char** environ;

namespace tf {

namespace {

DosResult Code(int code) { return DosResult{code, -1}; }
// Critical errors occupy the DOS codes from 19 up, in the same order, so critical error 2 carries
// code 21. A critical value of -1, as Code sets it, means the error is an ordinary one.
DosResult Critical(int critical) { return DosResult{critical + 19, critical}; }

constexpr int DosTooManyOpenFiles = 4;
constexpr int DosNotSameDevice = 17;


std::string Join(const std::string& dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  if (dir.back() == '/') return dir + std::string(name);
  return dir + "/" + std::string(name);
}

bool StatPath(const std::string& path, struct stat& st) { return ::stat(path.c_str(), &st) == 0; }

bool IsDirectoryPath(const std::string& path) {
  struct stat st {};
  return StatPath(path, st) && S_ISDIR(st.st_mode);
}

// Uses lstat, so a symbolic link counts as existing even when its target is gone. IsDirectoryPath
// follows links instead.
bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// Gives the absolute path without links or dot parts, or an empty string when the path cannot be
// resolved. realpath allocates the buffer, so it is freed here after the copy.
std::string RealPath(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return {};
  std::string out(real);
  std::free(real);
  return out;
}

// Gives "." for a bare name, "/" for an entry of the root, and "/a" for "/a/b".
std::string Parent(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The entry of `dir` whose name equals `name` case-blind: the exact name when it
// exists, else the first match in byte order (so the choice does not depend on the
// order the directory lists its entries in). Empty when there is none.
std::string FindEntry(const std::string& dir, std::string_view name) {
  if (Exists(Join(dir, name))) return std::string(name);
  DIR* d = ::opendir(dir.c_str());
  if (!d) return {};
  std::string best;
  while (dirent* e = ::readdir(d)) {
    std::string_view entry(e->d_name);
    // Looking for README among readme and Readme picks Readme, as upper-case letters sort first.
    // The name is copied into best because the next readdir may overwrite the entry.
    if (EqualsCaseBlind(entry, name) && (best.empty() || entry < best)) best = entry;
  }
  ::closedir(d);
  return best;
}

// Empty parts are dropped, so "a//b/" gives a and b.
std::vector<std::string> SplitPath(std::string_view path) {
  std::vector<std::string> parts;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    if (!part.empty()) parts.emplace_back(part);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return parts;
}

std::string JoinAll(const std::string& root, const std::vector<std::string>& parts) {
  std::string out = root;
  for (const std::string& p : parts) out = Join(out, p);
  return out;
}

// The writing flag matters for EIO alone, where it chooses between a write fault and a read fault.
DosResult DosCodeOfErrno(int err, bool writing) {
  switch (err) {
    case ENOENT:
      return Code(DosFileNotFound);
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return Code(DosPathNotFound);
    case EMFILE:
    case ENFILE:
      return Code(DosTooManyOpenFiles);
    case EBADF:
      return Code(DosInvalidHandle);
    case EXDEV:
      return Code(DosNotSameDevice);
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return Code(DosDiskWriteError);
    case EROFS:
      return Critical(CriticalWriteProtect);
    case EIO:
      return Critical(writing ? CriticalWriteFault : CriticalReadFault);
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return Critical(CriticalNotReady);
    default:  // EACCES, EPERM, EISDIR, EEXIST, EBUSY and the rest
      return Code(DosAccessDenied);
  }
}

}  // namespace

// Keeps the errno beside the DOS code, so DosResultReason can give the system's more exact
// wording.
DosResult DosResultFromErrno(int err, bool writing) {
  DosResult r = DosCodeOfErrno(err, writing);
  r.hostError = err;
  return r;
}

std::string DosResultReason(const DosResult& r) {
  if (r.hostError != 0) return std::strerror(r.hostError);
  // Folds a critical error into its DOS code, so one switch serves both kinds.
  switch (r.critical >= 0 ? r.critical + 19 : r.code) {
    case DosOK:
      return "no error";
    case DosFileNotFound:
      return "file not found";
    case DosPathNotFound:
      return "path not found";
    case DosAccessDenied:
      return "access denied";
    case DosInvalidDrive:
      return "invalid drive";
    case DosLockViolation:
      return "in use by another program";
    case CriticalWriteProtect + 19:
      return "write-protected";
    case CriticalNotReady + 19:
      return "drive not ready";
    case CriticalWriteFault + 19:
    case CriticalReadFault + 19:
      return "input/output error";
    default:
      return "DOS error " + std::to_string(r.code);
  }
}

DriveMap DriveMapFromEnvironment(const std::string& workingDirectory) {
  DriveMap map;
  map.workingDirectory = workingDirectory;
  // C is the working directory unless DOS_DRIVE_C replaces it in the loop below.
  map.roots['C'] = workingDirectory;
  constexpr std::string_view prefix = "DOS_DRIVE_";
  for (char** env = environ; env && *env; ++env) {
    std::string_view entry(*env);
    // The shortest useful entry has a letter, an equals sign and one character of path after the
    // prefix, as in DOS_DRIVE_D=/ for example. This length also makes the fixed positions read
    // below valid.
    if (entry.size() < prefix.size() + 3 || entry.compare(0, prefix.size(), prefix) != 0) continue;
    char letter = entry[prefix.size()];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z' || entry[prefix.size() + 1] != '=') continue;
    std::string root(entry.substr(prefix.size() + 2));
    if (root.empty()) continue;
    // A relative root is taken from the working directory given here, not from wherever the
    // process stands when the drive is used.
    if (root[0] != '/') root = Join(workingDirectory, root);
    map.roots[letter] = root;
  }
  return map;
}

PosixFileSystem::PosixFileSystem(DriveMap drives) : drives_(std::move(drives)) {}

DosResult PosixFileSystem::Resolve(std::string_view name, std::string& hostPath) {
  DosName dos = ParseDosName(name);
  // A name that is not in DOS form is a host path: it is used with its case as written, and a
  // relative one is joined to the working directory.
  if (!dos.dosForm) {
    hostPath = std::string(name);
    if (!hostPath.empty() && hostPath[0] != '/') hostPath = Join(drives_.workingDirectory, hostPath);
    return {};
  }
  char letter = dos.drive ? dos.drive : drives_.defaultDrive;
  auto mapped = drives_.roots.find(letter);
  if (mapped == drives_.roots.end()) return Code(DosInvalidDrive);
  // The root is made real so that it can be compared with the real working directory below. A
  // mapped folder that is missing or is no directory reads as a drive that is not ready.
  std::string root = RealPath(mapped->second);
  if (root.empty() || !IsDirectoryPath(root)) return Critical(CriticalNotReady);

  // The drive's current directory: the working directory when it lies inside the
  // drive, else its root.
  std::vector<std::string> dirs;
  if (!dos.fromRoot) {
    std::string wd = RealPath(drives_.workingDirectory);
    // The slash at the end keeps /data2 from passing as a folder inside /data. A working directory
    // equal to the root does not match either, which leaves dirs empty and so means the root just
    // the same.
    std::string rootSlash = root == "/" ? root : root + "/";
    if (!wd.empty() && wd.compare(0, rootSlash.size(), rootSlash) == 0) dirs = SplitPath(wd.substr(rootSlash.size()));
  }
  for (size_t i = 0; i < dos.components.size(); ++i) {
    const std::string& part = dos.components[i];
    bool last = i + 1 == dos.components.size();
    if (part == ".") continue;
    if (part == "..") {
      // The root is the top of the drive: going above it is an error, so the dot-dot parts of a
      // DOS name cannot climb out of the drive.
      if (dirs.empty()) return Code(DosPathNotFound);
      dirs.pop_back();
      continue;
    }
    std::string here = JoinAll(root, dirs);
    std::string found = FindEntry(here, part);
    if (last) {
      // The last part may be missing, and then keeps the spelling given, so that Create and
      // MakeFolder can use the path. If /srv/c holds a folder DATA, the name C:\Data\new.dat
      // becomes /srv/c/DATA/new.dat.
      dirs.push_back(found.empty() ? part : found);
    } else {
      // Folders on the way must exist already; a missing one, or a file in its place, makes the
      // path wrong, not the file.
      if (found.empty() || !IsDirectoryPath(Join(here, found))) return Code(DosPathNotFound);
      dirs.push_back(found);
    }
  }
  hostPath = JoinAll(root, dirs);
  return {};
}

DosResult PosixFileSystem::Open(std::string_view name, OpenMode mode, FileHandle& h) {
  std::string path;
  DosResult r = Resolve(name, path);
  if (!r.ok()) return r;
  // Tested beforehand because the host would open a directory for reading without complaint.
  if (IsDirectoryPath(path)) return Code(DosAccessDenied);
  bool writing = mode == OpenMode::ReadWrite;
  int fd = ::open(path.c_str(), (writing ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) {
    // Saved at once, since the directory test in the next line makes system calls that can change
    // errno.
    int err = errno;
    // DOS tells a missing file from a missing folder, while the host reports ENOENT for both;
    // looking at the parent decides which it is.
    if (err == ENOENT && !IsDirectoryPath(Parent(path))) return Code(DosPathNotFound);
    return DosResultFromErrno(err, writing);
  }
  h = FileHandle{fd, std::string(name), path};
  return {};
}

DosResult PosixFileSystem::Create(std::string_view name, FileHandle& h) {
  std::string path;
  DosResult r = Resolve(name, path);
  if (!r.ok()) return r;
  if (IsDirectoryPath(path)) return DosResult{DosAccessDenied, -1, EISDIR};
  // An existing file is emptied, not refused. The mode is further reduced by the process's umask.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    int err = errno;
    // With O_CREAT a missing file is no error in itself, so ENOENT is reported as a problem with
    // the path.
    if (err == ENOENT) return DosResult{DosPathNotFound, -1, err};
    return DosResultFromErrno(err, true);
  }
  h = FileHandle{fd, std::string(name), path};
  return {};
}

DosResult PosixFileSystem::Read(FileHandle& h, uint64_t offset, std::span<uint8_t> buffer, size_t& got) {
  got = 0;
  if (!h.isOpen()) return Code(DosFileNotOpen);
  // The sum of offset and length must fit a signed 64-bit file position. Reading beyond that
  // counts as reading past the end: success with got at 0.
  if (offset > static_cast<uint64_t>(LLONG_MAX) - buffer.size()) return {};  // far past the end
  // pread may deliver less than was asked, so the loop goes on until the buffer is full or the
  // file ends. Asking for 512 bytes when 200 remain gives success with got = 200, so callers must
  // look at got. The file position of the descriptor is neither used nor moved.
  while (got < buffer.size()) {
    ssize_t n = ::pread(h.fd, buffer.data() + got, buffer.size() - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return DosResultFromErrno(errno, false);
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return {};
}

DosResult PosixFileSystem::Write(FileHandle& h, uint64_t offset, std::span<const uint8_t> bytes, size_t& put) {
  put = 0;
  if (!h.isOpen()) return Code(DosFileNotOpen);
  // Unlike a read, a write at an impossible offset is an error, as the bytes would be lost.
  if (offset > static_cast<uint64_t>(LLONG_MAX) - bytes.size()) return Code(DosDiskWriteError);
  while (put < bytes.size()) {
    ssize_t n = ::pwrite(h.fd, bytes.data() + put, bytes.size() - put, static_cast<off_t>(offset + put));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return DosResultFromErrno(errno, true);
    // Without progress the loop would never end, so a write of 0 bytes is treated as a failure. On
    // any failure put still tells how many bytes went out before it.
    if (n == 0) return Code(DosDiskWriteError);
    put += static_cast<size_t>(n);
  }
  return {};
}

DosResult PosixFileSystem::Size(FileHandle& h, uint64_t& size) {
  size = 0;
  if (!h.isOpen()) return Code(DosFileNotOpen);
  struct stat st {};
  if (::fstat(h.fd, &st) != 0) return DosResultFromErrno(errno, false);
  size = static_cast<uint64_t>(st.st_size);
  return {};
}

// Sets the length in either direction: a larger size extends the file, and the added part reads as
// zeros.
DosResult PosixFileSystem::Truncate(FileHandle& h, uint64_t size) {
  if (!h.isOpen()) return Code(DosFileNotOpen);
  if (size > static_cast<uint64_t>(LLONG_MAX)) return Code(DosDiskWriteError);
  while (::ftruncate(h.fd, static_cast<off_t>(size)) != 0) {
    if (errno != EINTR) return DosResultFromErrno(errno, true);
  }
  return {};
}

DosResult PosixFileSystem::Close(FileHandle& h) {
  if (!h.isOpen()) return Code(DosFileNotOpen);
  int rc = ::close(h.fd);
  // Taken right after close and before anything else can change it; it has meaning when rc is not
  // 0.
  int err = errno;
  h.fd = -1;
  // The descriptor is gone whatever close says, so a failure cannot be retried.
  if (rc != 0 && err != EINTR) return Code(DosDiskWriteError);
  return {};
}

DosResult PosixFileSystem::Rename(std::string_view from, std::string_view to) {
  std::string fromPath, toPath;
  DosResult r = Resolve(from, fromPath);
  if (!r.ok()) return r;
  r = Resolve(to, toPath);
  if (!r.ok()) return r;
  // Comes before the drive comparison, so a missing source is reported as such even when the names
  // are on different drives.
  if (!Exists(fromPath)) return Code(DosFileNotFound);
  char defaultDrive = drives_.defaultDrive;
  // Two DOS names are compared by drive, even if both drives lie on one host file system. When a
  // host path is involved, the rename call itself reports a different device through EXDEV.
  if (ParseDosName(from).dosForm && ParseDosName(to).dosForm &&
      DriveNumberOf(from, defaultDrive) != DriveNumberOf(to, defaultDrive)) {
    return Code(DosNotSameDevice);
  }
  struct stat a {}, b {};
  // DOS does not rename over an existing file (a change of case only is allowed).
  if (StatPath(toPath, b) && !(StatPath(fromPath, a) && a.st_ino == b.st_ino && a.st_dev == b.st_dev)) {
    return Code(DosAccessDenied);
  }
  if (::rename(fromPath.c_str(), toPath.c_str()) != 0) {
    int err = errno;
    // The source was found above, so what is missing now is taken to be a folder on the way to the
    // target.
    if (err == ENOENT) return Code(DosPathNotFound);
    return DosResultFromErrno(err, true);
  }
  return {};
}

DosResult PosixFileSystem::Delete(std::string_view name) {
  std::string path;
  DosResult r = Resolve(name, path);
  if (!r.ok()) return r;
  // This test does not follow links, so a link whose target is gone can still be deleted.
  if (!Exists(path)) return Code(DosFileNotFound);
  if (IsDirectoryPath(path)) return Code(DosAccessDenied);
  if (::unlink(path.c_str()) != 0) return DosResultFromErrno(errno, true);
  return {};
}

DosResult PosixFileSystem::DiskFree(char driveLetter, uint64_t& bytes) {
  bytes = 0;
  // Drive 0 stands for the default drive.
  char letter = driveLetter == 0 ? drives_.defaultDrive : driveLetter;
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'Z') return Code(DosInvalidDrive);
  struct statvfs vfs {};
  // The drive's own folder answers for the whole drive, so a posting's free-space check
  // resolves no path; a folder that is gone is reported as resolving it would.
  if (auto mapped = drives_.roots.find(letter);
      mapped != drives_.roots.end() && ::statvfs(mapped->second.c_str(), &vfs) == 0) {
    // Counts the blocks open to ordinary users, leaving out the system's reserve, in units of
    // f_frsize: 1000 blocks of 4096 bytes give 4,096,000.
    bytes = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
    return {};
  }
  std::string dir;
  // Reached when the letter has no root or its folder gave no answer; Resolve then supplies the
  // matching error, invalid drive or drive not ready.
  DosResult r = Resolve(std::string(1, letter) + ":", dir);
  if (!r.ok()) return r;
  if (::statvfs(dir.c_str(), &vfs) != 0) return DosResultFromErrno(errno, false);
  bytes = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
  return {};
}

char PosixFileSystem::CurrentDrive() { return drives_.defaultDrive; }

DosResult PosixFileSystem::Sync(FileHandle& h) {
  if (!h.isOpen()) return Code(DosFileNotOpen);
  // With flushing off, a flush of an open file succeeds without touching the disk, but a closed
  // handle is still reported.
  if (!flushing_) return {};
  while (::fsync(h.fd) != 0) {
    if (errno != EINTR) return DosResultFromErrno(errno, true);
  }
  return {};
}

DosResult PosixFileSystem::SyncFolder(std::string_view name) {
  if (!flushing_) return {};
  std::string path;
  DosResult r = Resolve(name, path);
  if (!r.ok()) return r;
  // A folder name flushes that folder, any other name the folder that holds it. The named file
  // need not exist, so this also serves after a delete or a rename, when the changed entry is what
  // must last.
  const std::string dir = IsDirectoryPath(path) ? path : Parent(path);
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return DosResultFromErrno(errno, false);
  int rc = 0;
  while ((rc = ::fsync(fd)) != 0 && errno == EINTR) {
  }
  // Kept before close, which may set errno itself.
  const int err = errno;
  ::close(fd);
  // Some file systems cannot flush a directory; their entries are then as safe as
  // they can be made.
  if (rc != 0 && err != EINVAL && err != EROFS) return DosResultFromErrno(err, true);
  return {};
}

DosResult PosixFileSystem::Lock(FileHandle& h, FileLock kind, LockRange range, LockWait wait) {
  if (!h.isOpen()) return Code(DosFileNotOpen);
  // The zeroed structure matters: the F_OFD commands require l_pid to be 0.
  struct flock lock {};
  // On the host a shared lock needs a descriptor open for reading and an exclusive one a
  // descriptor open for writing, so an exclusive lock on a file opened read-only fails.
  lock.l_type = kind == FileLock::Shared ? F_RDLCK : kind == FileLock::Exclusive ? F_WRLCK : F_UNLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = off_t(range.offset);
  // A length of 0 reaches to the end of the file, however far it grows.
  lock.l_len = off_t(range.length);
  if (wait == LockWait::Test) {
    if (kind == FileLock::Unlock) return {};
    // These locks belong to the open file and not to the process, so two separate opens in one
    // program can block each other. The query takes no lock; it overwrites l_type with F_UNLCK
    // when the lock could be had, else with the type of the lock in the way.
    if (::fcntl(h.fd, F_OFD_GETLK, &lock) != 0) return DosResultFromErrno(errno, false);
    return lock.l_type == F_UNLCK ? DosResult{} : Code(DosLockViolation);
  }
  // A signal that ends a wait is a hang-up noted for the next key wait: wait on.
  while (::fcntl(h.fd, wait == LockWait::Yes ? F_OFD_SETLKW : F_OFD_SETLK, &lock) != 0) {
    const int err = errno;
    if (err == EINTR) continue;
    // Systems differ in which of the two codes they return for a range already held, so both mean
    // that another holder has it.
    if (err == EAGAIN || err == EACCES) return Code(DosLockViolation);
    return DosResultFromErrno(err, kind != FileLock::Shared);
  }
  return {};
}

// A name that cannot be resolved gives false, the same as a name that is no folder.
bool PosixFileSystem::IsDirectory(std::string_view name) {
  std::string path;
  return Resolve(name, path).ok() && IsDirectoryPath(path);
}

DosResult PosixFileSystem::MakeFolder(std::string_view name) {
  std::string path;
  DosResult r = Resolve(name, path);
  if (!r.ok()) return r;
  if (::mkdir(path.c_str(), 0777) != 0) {
    const int err = errno;
    if (err == EEXIST) return DosResult{DosAccessDenied, -1, err};
    // The mapper would call this a missing file, but for a new folder it is the path above it that
    // is missing.
    if (err == ENOENT) return DosResult{DosPathNotFound, -1, err};
    return DosResultFromErrno(err, true);
  }
  return {};
}

DosResult PosixFileSystem::RemoveFolder(std::string_view name) {
  std::string path;
  DosResult r = Resolve(name, path);
  if (!r.ok()) return r;
  // rmdir removes empty folders alone, so one with entries is refused as access denied and nothing
  // in it is lost.
  if (::rmdir(path.c_str()) != 0) {
    const int err = errno;
    if (err == ENOENT) return DosResult{DosPathNotFound, -1, err};
    if (err == ENOTEMPTY || err == EEXIST) return DosResult{DosAccessDenied, -1, err};
    return DosResultFromErrno(err, true);
  }
  return {};
}

DosResult PosixFileSystem::ListFolder(std::string_view name, std::vector<std::string>& names) {
  // Cleared first, so a failure leaves an empty list and not the names of an earlier call.
  names.clear();
  std::string path;
  DosResult r = Resolve(name, path);
  if (!r.ok()) return r;
  DIR* d = ::opendir(path.c_str());
  if (!d) {
    const int err = errno;
    if (err == ENOENT || err == ENOTDIR) return DosResult{DosPathNotFound, -1, err};
    return DosResultFromErrno(err, false);
  }
  while (const dirent* e = ::readdir(d)) {
    const std::string entry = e->d_name;
    // Names come in the order the directory gives them, unsorted, with files and folders mixed; a
    // caller that needs a fixed order must sort them.
    if (entry != "." && entry != "..") names.push_back(entry);
  }
  ::closedir(d);
  return {};
}

}  // namespace tf
