// A whole machine for a test: a fresh temporary directory as drive C (and the
// working directory of the test's files), the headless screen, a key script, a
// virtual clock, a recording speaker and an in-memory printer.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "changes/rollback.h"
#include "platform/dos/dos.h"

namespace tf {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string File(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

// Whole-file helpers on host paths.
std::string ReadHostFile(const std::string& path);
bool HostFileExists(const std::string& path);
void WriteHostFile(const std::string& path, std::string_view bytes);
void WriteHostExecutable(const std::string& path, std::string_view text);  // a script to run

struct TestDos {
  explicit TestDos(bool monochrome = false);
  TempDir driveC;
  HeadlessDisplay display;
  ScriptKeyboard keyboard{{}};
  VirtualClock clock;
  RecordingSpeaker speaker;
  std::unique_ptr<PosixFileSystem> posix;
  std::unique_ptr<FaultInjectingFileSystem> files;
  std::unique_ptr<RollbackFileSystem> rollback;  // over `files`, what dos.files is
  MemoryPrinter printer;
  Dos dos;

  // Appends keys in the DOS_KEYS script format ("12{ENTER}{ESC}y").
  void Keys(std::string_view script);
  // After a SimulatedCrash: the disk takes changes again and the file layers start
  // afresh, as after a reboot (what the crashed run held open is let go).
  void Restart();
  // Maps another drive letter to a fresh directory of its own (kept by this object).
  std::string MapDrive(char letter);
  std::string Row(int row) const;            // screen row as code page 437 bytes
  std::string RowText(int row) const;        // the same, trailing blanks removed
  std::string ScreenText() const;            // 25 lines of UTF-8
  uint8_t AttrAt(int column, int row) const;
  std::string File(std::string_view name) const { return driveC.File(name); }
  std::string FileBytes(std::string_view name) const { return ReadHostFile(driveC.File(name)); }

 private:
  std::vector<std::unique_ptr<TempDir>> extraDrives_;
};

// Runs a program body until it ends (EndProgram or the end of the keys) and returns
// its exit status, or -1 when it returned normally.
int RunToEnd(Dos& dos, const std::function<void()>& body);

}  // namespace tf
