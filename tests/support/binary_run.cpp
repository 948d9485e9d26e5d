/*
 * Forks a child, wires its standard streams and replaces it with the program under test. RunBinary
 * does the whole run, collecting output until both pipes close or the deadline passes, and then
 * reaps the child. StartBinary and WaitForBinary split that in two for programs that run side by
 * side, without capturing output. Both ways share ExecRun for the child's last steps.
 */
#include "tests/support/binary_run.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

namespace tf {

std::string BinaryPath(const std::string& name) {
  const char* binDir = std::getenv("TF_BIN_DIR");
  return binDir == nullptr ? "" : std::string(binDir) + "/" + name;
}

namespace {

// In the child: the run's folder, environment and arguments.
[[noreturn]] void ExecRun(const BinaryRun& run) {
  // The folder changes before execv, so a relative program path is resolved from the new folder.
  // _exit skips the exit handlers and buffered output copied from the test process.
  if (!run.directory.empty() && chdir(run.directory.c_str()) != 0) _exit(120);
  // Cleared before the run's own settings, so the test's value does not leak in but a run can
  // still set one.
  unsetenv("DOS_DRIVE_C");
  for (const auto& [name, value] : run.environment) setenv(name.c_str(), value.c_str(), 1);
  // An ignored signal stays ignored across exec, and RunBinary ignores SIGPIPE in the parent.
  signal(SIGPIPE, SIG_DFL);
  std::vector<char*> argv{const_cast<char*>(run.program.c_str())};
  for (const std::string& a : run.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(run.program.c_str(), argv.data());
  _exit(127);
}

}  // namespace

pid_t StartBinary(const BinaryRun& run) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) dup2(null, fd);
    ExecRun(run);
  }
  return pid;
}

int WaitForBinary(pid_t pid) {
  int wstatus = 0;
  if (waitpid(pid, &wstatus, 0) != pid) return -1;
  // A program ended by SIGINT (2) gives 130.
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
}

BinaryOutcome RunBinary(const BinaryRun& run) {
  signal(SIGPIPE, SIG_IGN);  // a program that ends early must not end the test
  int in[2], out[2], err[2];
  // Close-on-exec leaves the program just the dup2 copies. If it inherited the write end of its
  // own input, it would not see that input end.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], STDIN_FILENO);
    if (run.outputTo.empty()) {
      dup2(out[1], STDOUT_FILENO);
    } else {
      const int file = open(run.outputTo.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      if (file < 0) _exit(121);
      dup2(file, STDOUT_FILENO);
    }
    dup2(err[1], STDERR_FILENO);
    ExecRun(run);
  }
  // While the parent held these write ends, reading the output would not reach its end.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (!run.input.empty() && write(in[1], run.input.data(), run.input.size()) != ssize_t(run.input.size())) {
    ADD_FAILURE() << "could not feed the input";
  }
  if (run.signalAfter.empty()) close(in[1]);

  BinaryOutcome o;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  bool signalled = false;
  bool outOpen = true, errOpen = true;
  while (outOpen || errOpen) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // poll skips a negative descriptor and sets its revents to 0, so a finished stream drops out.
    // The time left is worked out anew each round, which makes the limit cover the whole run.
    pollfd p[2] = {{outOpen ? out[0] : -1, POLLIN, 0}, {errOpen ? err[0] : -1, POLLIN, 0}};
    if (left.count() <= 0 || poll(p, 2, int(left.count())) <= 0) {
      ADD_FAILURE() << "the program did not finish; output so far: " << o.output;
      kill(pid, SIGKILL);
      break;
    }
    char buffer[4096];
    for (int i = 0; i < 2; ++i) {
      if (p[i].revents == 0) continue;
      const ssize_t got = read(p[i].fd, buffer, sizeof buffer);
      if (got <= 0) {
        (i == 0 ? outOpen : errOpen) = false;
        continue;
      }
      (i == 0 ? o.output : o.errors).append(buffer, size_t(got));
    }
    // The test is on the output gathered so far, so a text split over two reads still matches.
    if (!run.signalAfter.empty() && !signalled && o.output.ends_with(run.signalAfter)) {
      kill(pid, run.signal);
      signalled = true;
    }
  }
  close(out[0]);
  close(err[0]);
  if (!run.signalAfter.empty()) close(in[1]);
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  o.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  return o;
}

}  // namespace tf
