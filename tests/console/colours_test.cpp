// The CHANGE COLORS dialog and CONFIG.TFD.
#include "console/colours.h"
#include "tests/console/console_rig.h"

namespace tf {
namespace {

// Columns count from 1, so text at column 22 follows 21 blanks.
std::string At(int column, std::string_view text) { return std::string(size_t(column - 1), ' ') + std::string(text); }

// CONFIG.TFD as it must be written: two little-endian colours, the drive as counted
// text, zeros after.
std::string ConfigBytesOf(int background, int text, char drive) {
  // The high bytes of both colours, at 1 and 3, stay zero from the fill; byte 4 is the length of
  // the one-letter drive.
  std::string bytes(128, '\0');
  bytes[0] = char(background);
  bytes[2] = char(text);
  bytes[4] = 1;
  bytes[5] = drive;
  return bytes;
}

// DetectDisplay runs first because the tests count on its starting colours: text 7 on background
// 1, or 7 on 0 for monochrome. The drive is set so that the written file can be seen to keep it.
struct ColourRig : ConsoleRig {
  explicit ColourRig(bool monochrome = false) : ConsoleRig(monochrome) {
    DetectDisplay(c);
    config.dataDrive = "D";
  }
  int Change(std::string_view keys) {
    return Run(keys, [&] { ChangeColours(c, config); });
  }
  ConfigRecord config;
};

TEST(ShowColourScreen, DrawsTheChoicesInTheCurrentColours) {
  ColourRig r;
  ShowColourScreen(r.c);
  EXPECT_EQ(r.t.RowText(1), At(34, "CHANGE COLORS"));
  EXPECT_EQ(r.t.RowText(2), "");
  EXPECT_EQ(r.t.RowText(3), At(22, "Please enter your choice of colors or"));
  EXPECT_EQ(r.t.RowText(4), At(22, "press ESC to cancel."));
  EXPECT_EQ(r.t.RowText(6), At(22, "DARK COLORS       BRIGHT COLORS"));
  EXPECT_EQ(r.t.RowText(7), At(22, "--------------    -------------------"));
  EXPECT_EQ(r.t.RowText(8), At(22, "0 - Black         8  - Dark Grey"));
  EXPECT_EQ(r.t.RowText(11), At(22, "3 - Cyan          11 - Bright Cyan"));
  EXPECT_EQ(r.t.RowText(15), At(22, "7 - Light Grey    15 - White"));
  EXPECT_EQ(r.t.RowText(17), At(22, "This is reverse video"));
  EXPECT_EQ(r.t.RowText(18), At(22, "This is emphasized"));
  EXPECT_EQ(r.t.RowText(20), At(28, "Background color (0-7):") + " 1");
  EXPECT_EQ(r.t.RowText(21), At(28, "Text color (0-15):") + std::string(5, ' ') + " 7");
  // An attribute is background * 16 + text, so 0x17 is 7 on 1 and reverse video swaps it to 0x71.
  // The 21 letters fill columns 22 to 42, and both ends are checked.
  EXPECT_EQ(r.t.AttrAt(22, 17), 0x71);
  EXPECT_EQ(r.t.AttrAt(42, 17), 0x71);
  // Emphasis adds 8 to the text colour: 7 becomes 15, giving 0x1F.
  EXPECT_EQ(r.t.AttrAt(22, 18), 0x1F);
  EXPECT_EQ(r.t.AttrAt(22, 15), 0x17);
  EXPECT_EQ(r.t.AttrAt(80, 25), 0x17);  // cleared in the current colours
}

TEST(ChangeColours, ConfirmedNewColoursAreAppliedAndWritten) {
  ColourRig r;
  // A leftover step that must not survive; the dialog is expected to leave 1.
  r.c.fieldStep = 9;
  // The fields come filled with the current colours, so {BS} removes the old digit before the new
  // one is typed. Y answers without Enter.
  EXPECT_EQ(r.Change("{BS}4{ENTER}{BS}14{ENTER}Y"), -1);
  EXPECT_EQ(r.c.backgroundColour, 4);
  EXPECT_EQ(r.c.textColour, 14);
  EXPECT_EQ(r.t.dos.screen.textAttr, 0x4E);
  EXPECT_EQ(r.t.dos.screen.border, 4);
  EXPECT_EQ(r.c.fieldStep, 1);
  EXPECT_EQ(r.config.backgroundColour, 4);
  EXPECT_EQ(r.config.textColour, 14);
  EXPECT_EQ(r.t.FileBytes("CONFIG.TFD"), ConfigBytesOf(4, 14, 'D'));
  EXPECT_TRUE(r.Sounds().empty());
  EXPECT_EQ(r.t.RowText(23), "");
  EXPECT_EQ(r.t.AttrAt(1, 1), 0x4E);  // the whole screen was drawn again in them
}

TEST(ChangeColours, AsksOnTheScreenInTheTriedColours) {
  ColourRig r;
  // The script stops at the question, so the dialog is still open and the screen can be examined
  // as the user would see it.
  EXPECT_EQ(r.Change("{BS}2{ENTER}{ENTER}"), 0);
  EXPECT_EQ(r.t.RowText(23), At(28, "Is this OK? (Y/N)") + std::string(5, ' ') + "NO");
  // The 17-character question starts at 28 and five blanks follow, which puts the N of NO in
  // column 50.
  EXPECT_EQ(r.Cursor(), std::make_pair(50, 23));
  EXPECT_EQ(r.t.AttrAt(1, 1), 0x27);
  EXPECT_EQ(r.t.RowText(20), At(28, "Background color (0-7):") + " 2");
}

TEST(ChangeColours, NoOrEnterAtTheQuestionGoesBackToTheBackground) {
  // The answer starts as NO, so Enter or the down arrow refuses just as N does.
  for (const char* answer : {"N", "{ENTER}", "{DOWN}"}) {
    SCOPED_TRACE(answer);
    ColourRig r;
    EXPECT_EQ(r.Change(std::string("{BS}2{ENTER}{ENTER}") + answer), 0);
    EXPECT_EQ(r.c.fieldStep, 1);
    EXPECT_EQ(r.Cursor(), std::make_pair(53, 20));  // after the "2" of the background field
    // Refusing keeps the tried colours on the screen, 2 * 16 + 7 = 0x27, but writes nothing.
    EXPECT_EQ(r.t.dos.screen.textAttr, 0x27);
    EXPECT_EQ(r.t.RowText(23), "");
    EXPECT_FALSE(HostFileExists(r.t.File("CONFIG.TFD")));
  }
}

TEST(ChangeColours, UpFromTheQuestionReturnsToTheTextColour) {
  ColourRig r;
  EXPECT_EQ(r.Change("{ENTER}{ENTER}{UP}"), 0);
  EXPECT_EQ(r.c.fieldStep, 2);
  // Column 52 is where the 7 of the text colour stands.
  EXPECT_EQ(r.Cursor(), std::make_pair(52, 21));
}

TEST(ChangeColours, OutOfRangeColoursAreRefusedWithTheErrorBeep) {
  struct Case { const char* keys; int16_t background, text; int beeps; };
  // In the first row, 8 is above 7, so Enter beeps and stays in the field; {BS}2 replaces it, two
  // Enters move on with text 7 kept, and Y confirms. The second row shows that the up arrow checks
  // the background as well.
  const Case cases[] = {
      {"{BS}8{ENTER}{BS}2{ENTER}{ENTER}Y", 2, 7, 1},
      {"{BS}9{UP}{BS}3{ENTER}{ENTER}Y", 3, 7, 1},
      // Text colour 16 is refused on moving on, not on the up arrow.
      {"{ENTER}{BS}16{ENTER}{BS}{BS}12{ENTER}Y", 1, 12, 1},
      {"{ENTER}{BS}16{UP}{ENTER}{BS}{BS}15{ENTER}Y", 1, 15, 0},
      {"{BS}7{ENTER}{ENTER}Y", 7, 7, 0},  // equal colours are a valid pair
      {"{BS}0{ENTER}{BS}0{ENTER}Y", 0, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.keys);
    ColourRig r;
    EXPECT_EQ(r.Change(k.keys), -1);
    EXPECT_EQ(r.c.backgroundColour, k.background);
    EXPECT_EQ(r.c.textColour, k.text);
    // Comparing the whole list also proves that no other sound was made.
    EXPECT_EQ(r.Sounds(), std::vector<Sound>(size_t(k.beeps), Beep));
    EXPECT_EQ(r.t.FileBytes("CONFIG.TFD"), ConfigBytesOf(k.background, k.text, 'D'));
  }
}

TEST(ChangeColours, AnInvalidTextColourKeepsTheFieldAfterTheBeep) {
  ColourRig r;
  // The script ends right after the refusal, so the step and cursor show where the user is left.
  EXPECT_EQ(r.Change("{ENTER}{BS}16{ENTER}"), 0);
  EXPECT_EQ(r.c.fieldStep, 2);
  EXPECT_EQ(r.Cursor(), std::make_pair(53, 21));
  EXPECT_EQ(r.Sounds(), std::vector<Sound>{Beep});
}

// Esc is tried at once, in the middle of a field, at the question with new colours showing, after
// a No, and after a refused value.
TEST(ChangeColours, EscRestoresTheColoursEvenAfterTryingThemOut) {
  for (const char* keys : {"{ESC}", "{BS}3{ESC}", "{BS}3{ENTER}{BS}{BS}11{ENTER}{ESC}",
                           "{BS}3{ENTER}{ENTER}N{ESC}", "{BS}9{ENTER}{ESC}"}) {
    SCOPED_TRACE(keys);
    ColourRig r;
    EXPECT_EQ(r.Change(keys), -1);
    EXPECT_EQ(r.c.backgroundColour, 1);
    EXPECT_EQ(r.c.textColour, 7);
    // The screen is checked besides the console's fields, since trying colours out changes it too.
    EXPECT_EQ(r.t.dos.screen.textAttr, 0x17);
    EXPECT_EQ(r.t.dos.screen.border, 1);
    EXPECT_EQ(r.c.fieldStep, 1);
    EXPECT_EQ(r.config.backgroundColour, 1);
    EXPECT_FALSE(HostFileExists(r.t.File("CONFIG.TFD")));
  }
}

TEST(ChangeColours, TheSameColoursDoNotRewriteTheFile) {
  // The second script goes to 2 and back to 1, so the final pair is compared with the colours at
  // entry, not with those last tried.
  for (const char* keys : {"{ENTER}{ENTER}Y", "{BS}2{ENTER}{ENTER}N{BS}1{ENTER}{ENTER}Y"}) {
    SCOPED_TRACE(keys);
    ColourRig r;
    // The filler differs from what a configuration write would produce, so any rewrite would show.
    const std::string before(128, 'Z');
    WriteHostFile(r.t.File("CONFIG.TFD"), before);
    EXPECT_EQ(r.Change(keys), -1);
    EXPECT_EQ(r.t.FileBytes("CONFIG.TFD"), before);
    EXPECT_EQ(r.c.fieldStep, 1);
  }
}

TEST(ChangeColours, AMonochromeDisplayOnlyShowsTheRefusal) {
  // The first rig gets no keys, so the refusal is still on the screen to be read; the second
  // presses Esc to see what is left behind.
  ColourRig waiting(true);
  EXPECT_EQ(waiting.Change(""), 0);
  EXPECT_EQ(waiting.t.RowText(23), At(16, "YOU CANNOT CHANGE COLORS ON A MONOCHROME MONITOR"));
  EXPECT_EQ(waiting.t.RowText(1), At(34, "CHANGE COLORS"));

  ColourRig r(true);
  // Unlike a normal run, the refusal leaves the step alone, so the 9 must still be there.
  r.c.fieldStep = 9;
  EXPECT_EQ(r.Change("{ESC}"), -1);
  EXPECT_EQ(r.c.fieldStep, 9);
  EXPECT_EQ(r.Sounds(), std::vector<Sound>{Beep});
  EXPECT_EQ(r.c.backgroundColour, 0);
  EXPECT_EQ(r.c.textColour, 7);
  EXPECT_FALSE(HostFileExists(r.t.File("CONFIG.TFD")));
}

TEST(ChangeColours, AFailedWriteEndsTheProgramNamingTheError) {
  ColourRig r;
  // Creating the file fails with code 5, which becomes the program's exit status and appears in
  // the message.
  r.t.files->FailNth(FaultInjectingFileSystem::Op::Create, "CONFIG.TFD", 1, DosResult{DosAccessDenied});
  EXPECT_EQ(r.Change("{BS}2{ENTER}{ENTER}Y"), 5);
  EXPECT_EQ(r.t.RowText(24), "Runtime error 5: I/O error on CONFIG.TFD");
  EXPECT_EQ(r.Sounds(), std::vector<Sound>{Beep});

  ColourRig shortWrite;
  // Here the file is created but writing to it fails, so the status is 101 instead.
  shortWrite.t.files->FailNth(FaultInjectingFileSystem::Op::Write, "CONFIG.TFD", 1, DosResult{DosDiskWriteError});
  EXPECT_EQ(shortWrite.Change("{BS}2{ENTER}{ENTER}Y"), 101);
  EXPECT_EQ(shortWrite.t.RowText(24), "Runtime error 101: I/O error on CONFIG.TFD");
}

TEST(WriteConfigFile, WritesTheWholeRecord) {
  ColourRig r;
  // A record apart from the rig's own, with another drive, shows that the bytes come from the
  // argument.
  ConfigRecord config{3, 12, "A"};
  EXPECT_EQ(WriteConfigFile(r.c, config), 0);
  EXPECT_EQ(r.t.FileBytes("CONFIG.TFD"), ConfigBytesOf(3, 12, 'A'));
  // Called directly, the function returns the code and leaves ending the program to its caller.
  // The count of 1 runs from this point, so the successful write above does not use it up.
  r.t.files->FailNth(FaultInjectingFileSystem::Op::Create, "CONFIG.TFD", 1, DosResult{DosAccessDenied});
  EXPECT_EQ(WriteConfigFile(r.c, config), DosAccessDenied);
  r.t.files->FailNth(FaultInjectingFileSystem::Op::Write, "CONFIG.TFD", 1, DosResult{DosDiskWriteError});
  EXPECT_EQ(WriteConfigFile(r.c, config), DosDiskWriteError);
}

}  // namespace
}  // namespace tf
