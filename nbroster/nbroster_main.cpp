#include <filesystem>
#include <iostream>

#include "nbroster/nbroster.h"

// A line program: the console, the files, the clock and NETBIOS over TCP/IP.
int main(int argc, char** argv) {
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
  tf::RealClock clock;
  tf::Dos dos;
  dos.files = &files;
  dos.clock = &clock;
  tf::StdioLineBackend backend;
  tf::LineConsole console{&backend, &clock};
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const std::string program = tf::ProgramFullPath(argc > 0 ? argv[0] : nullptr);
  return tf::RunLineProgram(console,
                            [&] { return tf::RunNbroster(args, console, dos, netbios.get(), program); });
}
