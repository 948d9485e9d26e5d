#include <gtest/gtest.h>

#include "platform/devices.h"

namespace tf {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(KeyScriptTest, NamedKeysGiveThePcCodes) {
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
  EXPECT_EQ(k.ReadKeyByte(), KeyEnd);
  k.Append(ParseKeyScript("{ESC}"));
  EXPECT_EQ(k.ReadKeyByte(), 27);
}

}  // namespace
}  // namespace tf
