// Runs a built program with pipes for its standard input, output and error, as the
// end-to-end tests of the line programs do.
#pragma once
#include <sys/types.h>

#include <csignal>
#include <string>
#include <utility>
#include <vector>

namespace tf {

struct BinaryRun {
  std::string program;  // a path, see BinaryPath
  std::vector<std::string> args{};
  std::vector<std::pair<std::string, std::string>> environment{};  // set in the child
  std::string directory{};                                          // its working directory
  std::string input{};
  // When set, standard input stays open and the program gets `signal` once its output
  // ends with this text.
  std::string signalAfter{};
  int signal = SIGINT;
  // When set, standard output is this file (such as /dev/full) instead of a pipe.
  std::string outputTo{};
};

struct BinaryOutcome {
  std::string output;
  std::string errors;
  int status = -1;  // exit status, or 128 + signal
};

// The program in ctest's binary directory (TF_BIN_DIR); empty when that is not set.
std::string BinaryPath(const std::string& name);
// Fails the test (and kills the program) when it has not finished within 20 seconds.
BinaryOutcome RunBinary(const BinaryRun& run);
// Starts the program (its input, output and errors /dev/null; `input` and
// `signalAfter` unused) and returns its process id at once; WaitForBinary gives its
// status as RunBinary does.
pid_t StartBinary(const BinaryRun& run);
int WaitForBinary(pid_t pid);

}  // namespace tf
