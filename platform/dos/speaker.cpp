// The PC speaker stands in as the terminal bell.
#include <curses.h>
#include <unistd.h>

#include "platform/dos/devices.h"

namespace tf {

namespace {

constexpr uint32_t TicksPerDay = 0x1800B0;
constexpr uint32_t TenthOfSecondTicks = 2;  // 18.2 ticks a second

}  // namespace

void TerminalBellSpeaker::Tone(int frequency, int milliseconds) {
  if (silent_ || frequency <= 0 || milliseconds <= 0) return;
  uint32_t now = clock_.Ticks();
  uint32_t since = now >= lastTicks_ ? now - lastTicks_ : now + TicksPerDay - lastTicks_;
  if (rang_ && since < TenthOfSecondTicks) return;
  rang_ = true;
  lastTicks_ = now;
  if (stdscr != nullptr && !isendwin()) {
    beep();
  } else if (isatty(STDOUT_FILENO)) {
    ssize_t ignored = write(STDOUT_FILENO, "\a", 1);
    (void)ignored;
  }
}

}  // namespace tf
