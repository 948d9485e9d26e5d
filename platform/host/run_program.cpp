// main's half of the platform: the backends chosen from the environment, the run of
// the program body, and the way back to a clean terminal and an exit status.
#include <errno.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>

#include "platform/host/run_program.h"
#include "platform/host/output_check.h"
#include "platform/dos/dos.h"
#include "platform/net/netware.h"
#include "platform/host/output_file.h"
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
  std::string takes;
  for (auto words : {offWords, onWords}) {
    for (const char* w : words) takes += (takes.empty() ? "" : " or ") + std::string(w);
  }
  error = std::string(name) + "=" + value + ": " + name + " takes " + takes;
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

// The printer file is appended to by design, so it must never be a file of the books
// in the working folder or on a drive.
bool ChoosePrinterFile(const std::string& setting, const DriveMap& drives, std::string& error) {
  if (setting.empty() || setting[0] == '|') return true;
  const std::string path = setting[0] == '/' ? setting : drives.workingDirectory + "/" + setting;
  OutputGuard guard{{drives.workingDirectory}, {}};
  for (const auto& [letter, root] : drives.roots) guard.booksFolders.push_back(root);
  const std::string why = WhyNotAnOutput(path, guard);
  if (why.empty()) return true;
  // "it is SCR.TFD of the books ..." said of the printer file
  error = "DOS_LPT1=" + setting + ": the printer file" + why.substr(why.find(' '));
  return false;
}

// A DOS_DRIVE_C that names no folder would only show as a drive that is not ready.
bool CheckDriveC(std::string& error) {
  const std::string value = Setting("DOS_DRIVE_C");
  if (value.empty()) return true;
  struct stat st {};
  const std::string folder = value[0] == '/' ? value : WorkingDirectory() + "/" + value;
  if (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
  error = "DOS_DRIVE_C=" + value + ": no such folder" + (folder == value ? "" : " (" + folder + ")");
  return false;
}

// Standard output when it is no terminal, for the results a screen program gives as
// text; a closed pipe is an error of the write, not the end of the program.
void SetUpTextOutput(Platform& p) {
  if (::isatty(STDOUT_FILENO)) return;
  p.dos.textOutput = [&p](std::string_view line) {
    struct sigaction ignore {}, saved {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &saved);
    errno = 0;
    const bool written = WriteAll(stdout, std::string(line) + "\n") && std::fflush(stdout) == 0;
    if (!written && p.textOutputError == 0) p.textOutputError = errno != 0 ? errno : EIO;
    ::sigaction(SIGPIPE, &saved, nullptr);
    p.wroteText = true;
  };
}

bool BuildPlatform(Platform& p, std::string& error) {
  std::string cwd = WorkingDirectory();
  bool mono = false, soundOff = false, flushOff = false;
  if (!ChooseClock(p, error) || !CheckDriveC(error) || !ChooseOnOff("DOS_DISPLAY", {"mono"}, {"colour", "color"}, mono, error) ||
      !ChooseOnOff("DOS_SOUND", {"off"}, {"on"}, soundOff, error) ||
      !ChooseOnOff("DOS_FLUSH", {"off"}, {"on"}, flushOff, error)) {
    return false;
  }
  // A size limit (ulimit -f) is a full disk to the programs: the write fails and the
  // store or the printer says so, where the signal would end the program mid-change.
  ::signal(SIGXFSZ, SIG_IGN);
  p.screenDumpPath = Setting("DOS_SCREEN");
  const DriveMap drives = DriveMapFromEnvironment(cwd);
  if (!ChoosePrinterFile(Setting("DOS_LPT1"), drives, error)) return false;
  auto posix = std::make_unique<PosixFileSystem>(drives);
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
  SetUpTextOutput(p);
  return true;
}

// "NAME: " before each message of the platform's own, when the program has a name.
std::string Named(std::string_view programName, const std::string& message) {
  return programName.empty() ? message : std::string(programName) + ": " + message;
}

void WriteScreenDump(const Platform& p, std::string_view programName) {
  if (p.screenDumpPath.empty()) return;
  std::ofstream out(p.screenDumpPath, std::ios::binary | std::ios::trunc);
  out << ScreenUtf8(p.dos.screen);
  if (!out) {
    std::fprintf(stderr, "%s\n", Named(programName, "DOS_SCREEN=" + p.screenDumpPath + ": cannot write the screen").c_str());
  }
}

void RestoreTerminal(Platform& p) {
  if (!p.display) return;
  // The last screen may never have been shown (a farewell needs no key).
  p.display->Present(p.dos.screen);
  p.display->Restore();
}

// What the printer command said, a note a line, before where the printouts went.
void NoteCommandOutput(EndNotes& notes, const std::string& said) {
  size_t at = 0;
  for (int line = 1; at < said.size(); ++line) {
    size_t end = said.find('\n', at);
    if (end == std::string::npos) end = said.size();
    std::string text = said.substr(at, end - at);
    if (!text.empty() && text.back() == '\r') text.pop_back();
    notes.Set("printer-command-" + std::to_string(line), "the printer command said: " + text);
    at = end + 1;
  }
  if (said.size() >= CommandOutputKept) notes.Set("printer-command-more", "the printer command said more than that");
}

// The user learns where the run's printout went once the terminal is theirs again.
void NoteWherePrinted(Platform& p) {
  if (!p.printer) return;
  p.printer->Close();
  NoteCommandOutput(p.dos.endNotes, p.printer->CommandOutput());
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
    std::fprintf(stderr, "%s\n", Named(programName, error).c_str());
    return 2;
  }
  int status = 0;
  try {
    program(p.dos);
  } catch (const ProgramEnd& end) {
    status = end.code;
  } catch (const std::exception& e) {
    RestoreTerminal(p);
    std::fprintf(stderr, "%s\n", Named(programName, std::string("internal error: ") + e.what()).c_str());
    status = 1;
  } catch (...) {
    RestoreTerminal(p);
    std::fprintf(stderr, "%s\n", Named(programName, "internal error").c_str());
    status = 1;
  }
  RestoreTerminal(p);
  if (!p.netwareFault.empty()) std::fprintf(stderr, "%s\n", Named(programName, p.netwareFault).c_str());
  NoteWherePrinted(p);
  std::fputs(p.dos.endNotes.Text(programName).c_str(), stderr);
  WriteScreenDump(p, programName);
  if (p.wroteText && !CloseOutput(stdout, programName, "standard output", p.textOutputError)) {
    status = OutputFailedStatus;
  }
  return status;
}

}  // namespace tf
