/*
 * Checks reading of lines and keys, output with column tracking, delays, and how a program ends on
 * Ctrl-C or a hang-up. A test backend supplies the input and collects the output, and the console
 * under test works between it and a clock. Break and hang-up take effect when the program next
 * waits, at a line read, key read or delay; RunLineProgram then returns the exit status in place
 * of the program's own result.
 */
#include "platform/dos/line_console.h"
#include "platform/dos/dos.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include <string>
#include <vector>

namespace tf {
namespace {

// Notes the requested delays instead of sleeping, so the tests take no real time. The date and the
// ticks stay at zero.
class CountingClock : public Clock {
 public:
  DosDateTime Now() override { return {}; }
  uint32_t Ticks() override { return 0; }
  void Delay(int milliseconds) override { delays.push_back(milliseconds); }
  std::vector<int> delays;
};

// The console holds pointers to the backend and the clock, so both are declared before it: they
// are built first and destroyed last.
class LineConsoleTest : public ::testing::Test {
 protected:
  TestLineBackend backend;
  CountingClock clock;
  LineConsole console{&backend, &clock};
};

// With a limit of 4, "abcdefgh" gives "abcd" and the rest is dropped: the next read starts at the
// next line, not at "efgh". A carriage return before the line end is removed. A last line without
// an end counts as read, and the reads after it report the end each time.
TEST_F(LineConsoleTest, LinesAreCutAndLoseTheirEnds) {
  backend.FeedLine("abcdefgh");
  backend.FeedLine("abcd\r");
  backend.FeedLine("");
  backend.FeedBytes("last");
  struct Expect {
    LineStatus status;
    std::string line;
  };
  const std::vector<Expect> expected = {
      {LineStatus::Read, "abcd"}, {LineStatus::Read, "abcd"}, {LineStatus::Read, ""},
      {LineStatus::Read, "last"}, {LineStatus::Ended, ""},    {LineStatus::Ended, ""},
  };
  for (const Expect& e : expected) {
    // Filled beforehand to show that the string is emptied even when the input has ended.
    std::string line = "stale";
    EXPECT_EQ(LineReadLine(console, 4, line), e.status);
    EXPECT_EQ(line, e.line);
  }
  EXPECT_EQ(backend.output, "");  // input is not echoed by the console
}

// The console remembers the end, so the line fed later is not read, neither as a line nor as a
// key.
TEST_F(LineConsoleTest, OnceEndedInputStaysEnded) {
  std::string line;
  EXPECT_EQ(LineReadLine(console, 10, line), LineStatus::Ended);
  backend.FeedLine("late");  // a terminal may deliver more after its end of file
  EXPECT_EQ(LineReadLine(console, 10, line), LineStatus::Ended);
  uint8_t key = 0;
  EXPECT_EQ(LineReadKey(console, key), LineStatus::Ended);
}

// A line feed arrives as 13 and 0x7f as 8, the codes for Enter and Backspace on a DOS keyboard.
// The fourth read of the backend is the one that finds the end.
TEST_F(LineConsoleTest, KeysAreReadOneAtATimeWithoutEcho) {
  backend.FeedBytes("a\n\x7f");
  std::vector<int> keys;
  uint8_t key = 0;
  while (LineReadKey(console, key) == LineStatus::Read) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<int>{'a', 13, 8}));
  EXPECT_EQ(backend.keyReads, 4);
  EXPECT_EQ(backend.output, "");
}

