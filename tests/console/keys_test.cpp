// The key reader's translation and the field and screen step rules.
#include "tests/console/console_rig.h"

namespace tf {
namespace {

// Checks the path from a raw key to a step through a form. ReadEditKey turns cursor, function and
// control keys into one set of editing codes, AdvanceFieldStep turns the ending code into a field
// step, and AdvanceScreenStep derives the screen step from that. Several keys share a code, so Up,
// F3, Ctrl-K and Ctrl-E all arrive as 5.
TEST(ReadEditKey, TranslatesTheKeysOfTheTable) {
  struct Case { const char* keys; int expected; };
  const Case cases[] = {
      {"{LEFT}", 19}, {"{F5}", 19}, {"{RIGHT}", 4}, {"{F6}", 4}, {"{CTRL-L}", 4},
      {"{HOME}", 1}, {"{END}", 6}, {"{UP}", 5}, {"{F3}", 5}, {"{CTRL-K}", 5},
      {"{DOWN}", 24}, {"{F4}", 24}, {"{CTRL-J}", 24}, {"{DEL}", 7}, {"{F2}", 25},
      // Unchanged: plain keys, control keys typed directly, other extended keys.
      {"{ENTER}", 13}, {"{ESC}", 27}, {"{BS}", 8}, {"a", 'a'}, {"~", '~'},
      {"{CTRL-E}", 5}, {"{CTRL-X}", 24}, {"{CTRL-S}", 19}, {"{CTRL-D}", 4},
      {"{CTRL-A}", 1}, {"{CTRL-F}", 6}, {"{CTRL-G}", 7}, {"{CTRL-Y}", 25},
      {"{F1}", 128 + 59}, {"{F7}", 128 + 65}, {"{PGUP}", 128 + 73}, {"{PGDN}", 128 + 81},
      {"{INS}", 128 + 82},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.keys);
    ConsoleRig r;
    int key = -1;
    EXPECT_EQ(r.Run(k.keys, [&] { key = ReadEditKey(r.c); }), -1);
    EXPECT_EQ(key, k.expected);
    // An extended key is two bytes in the buffer, so a leftover would show that its second byte
    // was not read.
    EXPECT_EQ(r.t.keyboard.Remaining(), 0u);
  }
}

TEST(ReadEditKey, ExtendedScanCodeOfOneTwentyEightOrMoreIsNotShifted) {
  ConsoleRig r;
  // A zero byte announces an extended key and the scan code follows. Codes below 128 are raised by
  // 128, so 20 becomes 148, while 250 is returned unchanged.
  r.t.keyboard.Append({0, 250, 0, 20});
  std::vector<int> keys;
  EXPECT_EQ(RunToEnd(r.t.dos, [&] {
              keys.push_back(ReadEditKey(r.c));
              keys.push_back(ReadEditKey(r.c));
            }),
            -1);
  EXPECT_EQ(keys, (std::vector<int>{250, 148}));
}

TEST(AdvanceFieldStep, MovesByTheEndingKey) {
  struct Case { int16_t from; EditKey key; int16_t to; };
  const Case cases[] = {
      {3, KeyUp, 2}, {1, KeyUp, 0}, {3, KeyEnter, 4}, {3, KeyDown, 4},
      {3, KeyEsc, FieldEscape}, {3, 'x', 3},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(int(k.key));
    ConsoleRig r;
    r.c.fieldStep = k.from;
    // The 99 must be overwritten even when the key moves nothing, as with 'x'.
    r.c.previousFieldStep = 99;
    AdvanceFieldStep(r.c, k.key);
    EXPECT_EQ(r.c.fieldStep, k.to);
    EXPECT_EQ(r.c.previousFieldStep, k.from);
  }
}

TEST(AdvanceScreenStep, FollowsTheFieldStepOfTheEndedScreen) {
  struct Case { int16_t fieldStep; int16_t screenStep; int16_t expected; };
  const Case cases[] = {
      {4, 2, 3},              // left past the last field
      {FieldEscape, 2, FieldEscape},
      {0, 2, 1},              // up arrow from the first field
      {-1, 1, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.fieldStep);
    ConsoleRig r;
    r.c.fieldStep = k.fieldStep;
    r.c.screenStep = k.screenStep;
    AdvanceScreenStep(r.c);
    EXPECT_EQ(r.c.screenStep, k.expected);
    // The field step is only read here, so it still holds the ended screen's value afterwards.
    EXPECT_EQ(r.c.fieldStep, k.fieldStep);
  }
}

TEST(SetStandardTerminators, AreUpEnterDownAndEsc) {
  ConsoleRig r;
  // Key 9 is put in beforehand to show that the set is replaced, not added to.
  r.c.terminatorKeys.set(9);
  SetStandardTerminators(r.c);
  EXPECT_EQ(r.c.terminatorKeys.count(), 4u);
  for (EditKey key : {KeyUp, KeyEnter, KeyDown, KeyEsc}) EXPECT_TRUE(r.c.terminatorKeys.test(key));
}

}  // namespace
}  // namespace tf
