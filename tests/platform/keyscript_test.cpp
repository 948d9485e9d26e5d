/*
 * Checks the small language in which key presses are scripted, and the keyboard that plays them.
 * ParseKeyScript turns text into key bytes and, on request, a list of holds; ScriptKeyboard takes
 * both and hands the bytes out one at a time. KeyWaiting is the poll and ReadKeyByte the wait, and
 * the holds matter because the two treat them differently.
 */
#include <gtest/gtest.h>

#include "platform/dos/devices.h"

namespace tf {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(KeyScriptTest, NamedKeysGiveThePcCodes) {
  // Keys without a character give two bytes, a 0 and then the key's code: {UP} is 0, 72. Function
  // keys run from 59, so {f5} is 0, 63; control letters count from 1, so {CTRL-Y} is 25.
  struct Case {
    const char* script;
    Bytes keys;
  } cases[] = {
      {"12{ENTER}{ESC}y", {'1', '2', 13, 27, 'y'}},
      {"{BS}{TAB}{SPACE}", {8, 9, 32}},
      {"{UP}{DOWN}{LEFT}{RIGHT}", {0, 72, 0, 80, 0, 75, 0, 77}},
      {"{HOME}{END}{PGUP}{PGDN}{INS}{DEL}", {0, 71, 0, 79, 0, 73, 0, 81, 0, 82, 0, 83}},
      {"{F1}{F2}{F10}", {0, 59, 0, 60, 0, 68}},
      {"{CTRL-A}{CTRL-Y}{CTRL-Z}", {1, 25, 26}},
      {"{enter}{f5}", {13, 0, 63}},
      {"a{{b}c", {'a', '{', 'b', '}', 'c'}},
      {"ab\ncd\r\nef\n", {'a', 'b', 'c', 'd', 'e', 'f'}},
      {"# a comment {NOPE}\nx\n  # not a comment\n#\ny", {'x', ' ', ' ', '#', ' ', 'n', 'o', 't', ' ', 'a', ' ', 'c', 'o',
                                                        'm', 'm', 'e', 'n', 't', 'y'}},
      {"x#y", {'x', '#', 'y'}},
      {"", {}},
  };
  for (const Case& c : cases) {
    // Starts filled to show that a good script clears an old message.
    std::string error = "stale";
    EXPECT_EQ(ParseKeyScript(c.script, &error), c.keys) << c.script;
    EXPECT_EQ(error, "") << c.script;
  }
}

TEST(KeyScriptTest, BadNamesSetTheErrorAndKeepTheKeysBefore) {
  struct Case {
    const char* script;
    Bytes before;
  } cases[] = {
      {"ab{NOPE}c", {'a', 'b'}},
      {"{F11}", {}},
      {"{F0}", {}},
      {"{CTRL-1}", {}},
      {"{}", {}},
      {"x{ENTER", {'x'}},
      {"x{ENT\nER}", {'x'}},
  };
  for (const Case& c : cases) {
    std::string error;
    // Parsing stops at the bad name: ab{NOPE}c yields a and b, and the c after it is lost.
    EXPECT_EQ(ParseKeyScript(c.script, &error), c.before) << c.script;
    EXPECT_NE(error, "") << c.script;
  }
}

TEST(KeyScriptTest, ScriptKeyboardEndsWhenTheKeysRunOut) {
  ScriptKeyboard k(ParseKeyScript("a{UP}"));
  EXPECT_TRUE(k.KeyWaiting());
  EXPECT_EQ(k.ReadKeyByte(), 'a');
  EXPECT_EQ(k.ReadKeyByte(), 0);
  EXPECT_EQ(k.ReadKeyByte(), 72);
  EXPECT_FALSE(k.KeyWaiting());
  // An empty script answers KeyEnd, but that is not final: keys appended later are read as usual.
  EXPECT_EQ(k.ReadKeyByte(), KeyEnd);
  k.Append(ParseKeyScript("{ESC}"));
  EXPECT_EQ(k.ReadKeyByte(), 27);
}

TEST(KeyScriptTest, WaitTypesNothingAndMarksWhereTheKeysAreNotTypedAhead) {
  std::vector<size_t> holds;
  std::string error;
  EXPECT_EQ(ParseKeyScript("2{ENTER}{WAIT}{wait}y{ESC}{WAIT}", &error, &holds), (Bytes{'2', 13, 'y', 27}));
  EXPECT_EQ(error, "");
  // A hold is the number of key bytes before it. Both waits after 2 and Enter stand at 2, and the
  // last one stands at 4, behind the final key.
  EXPECT_EQ(holds, (std::vector<size_t>{2, 2, 4}));
  EXPECT_EQ(ParseKeyScript("a{WAIT}b"), (Bytes{'a', 'b'}));  // without a list the hold is dropped
}

// A printout polls between its lines and throws a typed key away; behind a hold the
// key is there only for the next wait.
TEST(KeyScriptTest, PollsDoNotSeeTheKeysBehindAHoldUntilAWaitPassesIt) {
  std::vector<size_t> holds;
  const Bytes keys = ParseKeyScript("a{WAIT}{ESC}y", nullptr, &holds);
  ScriptKeyboard k(keys, holds);
  EXPECT_TRUE(k.KeyWaiting());
  EXPECT_EQ(k.ReadKeyByte(), 'a');
  // Polling does not use the hold up, however often it is done; the read below passes it, and then
  // y is visible to polls as well.
  for (int poll = 0; poll < 3; ++poll) EXPECT_FALSE(k.KeyWaiting());
  EXPECT_EQ(k.ReadKeyByte(), 27);
  EXPECT_TRUE(k.KeyWaiting());
  EXPECT_EQ(k.ReadKeyByte(), 'y');
  EXPECT_EQ(k.ReadKeyByte(), KeyEnd);

  // Appended keys bring their holds along, counted from where they were appended.
  ScriptKeyboard more({'x'});
  std::vector<size_t> moreHolds;
  const Bytes moreKeys = ParseKeyScript("{WAIT}z", nullptr, &moreHolds);
  // The hold is 0 in its own list but lands behind the x already queued, so x is read first and
  // the poll then finds nothing.
  more.Append(moreKeys, moreHolds);
  EXPECT_EQ(more.ReadKeyByte(), 'x');
  EXPECT_FALSE(more.KeyWaiting());
  EXPECT_EQ(more.ReadKeyByte(), 'z');
}

}  // namespace
}  // namespace tf
