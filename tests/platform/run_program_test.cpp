// RunProgram in script mode, in process: the settings it takes from the environment.
#include <gtest/gtest.h>

#include "platform/host/run_program.h"
#include "tests/support/test_dos.h"

namespace tf {
namespace {

// Sets environment variables for one test and puts the old values back.
class Environment {
 public:
  // The old value is saved before the overwrite; the other way round, the test's own value would
  // be put back.
  void Set(const std::string& name, const std::string& value) {
    Remember(name);
    ::setenv(name.c_str(), value.c_str(), 1);
  }
  // A variable that did not exist before is removed again, since getenv tells an unset variable
  // from an empty one.
  ~Environment() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }

 private:
  void Remember(const std::string& name) {
    // Only the value from before the first Set of a name counts. A second entry would hold the
    // test's own value and, restored later in the loop, would win.
    for (const auto& s : saved_) {
      if (s.first == name) return;
    }
    const char* old = std::getenv(name.c_str());
    // The text is copied because a later setenv may invalidate the pointer from getenv; nullopt
    // records that the variable was unset.
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

class RunProgramTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"DOS_KEYS", "DOS_SCREEN", "DOS_CLOCK", "DOS_DISPLAY", "DOS_SOUND", "DOS_LPT1",
                             "DOS_DRIVE_C", "DOS_DRIVE_D"}) {
      // This Set is here to record the caller's value for the destructor; the unsetenv after it
      // leaves the variable truly absent.
      env.Set(name, "");
      ::unsetenv(name);
    }
    WriteHostFile(dir.File("keys.txt"), "# two keys\nA{ENTER}\n");
    env.Set("DOS_KEYS", dir.File("keys.txt"));
  }
  // Declared before env and so destroyed after it: the variables naming files in this directory
  // are restored first.
  TempDir dir;
  Environment env;
};

TEST_F(RunProgramTest, ScriptKeysThenTheEndAsAHangUpAndTheLastScreenWritten) {
  env.Set("DOS_SCREEN", dir.File("screen.txt"));
  std::vector<int> keys;
  bool hookRan = false;
  int status = RunProgram([&](Dos& dos) {
    dos.hangUpHooks.push_back([&] { hookRan = true; });
    GotoXY(dos.screen, 3, 2);
    WriteText(dos.screen, "\xC9\xCD\xBB READY");
    // The loop has no exit of its own. After A and Enter the script is used up, and the next read
    // ends the run as a hang-up instead of returning.
    for (;;) keys.push_back(ReadKeyByte(dos));
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(keys, (std::vector<int>{'A', 13}));
  EXPECT_TRUE(hookRan);
  // Column 3 of row 2 gives one empty line and two spaces, and the three box bytes come out as
  // UTF-8. The newlines, 1 + 1 + 23, make 25 rows without trailing blanks.
  std::string expected = "\n  ╔═╗ READY\n" + std::string(23, '\n');
  EXPECT_EQ(ReadHostFile(dir.File("screen.txt")), expected);
}

TEST_F(RunProgramTest, TheProgramsEndGivesTheStatus) {
  EXPECT_EQ(RunProgram([](Dos&) { EndProgram(5); }), 5);
  EXPECT_EQ(RunProgram([](Dos&) {}), 0);
  // An exception that escapes the program becomes status 1 and does not reach the caller.
  EXPECT_EQ(RunProgram([](Dos&) { throw std::runtime_error("broken"); }), 1);
}

TEST_F(RunProgramTest, SettingsChooseTheBackends) {
  std::string d = dir.File("d");
  ::mkdir(d.c_str(), 0755);
  WriteHostFile(d + "/ledger.tfd", "on D");
  env.Set("DOS_DRIVE_D", d);
  env.Set("DOS_CLOCK", "1994-07-01T08:30:00");
  env.Set("DOS_DISPLAY", "mono");
  env.Set("DOS_LPT1", dir.File("printed.prn"));
  int status = RunProgram([&](Dos& dos) {
    DosDateTime now = dos.clock->Now();
    EXPECT_EQ(now.year, 1994);
    // 1 July 1994 was a Friday, which is 5 when Sunday is 0.
    EXPECT_EQ(now.dayOfWeek, 5);
    Delay(dos, 60000);  // virtual: returns at once
    // 08:30:00 plus 60000 milliseconds is 08:31:00.
    EXPECT_EQ(dos.clock->Now().minute, 31);
    EXPECT_TRUE(dos.display->IsMonochrome());
    FileHandle h;
    // The name in capitals must find ledger.tfd, which is in small letters on the host.
    EXPECT_TRUE(DosOpen(dos, "D:LEDGER.TFD", OpenMode::ReadOnly, h).ok());
    DosClose(dos, h);
    EXPECT_EQ(DosOpen(dos, "E:LEDGER.TFD", OpenMode::ReadOnly, h).code, DosInvalidDrive);
    EXPECT_TRUE(PrinterWrite(dos, "REPORT\f").ok());
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadHostFile(dir.File("printed.prn")), "REPORT\f");
}

TEST_F(RunProgramTest, SettingsThatCannotBeUsedStopBeforeTheProgramRuns) {
  struct Case {
    const char* name;
    std::string value;
  } cases[] = {
      {"DOS_CLOCK", "1994-07-01 08:30"},
      {"DOS_CLOCK", "1994-02-30T00:00:00"},
      {"DOS_KEYS", dir.File("no-such-keys.txt")},
      {"DOS_KEYS", dir.File("bad-keys.txt")},
      {"DOS_DISPLAY", "purple"},
      {"DOS_SOUND", "loud"},
  };
  // This file can be read, so what is refused is the unknown key name in it.
  WriteHostFile(dir.File("bad-keys.txt"), "ab{ENTRE}");
  for (const Case& c : cases) {
    // Lives for one pass, so each case spoils a single setting: DOS_KEYS is back to the good
    // script before the next case begins.
    Environment one;
    one.Set(c.name, c.value);
    bool ran = false;
    testing::internal::CaptureStderr();
    int status = RunProgram([&](Dos&) { ran = true; });
    std::string message = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 2) << c.name << "=" << c.value;
    EXPECT_FALSE(ran) << c.name << "=" << c.value;
    EXPECT_NE(message.find(c.name), std::string::npos) << message;
  }
}

TEST_F(RunProgramTest, AKeyScriptOrClockThatCannotBeUsedIsRefusedSayingWhy) {
  ::mkdir(dir.File("keys-folder").c_str(), 0755);
  // The clock values lie just outside the range on either side: the first second of 2100 and the
  // last of 1979.
  struct Case {
    const char* name;
    std::string value;
    std::string message;
  } cases[] = {
      {"DOS_KEYS", dir.File("keys-folder"), "cannot read the key script: Is a directory"},
      {"DOS_KEYS", dir.File("no-such-keys.txt"), "cannot read the key script: No such file or directory"},
      {"DOS_CLOCK", "2100-01-01T00:00:00", "the clock holds the years 1980 to 2099 only"},
      {"DOS_CLOCK", "1979-12-31T23:59:59", "the clock holds the years 1980 to 2099 only"},
  };
  for (const Case& c : cases) {
    Environment one;
    one.Set(c.name, c.value);
    bool ran = false;
    testing::internal::CaptureStderr();
    const int status = RunProgram([&](Dos&) { ran = true; });
    const std::string message = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 2) << c.value;
    EXPECT_FALSE(ran) << c.value;
    EXPECT_EQ(message, std::string(c.name) + "=" + c.value + ": " + c.message + "\n");
  }
}

}  // namespace
}  // namespace tf
