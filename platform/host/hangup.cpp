// SIGTERM and SIGHUP (and SIGINT inside an InterruptKeyScope) are noted and wake a
// waiting poll; the next key wait acts.
// The flag and the self-pipe are the process's only statics: a signal handler has
// nowhere else to put them.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos/dos.h"

namespace tf {

namespace {

volatile sig_atomic_t hangUpFlag = 0;
int wakePipe[2] = {-1, -1};

void NoteHangUp(int) {
  int saved = errno;
  hangUpFlag = 1;
  if (wakePipe[1] >= 0) {
    ssize_t ignored = write(wakePipe[1], "H", 1);
    (void)ignored;
  }
  errno = saved;
}

}  // namespace

void InstallHangUpSignals() {
  if (wakePipe[0] < 0 && pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    wakePipe[0] = wakePipe[1] = -1;
  }
  struct sigaction sa {};
  sa.sa_handler = NoteHangUp;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a blocked wait returns to look at the flag
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
}

bool HangUpPending() { return hangUpFlag != 0; }

InterruptKeyScope::InterruptKeyScope(Dos& dos) : dos_(dos) {
  sigaction(SIGINT, nullptr, &saved_);
  // Started with SIGINT ignored (a background job of a shell without job control):
  // the key stays a key rather than a signal that does nothing.
  if (saved_.sa_handler == SIG_IGN) return;
  struct sigaction sa {};
  sa.sa_handler = NoteHangUp;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  if (dos_.keyboard) dos_.keyboard->SetInterruptKey(true);
}

InterruptKeyScope::~InterruptKeyScope() {
  if (saved_.sa_handler == SIG_IGN) return;
  if (dos_.keyboard) dos_.keyboard->SetInterruptKey(false);
  sigaction(SIGINT, &saved_, nullptr);
}

InputWait WaitForInput(int fd, int timeoutMs, const sigset_t* mask, int wakeFd) {
  pollfd fds[3] = {{fd, POLLIN, 0}, {wakePipe[0], POLLIN, 0}, {wakeFd, POLLIN, 0}};
  // A wait ends on a hang-up whatever the input is: the flag is looked at before
  // sleeping, and the pipe wakes a sleep that began just before the signal.
  if (HangUpPending()) return InputWait::HangUp;
  timespec limit{timeoutMs / 1000, (timeoutMs % 1000) * 1'000'000L};
  int n = ppoll(fds, 3, timeoutMs < 0 ? nullptr : &limit, mask);
  if (HangUpPending()) return InputWait::HangUp;
  if (n < 0) return errno == EINTR ? InputWait::Interrupted : InputWait::Closed;
  if (n == 0) return InputWait::Timeout;
  if (fds[2].revents != 0) return InputWait::Woken;
  if (fds[0].revents & POLLIN) return InputWait::Ready;
  if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) return InputWait::Closed;
  return InputWait::Interrupted;
}

}  // namespace tf
