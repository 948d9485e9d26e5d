/*
 * Decides whether a path or descriptor may receive a program's output, then writes that output so
 * the old file survives a failure. The refusal side resolves links, gathers the folders to guard
 * and compares device and inode, so a hard link under another name is still recognised.
 * ReplacedFile does the writing: Open, then writes through stream(), then Finish, with Abandon as
 * the shared cleanup. Open does none of the refusal checks, so a caller that needs them calls
 * WhyNotAnOutput first.
 */
#include "platform/host/output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/host/output_check.h"

namespace tf {

namespace fs = std::filesystem;

namespace {

std::string Upper(std::string text) {
  for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The data files, the history journals, the bank register and CONFIG.TFD all end in
// .TFD; the rollback files and the change count start with .tfd-.
bool IsBooksName(const std::string& name) {
  // Upper-casing first makes the match ignore case: "ledger.tfd" passes by its ending, ".tfd-1" by
  // its start.
  const std::string upper = Upper(name);
  return upper.ends_with(".TFD") || upper.starts_with(".TFD-");
}

bool IsKeptFolder(const fs::path& p) { return Upper(p.filename().string()) == "KEPT"; }

// Where the path leads, every link followed (a dangling one too: the file it names
// would be created).
fs::path Resolved(const std::string& path) {
  std::error_code error;
  fs::path p = fs::absolute(path, error);
  // The hop limit ends a cycle of links. A relative link counts from the folder holding it: /a/x
  // -> ../b/y becomes /a/../b/y, which weakly_canonical tidies to /b/y even when y does not exist.
  for (int hops = 0; hops < 40 && fs::is_symlink(p, error); ++hops) {
    const fs::path next = fs::read_symlink(p, error);
    if (error) break;
    p = next.is_absolute() ? next : p.parent_path() / next;
  }
  fs::path canonical = fs::weakly_canonical(p, error);
  return error ? p : canonical;
}

bool SameFolder(const fs::path& a, const fs::path& b) {
  std::error_code error;
  // Compares the folders themselves rather than their spelling; a folder that cannot be looked up
  // gives false.
  return fs::equivalent(a, b, error);
}

bool HoldsBooks(const fs::path& folder) {
  std::error_code error;
  // A folder that is missing or unreadable yields an empty iteration, so it counts as holding no
  // books.
  for (const fs::directory_entry& e : fs::directory_iterator(folder, error)) {
    const std::string name = Upper(e.path().filename().string());
    if (name == "SCR.TFD" || name == "LEDGER.TFD" || name == "INDEX.TFD" || name == "TRANJRNL.TFD") return true;
  }
  return false;
}

// The files of the books in `folder`, each with the name the user knows it by.
template <typename Visit>
bool AnyFileOfTheBooks(const fs::path& folder, Visit visit) {
  // Stops at the first file for which `visit` returns true. Entries under kept/ are visited
  // whatever their names, since anything there belongs to the books; elsewhere the name decides.
  std::error_code error;
  for (const fs::directory_entry& e : fs::directory_iterator(folder, error)) {
    const std::string name = e.path().filename().string();
    if (IsKeptFolder(e.path()) && e.is_directory(error)) {
      for (auto k = fs::recursive_directory_iterator(e.path(), error); !error && k != fs::recursive_directory_iterator();
           k.increment(error)) {
        if (visit(k->path(), fs::relative(k->path(), folder, error).string())) return true;
      }
    } else if (IsBooksName(name) && visit(e.path(), name)) {
      return true;
    }
  }
  return false;
}

std::string OfTheBooks(const std::string& name, const fs::path& folder) {
  return "it is " + name + " of the books in " + folder.string() + "; name a file outside them";
}

// A file of the books among those in `folder` whose device and inode are `st`'s.
std::string BooksFileLike(const struct stat& st, const fs::path& folder) {
  std::string found;
  AnyFileOfTheBooks(folder, [&](const fs::path& p, const std::string& name) {
    struct stat other {};
    // Both numbers must match, as an inode number is unique only within its device.
    if (::stat(p.c_str(), &other) != 0 || other.st_dev != st.st_dev || other.st_ino != st.st_ino) return false;
    found = name;
    return true;
  });
  return found;
}

// The folders whose books an output there must keep clear of: those named, the
// output's own when it holds books, and the books beside a kept/ folder it is in.
std::vector<fs::path> FoldersToGuard(const fs::path& target, const OutputGuard& guard) {
  std::vector<fs::path> folders(guard.booksFolders.begin(), guard.booksFolders.end());
  // Climbs from the output's folder to the root. For /b/kept/y/out, with books in /b, the step at
  // /b/kept adds /b. The root is its own parent, so the check for it is what ends the loop.
  for (fs::path p = target.parent_path(); !p.empty(); p = p.parent_path()) {
    if (p == target.parent_path() && HoldsBooks(p)) folders.push_back(p);
    if (IsKeptFolder(p) && HoldsBooks(p.parent_path())) folders.push_back(p.parent_path());
    if (p == p.root_path()) break;
  }
  return folders;
}

std::string WhyNotLike(const struct stat& st, const std::vector<fs::path>& folders, const OutputGuard& guard) {
  for (const fs::path& folder : folders) {
    if (std::string name = BooksFileLike(st, folder); !name.empty()) return OfTheBooks(name, folder);
  }
  // An input that cannot be looked up is passed over; one that can is matched by inode, so a link
  // to it is refused as well.
  for (const std::string& input : guard.inputs) {
    struct stat in {};
    if (::stat(input.c_str(), &in) == 0 && in.st_dev == st.st_dev && in.st_ino == st.st_ino) {
      return "it is the input " + input + "; name another file";
    }
  }
  return {};
}

}  // namespace

bool FolderHoldsBooks(const std::string& folder) { return HoldsBooks(folder); }

std::string FileOfTheBooks(const std::string& path, const std::string& folder) {
  struct stat st {};
  // stat follows links, so an existing file is matched by identity first. The name test below
  // covers a file not yet created, where there is no inode to compare.
  if (::stat(path.c_str(), &st) == 0) {
    if (std::string name = BooksFileLike(st, folder); !name.empty()) return name;
  }
  const fs::path target = Resolved(path);
  for (fs::path p = target.parent_path(); !p.empty(); p = p.parent_path()) {
    const bool inFolder = SameFolder(p, folder);
    // A books name counts only directly in the folder: /b/sub/NEW.TFD is not a file of the books
    // in /b, while /b/kept/sub/new is, and is returned as "kept/sub/new".
    if (inFolder && p == target.parent_path() && IsBooksName(target.filename().string())) {
      return target.filename().string();
    }
    if (IsKeptFolder(p) && SameFolder(p.parent_path(), folder)) {
      std::error_code error;
      return fs::relative(target, p.parent_path(), error).string();
    }
    if (inFolder || p == p.root_path()) break;
  }
  return {};
}

std::string WhyNotAnOutput(const std::string& path, const OutputGuard& guard) {
  const fs::path target = Resolved(path);
  const std::vector<fs::path> folders = FoldersToGuard(target, guard);
  for (const fs::path& folder : folders) {
    if (std::string name = FileOfTheBooks(path, folder.string()); !name.empty()) return OfTheBooks(name, folder);
  }
  struct stat st {};
  // A path that does not exist yet cannot be one of the inputs, so nothing is left to compare.
  if (::stat(path.c_str(), &st) != 0) return {};
  return WhyNotLike(st, folders, guard);
}

std::string WhyNotAnOutput(int fd, const OutputGuard& guard) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return {};
  // A descriptor brings no path to climb, so only the folders named in the guard are searched.
  std::vector<fs::path> folders(guard.booksFolders.begin(), guard.booksFolders.end());
  return WhyNotLike(st, folders, guard);
}

ReplacedFile::~ReplacedFile() { Abandon(); }

bool ReplacedFile::Open(const std::string& path) {
  // Past a size limit a write fails with EFBIG instead of killing the program, so the
  // half-written file is removed and the failure said.
  ::signal(SIGXFSZ, SIG_IGN);
  const fs::path target = Resolved(path);
  struct stat st {};
  const bool exists = ::stat(target.c_str(), &st) == 0;
  target_ = path;
  if (exists && !S_ISREG(st.st_mode)) {
    stream_ = std::fopen(path.c_str(), "wb");
    return stream_ != nullptr;
  }
  // The temporary file sits in the target's own folder because rename cannot cross file systems.
  // The target is the resolved path, so a link stays a link and the file it leads to is replaced.
  std::string pattern = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return false;
  mode_t mode = exists ? (st.st_mode & 07777) : 0;
  if (!exists) {
    // The umask can be read only by setting it, hence the second call. mkostemp creates the file
    // as 0600, so the mode is set explicitly: with umask 027 a new file gets 0666 & ~027 = 0640.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  ::fchmod(fd, mode);
  stream_ = ::fdopen(fd, "wb");
  if (stream_ == nullptr) {
    const int saved = errno;
    ::close(fd);
    ::unlink(pattern.c_str());
    errno = saved;
    return false;
  }
  target_ = target.string();
  temporary_ = pattern;
  return true;
}

bool ReplacedFile::Finish(std::string_view program) {
  std::FILE* out = stream_;
  // CloseOutput closes the stream, so the member is cleared first; otherwise Abandon would close
  // it a second time.
  stream_ = nullptr;
  int syncError = 0;
  // The sync must come before the rename, or a crash could leave the new name on incomplete
  // content. Its error is handed to CloseOutput, which reports it.
  if (!temporary_.empty() && std::fflush(out) == 0 && std::ferror(out) == 0 && ::fsync(::fileno(out)) != 0) {
    syncError = errno;
  }
  if (!CloseOutput(out, program, target_, syncError)) {
    Abandon();
    return false;
  }
  if (temporary_.empty()) return true;
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    ReportOutputFailure(program, target_, std::strerror(errno));
    Abandon();
    return false;
  }
  // The temporary name no longer exists; clearing it keeps the destructor from trying to remove
  // it.
  temporary_.clear();
  // The new name lasts only once the folder that holds it is on the disk.
  const int folder = ::open(fs::path(target_).parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return true;
}

void ReplacedFile::Abandon() {
  if (stream_ != nullptr) std::fclose(stream_);
  stream_ = nullptr;
  // Empty for an output written in place, so a terminal or pipe is never unlinked. Calling this
  // again does nothing.
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

int WriteReplacedFile(std::string_view program, const std::string& path,
                      const std::function<bool(std::FILE*)>& write) {
  ReplacedFile file;
  if (!file.Open(path)) {
    std::fprintf(stderr, "%.*s: %s: %s\n", int(program.size()), program.data(), path.c_str(), std::strerror(errno));
    return OutputFailedStatus;
  }
  // On this early return the destructor removes the temporary file and the target keeps its old
  // content.
  if (!write(file.stream())) return OutputFailedStatus;
  return file.Finish(program) ? 0 : OutputFailedStatus;
}

}  // namespace tf
