// The machine a command-line tool runs the ledger's code on: drive C (and the working
// directory) is a host directory, nothing is drawn, no key ever comes, and the clock
// is virtual, so what the tool writes does not depend on when it runs.
#pragma once
#include <string>

#include "platform/dos.h"

namespace tf {

struct ToolMachine {
  ToolMachine(const std::string& directory, const DosDateTime& clockStart)
      : files(DrivesOf(directory)), clock(clockStart) {
    dos.display = &display;
    dos.keyboard = &keyboard;
    dos.clock = &clock;
    dos.speaker = &speaker;
    dos.files = &files;
    dos.printer = &printer;
  }
  ToolMachine(const ToolMachine&) = delete;
  ToolMachine& operator=(const ToolMachine&) = delete;

  PosixFileSystem files;
  HeadlessDisplay display;
  ScriptKeyboard keyboard{{}};
  VirtualClock clock;
  RecordingSpeaker speaker;
  MemoryPrinter printer;
  Dos dos;

 private:
  static DriveMap DrivesOf(const std::string& directory) {
    DriveMap drives;
    drives.roots['C'] = directory;
    drives.workingDirectory = directory;
    return drives;
  }
};

}  // namespace tf
