// A real program with its keys from a pipe, as automation drives it: the test types
// bytes, waits until they are read, signals the program and times its end.
#pragma once
#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tf {

// The folder the programs are built into (TF_BIN_DIR, else build/bin).
std::string ProgramDir();

class PipedProgram {
 public:
  PipedProgram() = default;
  ~PipedProgram();  // a program still running is killed by its id and reaped
  PipedProgram(const PipedProgram&) = delete;
  PipedProgram& operator=(const PipedProgram&) = delete;

  // Starts `path` in `workingDirectory` with only these variables (and PATH) set; its
  // output goes to out.txt there.
  bool Start(const std::string& path, const std::string& workingDirectory,
             const std::map<std::string, std::string>& environment);
  bool Type(std::string_view bytes);
  // True once every byte typed has been read and the program sleeps, waiting for more.
  bool WaitUntilWaiting(int timeoutMs = 5000);
  bool Signal(int signalNumber);
  // The exit status once the program has ended (-1 when a signal ended it), or nothing
  // on timeout.
  std::optional<int> WaitForExit(int timeoutMs);
  void CloseInput();

 private:
  pid_t pid_ = -1;
  int input_ = -1;
};

}  // namespace tf
