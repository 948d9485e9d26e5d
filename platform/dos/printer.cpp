// LPT1: a host file that is appended to, or a command fed through a pipe, one run of
// the command for each job. A failure is reported as the critical error DOS raises for
// a printer; a file goes on from the first byte it did not take, a command is started
// afresh and given the whole job again.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/dos/devices.h"
#include "platform/dos/dos.h"

extern char** environ;

namespace tf {

namespace {

DosResult PrinterFailure(int critical) { return DosResult{critical + 19, critical}; }

// A word the user can paste into a shell as it is.
std::string ShellWord(const std::string& text) {
  const bool plain = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || std::string_view("/._-+,:@%=").find(c) != std::string_view::npos;
  });
  if (plain) return text;
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

class FilePrinter : public Printer {
 public:
  explicit FilePrinter(std::string path) : path_(std::move(path)) {}
  ~FilePrinter() override { Close(); }
  DosResult Write(std::span<const uint8_t> bytes, size_t& taken) override {
    taken = 0;
    if (bytes.empty()) return {};
    if (fd_ < 0) fd_ = open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) {
      lost_ = std::strerror(errno);
      return PrinterFailure(CriticalNotReady);
    }
    while (taken < bytes.size()) {
      const ssize_t n = ::write(fd_, bytes.data() + taken, bytes.size() - taken);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {  // a full disk, a size limit, an I/O error
        lost_ = std::strerror(n < 0 ? errno : ENOSPC);
        close(fd_);
        fd_ = -1;
        return PrinterFailure(CriticalWriteFault);
      }
      taken += size_t(n);
      appended_ = true;
    }
    lost_.clear();  // a retry put it right
    return {};
  }
  void Close() override {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  std::string WherePrinted() const override {
    const std::string file = ShellWord(path_);
    if (!lost_.empty()) {
      return std::string(appended_ ? "printed reports were appended to " + file + ", but the" : "the") +
             " last report was not printed: the printer file " + file + " (DOS_LPT1) could not be written: " + lost_;
    }
    if (!appended_) return {};
    return "printed reports were appended to " + file + "; to view them: lptview --text " + file + " | less";
  }

 private:
  std::string path_;
  int fd_ = -1;
  bool appended_ = false;
  std::string lost_;  // why the last bytes could not be written; empty once they were
};

// Writes to a pipe with SIGPIPE held back, so a command that has gone away is a
// failed write rather than the end of the program. A hang-up stops the wait of a
// write to a command that does not read.
ssize_t WriteWithoutSigpipe(int fd, const uint8_t* data, size_t size) {
  sigset_t pipeOnly, old;
  sigemptyset(&pipeOnly);
  sigaddset(&pipeOnly, SIGPIPE);
  sigset_t pendingBefore;
  sigpending(&pendingBefore);
  bool wasPending = sigismember(&pendingBefore, SIGPIPE) == 1;
  pthread_sigmask(SIG_BLOCK, &pipeOnly, &old);
  ssize_t n;
  do {
    n = ::write(fd, data, size);
  } while (n < 0 && errno == EINTR && !HangUpPending());
  int saved = errno;
  // A write cut short by the command's end raises SIGPIPE too, though it returns the
  // bytes it wrote.
  sigset_t pendingAfter;
  sigpending(&pendingAfter);
  if (!wasPending && sigismember(&pendingAfter, SIGPIPE) == 1) {
    timespec zero{0, 0};
    while (sigtimedwait(&pipeOnly, nullptr, &zero) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  errno = saved;
  return n;
}

constexpr int StillRunning = -1;  // a status for a command not waited for

// The command's exit status, 128 + the signal that killed it, or StillRunning when a
// hang-up came first: the program is on its way out and waits for nobody.
int WaitForCommand(pid_t pid) {
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (done < 0 && errno != EINTR) return 127;
    if (HangUpPending()) return StillRunning;
    poll(nullptr, 0, 5);
  }
}

// A job is printed once the command has read every byte of it and ended with status
// 0. Until then its bytes stay here, so that a new run of the command gets all of them.
class PipePrinter : public Printer {
 public:
  explicit PipePrinter(std::string command) : command_(std::move(command)) {}
  ~PipePrinter() override {
    Close();
    if (said_ >= 0) close(said_);
  }

  DosResult Write(std::span<const uint8_t> bytes, size_t& taken) override {
    job_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    taken = bytes.size();  // in the job, whatever the command does with them
    return Send();
  }

  DosResult EndJob() override {
    if (job_.empty() && pid_ < 0) return {};
    if (DosResult r = Send(); !r.ok()) return r;
    if (DosResult r = WaitUntilRead(); !r.ok()) return r;
    lastStatus_ = Stop();
    if (lastStatus_ != 0) return PrinterFailure(CriticalWriteFault);
    job_.clear();
    return {};
  }

  void Close() override {
    if (pid_ < 0) return;
    const bool whole = sent_ == job_.size();
    lastStatus_ = Stop();
    if (whole && lastStatus_ == 0) job_.clear();
  }

  std::string CommandOutput() const override {
    std::string text;
    if (said_ < 0) return text;
    char buffer[4096];
    for (off_t at = 0; text.size() < CommandOutputKept;) {
      const ssize_t n = pread(said_, buffer, sizeof buffer, at);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      text.append(buffer, size_t(n));
      at += n;
    }
    return text;
  }

  std::string WherePrinted() const override {
    if (runs_ == 0) return {};
    std::string text = "printed reports were fed to the command " + ShellWord(command_);
    if (!job_.empty()) {
      text += lastStatus_ == StillRunning ? " (the last report was not printed: the command had not ended)"
                                          : " (the last report was not printed: the command ended with status " +
                                                std::to_string(lastStatus_) + ")";
    }
    return text + "; to look at a printout instead, set DOS_LPT1=report.prn and run lptview --text report.prn";
  }

 private:
  // The job's bytes that the running command has not been given; a new run first.
  DosResult Send() {
    if (job_.empty()) return {};
    if (pid_ < 0 && !Start()) return PrinterFailure(CriticalNotReady);
    while (sent_ < job_.size()) {
      const ssize_t n =
          WriteWithoutSigpipe(fd_, reinterpret_cast<const uint8_t*>(job_.data()) + sent_, job_.size() - sent_);
      if (n <= 0) return Failed();
      sent_ += size_t(n);
    }
    return {};
  }

  // Bytes still in the pipe when the command closes its input are bytes it never read.
  DosResult WaitUntilRead() {
    while (Unread() > 0) {
      if (HangUpPending()) return PrinterFailure(CriticalNotReady);
      pollfd p{fd_, 0, 0};  // events 0: poll wakes only when the command has closed its end
      if (poll(&p, 1, 5) > 0 && (p.revents & (POLLERR | POLLHUP)) && Unread() > 0) return Failed();
    }
    return {};
  }

  bool Start() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
    // What the command says (lp's "request id is ...") would land on the program's
    // screen: it is kept for the end of the run instead.
    if (said_ < 0) said_ = memfd_create("printer-command-output", MFD_CLOEXEC);
    if (said_ >= 0) {
      posix_spawn_file_actions_adddup2(&actions, said_, STDOUT_FILENO);
      posix_spawn_file_actions_adddup2(&actions, said_, STDERR_FILENO);
    }
    // The command starts with the signals as a shell would give them.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int s : {SIGPIPE, SIGHUP, SIGTERM, SIGINT}) sigaddset(&defaults, s);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    const char* argv[] = {"sh", "-c", command_.c_str(), nullptr};
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, "/bin/sh", &actions, &attributes, const_cast<char**>(argv), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[0]);
    if (failed != 0) {
      close(ends[1]);
      return false;
    }
    pid_ = pid;
    fd_ = ends[1];
    sent_ = 0;
    ++runs_;
    return true;
  }

