#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "nbroster/nbroster.h"
#include "platform/host/output_check.h"
#include "platform/host/program_info.h"

namespace {

// The limits in this text (254, 10000, 75) are typed by hand, as are those in the timeout
// complaint below; they must follow LastAdapter, LongestAnswerWindowMs and AnswerWindowMs when
// those change.
const tf::ProgramHelp Help{
    "nbroster", "nbroster FIRST LAST",
    "Lists the NETBIOS adapters FIRST to LAST that are on line, with the user of each.",
    "FIRST and LAST are adapter numbers 1-254, FIRST not above LAST. Adapters are asked\n"
    "for their status over NetBIOS over TCP/IP (UDP port 137); the roster goes to the\n"
    "console and to NBROSTER.FIL beside the program, or in the working folder when the\n"
    "program is installed (under /usr, /bin, /sbin or /opt, or in a folder the user\n"
    "cannot write). Into a file or a pipe the output is the roster lines alone.\n"
    "\n"
    "Environment:\n"
    "  NETBIOS_NETWORK=a.b.c   the adapters' IPv4 /24: adapter n is host a.b.c.n\n"
    "  NETBIOS_LOCAL=n         this station's adapter number\n"
    "  NETBIOS_NAME=NAME       this station's name (default: the host name)\n"
    "  NETBIOS_TIMEOUT_MS=n    how long each adapter has to answer (1-10000; 75)\n"
    "  NBROSTER_PROGRESS=stderr  when the output is no terminal, the progress goes\n"
    "                          to standard error instead of nowhere\n"
    "  DOS_CLOCK=YYYY-MM-DDTHH:MM:SS   the time written into the file (1980 to 2099)\n"
    "\n"
    "Exit status: 0 after a roster or a hang-up; 1 without NETBIOS, when the file\n"
    "cannot be made or written, when the console output cannot be written, on a wrong\n"
    "command line or after Ctrl-C; 2 when a setting cannot be used.\n"};

// The progress on standard error: written there, the rest as the console has it.
class StandardErrorBackend : public tf::LineBackend {
 public:
  explicit StandardErrorBackend(tf::LineBackend& console) : console_(console), terminal_(isatty(STDERR_FILENO) != 0) {}
  bool OutputIsTerminal() override { return terminal_; }
  bool EchoesToOutput() override { return false; }
  bool TerminalEchoedBreak() override { return false; }
  void Write(std::string_view bytes) override {
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), stderr);
  }
  tf::LineInput ReadByte(uint8_t& byte, bool keyMode) override { return console_.ReadByte(byte, keyMode); }
  bool BreakPending() override { return console_.BreakPending(); }
  bool HangUpPending() override { return console_.HangUpPending(); }
  bool WritesUtf8() override { return console_.WritesUtf8(); }

 private:
  // Borrowed, not owned: the console's backend must be declared before this one and outlive it.
  tf::LineBackend& console_;
  bool terminal_;
};

// NETBIOS_TIMEOUT_MS and NBROSTER_PROGRESS; false with the complaint when one cannot be used.
bool OptionsFromEnvironment(tf::NbrosterOptions& options, bool& progressToErrors, std::string& problem) {
  // When unset, the window keeps its default from NbrosterOptions. A value that is set but empty
  // still goes to the parser, unlike an empty NBROSTER_PROGRESS, which counts as unset.
  if (const char* window = std::getenv("NETBIOS_TIMEOUT_MS")) {
    if (!tf::ParseAnswerWindow(window, options.answerWindowMs)) {
      problem = "NETBIOS_TIMEOUT_MS must be a number of milliseconds from 1 to 10000, not \"" +
                std::string(window) + "\"";
      return false;
    }
  }
  const char* progress = std::getenv("NBROSTER_PROGRESS");
  // The match is exact, so "STDERR" is refused below.
  progressToErrors = progress != nullptr && std::string_view(progress) == "stderr";
  if (progress != nullptr && *progress != '\0' && !progressToErrors) {
    problem = "NBROSTER_PROGRESS can only be stderr, not \"" + std::string(progress) + "\"";
    return false;
  }
  return true;
}

}  // namespace

