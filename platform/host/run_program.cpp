// main's half of the platform: the backends chosen from the environment, the run of
// the program body, and the way back to a clean terminal and an exit status.
#include <errno.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>

#include "platform/host/run_program.h"
#include "platform/dos/dos.h"
#include "platform/net/netware.h"
#include "platform/host/terminal.h"

namespace tf {

namespace {

std::string Setting(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string WorkingDirectory() {
  std::vector<char> buffer(4096);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE || buffer.size() > (1u << 20)) return ".";
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

bool ChooseClock(Platform& p, std::string& error) {
  p.clock = ClockFromEnvironment(error);
  return p.clock != nullptr;
}

bool ChooseOnOff(const char* name, std::initializer_list<const char*> offWords,
                 std::initializer_list<const char*> onWords, bool& off, std::string& error) {
  std::string value = Setting(name);
  off = false;
  if (value.empty()) return true;
  for (const char* w : offWords) {
    if (value == w) {
      off = true;
      return true;
    }
  }
  for (const char* w : onWords) {
    if (value == w) return true;
  }
  error = std::string(name) + "=" + value + ": not a setting this program knows";
  return false;
}

bool ChooseKeysAndDisplay(Platform& p, bool mono, bool soundOff, std::string& error) {
  std::string keysPath = Setting("DOS_KEYS");
  if (!keysPath.empty()) {
    p.keyboard = LoadKeyScript(keysPath, error);
    if (!p.keyboard) return false;
    p.display = std::make_unique<HeadlessDisplay>(mono);
    p.speaker = std::make_unique<TerminalBellSpeaker>(*p.clock, true);
    return true;
  }
  p.speaker = std::make_unique<TerminalBellSpeaker>(*p.clock, soundOff);
  if (::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO)) {
    std::unique_ptr<TerminalDisplay> terminal = TerminalDisplay::Open(mono, error);
    if (!terminal) return false;
    p.keyboard = std::make_unique<TerminalKeyboard>(*terminal);
    p.display = std::move(terminal);
    return true;
  }
  p.keyboard = std::make_unique<StreamKeyboard>(STDIN_FILENO);
  p.display = std::make_unique<HeadlessDisplay>(mono);
  return true;
}

bool BuildPlatform(Platform& p, std::string& error) {
  std::string cwd = WorkingDirectory();
  bool mono = false, soundOff = false, flushOff = false;
  if (!ChooseClock(p, error) || !ChooseOnOff("DOS_DISPLAY", {"mono"}, {"colour", "color"}, mono, error) ||
      !ChooseOnOff("DOS_SOUND", {"off"}, {"on"}, soundOff, error) ||
      !ChooseOnOff("DOS_FLUSH", {"off"}, {"on"}, flushOff, error)) {
    return false;
  }
  p.screenDumpPath = Setting("DOS_SCREEN");
  auto posix = std::make_unique<PosixFileSystem>(DriveMapFromEnvironment(cwd));
  posix->SetFlushing(!flushOff);
  p.rollback = std::make_unique<RollbackFileSystem>(*posix);
  p.files = std::move(posix);
  p.printer = MakePrinterFromSetting(Setting("DOS_LPT1"), cwd);
  p.netware = std::make_unique<NetWareShell>(NetWareServerFileFromEnvironment(),
                                             [&p](const std::string& m) { p.netwareFault = m; });
  // The terminal is taken over last, once every other setting is known to be good.
  if (!ChooseKeysAndDisplay(p, mono, soundOff, error)) return false;
  p.dos.display = p.display.get();
  p.dos.keyboard = p.keyboard.get();
  p.dos.clock = p.clock.get();
  p.dos.speaker = p.speaker.get();
  p.dos.files = p.rollback.get();
  p.dos.rollback = p.rollback.get();
  p.dos.printer = p.printer.get();
  p.dos.netware = p.netware.get();
  return true;
}

void WriteScreenDump(const Platform& p) {
  if (p.screenDumpPath.empty()) return;
  std::ofstream out(p.screenDumpPath, std::ios::binary | std::ios::trunc);
  out << ScreenUtf8(p.dos.screen);
  if (!out) std::fprintf(stderr, "DOS_SCREEN=%s: cannot write the screen\n", p.screenDumpPath.c_str());
}

void RestoreTerminal(Platform& p) {
  if (!p.display) return;
  // The last screen may never have been shown (a farewell needs no key).
  p.display->Present(p.dos.screen);
  p.display->Restore();
}

// The user learns where the run's printout went once the terminal is theirs again.
void NoteWherePrinted(Platform& p) {
  if (!p.printer) return;
  p.printer->Close();
  const std::string where = p.printer->WherePrinted();
  if (!where.empty()) p.dos.endNotes.Set("printout", where);
}

}  // namespace

std::unique_ptr<Clock> ClockFromEnvironment(std::string& error) {
  const std::string setting = Setting("DOS_CLOCK");
  if (setting.empty()) return std::make_unique<RealClock>();
  DosDateTime start;
  std::string problem;
  if (!ParseClockSetting(setting, start, &problem)) {
    error = "DOS_CLOCK=" + setting + ": " + problem;
    return nullptr;
  }
  return std::make_unique<VirtualClock>(start);
}

std::string SetUpHostFiles(Dos& dos, HostFiles& files) {
  bool flushOff = false;
  std::string error;
  if (!ChooseOnOff("DOS_FLUSH", {"off"}, {"on"}, flushOff, error)) return error;
  files.posix = std::make_unique<PosixFileSystem>(DriveMapFromEnvironment(WorkingDirectory()));
  files.posix->SetFlushing(!flushOff);
  files.rollback = std::make_unique<RollbackFileSystem>(*files.posix);
  dos.files = files.rollback.get();
  dos.rollback = files.rollback.get();
  return {};
}

int RunProgram(const std::function<void(Dos&)>& program) { return RunProgram("", program); }

int RunProgram(std::string_view programName, const std::function<void(Dos&)>& program) {
  Platform p;
  std::string error;
  InstallHangUpSignals();
  if (!BuildPlatform(p, error)) {
    RestoreTerminal(p);
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  int status = 0;
  try {
    program(p.dos);
  } catch (const ProgramEnd& end) {
    status = end.code;
  } catch (const std::exception& e) {
    RestoreTerminal(p);
    std::fprintf(stderr, "internal error: %s\n", e.what());
    status = 1;
  } catch (...) {
    RestoreTerminal(p);
    std::fprintf(stderr, "internal error\n");
    status = 1;
  }
  RestoreTerminal(p);
  if (!p.netwareFault.empty()) std::fprintf(stderr, "%s\n", p.netwareFault.c_str());
  NoteWherePrinted(p);
  std::fputs(p.dos.endNotes.Text(programName).c_str(), stderr);
  WriteScreenDump(p);
  return status;
}

}  // namespace tf
