#include <filesystem>
#include <iostream>

#include "jrnlinfo/jrnlinfo.h"

// A line program: no screen backend, only the files and standard input and output.
int main(int argc, char** argv) {
  std::error_code error;
  const std::string workingDirectory = std::filesystem::current_path(error).string();
  if (error) {
    std::cerr << "jrnlinfo: no working directory: " << error.message() << "\n";
    return 2;
  }
  tf::PosixFileSystem files(tf::DriveMapFromEnvironment(workingDirectory));
  tf::RealClock clock;
  tf::Dos dos;
  dos.files = &files;
  dos.clock = &clock;
  tf::StdioLineBackend backend;
  tf::LineConsole console{&backend, &clock};
  console.dos = &dos;
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return tf::RunLineProgram(console, [&] { return tf::RunJrnlinfo(args, console, dos); });
}
