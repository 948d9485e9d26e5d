#include <filesystem>
#include <iostream>

#include "jrnlinfo/jrnlinfo.h"

// A line program: no screen backend, only the files and standard input and output.
int main(int argc, char** argv) {
  std::error_code error;
  (void)std::filesystem::current_path(error);
  if (error) {
    std::cerr << "jrnlinfo: no working directory: " << error.message() << "\n";
    return 2;
  }
  tf::RealClock clock;
  tf::Dos dos;
  tf::HostFiles files;
  if (std::string bad = tf::SetUpHostFiles(dos, files); !bad.empty()) {
    std::cerr << bad << "\n";
    return 2;
  }
  dos.clock = &clock;
  tf::StdioLineBackend backend;
  tf::LineConsole console{&backend, &clock};
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return tf::RunLineProgram(console, [&] { return tf::RunJrnlinfo(args, console, dos); });
}
