// The DATES screen of a new ledger: its text, the order of the four dates, the
// refusals and their corrections.
#include "tests/startup/startup_rig.h"

namespace tf {
namespace {

// The keys run out while the first field waits for input, and that ends the run with 0 and leaves
// the screen standing to be read. The field being edited shows underscores, and those not yet
// reached show MM/DD/YYYY.
TEST(DatesScreen, ShowsItsTextAndFourEmptyDates) {
  TestDos t;
  EXPECT_EQ(RunStartupWith(t, " {ENTER}"), 0);
  EXPECT_EQ(t.RowText(3), ScreenLine({{33, "DATES"}}));
  EXPECT_EQ(t.RowText(6), ScreenLine({{17, "Please enter the following dates.  All four"}}));
  EXPECT_EQ(t.RowText(7), ScreenLine({{17, "dates are required.  Press ESC to cancel."}}));
  EXPECT_EQ(t.RowText(10), ScreenLine({{17, "Beginning of fiscal year:"}, {49, "__/__/____"}}));
  EXPECT_EQ(t.RowText(12), ScreenLine({{17, "Beginning of current period:"}, {49, "MM/DD/YYYY"}}));
  EXPECT_EQ(t.RowText(14), ScreenLine({{17, "End of current period:"}, {49, "MM/DD/YYYY"}}));
  EXPECT_EQ(t.RowText(16), ScreenLine({{17, "End of fiscal year:"}, {49, "MM/DD/YYYY"}}));
}

TEST(DatesScreen, DatesOutOfOrderAreRefusedUntilCorrected) {
  struct Case {
    const char* name;
    std::string typed;    // ends on the refusal's pause
    std::string message;
    std::string fix;      // space for the pause, then the right dates to the end
  };
  // The refused dates miss by a single day, such as 12/31/1988 against a year start of 1/1/1989. A
  // refused date stays in its field, so the fix presses F2 before retyping. The empty period start
  // has nothing to clear and needs no F2.
  const Case cases[] = {
      {"period starts before the year", "01011989{ENTER}12311988{ENTER}",
       "DATE MAY NOT BE EARLIER THAN BEGINNING OF FISCAL YEAR", " {F2}07011989{ENTER}07311989{ENTER}12311989{ENTER} "},
      {"empty period start", "01011989{ENTER}{ENTER}",
       "DATE MAY NOT BE EARLIER THAN BEGINNING OF FISCAL YEAR", " 07011989{ENTER}07311989{ENTER}12311989{ENTER} "},
      {"period ends before it starts", "01011989{ENTER}07011989{ENTER}06301989{ENTER}",
       "DATE MAY NOT BE EARLIER THAN BEGINNING OF CURRENT PERIOD", " {F2}07311989{ENTER}12311989{ENTER} "},
      {"year ends before the period", "01011989{ENTER}07011989{ENTER}07311989{ENTER}07301989{ENTER}",
       "DATE MAY NOT BE EARLIER THAN END OF CURRENT PERIOD", " {F2}12311989{ENTER} "},
  };
  for (const Case& c : cases) {
    TestDos t;
    EXPECT_EQ(RunStartupWith(t, " {ENTER}" + c.typed), 0) << c.name;
    EXPECT_EQ(t.RowText(23), ErrorRow(c.message)) << c.name;
    EXPECT_EQ(CountTones(t, 456), 1) << c.name;
    EXPECT_FALSE(HostFileExists(t.File("SCR.TFD"))) << c.name;

    // A second run from a fresh directory goes on past the pause. Its record must match one
    // entered without mistakes, so nothing of the refused date may remain.
    TestDos u;
    EXPECT_EQ(RunStartupWith(u, " {ENTER}" + c.typed + c.fix + "{ESC}y"), 0) << c.name;
    EXPECT_EQ(ControlBytesOf(u.FileBytes("SCR.TFD")), SeededJulyControl().b) << c.name;
  }
}

TEST(DatesScreen, EmptyYearStartBeepsAndStays) {
  TestDos t;
  // The first ENTER reaches the screen. The second ENTER and DOWN both try to leave the empty
  // field, which gives the two tones, and the date typed next still lands in the year start.
  EXPECT_EQ(RunStartupWith(t, " {ENTER}{ENTER}{DOWN}01011989{ENTER}"), 0);
  EXPECT_EQ(CountTones(t, 456), 2);
  EXPECT_EQ(t.RowText(23), "");  // a beep, no message
  EXPECT_EQ(t.RowText(10), ScreenLine({{17, "Beginning of fiscal year:"}, {49, " 1/ 1/1989"}}));
  EXPECT_EQ(t.RowText(12), ScreenLine({{17, "Beginning of current period:"}, {49, "__/__/____"}}));
}

TEST(DatesScreen, EqualDatesPassAndTheProcessingDateIsThePeriodStart) {
  TestDos t;
  EXPECT_EQ(RunStartupWith(t, " {ENTER}01011989{ENTER}01011989{ENTER}12311989{ENTER}12311989{ENTER} {ESC}y"), 0);
  Bytes expected = SeededJulyControl();
  // The year's own dates are those of the seeded record, so three dates differ. Offsets 0 and 12
  // both take the typed period start, 1/1/1989, and offset 18 takes the period end, 12/31/1989.
  expected.Date(0, 1989, 1, 1).Date(12, 1989, 1, 1).Date(18, 1989, 12, 31);
  EXPECT_EQ(ControlBytesOf(t.FileBytes("SCR.TFD")), expected.b);
}

TEST(DatesScreen, UpArrowGoesBackAField) {
  TestDos t;
  // The year start is retyped after going back from the period start.
  EXPECT_EQ(RunStartupWith(t, " {ENTER}01011988{ENTER}{UP}{F2}01011989{ENTER}07011989{ENTER}07311989{ENTER}"
                              "12311989{ENTER} {ESC}y"), 0);
  // Had UP not moved back, 01011989 would have passed as the period start after 1/1/1988, shifting
  // the later dates by one field and changing these bytes.
  EXPECT_EQ(ControlBytesOf(t.FileBytes("SCR.TFD")), SeededJulyControl().b);
}

}  // namespace
}  // namespace tf
