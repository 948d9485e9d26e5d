// Keys from the terminal (or a plain input stream) as PC key codes. A wait blocks in
// poll on the input and on the hang-up wake-up pipe, never spinning.
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos/cp437.h"
#include "platform/dos/dos.h"
#include "platform/host/terminal.h"

namespace tf {

namespace {

struct FunctionKey {
  int curses;
  int scan;
};

// Curses key codes to PC scan codes (the key then reads as 0 and the scan code).
constexpr FunctionKey FunctionKeys[] = {
    {KEY_UP, 72},   {KEY_DOWN, 80},  {KEY_LEFT, 75},  {KEY_RIGHT, 77}, {KEY_HOME, 71},
    {KEY_END, 79},  {KEY_PPAGE, 73}, {KEY_NPAGE, 81}, {KEY_IC, 82},    {KEY_DC, 83},
    {KEY_A1, 71},   {KEY_A3, 73},    {KEY_B2, 76},    {KEY_C1, 79},    {KEY_C3, 81},
    {KEY_BTAB, 15}, {KEY_F(11), 133}, {KEY_F(12), 134},
};

int ScanCodeOf(int curses) {
  for (const FunctionKey& k : FunctionKeys) {
    if (k.curses == curses) return k.scan;
  }
  if (curses >= KEY_F(1) && curses <= KEY_F(10)) return 59 + (curses - KEY_F(1));
  if (curses >= KEY_F(13) && curses <= KEY_F(22)) return 84 + (curses - KEY_F(13));  // shifted
  if (curses >= KEY_F(25) && curses <= KEY_F(34)) return 94 + (curses - KEY_F(25));  // with Ctrl
  return -1;
}

// A typed character as the PC key code, or -1 when the PC has no such key.
int CharacterCode(wint_t ch) {
  if (ch == 127) return 8;
  if (ch < 0x20) return static_cast<int>(ch);
  return UnicodeToCp437(static_cast<char32_t>(ch));
}

}  // namespace

void TerminalKeyboard::Queue(int code, int scan) {
  // Nothing to type into while the screen is not shown; Ctrl-C is the way out.
  if (display_.TooSmall()) {
    if (code == 3 && scan < 0) endAsked_ = true;
    return;
  }
  if (scan >= 0) {
    pending_.push_back(0);
    pending_.push_back(static_cast<uint8_t>(scan));
  } else if (code >= 0) {
    pending_.push_back(static_cast<uint8_t>(code));
  }
}

bool TerminalKeyboard::Fetch(bool wait) {
  // SIGWINCH is let through only inside the wait, so a resize cannot slip in between
  // looking for a key and going to sleep.
  sigset_t winch, waitMask;
  sigemptyset(&winch);
  sigaddset(&winch, SIGWINCH);
  pthread_sigmask(SIG_BLOCK, &winch, &waitMask);
  bool winchWasBlocked = sigismember(&waitMask, SIGWINCH) == 1;
  sigdelset(&waitMask, SIGWINCH);
  bool more = true;
  while (pending_.empty() && !endAsked_) {
    timeout(0);
    wint_t ch = 0;
    int rc = get_wch(&ch);
    if (rc == OK) {
      Queue(CharacterCode(ch), -1);
    } else if (rc == KEY_CODE_YES) {
      if (ch == KEY_RESIZE) {
        display_.Redraw();
      } else if (ch == KEY_ENTER) {
        Queue(13, -1);
      } else if (ch == KEY_BACKSPACE) {
        Queue(8, -1);
      } else {
        Queue(-1, ScanCodeOf(static_cast<int>(ch)));
      }
    } else if (!wait) {
      break;
    } else {
      InputWait w = WaitForInput(STDIN_FILENO, -1, &waitMask);
      if (w == InputWait::HangUp || w == InputWait::Closed) {
        more = false;
        break;
      }
      // Ready or a resize: get_wch looks again.
    }
  }
  if (!winchWasBlocked) pthread_sigmask(SIG_UNBLOCK, &winch, nullptr);
  return more && !endAsked_;
}

int TerminalKeyboard::ReadKeyByte() {
  if (pending_.empty() && (ended_ || !Fetch(true))) {
    ended_ = true;
    return KeyEnd;
  }
  int key = pending_.front();
  pending_.pop_front();
  return key;
}

bool TerminalKeyboard::KeyWaiting() {
  if (pending_.empty() && !ended_) Fetch(false);
  // An end asked for reads as a key, so a polling loop comes to its key wait.
  return !pending_.empty() || endAsked_;
}

void TerminalKeyboard::SetInterruptKey(bool on) {
  if (on == interruptKey_) return;
  if (!on) {
    tcsetattr(STDIN_FILENO, TCSANOW, &rawModes_);
    interruptKey_ = false;
    return;
  }
  if (tcgetattr(STDIN_FILENO, &rawModes_) != 0) return;
  termios modes = rawModes_;
  // The interrupt key the user's terminal has (Ctrl-C as a rule), and no other; the
  // screen's output under way is not thrown away with it (a sequence cut in two would
  // garble what follows).
  modes.c_lflag |= ISIG | NOFLSH;
  modes.c_cc[VQUIT] = _POSIX_VDISABLE;
  modes.c_cc[VSUSP] = _POSIX_VDISABLE;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &modes) == 0) interruptKey_ = true;
}

bool StreamKeyboard::Fetch(int timeoutMs) {
  while (!ended_) {
    InputWait w = WaitForInput(fd_, timeoutMs);
    if (w == InputWait::Timeout || w == InputWait::HangUp) return false;
    // Only a wait that saw input (or the input's end) may read: a read before the
    // bytes come would block past the next signal.
    if (w == InputWait::Interrupted || w == InputWait::Woken) continue;
    uint8_t byte = 0;
    ssize_t n = ::read(fd_, &byte, 1);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      ended_ = true;
      return false;
    }
    pending_.push_back(byte == 10 ? 13 : byte == 127 ? 8 : byte);
    return true;
  }
  return false;
}

int StreamKeyboard::ReadKeyByte() {
  if (pending_.empty() && !Fetch(-1)) return KeyEnd;
  int key = pending_.front();
  pending_.pop_front();
  return key;
}

bool StreamKeyboard::KeyWaiting() { return !pending_.empty() || Fetch(0); }

}  // namespace tf
