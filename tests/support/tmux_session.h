// A real terminal for end-to-end tests: a command runs in a detached 80 x 25 tmux
// session on a private server, keys are sent to it and its pane is read back as text.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/test_dos.h"

namespace tf {

class TmuxSession {
 public:
  TmuxSession();
  ~TmuxSession();  // ends the session and its server
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Starts `command` (a shell command line) in `workingDirectory` with these variables
  // added to the test's environment (DOS_* variables of the test's own environment are
  // left out). The terminal's settings are saved before and after it runs.
  bool Start(const std::string& command, const std::map<std::string, std::string>& environment,
             const std::string& workingDirectory, int columns = 80, int rows = 25);
  // Keys by tmux name ("Enter", "Escape", "Up", "F1", "C-c"), or text typed literally.
  bool SendKeys(const std::vector<std::string>& keyNames);
  bool SendText(std::string_view text);
  bool Resize(int columns, int rows);
  std::string Capture();  // the pane's rows, one line each
  std::vector<std::string> CaptureLines();  // the same, split into the rows
  std::string CaptureStyled();  // the same with the colours as escape sequences
  std::string RawOutput();      // the bytes the command wrote to the terminal so far
  bool WaitForText(std::string_view text, int timeoutMs = 5000);
  // The command's exit status once it has ended, or nothing on timeout.
  std::optional<int> WaitForExit(int timeoutMs = 5000);
  // The processes the command started (the children of its shell).
  std::vector<int> CommandPids();
  // Sends a signal to the processes the command started.
  bool Signal(int signalNumber);
  // True when the terminal settings after the command equal those before it.
  bool TerminalSettingsRestored();
  // Whether the pane shows tmux's alternate screen (a full-screen program is drawing).
  bool AlternateScreenOn();
  const std::string& socketName() const { return socket_; }

 private:
  bool Tmux(const std::vector<std::string>& args, std::string* output = nullptr);
  TempDir dir_;
  std::string socket_;
  bool started_ = false;
};

// Quotes a text for the POSIX shell.
std::string ShellQuote(std::string_view text);

}  // namespace tf
