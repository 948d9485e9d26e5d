/*
 * Checks key input, program end and timing on the simulated machine of TestDos. Keys are queued
 * first and read byte by byte; when they run out, the wait runs the hang-up hooks and unwinds to
 * RunToEnd, which turns the way the program ended into a status.
 */
#include <gtest/gtest.h>

#include "tests/support/test_dos.h"

namespace tf {
namespace {

// A function key arrives as two bytes, 0 and then its scan code, 60 for F2. Each read presents the
// screen, the second byte's included, hence two more presents.
TEST(DosKeysTest, KeysArriveAndTheScreenIsPresentedBeforeEachWait) {
  TestDos t;
  t.Keys("a{F2}");
  EXPECT_TRUE(KeyPressed(t.dos));
  EXPECT_EQ(ReadKeyByte(t.dos), 'a');
  int before = t.display.presents;
  EXPECT_EQ(ReadKeyByte(t.dos), 0);
  EXPECT_EQ(ReadKeyByte(t.dos), 60);
  EXPECT_EQ(t.display.presents, before + 2);
  EXPECT_FALSE(KeyPressed(t.dos));
}

// A hook that waits for a key or ends the program is cut short at that point, but the hooks after
// it still run. EndProgram(4) inside a hook does not change the status, which stays 0.
TEST(DosKeysTest, NoKeysLeftRunsTheHangUpHooksOnceAndEndsWithZero) {
  TestDos t;
  std::vector<std::string> ran;
  t.dos.hangUpHooks.push_back([&] { ran.push_back("store"); });
  t.dos.hangUpHooks.push_back([&] {
    ran.push_back("waits");
    ReadKeyByte(t.dos);  // ends again from inside a hook: must not loop
    ran.push_back("not reached");
  });
  t.dos.hangUpHooks.push_back([&] {
    ran.push_back("exits");
    EndProgram(4);
  });
  t.dos.hangUpHooks.push_back([&] { ran.push_back("journal"); });
  t.Keys("x");
  int status = RunToEnd(t.dos, [&] {
    EXPECT_EQ(ReadKeyByte(t.dos), 'x');
    ReadKeyByte(t.dos);
    ADD_FAILURE() << "the key wait returned";
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ran, (std::vector<std::string>{"store", "waits", "exits", "journal"}));
  EXPECT_TRUE(t.dos.hangUpHandled);
  // The hooks have had their one run, so neither a direct call nor another key wait repeats them.
  RunHangUpHooks(t.dos);
  EXPECT_EQ(ran.size(), 4u);
  EXPECT_EQ(RunToEnd(t.dos, [&] { ReadKeyByte(t.dos); }), 0);
  EXPECT_EQ(ran.size(), 4u);
}

TEST(DosKeysTest, EndProgramAndANormalReturn) {
  TestDos t;
  EXPECT_EQ(RunToEnd(t.dos, [] { EndProgram(3); }), 3);
  // A normal return gives -1, which keeps it apart from a status passed to EndProgram.
  EXPECT_EQ(RunToEnd(t.dos, [] {}), -1);
}

TEST(DosTimeTest, TonesAndDelaysTakeTheirTimeFromTheClock) {
  TestDos t;
  DosDateTime start = t.clock.Now();
  SoundTone(t.dos, 456, 200);
  SoundTone(t.dos, 50, 100);
  Delay(t.dos, 700);
  ASSERT_EQ(t.speaker.tones.size(), 2u);
  EXPECT_EQ(t.speaker.tones[0].frequency, 456);
  EXPECT_EQ(t.speaker.tones[0].milliseconds, 200);
  EXPECT_EQ(t.speaker.tones[1].frequency, 50);
  DosDateTime now = t.clock.Now();
  // 200 + 100 + 700 ms make exactly one second, so the hundredths are unchanged. The subtraction
  // needs a start that is not at second 59.
  EXPECT_EQ(now.second - start.second, 1);
  EXPECT_EQ(now.hundredths, start.hundredths);
}

}  // namespace
}  // namespace tf
