// Positioned writing, the error message, the pauses, tones and colours.
#include "tests/console/console_rig.h"

namespace tf {
namespace {

// Covers the output side of the console: placed text and numbers, the error message with its
// pause, the two pauses, the tones and the colours. Columns and rows count from 1 on an 80-column
// screen. ShowError builds on the same wait for the space bar as PauseForSpace, but puts the field
// step back afterwards. For the pauses, Run's status tells whether the call returned (-1) or was
// still waiting for a key (0).
TEST(WriteAt, CutsTheTextToEightyCharacters) {
  ConsoleRig r;
  // The string has 84 characters. The b lands in column 80 and the last four are dropped instead
  // of wrapping onto row 6.
  WriteAt(r.c, std::string(79, 'a') + "bcdef", 1, 5);
  EXPECT_EQ(r.t.Row(5), std::string(79, 'a') + "b");
  EXPECT_EQ(r.t.RowText(6), "");
}

TEST(WriteAt, NumbersAndAnswersArePlacedAtTheirColumn) {
  ConsoleRig r;
  WriteIntAt(r.c, 42, 5, 10, 3);
  // The width is a minimum: -1234 needs five cells and is written in full although 2 were asked
  // for.
  WriteIntAt(r.c, -1234, 2, 20, 3);
  WriteAmountAt(r.c, Real6(-1234.567), 10, 2, 30, 3);
  ShowYesNo(r.c, Unanswered, 50, 3);
  ShowYesNo(r.c, 1, 54, 3);
  ShowYesNo(r.c, 0, 58, 3);
  // "NO " is padded to three cells, 58 to 60, so the x at 61 follows after one blank.
  WriteAt(r.c, "x", 61, 3);
  EXPECT_EQ(r.t.RowText(3), std::string(9, ' ') + "   42     -1234       -1234.57" + std::string(10, ' ') +
                                "___ YES NO x");
}

TEST(ClearLineFrom, ClearsTheRestOfTheRowOnly) {
  ConsoleRig r;
  WriteAt(r.c, "abcdefgh", 1, 9);
  WriteAt(r.c, "below", 1, 10);
  ClearLineFrom(r.c, 4, 9);
  EXPECT_EQ(r.t.Row(9), "abc" + std::string(77, ' '));
  EXPECT_EQ(r.t.RowText(10), "below");
}

TEST(ShowError, CentresTheMessageOnRow23AndWaitsForSpace) {
  ConsoleRig r;
  r.c.fieldStep = 3;
  EXPECT_EQ(r.Run("", [&] { ShowError(r.c, "INVALID DAY"); }), 0);
  EXPECT_EQ(r.t.RowText(23), std::string(33, ' ') + "INVALID DAY");  // column (80 - 11) / 2
  EXPECT_EQ(r.t.RowText(24), std::string(25, ' ') + "PRESS SPACE BAR TO CONTINUE");
  EXPECT_EQ(r.Sounds(), std::vector<Sound>{Beep});
}

// Esc in the pause would otherwise leave FieldEscape behind and cancel the form. Whatever stood on
// row 23 before is not restored; the row ends up empty.
TEST(ShowError, RestoresTheFieldStepEvenAfterEsc) {
  struct Case { const char* keys; int buzzes; };
  const Case cases[] = {{" ", 0}, {"{ESC}", 0}, {"{ENTER}x{UP} ", 3}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.keys);
    ConsoleRig r;
    r.c.fieldStep = 3;
    WriteAt(r.c, "old text", 1, 23);
    EXPECT_EQ(r.Run(k.keys, [&] { ShowError(r.c, "AN ERROR"); }), -1);
    EXPECT_EQ(r.c.fieldStep, 3);
    EXPECT_EQ(r.Buzzes(), k.buzzes);
    EXPECT_EQ(r.t.RowText(23), "");
    EXPECT_EQ(r.t.RowText(24), "");
  }
}

TEST(ShowError, AnEightyCharacterMessageStartsAtTheFirstColumn) {
  ConsoleRig r;
  // The 85 characters are cut to 80. For a full row, (80 - 80) / 2 gives column 0, which does not
  // exist, so the text has to start at column 1.
  std::string message(85, 'M');
  EXPECT_EQ(r.Run("", [&] { ShowError(r.c, message); }), 0);
  EXPECT_EQ(r.t.Row(23), std::string(80, 'M'));
}

TEST(PauseForSpace, SpaceMovesOnEscCancelsOtherKeysBuzz) {
  struct Case { const char* keys; int16_t fieldStep; int buzzes; };
  const Case cases[] = {{" ", 5, 0}, {"{ESC}", FieldEscape, 0}, {"{ENTER}{DOWN}{UP}a ", 5, 4}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.keys);
    ConsoleRig r;
    r.c.fieldStep = 4;
    EXPECT_EQ(r.Run(k.keys, [&] { PauseForSpace(r.c); }), -1);
    EXPECT_EQ(r.c.fieldStep, k.fieldStep);
    EXPECT_EQ(r.c.previousFieldStep, 4);
    EXPECT_EQ(r.Buzzes(), k.buzzes);
    EXPECT_EQ(r.t.RowText(24), "");
  }
}

