// The ncursesw backend: the screen cells drawn at the top left of the terminal and
// keys decoded to PC key codes. The keyboard asks the display to redraw after a
// resize and keeps keys back while the terminal is too small to show the screen; a
// Ctrl-C then ends the keys, so the program ends as on a hang-up (files closed,
// counters written), which the request to enlarge the terminal says.
#pragma once
#include <termios.h>

#include <deque>
#include <memory>
#include <string>

#include "platform/dos/devices.h"

typedef struct screen SCREEN;

namespace tf {

// The request's last line: the way out of a terminal that cannot be made larger.
extern const char* const TooSmallWayOut;

class TerminalDisplay : public Display {
 public:
  // Takes over the terminal on standard input and output; null (and the reason)
  // when it cannot be used.
  static std::unique_ptr<TerminalDisplay> Open(bool forceMonochrome, std::string& error);
  ~TerminalDisplay() override;
  void Present(const Screen& screen) override;
  bool IsMonochrome() const override { return monochrome_; }
  void Restore() override;

  bool TooSmall() const { return tooSmall_; }
  void Redraw();  // after a resize: the last screen again, or the request to enlarge

 private:
  TerminalDisplay() = default;
  void Draw();
  void DrawTooSmall(int rows, int columns);
  void CellLook(uint8_t attr, unsigned& attrs, short& pair) const;

  SCREEN* term_ = nullptr;
  bool active_ = false;
  bool monochrome_ = false;
  bool utf8_ = true;
  bool sixteenColours_ = false;
  bool tooSmall_ = false;
  bool dirty_ = true;
  Screen last_{};
  uint64_t drawnRevision_ = 0;
};

class TerminalKeyboard : public Keyboard {
 public:
  explicit TerminalKeyboard(TerminalDisplay& display) : display_(display) {}
  int ReadKeyByte() override;
  bool KeyWaiting() override;
  void SetInterruptKey(bool on) override;

 private:
  bool Fetch(bool wait);  // false when no key can come any more
  void Queue(int code, int scan);
  TerminalDisplay& display_;
  std::deque<uint8_t> pending_;
  bool ended_ = false;
  bool endAsked_ = false;  // Ctrl-C at the request to enlarge the terminal
  bool interruptKey_ = false;
  termios rawModes_{};  // the terminal's modes before the interrupt key was let through
};

// Raw bytes from a file descriptor that is not a terminal (a pipe); LF reads as Enter
// and DEL as Backspace. The end of the input is the end of the keys.
class StreamKeyboard : public Keyboard {
 public:
  explicit StreamKeyboard(int fd) : fd_(fd) {}
  int ReadKeyByte() override;
  bool KeyWaiting() override;

 private:
  bool Fetch(int timeoutMs);
  int fd_;
  std::deque<uint8_t> pending_;
  bool ended_ = false;
};

}  // namespace tf
