// The machine a command-line tool runs the ledger's code on: drive C (and the working
// directory) is a host directory, nothing is drawn, no key ever comes, and the clock
// is virtual, so what the tool writes does not depend on when it runs.
#pragma once
#include <string>

#include "platform/dos/dos.h"
#include "changes/rollback.h"

namespace tf {

struct ToolMachine {
  // `directory` is drive C, or the drive `letter` names.
  ToolMachine(const std::string& directory, const DosDateTime& clockStart, char letter = 'C')
      : files(DrivesOf(directory, letter)), clock(clockStart) {
    dos.display = &display;
    dos.keyboard = &keyboard;
    dos.clock = &clock;
    dos.speaker = &speaker;
    dos.files = &rollback;
    dos.rollback = &rollback;
    dos.printer = &printer;
  }
  ToolMachine(const ToolMachine&) = delete;
  ToolMachine& operator=(const ToolMachine&) = delete;

  PosixFileSystem files;
  RollbackFileSystem rollback{files};  // what the ledger's code writes through
  HeadlessDisplay display;
  ScriptKeyboard keyboard{{}};
  VirtualClock clock;
  RecordingSpeaker speaker;
  MemoryPrinter printer;
  Dos dos;

 private:
  static DriveMap DrivesOf(const std::string& directory, char letter) {
    DriveMap drives;
    drives.roots[letter] = directory;
    drives.workingDirectory = directory;
    return drives;
  }
};

}  // namespace tf
