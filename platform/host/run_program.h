// A program's machine made from the host: the backends the environment chooses, the
// rollback layer over the files, the NetWare shell, and the run that restores the
// terminal and writes the end notes.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "changes/rollback.h"
#include "platform/dos/dos.h"
#include "platform/net/netware.h"

namespace tf {

// What main owns: the backends chosen from the environment (DOS_KEYS, DOS_SCREEN,
// DOS_CLOCK, DOS_DISPLAY, DOS_SOUND, DOS_DRIVE_X, DOS_LPT1, DOS_FLUSH, NETWARE_SERVER) and
// the Dos that uses them.
struct Platform {
  Dos dos;
  std::unique_ptr<Display> display;
  std::unique_ptr<Keyboard> keyboard;
  std::unique_ptr<Clock> clock;
  std::unique_ptr<Speaker> speaker;
  std::unique_ptr<FileSystem> files;
  std::unique_ptr<RollbackFileSystem> rollback;  // over `files`; what the programs use
  std::unique_ptr<Printer> printer;
  std::unique_ptr<NetWareShell> netware;  // NETWARE_SERVER
  std::string netwareFault;  // shown once the terminal is restored
  std::string screenDumpPath;  // DOS_SCREEN
  bool wroteText = false;      // through dos.textOutput
  int textOutputError = 0;     // errno of the first line standard output did not take
};

// Sets up the platform from the environment, runs the program, restores the terminal,
// writes the end notes on standard error (each after "NAME: "), writes DOS_SCREEN and
// returns the exit status. A setting that cannot be used is reported on standard error
// with status 2.
int RunProgram(std::string_view programName, const std::function<void(Dos&)>& program);
int RunProgram(const std::function<void(Dos&)>& program);  // notes without a name

// The clock of DOS_CLOCK (virtual, starting then), else the real one; null with the
// message for the user when the setting cannot be read.
std::unique_ptr<Clock> ClockFromEnvironment(std::string& error);

// The file layers of a program without a screen (line programs, tools): the POSIX
// backend for the working directory and DOS_DRIVE_X, flushing as DOS_FLUSH says, and
// the rollback layer over it, installed into `dos`. Empty message: the settings are good.
struct HostFiles {
  std::unique_ptr<PosixFileSystem> posix;
  std::unique_ptr<RollbackFileSystem> rollback;
};
std::string SetUpHostFiles(Dos& dos, HostFiles& files);

}  // namespace tf
