// The machine a program runs on: screen, keyboard, clock, speaker, files, printer,
// the critical-error hook and the way a program ends. Created by main (or a test)
// and handed to every subsystem; there is no other global state.
#pragma once
#include <signal.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/devices.h"
#include "platform/dos/end_notes.h"
#include "platform/dos/files.h"
#include "platform/dos/screen.h"

namespace tf {

class NetWareShell;         // platform/net/netware.h
class RollbackFileSystem;   // changes/rollback.h

// Thrown by EndProgram and caught only by RunProgram (or a test): the program unwinds
// to main, which restores the terminal and exits with the code.
struct ProgramEnd {
  int code;
};
[[noreturn]] void EndProgram(int code);

struct CriticalErrorInfo {
  bool diskError = true;     // AH bit 7 clear
  int drive = 0;             // 0 = A
  int code = 0;              // CriticalCode
  bool characterDevice = false;
  std::string deviceName;    // for a character device ("LPT1")
};
enum class CriticalAction { Retry, Fail };
using CriticalErrorHandler = std::function<CriticalAction(const CriticalErrorInfo&)>;

struct Dos {
  Screen screen;
  Display* display = nullptr;
  Keyboard* keyboard = nullptr;
  Clock* clock = nullptr;
  Speaker* speaker = nullptr;
  FileSystem* files = nullptr;
  // The layer of `files` that makes a change all or nothing (changes/rollback.h);
  // null where nothing protects the changes (tests of other layers).
  RollbackFileSystem* rollback = nullptr;
  Printer* printer = nullptr;
  NetWareShell* netware = nullptr;  // never null in a program run by RunProgram
  CriticalErrorHandler criticalErrorHandler;  // empty: the operation fails with its code
  // Run once, in order, when a hang-up or the end of the keys is met at a key wait;
  // each closes what its subsystem has open, as the orderly path would.
  std::vector<std::function<void()>> hangUpHooks;
  bool hangUpHandled = false;
  bool hangUpHooksRunning = false;  // meanwhile key waits end at once, faults fail
  // Lines for standard error once the terminal is restored (platform/dos/end_notes.h).
  EndNotes endNotes;
  // Where a screen program's results go as lines of text when standard output is a
  // pipe or a file, where no screen is drawn; empty on a terminal.
  std::function<void(std::string_view line)> textOutput;
};

// Keys. ReadKeyByte presents the screen and blocks without using the CPU; a hang-up,
// SIGTERM/SIGHUP or the end of the keys runs the hang-up hooks and ends with status 0.
int ReadKeyByte(Dos& dos);
bool KeyPressed(Dos& dos);
void Delay(Dos& dos, int milliseconds);
void SoundTone(Dos& dos, int frequency, int milliseconds);  // tone, then its time
void PresentScreen(Dos& dos);
void RunHangUpHooks(Dos& dos);

// Hooks registered during a run capture that run's state, so they go when it ends.
class HangUpHookScope {
 public:
  explicit HangUpHookScope(Dos& dos) : dos_(dos), size_(dos.hangUpHooks.size()) {}
  ~HangUpHookScope() {
    if (dos_.hangUpHooks.size() > size_) dos_.hangUpHooks.resize(size_);
  }
  HangUpHookScope(const HangUpHookScope&) = delete;
  HangUpHookScope& operator=(const HangUpHookScope&) = delete;

 private:
  Dos& dos_;
  size_t size_;
};

// A handler installed during a run captures that run's state, so the one found before
// comes back when the run ends.
class CriticalErrorHandlerScope {
 public:
  explicit CriticalErrorHandlerScope(Dos& dos) : dos_(dos), saved_(dos.criticalErrorHandler) {}
  ~CriticalErrorHandlerScope() { dos_.criticalErrorHandler = saved_; }
  CriticalErrorHandlerScope(const CriticalErrorHandlerScope&) = delete;
  CriticalErrorHandlerScope& operator=(const CriticalErrorHandlerScope&) = delete;

 private:
  Dos& dos_;
  CriticalErrorHandler saved_;
};

// Signals: SIGTERM and SIGHUP are only noted; the next key wait acts on them.
void InstallHangUpSignals();
bool HangUpPending();

// For a stretch in which a program reads no key (IOPROBE's test run): SIGINT, and the
// terminal's interrupt key (Ctrl-C) that then sends it, are noted as a hang-up, so the
// program ends at its next look at HangUpPending as on SIGTERM. Ctrl-\ and Ctrl-Z stay
// keys. When the scope ends, Ctrl-C is a key again and SIGINT does what it did before.
class InterruptKeyScope {
 public:
  explicit InterruptKeyScope(Dos& dos);
  ~InterruptKeyScope();
  InterruptKeyScope(const InterruptKeyScope&) = delete;
  InterruptKeyScope& operator=(const InterruptKeyScope&) = delete;

 private:
  Dos& dos_;
  struct sigaction saved_ {};
};

// The one wait of every key backend (terminal, pipe or file, line console): blocks
// without using the processor until `fd` can be read (Ready) or is gone (Closed), a
// hang-up is pending (HangUp, at once, even when input is waiting), `wakeFd` is
// readable (Woken), the time is up (Timeout, never with timeoutMs < 0) or another
// signal came (Interrupted: look again). `mask` is the signal mask while asleep.
enum class InputWait { Ready, Closed, HangUp, Woken, Timeout, Interrupted };
InputWait WaitForInput(int fd, int timeoutMs, const sigset_t* mask = nullptr, int wakeFd = -1);

// File operations through the critical-error hook: while the backend reports a
// critical error and the handler asks for a retry, the operation is tried again; a
// failed critical error gives DOS's code (critical code + 19).
// The keyboard of `dos` for as long as it lives.
class KeyboardScope {
 public:
  KeyboardScope(Dos& dos, Keyboard& keys) : dos_(dos), before_(dos.keyboard) { dos.keyboard = &keys; }
  ~KeyboardScope() { dos_.keyboard = before_; }
  KeyboardScope(const KeyboardScope&) = delete;
  KeyboardScope& operator=(const KeyboardScope&) = delete;

 private:
  Dos& dos_;
  Keyboard* before_;
};

DosResult DosOpen(Dos& dos, std::string_view name, OpenMode mode, FileHandle& h);
DosResult DosCreate(Dos& dos, std::string_view name, FileHandle& h);
DosResult DosRead(Dos& dos, FileHandle& h, uint64_t offset, std::span<uint8_t> buffer, size_t& got);
DosResult DosWrite(Dos& dos, FileHandle& h, uint64_t offset, std::span<const uint8_t> bytes, size_t& put);
DosResult DosSize(Dos& dos, FileHandle& h, uint64_t& size);
DosResult DosTruncate(Dos& dos, FileHandle& h, uint64_t size);
DosResult DosClose(Dos& dos, FileHandle& h);
DosResult DosRename(Dos& dos, std::string_view from, std::string_view to);
DosResult DosDelete(Dos& dos, std::string_view name);
DosResult DosDiskFree(Dos& dos, char driveLetter, uint64_t& bytes);
// The printer through the critical-error hook: after a retry the job goes on from
// the first byte the printer did not take.
DosResult PrinterWrite(Dos& dos, std::span<const uint8_t> bytes);
DosResult PrinterWrite(Dos& dos, std::string_view bytes);
// Ends the print job: ok once it is printed whole. While it cannot be and the handler
// asks for a retry, the whole job is printed again.
DosResult PrinterEndJob(Dos& dos);

}  // namespace tf