TEST_F(LineConsoleTest, EscapesOnlyOnATerminal) {
  struct Case {
    bool terminal;
    std::string output;
  };
  // In a file the carriage return is written once, after "005"; at column one it is left out, as
  // are the escapes. A terminal gets each return and escape. The literal is split after \x07
  // because a hex escape takes in the digits that follow, so "\x07005" would not be a bell and
  // three zeros or digits.
  const std::vector<Case> cases = {
      {false, "\x07"
              "005\r"
              "Clear, "},
      {true, "\x1b[22m\x07\x1b[1m\r\x1b[K005\r\x1b[K\r\x1b[KClear, \x1b[22m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.terminal);
    TestLineBackend out;
    out.terminal = c.terminal;
    LineConsole lc{&out, &clock};
    LineLowVideo(lc);
    LineWrite(lc, "\a");  // the bell takes no column
    LineHighVideo(lc);
    LineToColumnOne(lc);  // already there: a file gets nothing
    LineClearToEnd(lc);
    LineWrite(lc, "005");
    LineToColumnOne(lc);
    LineClearToEnd(lc);
    LineToColumnOne(lc);
    LineClearToEnd(lc);
    LineWrite(lc, "Clear, ");
    // Bold is still on here, so a terminal gets the escape for normal text, while a file gets
    // nothing more.
    RestoreLineConsole(lc);
    EXPECT_EQ(out.output, c.output);
  }
}

// Columns count from 1. After "ab" the column is 3, the backspace makes it 2 and "c" brings it to
// 3 again. "Name? " has 6 characters and leaves it at 7, where it stays after a read unless the
// backend echoes the line end.
TEST_F(LineConsoleTest, ColumnFollowsTheOutput) {
  LineWrite(console, "ab\bc");
  EXPECT_EQ(console.column, 3);
  LineWriteLn(console, "xyz");
  EXPECT_EQ(console.column, 1);
  LineWrite(console, "Name? ");
  backend.FeedLine("A");
  std::string line;
  LineReadLine(console, 10, line);
  EXPECT_EQ(console.column, 7);  // nothing echoed the line end
  backend.echoes = true;
  LineWrite(console, "Name? ");
  backend.FeedLine("B");
  LineReadLine(console, 10, line);
  EXPECT_EQ(console.column, 1);  // the terminal echoed it
}

TEST_F(LineConsoleTest, DelaysTakeTheirTimeFromTheClock) {
  LineDelay(console, 75);
  LineDelay(console, 10);
  EXPECT_EQ(clock.delays, (std::vector<int>{75, 10}));
}

// A pending break leaves output alone and ends the program at the first wait. Control does not
// come back into the lambda, so neither the flag nor its result 0 is reached.
TEST_F(LineConsoleTest, CtrlCEndsTheProgramAtTheNextWait) {
  struct Case {
    const char* what;
    std::function<void(LineConsole&)> wait;
  };
  std::string line;
  uint8_t key = 0;
  const std::vector<Case> cases = {
      {"line read", [&](LineConsole& c) { LineReadLine(c, 10, line); }},
      {"key read", [&](LineConsole& c) { LineReadKey(c, key); }},
      {"delay", [&](LineConsole& c) { LineDelay(c, 50); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestLineBackend in;
    in.terminal = true;
    in.breakPending = true;
    LineConsole lc{&in, &clock};
    bool returned = false;
    const int status = RunLineProgram(lc, [&] {
      LineWrite(lc, "Adapter - ");
      LineHighVideo(lc);
      LineWrite(lc, "005");  // output does not stop for it
      c.wait(lc);
      returned = true;
      return 0;
    });
    EXPECT_EQ(status, BreakExitStatus);
    EXPECT_FALSE(returned);
    // The bold text is put back at the end.
    EXPECT_EQ(in.output, "Adapter - \x1b[1m005^C\n\x1b[22m");
  }
}

// The break arrives in the middle of a line: the part already typed is lost, and the line after it
// is not used.
TEST_F(LineConsoleTest, CtrlCDuringALineReadDropsTheLine) {
  backend.FeedBytes("half");
  backend.FeedBreak();
  backend.FeedLine("never");
  std::string line;
  const int status = RunLineProgram(console, [&] {
    LineReadLine(console, 10, line);
    return 0;
  });
  EXPECT_EQ(status, BreakExitStatus);
  EXPECT_EQ(backend.output, "^C\n");
}

// Unlike Ctrl-C, a hang-up prints nothing and gives status 0, even though the lambda would have
// returned 3. The hooks run exactly once.
TEST_F(LineConsoleTest, AHangUpRunsTheHooksAndEndsWithStatus0AtTheNextWait) {
  std::string line;
  uint8_t key = 0;
  const std::vector<std::pair<const char*, std::function<void(LineConsole&)>>> waits = {
      {"line read", [&](LineConsole& c) { LineReadLine(c, 10, line); }},
      {"key read", [&](LineConsole& c) { LineReadKey(c, key); }},
      {"delay", [&](LineConsole& c) { LineDelay(c, 50); }},
  };
  for (const bool duringTheRead : {true, false}) {
    for (const auto& [what, wait] : waits) {
      SCOPED_TRACE(std::string(what) + (duringTheRead ? ", during the read" : ", before it"));
      // A delay reads no input, so it cannot meet a hang-up that sits in the fed data; it is tried
      // with the pending flag alone.
      if (duringTheRead && std::string(what) == "delay") continue;
      TestLineBackend in;
      if (duringTheRead) in.FeedHangUp(); else in.hangUpPending = true;
      in.FeedLine("never");
      Dos dos;
      int closed = 0;
      dos.hangUpHooks.push_back([&] { ++closed; });
      LineConsole lc{&in, &clock};
      // The hooks belong to the Dos object, so the console needs this pointer to reach them.
      lc.dos = &dos;
      bool returned = false;
      const int status = RunLineProgram(lc, [&] {
        wait(lc);
        returned = true;
        return 3;
      });
      EXPECT_EQ(status, 0);
      EXPECT_FALSE(returned);
      EXPECT_EQ(closed, 1);
      EXPECT_EQ(in.output, "");
    }
  }
}

}  // namespace
}  // namespace tf
