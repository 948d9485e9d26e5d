#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "nbroster/nbroster.h"
#include "platform/output_check.h"
#include "platform/program_info.h"

namespace {

const tf::ProgramHelp Help{
    "nbroster", "nbroster FIRST LAST",
    "Lists the NETBIOS adapters FIRST to LAST that are on line, with the user of each.",
    "Adapters are asked for their status over NetBIOS over TCP/IP (UDP port 137); the\n"
    "roster goes to the console and to NBROSTER.FIL beside the program, or in the\n"
    "working folder when the program is installed (under /usr, /bin, /sbin or /opt,\n"
    "or in a folder the user cannot write).\n"
    "\n"
    "Environment:\n"
    "  NETBIOS_NETWORK=a.b.c   the adapters' IPv4 /24: adapter n is host a.b.c.n\n"
    "  NETBIOS_LOCAL=n         this station's adapter number\n"
    "  NETBIOS_NAME=NAME       this station's name (default: the host name)\n"
    "  DOS_CLOCK=YYYY-MM-DDTHH:MM:SS   the time written into the file (1980 to 2099)\n"
    "\n"
    "Exit status: 0 after a roster; 1 without NETBIOS, when the file cannot be made\n"
    "or written, when the console output cannot be written, or on wrong arguments;\n"
    "2 when a setting cannot be used.\n"};

}  // namespace

// A line program: the console, the files, the clock and NETBIOS over TCP/IP.
int main(int argc, char** argv) {
  if (auto status = tf::AnswerHelpOrVersion(argc, argv, Help)) return *status;
  std::error_code error;
  const std::string workingDirectory = std::filesystem::current_path(error).string();
  if (error) {
    std::cerr << "nbroster: no working directory: " << error.message() << "\n";
    return 2;
  }
  tf::NbtSettings settings;
  bool installed = false;
  std::string problem;
  if (!tf::NbtSettingsFromEnvironment(settings, installed, problem)) {
    std::cerr << "nbroster: " << problem << "\n";
    return 2;
  }
  std::unique_ptr<tf::Netbios> netbios;
  if (installed && !(netbios = tf::MakeNbtNetbios(settings, problem))) {
    std::cerr << "nbroster: " << problem << "\n";
    return 2;
  }
  tf::InstallHangUpSignals();
  tf::PosixFileSystem files(tf::DriveMapFromEnvironment(workingDirectory));
  // DOS_CLOCK fixes the file's time stamp; the waits for the network are real time.
  tf::RealClock clock;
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
  dos.clock = virtualClock ? static_cast<tf::Clock*>(virtualClock.get()) : &clock;
  tf::StdioLineBackend backend;
  tf::LineConsole console{&backend, &clock};
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const std::string program = tf::ProgramFullPath(argc > 0 ? argv[0] : nullptr);
  const int status = tf::RunLineProgram(console,
                            [&] { return tf::RunNbroster(args, console, dos, netbios.get(), program); });
  return tf::EndWithOutput(status, "nbroster", backend.WriteError());
}
