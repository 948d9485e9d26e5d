/*
 * Gives fuzz targets their ground: a folder on disk standing in as drive C, a machine wired to it,
 * and checks that abort the process when a property fails. A target usually fills the folder with
 * PutSampleLedger, builds a FuzzMachine on it and runs program code through RunInput. Put writes
 * straight to the disk, not through `files`, and Empty resets the counts, so the write counts
 * cover what the programs wrote since the folder was last emptied.
 */
#include "tests/fuzz/fuzz_machine.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tf {

namespace {

DriveMap DrivesOf(const std::string& directory) {
  DriveMap drives;
  drives.roots['C'] = directory;
  drives.workingDirectory = directory;
  return drives;
}

// Goes one level deep and ignores failures, so a folder that does not exist is no error;
// MakeFolder and Empty rely on that.
void RemoveFolder(const std::string& path) {
  if (DIR* d = ::opendir(path.c_str())) {
    while (dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") ::unlink((path + "/" + name).c_str());
    }
    ::closedir(d);
  }
  ::rmdir(path.c_str());
}

// A target that broke a property aborts without its destructors: the folders of
// processes that are gone are removed by the next one.
void RemoveFoldersOfEndedTargets(const std::string& parent) {
  DIR* d = ::opendir(parent.c_str());
  if (d == nullptr) return;
  while (dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name.rfind("tffuzz.", 0) != 0) continue;
    char* end = nullptr;
    const long pid = std::strtol(name.c_str() + 7, &end, 10);
    // Signal 0 sends nothing and only asks whether the process exists. ESRCH alone means it is
    // gone: EPERM would mean a live process of another user. The pid must be above zero, since
    // kill takes zero and negative numbers as process groups.
    if (*end == '\0' && pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH) RemoveFolder(parent + "/" + name);
  }
  ::closedir(d);
}

// In memory where the machine has a memory file system: an input's files then cost
// no disk, and a target runs about twice as fast.
std::string MakeFolder() {
  const char* base = std::getenv("TMPDIR");
  std::string parent = base && *base ? base : "/tmp";
  struct stat st {};
  if (::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) && ::access("/dev/shm", W_OK) == 0) parent = "/dev/shm";
  RemoveFoldersOfEndedTargets(parent);
  const std::string path = parent + "/tffuzz." + std::to_string(::getpid());
  // A folder under this very pid can remain from an ended process whose number was used again; the
  // sweep above keeps it, because that pid is now alive.
  RemoveFolder(path);
  if (::mkdir(path.c_str(), 0700) != 0) {
    std::perror(path.c_str());
    std::abort();
  }
  return path;
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace

// `posix` is declared before `path_`, so it is built first and the path is read back from its
// drives; MakeFolder thus runs once.
FuzzFolder::FuzzFolder() : posix(DrivesOf(MakeFolder())), path_(posix.drives().workingDirectory) {
  posix.SetFlushing(false);  // nothing here outlives the process
}

FuzzFolder::~FuzzFolder() { RemoveFolder(path_); }

void FuzzFolder::Empty() {
  RemoveFolder(path_);
  Require(::mkdir(path_.c_str(), 0700) == 0, "the fuzz folder is made again");
  files.ResetCounts();
}

void FuzzFolder::Put(std::string_view name, std::span<const uint8_t> bytes) {
  Put(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void FuzzFolder::Put(std::string_view name, std::string_view bytes) {
  const std::string path = path_ + "/" + std::string(name);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  Require(bool(out), "the fuzz folder takes the input's files");
}

std::string FuzzFolder::Bytes(std::string_view name) const { return ReadWhole(path_ + "/" + std::string(name)); }

FuzzMachine::FuzzMachine(FuzzFolder& folder, std::string_view keys) {
  std::string error;
  keyboard.Append(ParseKeyScript(keys, &error));
  Require(error.empty(), "a fuzz target's own keys parse");
  // Dos is given the addresses of this machine's own members, so a copied machine would still
  // point at the first one's devices, and the folder must outlive the machine.
  dos.display = &display;
  dos.keyboard = &keyboard;
  dos.clock = &clock;
  dos.speaker = &speaker;
  dos.files = &folder.files;
  dos.printer = &printer;
}

int RunInput(const std::function<void()>& body) {
  try {
    body();
  } catch (const ProgramEnd& end) {
    return end.code;
  }
  return -1;
}

std::vector<std::span<const uint8_t>> SplitInput(const uint8_t* data, size_t size, size_t files) {
  std::vector<std::span<const uint8_t>> pieces;
  std::span<const uint8_t> rest(data, size);
  for (size_t i = 0; i + 1 < files; ++i) {
    size_t length = 0;
    // With two files, the bytes 2 0 0 0 A B C give the pieces AB and C. Fewer than four bytes left
    // still form a length, which is then cut to zero.
    for (size_t b = 0; b < 4 && b < rest.size(); ++b) length |= size_t(rest[b]) << (8 * b);
    rest = rest.subspan(std::min<size_t>(4, rest.size()));
    length = std::min(length, rest.size());
    pieces.push_back(rest.first(length));
    rest = rest.subspan(length);
  }
  pieces.push_back(rest);
  return pieces;
}

void Require(bool holds, std::string_view what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz property broken: %.*s\n", int(what.size()), what.data());
  std::fflush(stderr);
  std::abort();
}

std::string SampleFile(std::string_view name) {
  const std::string bytes = ReadWhole(std::string(TF_FUZZ_SEEDS) + "/sample/" + std::string(name));
  Require(!bytes.empty(), "make-seeds.sh has written the sample ledger's " + std::string(name));
  return bytes;
}

void PutSampleLedger(FuzzFolder& folder, std::string_view mutated, std::span<const uint8_t> bytes) {
  // Read from disk once per process, then reused for each input.
  static const std::vector<std::pair<std::string, std::string>> sample = [] {
    std::vector<std::pair<std::string, std::string>> files;
    for (const char* name : {"SCR.TFD", "LEDGER.TFD", "INDEX.TFD", "TRANJRNL.TFD"})
      files.emplace_back(name, SampleFile(name));
    return files;
  }();
  folder.Empty();
  for (const auto& [name, content] : sample)
    if (name != mutated) folder.Put(name, content);
  // Written last and whatever its name, so CONFIG.TFD, which is not in the sample list, lands
  // beside all four files.
  folder.Put(mutated, bytes);
}

}  // namespace tf
