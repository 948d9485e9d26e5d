// The console of the line-mode programs: text to standard output, lines and keys from
// standard input, as DOS console I/O gave them, instead of the 80 x 25 screen.
//
// Escape sequences go out only when standard output is a terminal; elsewhere going to
// column 1 is a bare carriage return and clearing to the end of the line does nothing.
// Line ends are written as "\n".
//
// Ctrl-C is Ctrl-Break: at the next wait of the console (a line or key read, a delay)
// the program echoes "^C" and a line end and ends through EndProgram with
// BreakExitStatus. Output does not look for it, so a program that does not wait again
// finishes what it was doing. A hang-up (SIGTERM, SIGHUP; see InstallHangUpSignals) is
// acted on at the same waits: the hang-up hooks of the console's Dos run and the program
// ends with HangUpExitStatus.
//
// Text is code page 437: a byte above 127 goes out as its UTF-8 character when the
// backend writes UTF-8 (the locale's character set is UTF-8), else as the byte itself.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "platform/dos/devices.h"

namespace tf {

struct Dos;
constexpr int BreakExitStatus = 1;
constexpr int HangUpExitStatus = 0;  // as an orderly end

enum class LineInput { Byte, Ended, Break, HangUp };

// Where the console's bytes go and its input comes from.
class LineBackend {
 public:
  virtual ~LineBackend() = default;
  virtual bool OutputIsTerminal() = 0;
  // True when what is typed appears on the output by itself (the same terminal,
  // echoing), so that a line read leaves the output at column 1.
  virtual bool EchoesToOutput() = 0;
  // True when the terminal has shown the "^C" of a Ctrl-C itself.
  virtual bool TerminalEchoedBreak() = 0;
  virtual void Write(std::string_view bytes) = 0;
  // Blocks for one byte. In key mode the byte is taken at once and not echoed.
  virtual LineInput ReadByte(uint8_t& byte, bool keyMode) = 0;
  virtual bool BreakPending() = 0;
  virtual bool HangUpPending() = 0;
  // True when bytes above 127 are to be written as UTF-8.
  virtual bool WritesUtf8() = 0;
};

// Standard output and standard input. The first one made installs the SIGINT handler
// (a flag and a self-pipe that wakes the blocked read; no SA_RESTART) and the
// platform's SIGHUP and SIGTERM handlers. It writes UTF-8
// when the environment's locale (LC_ALL, LC_CTYPE, LANG) has that character set.
// Its writes go straight to the file descriptor; the first one that fails is kept, for
// the program's end to report through EndWithOutput (platform/host/output_check.h).
class StdioLineBackend : public LineBackend {
 public:
  StdioLineBackend();
  bool OutputIsTerminal() override { return outputIsTerminal_; }
  bool EchoesToOutput() override;
  bool TerminalEchoedBreak() override;
  void Write(std::string_view bytes) override;
  LineInput ReadByte(uint8_t& byte, bool keyMode) override;
  bool BreakPending() override;
  bool HangUpPending() override;
  bool WritesUtf8() override { return utf8_; }
  // The errno of the first write to standard output that failed, or 0.
  int WriteError() const { return writeError_; }

 private:
  bool outputIsTerminal_;
  bool utf8_;
  int writeError_ = 0;
  bool breakSeenInKeyMode_ = false;
};

// For tests: output is kept, input is fed beforehand. Input ends when the fed bytes
// run out; a fed break is met by the read that reaches it.
class TestLineBackend : public LineBackend {
 public:
  void FeedLine(std::string_view line);  // the bytes and "\n"
  void FeedBytes(std::string_view bytes);
  void FeedBreak();
  void FeedHangUp();  // met by the read that reaches it

  bool OutputIsTerminal() override { return terminal; }
  bool EchoesToOutput() override { return echoes; }
  bool TerminalEchoedBreak() override { return false; }
  void Write(std::string_view bytes) override { output.append(bytes); }
  LineInput ReadByte(uint8_t& byte, bool keyMode) override;
  bool BreakPending() override { return breakPending; }
  bool HangUpPending() override { return hangUpPending; }
  bool WritesUtf8() override { return utf8; }

  std::string output;
  bool terminal = false;
  bool utf8 = false;
  bool hangUpPending = false;  // a hang-up that arrived outside a read
  bool echoes = false;
  bool breakPending = false;  // a Ctrl-C that arrived outside a read
  int keyReads = 0;           // reads made in key mode

 private:
  std::deque<int> input_;  // bytes; -1 a break, -2 a hang-up
};

struct LineConsole {
  LineBackend* backend = nullptr;
  Clock* clock = nullptr;  // for delays
  int column = 1;          // where the next byte goes, 1-based
  bool highIntensity = false;
  bool inputEnded = false;  // once ended, input stays ended
  // Its hang-up hooks close the program's files when SIGHUP or SIGTERM is met at a
  // wait; the program then ends with status 0.
  Dos* dos = nullptr;
  // When set (a DOS_KEYS script), keys are taken from it instead of the input.
  Keyboard* keys = nullptr;
};

enum class LineStatus { Read, Ended };

void LineWrite(LineConsole& c, std::string_view bytes);
void LineWriteLn(LineConsole& c, std::string_view bytes = {});
void LineToColumnOne(LineConsole& c);
void LineClearToEnd(LineConsole& c);
void LineClearScreen(LineConsole& c);  // on a terminal only; the cursor to the top left
void LineLowVideo(LineConsole& c);   // the terminal's normal weight, as attribute 07
void LineHighVideo(LineConsole& c);  // bold, as attribute 0F
void LineDelay(LineConsole& c, int milliseconds);
// For waits of the program's own: a Ctrl-C that came ends the program as at a delay.
void LineEndIfBreak(LineConsole& c);
// Reads one line (its end removed, a "\r" before it too) and keeps at most maxLength
// bytes of it. A last line without an end still counts as a line.
LineStatus LineReadLine(LineConsole& c, size_t maxLength, std::string& line);
// A key without echo: Enter is 13, DEL folds to 8. From a key script, an extended key
// is two reads (0, then its scan code), as DOS gave it.
LineStatus LineReadKey(LineConsole& c, uint8_t& key);
// Leaves the terminal's text attributes as they were found.
void RestoreLineConsole(LineConsole& c);

// Runs a line program's body, takes its end from EndProgram as well as from its
// return, and restores the console.
int RunLineProgram(LineConsole& c, const std::function<int()>& body);

}  // namespace tf
