// LPT1: a host file that is appended to, or a command fed through a pipe. A failed
// write is reported as the critical error DOS raises for a printer, and the next
// attempt opens the file or starts the command afresh, so a retry can succeed.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/devices.h"

namespace tf {

namespace {

DosResult PrinterFailure(int critical) { return DosResult{critical + 19, critical}; }

class FilePrinter : public Printer {
 public:
  explicit FilePrinter(std::string path) : path_(std::move(path)) {}
  ~FilePrinter() override {
    if (fd_ >= 0) close(fd_);
  }
  DosResult Write(std::span<const uint8_t> bytes) override {
    if (bytes.empty()) return {};
    if (fd_ < 0) fd_ = open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) return PrinterFailure(CriticalNotReady);
    struct stat before {};
    fstat(fd_, &before);
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // Take back a partial write, so a retry does not print those bytes twice.
        if (ftruncate(fd_, before.st_size) != 0) {
        }
        close(fd_);
        fd_ = -1;
        return PrinterFailure(CriticalWriteFault);
      }
      done += static_cast<size_t>(n);
    }
    return {};
  }

 private:
  std::string path_;
  int fd_ = -1;
};

// Writes to a pipe with SIGPIPE held back, so a command that has gone away is a
// failed write rather than the end of the program.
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
  } while (n < 0 && errno == EINTR);
  int saved = errno;
  if (n < 0 && saved == EPIPE && !wasPending) {
    timespec zero{0, 0};
    while (sigtimedwait(&pipeOnly, nullptr, &zero) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  errno = saved;
  return n;
}

class PipePrinter : public Printer {
 public:
  explicit PipePrinter(std::string command) : command_(std::move(command)) {}
  ~PipePrinter() override { Stop(); }
  DosResult Write(std::span<const uint8_t> bytes) override {
    if (bytes.empty()) return {};
    if (!pipe_) pipe_ = popen(command_.c_str(), "w");
    if (!pipe_) return PrinterFailure(CriticalNotReady);
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = WriteWithoutSigpipe(fileno(pipe_), bytes.data() + done, bytes.size() - done);
      if (n <= 0) {
        Stop();
        return PrinterFailure(CriticalWriteFault);
      }
      done += static_cast<size_t>(n);
    }
    return {};
  }

 private:
  void Stop() {
    if (pipe_) pclose(pipe_);
    pipe_ = nullptr;
  }
  std::string command_;
  FILE* pipe_ = nullptr;
};

}  // namespace

std::unique_ptr<Printer> MakePrinterFromSetting(const std::string& setting, const std::string& workingDirectory) {
  if (!setting.empty() && setting[0] == '|') return std::make_unique<PipePrinter>(setting.substr(1));
  std::string path = setting.empty() ? std::string("LPT1.PRN") : setting;
  if (path[0] != '/' && !workingDirectory.empty()) path = workingDirectory + "/" + path;
  return std::make_unique<FilePrinter>(path);
}

}  // namespace tf
