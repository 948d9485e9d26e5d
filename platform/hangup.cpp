// SIGTERM and SIGHUP are noted and wake a waiting poll; the next key wait acts.
// The flag and the self-pipe are the process's only statics: a signal handler has
// nowhere else to put them.
#include <fcntl.h>
#include <cerrno>
#include <signal.h>
#include <unistd.h>

#include "platform/dos.h"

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

int HangUpWakeFd() { return wakePipe[0]; }

}  // namespace tf
