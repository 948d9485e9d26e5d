// NBROSTER.FIL: where it goes, its first lines, and its operations with their retries.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "nbroster/nbroster.h"

namespace tf {

namespace {

// The slash added to the prefix keeps the match to whole folder names: "/usr/bin" is a system
// folder, "/usrdata" is not.
bool IsSystemFolder(const std::filesystem::path& folder) {
  for (const char* top : {"/usr", "/bin", "/sbin", "/opt"}) {
    const std::string prefix = top;
    const std::string text = folder.string();
    if (text == prefix || text.starts_with(prefix + "/")) return true;
  }
  return false;
}

std::string DosCodeText(int code) {
  if (code == DosPathNotFound) return "path not found";
  if (code == DosAccessDenied) return "access denied";
  return "DOS error " + std::to_string(code);
}

// Only the first failure is kept, since later ones often follow from it. The code is added only
// when the last operation returned an error, so a write that was merely short is noted without
// one.
void NoteFailure(OutputFile& file, std::string_view what, const DosResult& r) {
  if (!file.failure.empty()) return;
  file.failure = std::string(what);
  if (!r.ok()) file.failure += " (DOS error " + std::to_string(r.code) + ")";
}

// Where writing through `path` lands: its symbolic links followed, even to a file that
// is not there yet, so that the roster replaces the file and not a link.
std::string LinkTarget(const std::string& path) {
  std::filesystem::path target(path);
  std::error_code error;
  for (int hop = 0; hop < 40 && std::filesystem::is_symlink(target, error); ++hop) {
    const std::filesystem::path to = std::filesystem::read_symlink(target, error);
    if (error) break;
    target = to.is_absolute() ? to : target.parent_path() / to;
  }
  return target.string();
}

}  // namespace

// A writable "/home/u/nbroster" gives "/home/u/NBROSTER.FIL"; "/usr/bin/nbroster" run from "/tmp"
// gives "/tmp/NBROSTER.FIL", whether or not its folder is writable.
std::string OutputFilePath(std::string_view programPath, std::string_view workingDirectory,
                           bool programFolderWritable) {
  const std::filesystem::path program(programPath);
  std::string stem = program.stem().string();
  for (char& ch : stem) {
    if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');  // DOS names are upper case
  }
  const bool beside = programFolderWritable && !IsSystemFolder(program.parent_path());
  const std::filesystem::path folder = beside ? program.parent_path() : std::filesystem::path(workingDirectory);
  return (folder / (stem + ".FIL")).string();
}

// A program path without a folder leaves an empty name, for which access fails, so the file goes
// to the working folder.
std::string OutputFilePath(std::string_view programPath) {
  const std::filesystem::path folder = std::filesystem::path(programPath).parent_path();
  std::error_code error;
  const std::string working = std::filesystem::current_path(error).string();
  return OutputFilePath(programPath, error ? "." : working, ::access(folder.c_str(), W_OK) == 0);
}

// The fallback places a bare argv[0] in the working directory; it does not search PATH.
std::string ProgramFullPath(const char* argv0) {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) return self.string();
  const std::filesystem::path given(argv0 != nullptr ? argv0 : "nbroster");
  return std::filesystem::absolute(given, error).string();
}

// The month comes first: 7 March 1994, 09:05:02 gives "03/07/1994 09:05:02". The remainders hold
// each field to its width, so the stamp fits its buffer.
std::vector<std::string> FileHeaderLines(const DosDateTime& now) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%02d/%02d/%04d %02d:%02d:%02d", now.month % 100, now.day % 100,
                now.year % 10000, now.hour % 100, now.minute % 100, now.second % 100);
  return {"NBROSTER - NETBIOS adapter roster", stamp, ""};
}

std::string DraftPath(const std::string& path) {
  return LinkTarget(path) + "." + std::to_string(::getpid()) + ".new";
}

bool CreateOutputFile(Dos& dos, OutputFile& file) {
  file.draft = DraftPath(file.path);
  for (int attempt = 0; attempt < FileAttempts; ++attempt) {
    errno = 0;
    const DosResult r = DosCreate(dos, file.draft, file.handle);
    if (r.ok()) {
      file.offset = 0;
      file.createFault.clear();
      return true;
    }
    // The system's reason when it gave one, else the DOS code the refusal came as.
    file.createFault = errno != 0 ? std::string(std::strerror(errno)) : DosCodeText(r.code);
  }
  return false;
}

// A short write keeps its progress: if 60 of 100 bytes go out, the offset moves by 60 and the next
// attempt sends the other 40. All attempts of one call share the FileAttempts limit, and what
// counts as failure is bytes left over at the end.
void WriteOutputFile(Dos& dos, OutputFile& file, std::string_view bytes) {
  DosResult r;
  for (int attempt = 0; attempt < FileAttempts && !bytes.empty(); ++attempt) {
    size_t put = 0;
    const std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    r = DosWrite(dos, file.handle, file.offset, data, put);
    // remove_prefix must not be given more than the view holds.
    put = std::min(put, bytes.size());
    file.offset += put;
    bytes.remove_prefix(put);
    if (r.ok() && bytes.empty()) return;
  }
  if (!bytes.empty()) NoteFailure(file, "not written in full", r);
}

void FinishOutputFile(Dos& dos, OutputFile& file, bool whole) {
  if (file.draft.empty()) return;
  if (whole && file.failure.empty() && file.handle.isOpen()) {
    const DosResult r = dos.files->Sync(file.handle);
    if (!r.ok()) NoteFailure(file, "not written to the disk", r);
  }
  CloseOutputFile(dos, file);
  bool placed = false;
  if (whole && file.failure.empty()) {
    const std::string target = LinkTarget(file.path);
    if (::rename(file.draft.c_str(), target.c_str()) == 0) {
      placed = true;
      dos.files->SyncFolder(target);
    } else {
      file.failure = std::string("not put in place of the last roster: ") + std::strerror(errno);
    }
  }
  if (!placed) DosDelete(dos, file.draft);
  file.draft.clear();
}

// A handle that is not open is not tried. If a failing close leaves the handle no longer open, the
// loop stops early and the failure is still noted.
void CloseOutputFile(Dos& dos, OutputFile& file) {
  DosResult r;
  for (int attempt = 0; attempt < FileAttempts && file.handle.isOpen(); ++attempt) {
    r = DosClose(dos, file.handle);
    if (r.ok()) return;
  }
  if (!r.ok()) NoteFailure(file, "not closed", r);
}

}  // namespace tf
