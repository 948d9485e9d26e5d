/*
 * Builds the simulated machine that tests run programs on, with real files in temporary
 * directories beneath it. The file layers stack as `posix`, then `files`, then `rollback`, each
 * built over the one before, and `dos` borrows raw pointers to the members, so the TestDos object
 * must outlive any use of its `dos`. The host file helpers go round these layers and touch the
 * disk directly. Setup errors such as an unwritable file are recorded as test failures, not
 * thrown.
 */
#include "tests/support/test_dos.h"
#include "changes/rollback.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tf {

namespace {

// Removes a tree, making each directory writable first so a test that took the
// write permission away still leaves nothing behind.
void RemoveTree(const std::string& path) {
  struct stat st {};
  // lstat does not follow symbolic links, so a link to a directory is itself unlinked and its
  // target is left alone.
  if (::lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    ::chmod(path.c_str(), 0700);
    if (DIR* d = ::opendir(path.c_str())) {
      while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name != "." && name != "..") RemoveTree(path + "/" + name);
      }
      ::closedir(d);
    }
    ::rmdir(path.c_str());
  } else {
    ::unlink(path.c_str());
  }
}

}  // namespace

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/tfdtest.XXXXXX";
  // mkdtemp replaces the X's inside `pattern`, so the real name is known only afterwards. On
  // failure `path_` stays empty, which tells the destructor to remove nothing.
  if (::mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "cannot make a temporary directory from " << pattern;
    return;
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  if (!path_.empty()) RemoveTree(path_);
}

// A file that cannot be opened reads as an empty string; HostFileExists tells a missing file from
// an empty one.
std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool HostFileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

void WriteHostFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) ADD_FAILURE() << "cannot write " << path;
}

void WriteHostExecutable(const std::string& path, std::string_view text) {
  WriteHostFile(path, text);
  if (::chmod(path.c_str(), 0755) != 0) ADD_FAILURE() << "cannot make " << path << " executable";
}

TestDos::TestDos(bool monochrome)
    : display(monochrome), clock(DosDateTime{1995, 6, 15, 4, 10, 0, 0, 0}) {
  DriveMap drives;
  drives.workingDirectory = driveC.path();
  drives.roots['C'] = driveC.path();
  posix = std::make_unique<PosixFileSystem>(drives);
  files = std::make_unique<FaultInjectingFileSystem>(*posix);
  rollback = std::make_unique<RollbackFileSystem>(*files);
  dos.display = &display;
  dos.keyboard = &keyboard;
  dos.clock = &clock;
  dos.speaker = &speaker;
  dos.files = rollback.get();
  dos.rollback = rollback.get();
  dos.printer = &printer;
}

void TestDos::Restart() {
  files->StopAtChange(0);
  // The new layer is built over whatever `files` now holds, so a test that replaces `files` calls
  // Restart to link it in. Both pointers in `dos` must then be set again, since the old layer is
  // destroyed.
  rollback = std::make_unique<RollbackFileSystem>(*files);
  dos.files = rollback.get();
  dos.rollback = rollback.get();
  dos.hangUpHandled = false;
}

void TestDos::Keys(std::string_view script) {
  std::string error;
  std::vector<size_t> holds;
  std::vector<uint8_t> keys = ParseKeyScript(script, &error, &holds);
  if (!error.empty()) ADD_FAILURE() << "key script: " << error;
  keyboard.Append(keys, holds);
}

std::string TestDos::MapDrive(char letter) {
  extraDrives_.push_back(std::make_unique<TempDir>());
  const std::string& path = extraDrives_.back()->path();
  posix->SetDriveRoot(letter, path);
  return path;
}

std::string TestDos::Row(int row) const { return RowBytes(dos.screen, row); }

std::string TestDos::RowText(int row) const {
  std::string text = Row(row);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string TestDos::ScreenText() const { return ScreenUtf8(dos.screen); }

uint8_t TestDos::AttrAt(int column, int row) const {
  // Columns and rows count from 1; a position off the screen gives 0.
  if (column < 1 || column > ScreenColumns || row < 1 || row > ScreenRows) return 0;
  return dos.screen.At(column, row).attr;
}

int RunToEnd(Dos& dos, const std::function<void()>& body) {
  (void)dos;
  try {
    body();
  } catch (const ProgramEnd& end) {
    return end.code;
  }
  return -1;
}

}  // namespace tf