  // Closes the command's input and waits for it to end; its status.
  int Stop() {
    close(fd_);
    fd_ = -1;
    const int status = WaitForCommand(pid_);
    pid_ = -1;
    sent_ = 0;
    return status;
  }

  DosResult Failed() {
    if (HangUpPending()) return PrinterFailure(CriticalNotReady);  // the command may still read
    lastStatus_ = Stop();
    return PrinterFailure(CriticalWriteFault);
  }

  size_t Unread() const {
    int unread = 0;
    return fd_ >= 0 && ioctl(fd_, FIONREAD, &unread) == 0 && unread > 0 ? size_t(unread) : 0;
  }

  std::string command_;
  pid_t pid_ = -1;
  int fd_ = -1;
  std::string job_;  // every byte of the job in progress
  size_t sent_ = 0;  // how many of them the running command was given
  int runs_ = 0;
  int lastStatus_ = 0;
  int said_ = -1;  // the commands' standard output and error, every run's
};

}  // namespace

std::unique_ptr<Printer> MakePrinterFromSetting(const std::string& setting, const std::string& workingDirectory) {
  if (!setting.empty() && setting[0] == '|') return std::make_unique<PipePrinter>(setting.substr(1));
  std::string path = setting.empty() ? std::string("LPT1.PRN") : setting;
  if (path[0] != '/' && !workingDirectory.empty()) path = workingDirectory + "/" + path;
  return std::make_unique<FilePrinter>(path);
}

}  // namespace tf
