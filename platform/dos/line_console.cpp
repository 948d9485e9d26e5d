#include "platform/dos/line_console.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/dos/cp437.h"
#include "platform/dos/devices.h"
#include "platform/dos/dos.h"

namespace tf {

namespace {

// Signal state: the flag says a Ctrl-C came, the pipe wakes a read blocked in poll
// (a signal between the flag test and poll would otherwise be lost).
volatile sig_atomic_t breakFlag = 0;
int breakPipe[2] = {-1, -1};
bool breakSignalInstalled = false;

void OnInterrupt(int) {
  const int saved = errno;
  breakFlag = 1;
  if (breakPipe[1] >= 0) {
    const ssize_t ignored = write(breakPipe[1], "x", 1);
    (void)ignored;
  }
  errno = saved;
}

void InstallBreakSignal() {
  if (breakSignalInstalled) return;
  breakSignalInstalled = true;
  if (pipe2(breakPipe, O_CLOEXEC | O_NONBLOCK) != 0) breakPipe[0] = breakPipe[1] = -1;
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked call returns
  sigaction(SIGINT, &action, nullptr);
}

void DrainBreakPipe() {
  char sink[16];
  while (breakPipe[0] >= 0 && read(breakPipe[0], sink, sizeof sink) > 0) {
  }
}

bool SameTerminal(int a, int b) {
  struct stat sa {}, sb {};
  return isatty(a) && isatty(b) && fstat(a, &sa) == 0 && fstat(b, &sb) == 0 &&
         sa.st_rdev == sb.st_rdev;
}

// Input local modes of the terminal on standard input, or 0 when it is none.
tcflag_t InputLocalModes() {
  termios t{};
  return tcgetattr(STDIN_FILENO, &t) == 0 ? t.c_lflag : 0;
}

bool LocaleWritesUtf8() {
  // A locale object of its own: the process's locale stays the C one.
  const locale_t locale = newlocale(LC_CTYPE_MASK, "", locale_t(0));
  if (locale == locale_t(0)) return false;
  const bool utf8 = std::strcmp(nl_langinfo_l(CODESET, locale), "UTF-8") == 0;
  freelocale(locale);
  return utf8;
}

LineInput WaitForByte(uint8_t& byte) {
  for (;;) {
    if (breakFlag) return LineInput::Break;
    switch (WaitForInput(STDIN_FILENO, -1, nullptr, breakPipe[0])) {
      case InputWait::HangUp:
        return LineInput::HangUp;
      case InputWait::Woken:
        DrainBreakPipe();
        continue;
      case InputWait::Interrupted:
      case InputWait::Timeout:
        continue;
      case InputWait::Ready:
      case InputWait::Closed:
        break;
    }
    const ssize_t got = read(STDIN_FILENO, &byte, 1);
    if (got == 1) return LineInput::Byte;
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return LineInput::Ended;  // end of input, or an input that can no longer be read
  }
}

[[noreturn]] void EndOnBreak(LineConsole& c) {
  if (!c.backend->TerminalEchoedBreak()) LineWrite(c, "^C");
  LineWriteLn(c);
  EndProgram(BreakExitStatus);
}

// As a full-screen program does at a key wait: what the program registered closes its
// files, and the end is an orderly one.
[[noreturn]] void EndOnHangUp(LineConsole& c) {
  if (c.dos != nullptr) RunHangUpHooks(*c.dos);
  EndProgram(HangUpExitStatus);
}

void EndIfBreakPending(LineConsole& c) {
  if (c.backend->HangUpPending()) EndOnHangUp(c);
  if (c.backend->BreakPending()) EndOnBreak(c);
}

void WriteEscape(LineConsole& c, std::string_view sequence) {
  if (c.backend->OutputIsTerminal()) c.backend->Write(sequence);
}

}  // namespace

StdioLineBackend::StdioLineBackend()
    : outputIsTerminal_(isatty(STDOUT_FILENO) != 0), utf8_(LocaleWritesUtf8()) {
  InstallBreakSignal();
  InstallHangUpSignals();
}

bool StdioLineBackend::EchoesToOutput() {
  const tcflag_t modes = InputLocalModes();
  return (modes & ECHO) && (modes & ICANON) && SameTerminal(STDIN_FILENO, STDOUT_FILENO);
}

bool StdioLineBackend::TerminalEchoedBreak() {
  // Key reads put the terminal back in line mode before the break is acted on, and in
  // key mode nothing was echoed: that case is noted by ReadByte.
  if (breakSeenInKeyMode_) return false;
  return EchoesToOutput() && (InputLocalModes() & ECHOCTL);
}

void StdioLineBackend::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd out{STDOUT_FILENO, POLLOUT, 0};
        poll(&out, 1, -1);
        continue;
      }
      // Nowhere left to write to: the program goes on, and its end says so.
      if (writeError_ == 0) writeError_ = errno;
      return;
    }
    bytes.remove_prefix(size_t(put));
  }
}

LineInput StdioLineBackend::ReadByte(uint8_t& byte, bool keyMode) {
  termios saved{};
  const bool raw = keyMode && tcgetattr(STDIN_FILENO, &saved) == 0;
  if (raw) {
    termios t = saved;
    t.c_lflag &= ~tcflag_t(ICANON | ECHO);  // ISIG stays: Ctrl-C still breaks
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &t);
  }
  const LineInput result = WaitForByte(byte);
  if (raw) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  if (result == LineInput::Break) breakSeenInKeyMode_ = raw;
  return result;
}