// A line program: the console, the files, the clock and NETBIOS over TCP/IP.
int main(int argc, char** argv) {
  // Answered before any setting is read, so help still works when the environment holds a value
  // that would end the program with 2.
  if (auto status = tf::AnswerHelpOrVersion(argc, argv, Help)) return *status;
  std::error_code error;
  // The error_code form reports a removed or unreadable folder here instead of throwing.
  const std::string workingDirectory = std::filesystem::current_path(error).string();
  if (error) {
    std::cerr << "nbroster: no working directory: " << error.message() << "\n";
    return 2;
  }
  tf::NbtSettings settings;
  bool installed = false;
  std::string problem;
  // Two results are kept apart: false means a setting cannot be used, while true with installed
  // still false means there is no NETBIOS, and the program goes on.
  if (!tf::NbtSettingsFromEnvironment(settings, installed, problem)) {
    std::cerr << "nbroster: " << problem << "\n";
    return 2;
  }
  tf::NbrosterOptions options;
  bool progressToErrors = false;
  if (!OptionsFromEnvironment(options, progressToErrors, problem)) {
    std::cerr << "nbroster: " << problem << "\n";
    return 2;
  }
  // The backend keeps a request open at least as long as the program waits for it.
  settings.remoteTimeoutMs = std::max(settings.remoteTimeoutMs, options.answerWindowMs);
  std::unique_ptr<tf::Netbios> netbios;
  // The backend is made only when installed, so null inside this branch is a failure to make it.
  // Without NETBIOS the pointer stays null and RunNbroster receives it as "not installed".
  if (installed && !(netbios = tf::MakeNbtNetbios(settings, problem))) {
    std::cerr << "nbroster: " << problem << "\n";
    return 2;
  }
  tf::InstallHangUpSignals();
  tf::PosixFileSystem files(tf::DriveMapFromEnvironment(workingDirectory));
  // DOS_CLOCK fixes the file's time stamp; the waits for the network are real time.
  tf::RealClock clock;
  // Declared at this level because dos.clock points into it until the run is over.
  std::unique_ptr<tf::VirtualClock> virtualClock;
  tf::DosDateTime start;
  if (const char* setting = std::getenv("DOS_CLOCK")) {
    if (std::string why; !tf::ParseClockSetting(setting, start, &why)) {
      std::cerr << "nbroster: DOS_CLOCK=" << setting << ": " << why << "\n";
      return 2;
    }
    virtualClock = std::make_unique<tf::VirtualClock>(start);
  }
  tf::Dos dos;
  dos.files = &files;
  // The cast gives both arms the common type Clock*; the two clock classes are otherwise unrelated
  // pointer types here.
  dos.clock = virtualClock ? static_cast<tf::Clock*>(virtualClock.get()) : &clock;
  tf::StdioLineBackend backend;
  tf::LineConsole console{&backend, &clock};
  StandardErrorBackend errorsBackend(backend);
  tf::LineConsole errors{&errorsBackend, &clock};
  if (progressToErrors) options.progressElsewhere = &errors;
  // With argc 3 this takes argv[1] and argv[2]. With argc 0 both ends are argv, giving an empty
  // list rather than a range that starts past its end.
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const std::string program = tf::ProgramFullPath(argc > 0 ? argv[0] : nullptr);
  tf::NbrosterOutcome outcome;
  // The status used afterwards is the one RunLineProgram returns, not outcome.status: if the run
  // ends without returning here, outcome keeps its defaults, 0 and no advice.
  const int status = tf::RunLineProgram(console, [&] {
    outcome = tf::RunNbroster(args, console, dos, netbios.get(), program, options);
    return outcome.status;
  });
  for (const std::string& line : outcome.advice) std::cerr << "nbroster: " << line << "\n";
  return tf::EndWithOutput(status, "nbroster", backend.WriteError());
}
