// The services a program calls: keys with the hang-up rule, delays and tones on the
// platform clock, and file and printer operations through the critical-error hook.
#include "platform/dos/dos.h"

#include <algorithm>

#include "platform/dos/dos_names.h"

namespace tf {

namespace {

[[noreturn]] void HangUp(Dos& dos) {
  RunHangUpHooks(dos);
  EndProgram(0);
}

DosResult FailedCritical(DosResult r) { return DosResult{r.critical + 19, -1, r.hostError}; }

// Runs `attempt` until it reports no critical error, or the handler (if any) says
// Fail, in which case the result is DOS's code for the critical error.
template <typename Attempt>
DosResult WithCriticalRetry(Dos& dos, const CriticalErrorInfo& where, Attempt attempt) {
  for (;;) {
    DosResult r = attempt();
    if (r.critical < 0) return r;
    if (!dos.criticalErrorHandler) return FailedCritical(r);
    CriticalErrorInfo info = where;
    info.code = r.critical;
    if (dos.criticalErrorHandler(info) != CriticalAction::Retry) return FailedCritical(r);
  }
}

CriticalErrorInfo DiskAt(Dos& dos, std::string_view name) {
  CriticalErrorInfo info;
  info.diskError = true;
  info.drive = DriveNumberOf(name, dos.files->CurrentDrive());
  return info;
}

CriticalErrorInfo PrinterInfo() {
  CriticalErrorInfo where;
  where.diskError = false;
  where.characterDevice = true;
  where.deviceName = "LPT1";
  return where;
}

}  // namespace

void EndProgram(int code) { throw ProgramEnd{code}; }

void PresentScreen(Dos& dos) {
  if (dos.display) dos.display->Present(dos.screen);
}

int ReadKeyByte(Dos& dos) {
  // While the hooks close the files on the way out, nobody is there to press a key.
  if (HangUpPending() || dos.hangUpHooksRunning || !dos.keyboard) HangUp(dos);
  PresentScreen(dos);
  int key = dos.keyboard->ReadKeyByte();
  if (key == KeyEnd || HangUpPending()) HangUp(dos);
  return key;
}

bool KeyPressed(Dos& dos) {
  // A pending hang-up reads as a key, so a polling loop comes to its key wait.
  if (HangUpPending() || dos.hangUpHooksRunning) return true;
  PresentScreen(dos);
  return dos.keyboard && dos.keyboard->KeyWaiting();
}

void Delay(Dos& dos, int milliseconds) {
  PresentScreen(dos);
  if (dos.clock) dos.clock->Delay(milliseconds);
}

void SoundTone(Dos& dos, int frequency, int milliseconds) {
  PresentScreen(dos);
  if (dos.speaker) dos.speaker->Tone(frequency, milliseconds);
  if (dos.clock) dos.clock->Delay(milliseconds);
}

void RunHangUpHooks(Dos& dos) {
  if (dos.hangUpHandled) return;
  dos.hangUpHandled = true;
  dos.hangUpHooksRunning = true;
  std::vector<std::function<void()>> hooks = dos.hangUpHooks;
  for (const auto& hook : hooks) {
    // A hook that waits for a key, or ends the program itself, lands here and the
    // remaining hooks still run.
    try {
      if (hook) hook();
    } catch (const ProgramEnd&) {
    }
  }
  dos.hangUpHooksRunning = false;
}

DosResult DosOpen(Dos& dos, std::string_view name, OpenMode mode, FileHandle& h) {
  return WithCriticalRetry(dos, DiskAt(dos, name), [&] { return dos.files->Open(name, mode, h); });
}

DosResult DosCreate(Dos& dos, std::string_view name, FileHandle& h) {
  return WithCriticalRetry(dos, DiskAt(dos, name), [&] { return dos.files->Create(name, h); });
}

DosResult DosRead(Dos& dos, FileHandle& h, uint64_t offset, std::span<uint8_t> buffer, size_t& got) {
  return WithCriticalRetry(dos, DiskAt(dos, h.name), [&] { return dos.files->Read(h, offset, buffer, got); });
}

DosResult DosWrite(Dos& dos, FileHandle& h, uint64_t offset, std::span<const uint8_t> bytes, size_t& put) {
  return WithCriticalRetry(dos, DiskAt(dos, h.name), [&] { return dos.files->Write(h, offset, bytes, put); });
}

DosResult DosSize(Dos& dos, FileHandle& h, uint64_t& size) {
  return WithCriticalRetry(dos, DiskAt(dos, h.name), [&] { return dos.files->Size(h, size); });
}

DosResult DosTruncate(Dos& dos, FileHandle& h, uint64_t size) {
  return WithCriticalRetry(dos, DiskAt(dos, h.name), [&] { return dos.files->Truncate(h, size); });
}

DosResult DosClose(Dos& dos, FileHandle& h) {
  return WithCriticalRetry(dos, DiskAt(dos, h.name), [&] { return dos.files->Close(h); });
}

DosResult DosRename(Dos& dos, std::string_view from, std::string_view to) {
  return WithCriticalRetry(dos, DiskAt(dos, from), [&] { return dos.files->Rename(from, to); });
}

DosResult DosDelete(Dos& dos, std::string_view name) {
  return WithCriticalRetry(dos, DiskAt(dos, name), [&] { return dos.files->Delete(name); });
}

DosResult DosDiskFree(Dos& dos, char driveLetter, uint64_t& bytes) {
  CriticalErrorInfo where;
  char letter = driveLetter == 0 ? dos.files->CurrentDrive() : driveLetter;
  where.drive = DriveNumberOf(std::string{letter, ':'}, dos.files->CurrentDrive());
  return WithCriticalRetry(dos, where, [&] { return dos.files->DiskFree(driveLetter, bytes); });
}

DosResult PrinterWrite(Dos& dos, std::span<const uint8_t> bytes) {
  if (!dos.printer) return DosResult{DosFileNotOpen, -1};
  return WithCriticalRetry(dos, PrinterInfo(), [&] {
    size_t taken = 0;
    const DosResult r = dos.printer->Write(bytes, taken);
    bytes = bytes.subspan(std::min(taken, bytes.size()));
    return r;
  });
}

DosResult PrinterEndJob(Dos& dos) {
  if (!dos.printer) return DosResult{DosFileNotOpen, -1};
  return WithCriticalRetry(dos, PrinterInfo(), [&] { return dos.printer->EndJob(); });
}

DosResult PrinterWrite(Dos& dos, std::string_view bytes) {
  return PrinterWrite(dos, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace tf
