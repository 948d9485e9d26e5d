/*
 * Drives a child process through a pipe on its standard input and follows it by process id. Start
 * forks and keeps the write end; Type feeds it, WaitUntilWaiting watches the pipe and /proc to see
 * when the input is used up, and WaitForExit polls for the end. A pid_ or input_ of -1 means there
 * is no child or no open pipe.
 */
#include "tests/support/piped_program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

namespace tf {

namespace {

using SteadyClock = std::chrono::steady_clock;

bool Elapsed(SteadyClock::time_point start, int timeoutMs) {
  return SteadyClock::now() - start > std::chrono::milliseconds(timeoutMs);
}

// The state letter of /proc/PID/stat ('S' asleep, 'R' running), or 0.
char ProcessState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  // The program name stands in brackets and may itself hold spaces or brackets, so the last one is
  // searched for.
  const size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : 0;
}

}  // namespace

std::string ProgramDir() {
  const char* dir = std::getenv("TF_BIN_DIR");
  return dir ? dir : "build/bin";
}

PipedProgram::~PipedProgram() {
  CloseInput();
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
}

// True means only that the fork worked: a failed chdir or exec shows up later as exit status 127.
// A relative path is looked up after the chdir, so from workingDirectory.
bool PipedProgram::Start(const std::string& path, const std::string& workingDirectory,
                         const std::map<std::string, std::string>& environment) {
  int fds[2];
  // Close-on-exec keeps the write end out of the program; holding it, the program would never see
  // the end of its input.
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  std::vector<std::string> env;
  const char* pathVariable = std::getenv("PATH");
  env.push_back(std::string("PATH=") + (pathVariable ? pathVariable : "/usr/bin:/bin"));
  for (const auto& [name, value] : environment) env.push_back(name + "=" + value);
  const std::string output = workingDirectory + "/out.txt";
  pid_ = ::fork();
  if (pid_ < 0) return false;
  if (pid_ == 0) {
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || ::chdir(workingDirectory.c_str()) != 0) ::_exit(127);
    ::dup2(fds[0], STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(out, STDERR_FILENO);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    ::execve(path.c_str(), argv, envp.data());
    ::_exit(127);
  }
  ::close(fds[0]);
  input_ = fds[1];
  return true;
}

bool PipedProgram::Type(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(input_, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    // A pipe may take only part of the bytes, so the loop goes on with the rest.
    if (put <= 0) return false;
    bytes.remove_prefix(size_t(put));
  }
  return true;
}

bool PipedProgram::WaitUntilWaiting(int timeoutMs) {
  const auto start = SteadyClock::now();
  int quietLooks = 0;  // asleep with nothing unread, twice in a row
  while (!Elapsed(start, timeoutMs)) {
    int unread = -1;
    if (::ioctl(input_, FIONREAD, &unread) != 0) return false;
    // One look may catch a short sleep in the middle of work, so two in a row, 20 ms apart, are
    // needed; a miss starts the count again.
    quietLooks = unread == 0 && ProcessState(pid_) == 'S' ? quietLooks + 1 : 0;
    if (quietLooks == 2) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

bool PipedProgram::Signal(int signalNumber) { return pid_ > 0 && ::kill(pid_, signalNumber) == 0; }

std::optional<int> PipedProgram::WaitForExit(int timeoutMs) {
  const auto start = SteadyClock::now();
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      // Once reaped, the number may pass to another process, so Signal and the destructor must not
      // use it.
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (done < 0 && errno != EINTR) return std::nullopt;
    // Checked after waitpid, so even a timeout of 0 looks once.
    if (Elapsed(start, timeoutMs)) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void PipedProgram::CloseInput() {
  if (input_ >= 0) ::close(input_);
  input_ = -1;
}

}  // namespace tf
