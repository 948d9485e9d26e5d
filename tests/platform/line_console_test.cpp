// The line console's code page, hang-ups and scripted keys (its lines and breaks are
// tested with JRNLINFO, its first user).
#include "platform/dos/line_console.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "platform/dos/dos.h"

namespace tf {
namespace {

// The exit status of a console call that ends the program, or nothing.
template <typename Call>
std::optional<int> EndOf(Call call) {
  try {
    call();
  } catch (const ProgramEnd& end) {
    return end.code;
  }
  return std::nullopt;
}

TEST(LineConsoleCodePageTest, HighBytesAreUtf8OnlyWhenTheBackendWritesUtf8) {
  // 254 small square U+25A0, 196 box line U+2500, 129 u-umlaut U+00FC; bytes below
  // 128, bell and line end among them, go out as they are.
  const std::string text = "\a\xFE  5\xC4\x81\n";
  struct Case {
    bool utf8;
    std::string output;
  };
  for (const Case& c : {Case{true, "\a\xE2\x96\xA0  5\xE2\x94\x80\xC3\xBC\n"}, Case{false, text}}) {
    TestLineBackend backend;
    backend.utf8 = c.utf8;
    LineConsole console{&backend, nullptr};
    LineWrite(console, "ab\xFE");
    EXPECT_EQ(console.column, 4);  // one column a character, whatever its bytes
    backend.output.clear();
    LineWrite(console, text);
    EXPECT_EQ(backend.output, c.output) << c.utf8;
  }
}

TEST(LineConsoleCodePageTest, TheLocaleDecides) {
  const char* saved = std::getenv("LC_ALL");
  const std::string savedValue = saved != nullptr ? saved : "";
  struct Case {
    const char* locale;
    bool utf8;
  };
  for (const Case& c : {Case{"C.UTF-8", true}, Case{"C", false}, Case{"POSIX", false}}) {
    setenv("LC_ALL", c.locale, 1);
    StdioLineBackend backend;
    EXPECT_EQ(backend.WritesUtf8(), c.utf8) << c.locale;
  }
  if (saved != nullptr) {
    setenv("LC_ALL", savedValue.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
}

TEST(LineConsoleHangUpTest, AHangUpAtAWaitEndsAtOnceAsAnOrderlyEnd) {
  {
    TestLineBackend backend;
    LineConsole console{&backend, nullptr};
    backend.FeedBytes("x");
    backend.FeedHangUp();
    backend.FeedBytes("y");
    uint8_t key = 0;
    EXPECT_EQ(LineReadKey(console, key), LineStatus::Read);
    EXPECT_EQ(key, 'x');
    EXPECT_EQ(EndOf([&] { LineReadKey(console, key); }), HangUpExitStatus);
    EXPECT_EQ(backend.output, "");  // nothing is echoed for it, unlike a break
  }
  // Noted outside a wait: the next wait of any kind acts before reading.
  TestLineBackend backend;
  backend.hangUpPending = true;
  backend.FeedLine("line");
  LineConsole console{&backend, nullptr};
  uint8_t key = 0;
  std::string line;
  EXPECT_EQ(EndOf([&] { LineReadKey(console, key); }), 0);
  EXPECT_EQ(EndOf([&] { LineReadLine(console, 10, line); }), 0);
  EXPECT_EQ(EndOf([&] { LineDelay(console, 10); }), 0);
  EXPECT_EQ(backend.keyReads, 0);
}

TEST(LineConsoleKeysTest, ScriptedKeysComeInsteadOfTheInput) {
  TestLineBackend backend;
  backend.FeedBytes("input");
  ScriptKeyboard script(ParseKeyScript("a{F1}{ENTER}"));
  LineConsole console{&backend, nullptr};
  console.keys = &script;
  std::vector<int> keys;
  uint8_t key = 0;
  while (LineReadKey(console, key) == LineStatus::Read) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<int>{'a', 0, 59, 13}));
  EXPECT_EQ(backend.keyReads, 0);
}

TEST(LineConsoleScreenTest, ClearingTheScreenIsForATerminalOnly) {
  for (bool terminal : {false, true}) {
    TestLineBackend backend;
    backend.terminal = terminal;
    LineConsole console{&backend, nullptr};
    LineWrite(console, "abc");
    LineClearScreen(console);
    EXPECT_EQ(console.column, 1);
    EXPECT_EQ(backend.output, terminal ? "abc\x1b[H\x1b[2J" : "abc");
  }
}

}  // namespace
}  // namespace tf