bool StdioLineBackend::BreakPending() { return breakFlag != 0; }

bool StdioLineBackend::HangUpPending() { return tf::HangUpPending(); }

void TestLineBackend::FeedLine(std::string_view line) {
  FeedBytes(line);
  input_.push_back('\n');
}

void TestLineBackend::FeedBytes(std::string_view bytes) {
  for (char ch : bytes) input_.push_back(uint8_t(ch));
}

void TestLineBackend::FeedBreak() { input_.push_back(-1); }

void TestLineBackend::FeedHangUp() { input_.push_back(-2); }

LineInput TestLineBackend::ReadByte(uint8_t& byte, bool keyMode) {
  if (keyMode) ++keyReads;
  if (input_.empty()) return LineInput::Ended;
  const int next = input_.front();
  input_.pop_front();
  if (next == -1) return LineInput::Break;
  if (next == -2) {
    hangUpPending = true;
    return LineInput::HangUp;
  }
  byte = uint8_t(next);
  return LineInput::Byte;
}

void LineWrite(LineConsole& c, std::string_view bytes) {
  const auto high = [](char ch) { return uint8_t(ch) > 127; };
  if (c.backend->WritesUtf8() && std::any_of(bytes.begin(), bytes.end(), high)) {
    std::string text;
    for (char ch : bytes) {
      if (high(ch)) {
        AppendUtf8(text, Cp437ToUnicode(uint8_t(ch)));
      } else {
        text += ch;
      }
    }
    c.backend->Write(text);
  } else {
    c.backend->Write(bytes);
  }
  for (char ch : bytes) {
    if (ch == '\n' || ch == '\r') {
      c.column = 1;
    } else if (ch == '\b') {
      if (c.column > 1) --c.column;
    } else if (ch != '\a') {
      ++c.column;
    }
  }
}

void LineWriteLn(LineConsole& c, std::string_view bytes) {
  LineWrite(c, bytes);
  LineWrite(c, "\n");
}

void LineToColumnOne(LineConsole& c) {
  // On a terminal typed input may have moved the cursor unseen, so always go.
  if (c.column != 1 || c.backend->OutputIsTerminal()) c.backend->Write("\r");
  c.column = 1;
}

void LineClearToEnd(LineConsole& c) { WriteEscape(c, "\x1b[K"); }

void LineClearScreen(LineConsole& c) {
  WriteEscape(c, "\x1b[H\x1b[2J");
  c.column = 1;
}

void LineLowVideo(LineConsole& c) {
  c.highIntensity = false;
  WriteEscape(c, "\x1b[22m");
}

void LineHighVideo(LineConsole& c) {
  c.highIntensity = true;
  WriteEscape(c, "\x1b[1m");
}

void LineDelay(LineConsole& c, int milliseconds) {
  EndIfBreakPending(c);
  if (c.clock != nullptr) c.clock->Delay(milliseconds);
  EndIfBreakPending(c);
}

void LineEndIfBreak(LineConsole& c) { EndIfBreakPending(c); }

LineStatus LineReadLine(LineConsole& c, size_t maxLength, std::string& line) {
  line.clear();
  EndIfBreakPending(c);
  if (c.inputEnded) return LineStatus::Ended;
  // One byte beyond the limit is kept so that a "\r" before the line end can go.
  auto finish = [&] {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > maxLength) line.resize(maxLength);
  };
  bool readAny = false;
  for (;;) {
    uint8_t byte = 0;
    switch (c.backend->ReadByte(byte, false)) {
      case LineInput::Break:
        EndOnBreak(c);
      case LineInput::HangUp:
        EndOnHangUp(c);
      case LineInput::Ended:
        c.inputEnded = true;
        if (!readAny) return LineStatus::Ended;
        finish();
        return LineStatus::Read;
      case LineInput::Byte:
        readAny = true;
        if (byte == '\n') {
          finish();
          if (c.backend->EchoesToOutput()) c.column = 1;
          return LineStatus::Read;
        }
        if (line.size() <= maxLength) line.push_back(char(byte));
        break;
    }
  }
}

LineStatus LineReadKey(LineConsole& c, uint8_t& key) {
  EndIfBreakPending(c);
  if (c.inputEnded) return LineStatus::Ended;
  if (c.keys != nullptr) {
    const int scripted = c.keys->ReadKeyByte();
    if (scripted == KeyEnd) {
      c.inputEnded = true;
      return LineStatus::Ended;
    }
    key = uint8_t(scripted);
    return LineStatus::Read;
  }
  switch (c.backend->ReadByte(key, true)) {
    case LineInput::Break:
      EndOnBreak(c);
    case LineInput::HangUp:
      EndOnHangUp(c);
    case LineInput::Ended:
      c.inputEnded = true;
      return LineStatus::Ended;
    case LineInput::Byte:
      break;
  }
  if (key == '\n') key = 13;
  if (key == 127) key = 8;
  return LineStatus::Read;
}

void RestoreLineConsole(LineConsole& c) {
  if (c.highIntensity) LineLowVideo(c);
}

int RunLineProgram(LineConsole& c, const std::function<int()>& body) {
  int status = 0;
  try {
    status = body();
  } catch (const ProgramEnd& end) {
    status = end.code;
  }
  RestoreLineConsole(c);
  return status;
}

}  // namespace tf
