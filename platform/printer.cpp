// LPT1: a host file that is appended to, or a command fed through a pipe. A failed
// write is reported as the critical error DOS raises for a printer, with the bytes
// the device took, and the next attempt opens the file or starts the command afresh,
// so a retry goes on from where the fault stopped the stream.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/devices.h"
#include "platform/dos.h"

namespace tf {

namespace {

DosResult PrinterFailure(int critical) { return DosResult{critical + 19, critical}; }

class FilePrinter : public Printer {
 public:
  explicit FilePrinter(std::string path) : path_(std::move(path)) {}
  ~FilePrinter() override {
    if (fd_ >= 0) close(fd_);
  }
  DosResult Write(std::span<const uint8_t> bytes, size_t& taken) override {
    taken = 0;
    if (bytes.empty()) return {};
    if (fd_ < 0) fd_ = open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) return PrinterFailure(CriticalNotReady);
    while (taken < bytes.size()) {
      const ssize_t n = ::write(fd_, bytes.data() + taken, bytes.size() - taken);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {  // a full disk, a size limit, an I/O error
        close(fd_);
        fd_ = -1;
        return PrinterFailure(CriticalWriteFault);
      }
      taken += size_t(n);
    }
    return {};
  }

 private:
  std::string path_;
  int fd_ = -1;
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
  if (n < 0 && saved == EPIPE && !wasPending) {
    timespec zero{0, 0};
    while (sigtimedwait(&pipeOnly, nullptr, &zero) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  errno = saved;
  return n;
}

// What a command has not read yet is still in the pipe: when it ends, those bytes are
// the last ones written to it, and they are what the next command must get first.
class PipePrinter : public Printer {
 public:
  explicit PipePrinter(std::string command) : command_(std::move(command)) {}
  ~PipePrinter() override { Stop(); }

  DosResult Write(std::span<const uint8_t> bytes, size_t& taken) override {
    taken = 0;
    if (bytes.empty() && owed_.empty()) return {};
    if (!Start()) return PrinterFailure(CriticalNotReady);
    while (!owed_.empty()) {
      const ssize_t n = WriteWithoutSigpipe(fd_, reinterpret_cast<const uint8_t*>(owed_.data()), owed_.size());
      if (n <= 0) return Failed();
      Sent(reinterpret_cast<const uint8_t*>(owed_.data()), size_t(n));
      owed_.erase(0, size_t(n));
    }
    while (taken < bytes.size()) {
      const ssize_t n = WriteWithoutSigpipe(fd_, bytes.data() + taken, bytes.size() - taken);
      if (n <= 0) return Failed();
      Sent(bytes.data() + taken, size_t(n));
      taken += size_t(n);
    }
    return {};
  }

  DosResult Flush() override {
    size_t none = 0;
    if (DosResult r = Write({}, none); !r.ok()) return r;
    while (pipe_ && !HangUpPending()) {
      if (Unread() == 0) return {};
      // Events 0: poll wakes only when the command has closed its end.
      pollfd p{fd_, 0, 0};
      if (poll(&p, 1, 10) > 0 && (p.revents & (POLLERR | POLLHUP))) return Unread() == 0 ? DosResult{} : Failed();
    }
    return {};
  }

 private:
  bool Start() {
    if (pipe_) return true;
    pipe_ = popen(command_.c_str(), "we");
    if (!pipe_) return false;
    fd_ = fileno(pipe_);
    const int size = fcntl(fd_, F_GETPIPE_SZ);
    capacity_ = size > 0 ? size_t(size) : 65536;
    recent_.clear();
    return true;
  }
  void Stop() {
    if (pipe_) pclose(pipe_);
    pipe_ = nullptr;
    fd_ = -1;
  }
  size_t Unread() const {
    int unread = 0;
    return fd_ >= 0 && ioctl(fd_, FIONREAD, &unread) == 0 && unread > 0 ? size_t(unread) : 0;
  }
  // Keeps the last pipe-full of bytes sent, the most the command can leave unread.
  void Sent(const uint8_t* data, size_t n) {
    recent_.append(reinterpret_cast<const char*>(data), n);
    if (recent_.size() > 2 * capacity_) recent_.erase(0, recent_.size() - capacity_);
  }
  DosResult Failed() {
    if (HangUpPending()) return PrinterFailure(CriticalNotReady);  // the command may still read
    const size_t unread = std::min(Unread(), recent_.size());
    owed_ = recent_.substr(recent_.size() - unread) + owed_;
    Stop();
    return PrinterFailure(CriticalWriteFault);
  }

  std::string command_;
  FILE* pipe_ = nullptr;
  int fd_ = -1;
  size_t capacity_ = 65536;
  std::string recent_;  // the tail of what the running command was sent
  std::string owed_;    // bytes the printer took that no command has read yet
};

}  // namespace

std::unique_ptr<Printer> MakePrinterFromSetting(const std::string& setting, const std::string& workingDirectory) {
  if (!setting.empty() && setting[0] == '|') return std::make_unique<PipePrinter>(setting.substr(1));
  std::string path = setting.empty() ? std::string("LPT1.PRN") : setting;
  if (path[0] != '/' && !workingDirectory.empty()) path = workingDirectory + "/" + path;
  return std::make_unique<FilePrinter>(path);
}

}  // namespace tf