// Up steps back here, whereas in PauseForSpace it buzzes.
TEST(PauseOrGoBack, SpaceGoesOnUpGoesBackEscCancels) {
  struct Case { const char* keys; int16_t fieldStep; int buzzes; };
  const Case cases[] = {
      {" ", 5, 0}, {"{UP}", 3, 0}, {"{ESC}", FieldEscape, 0},
      {"{ENTER}{DOWN}x{PGDN} ", 5, 4},  // Enter and the down arrow do not go on
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.keys);
    ConsoleRig r;
    r.c.fieldStep = 4;
    EXPECT_EQ(r.Run(k.keys, [&] { PauseOrGoBack(r.c); }), -1);
    EXPECT_EQ(r.c.fieldStep, k.fieldStep);
    EXPECT_EQ(r.Buzzes(), k.buzzes);
    EXPECT_EQ(r.t.RowText(24), "");
    // Enter buzzes during the pause, yet the four standard terminators must be in force
    // afterwards, or the next field could not be ended with Enter.
    EXPECT_TRUE(r.c.terminatorKeys.test(KeyEnter));
    EXPECT_EQ(r.c.terminatorKeys.count(), 4u);
  }
  ConsoleRig waiting;
  EXPECT_EQ(waiting.Run("", [&] { PauseOrGoBack(waiting.c); }), 0);
  EXPECT_EQ(waiting.t.RowText(24), std::string(13, ' ') + "PRESS SPACE BAR TO CONTINUE OR UP-ARROW TO GO BACK");
}

TEST(Tones, HaveTheirFrequenciesAndLengths) {
  ConsoleRig r;
  ErrorBeep(r.c);
  InvalidKeyBuzz(r.c);
  AttentionChirp(r.c, 2);
  Tone(r.c, 1000, 30);
  // The pairs are frequency and length. A chirp count of 2 plays the 800 and 500 pair twice.
  EXPECT_EQ(r.Sounds(), (std::vector<Sound>{{456, 200}, {50, 100}, {800, 50}, {500, 50}, {800, 50},
                                            {500, 50}, {1000, 30}}));
}

TEST(DetectDisplay, ChoosesTheColoursOfTheDisplayKind) {
  ConsoleRig colour;
  DetectDisplay(colour.c);
  EXPECT_FALSE(colour.c.monochrome);
  EXPECT_EQ(colour.c.backgroundColour, 1);
  EXPECT_EQ(colour.c.textColour, 7);
  EXPECT_EQ(colour.c.videoSegment, 0xB800);
  // The attribute holds the background in the high four bits and the text colour in the low four:
  // 1 * 16 + 7 = 0x17. The border takes the background colour.
  EXPECT_EQ(colour.t.dos.screen.textAttr, 0x17);
  EXPECT_EQ(colour.t.dos.screen.border, 1);

  ConsoleRig mono(true);
  DetectDisplay(mono.c);
  EXPECT_TRUE(mono.c.monochrome);
  EXPECT_EQ(mono.c.backgroundColour, 0);
  EXPECT_EQ(mono.c.textColour, 7);
  EXPECT_EQ(mono.c.videoSegment, 0xB000);
  EXPECT_EQ(mono.t.dos.screen.textAttr, 0x07);
  EXPECT_EQ(mono.t.dos.screen.border, 0);
}

// Reverse swaps the two colours: text 14 keeps 6 as its low three bits, giving 0x61. Emphasis
// flips the intensity bit, so 7 brightens to 15 (0x1F) but an already bright 14 drops to 6 (0x16).
TEST(VideoAttributes, ReverseAndEmphasisFollowTheSettings) {
  struct Case { int16_t background, text; uint8_t normal, reverse, emphasis; };
  const Case cases[] = {
      {1, 7, 0x17, 0x71, 0x1F},
      {1, 14, 0x1E, 0x61, 0x16},  // reverse keeps the low three bits of the text colour
      {0, 15, 0x0F, 0x70, 0x07},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(int(k.normal));
    ConsoleRig r;
    r.c.backgroundColour = k.background;
    r.c.textColour = k.text;
    ApplyColours(r.c);
    EXPECT_EQ(r.t.dos.screen.textAttr, k.normal);
    EXPECT_EQ(r.t.dos.screen.border, k.background);
    ReverseVideo(r.c);
    EXPECT_EQ(r.t.dos.screen.textAttr, k.reverse);
    // Going back to normal between the two modes makes the emphasis start from the plain colours,
    // not from the reversed ones.
    NormalVideo(r.c);
    EXPECT_EQ(r.t.dos.screen.textAttr, k.normal);
    EmphasisOn(r.c);
    EXPECT_EQ(r.t.dos.screen.textAttr, k.emphasis);
    EmphasisOff(r.c);
    EXPECT_EQ(r.t.dos.screen.textAttr, k.normal);
  }
}

}  // namespace
}  // namespace tf
