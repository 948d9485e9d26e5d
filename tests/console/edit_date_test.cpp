// The date field editor.
#include <cstring>

#include "console/dates.h"
#include "tests/console/console_rig.h"

namespace tf {
namespace {

// Feeds scripted keys to EditDate and checks the stored date, the screen cells, the cursor, the
// sounds and the field step. Run gives -1 when the editor returned and 0 when the keys ran out
// while it was still waiting, which lets a test look at a half-finished field. While editing, the
// field shows zero-padded text over an underscore template; on leaving, it is redrawn in the
// FormatDate form. Moving forward validates the date, while Up and Esc leave without an error.
CalendarDate Date(int year, int month, int day) { return {int16_t(year), int16_t(month), int16_t(day)}; }

constexpr int Column = 20, Row = 6;

TEST(EditDate, SuppliesTheSlashesAndRefusesAnEleventhKey) {
  ConsoleRig r;
  CalendarDate d;
  EXPECT_EQ(r.Run("05151989", [&] { EditDate(r.c, d, Column, Row); }), 0);
  EXPECT_EQ(r.Cells(Column, Row, 10), "05/15/1989");
  EXPECT_EQ(r.Cursor(), std::make_pair(Column + 10, Row));

  ConsoleRig done;
  // Eight digits fill the field, so the ninth is refused with a buzz and Enter still stores the
  // date typed before it.
  EXPECT_EQ(done.Run("051519891{ENTER}", [&] { EditDate(done.c, d, Column, Row); }), -1);
  EXPECT_EQ(d, Date(1989, 5, 15));
  EXPECT_EQ(done.Sounds(), std::vector<Sound>{Buzz});
  EXPECT_EQ(done.c.fieldStep, 2);
  EXPECT_EQ(done.Cells(Column, Row, 10), " 5/15/1989");
}

TEST(EditDate, StartsFromTheTemplateOrTheDateWithZeros) {
  ConsoleRig empty;
  CalendarDate none;
  EXPECT_EQ(empty.Run("", [&] { EditDate(empty.c, none, Column, Row); }), 0);
  EXPECT_EQ(empty.Cells(Column, Row, 10), "__/__/____");
  EXPECT_EQ(empty.Cursor(), std::make_pair(Column, Row));

  ConsoleRig set;
  CalendarDate d = Date(1989, 5, 3);
  EXPECT_EQ(set.Run("", [&] { EditDate(set.c, d, Column, Row); }), 0);
  EXPECT_EQ(set.Cells(Column, Row, 10), "05/03/1989");
  EXPECT_EQ(set.Cursor(), std::make_pair(Column + 10, Row));
}

// After "05" the text is already "05/", so one Backspace removes the slash and the 5. The cell of
// the removed slash turns into an underscore, while the second slash of the template stays.
TEST(EditDate, BackspaceOverASuppliedSlashTakesTheDigitBeforeIt) {
  ConsoleRig r;
  CalendarDate d;
  EXPECT_EQ(r.Run("05{BS}", [&] { EditDate(r.c, d, Column, Row); }), 0);
  EXPECT_EQ(r.Cells(Column, Row, 10), "0____/____");
  EXPECT_EQ(r.Cursor(), std::make_pair(Column + 1, Row));

  ConsoleRig again;
  // Typing 6 completes the month and brings the slash back. Left deletes just as Backspace does,
  // so the 1 is replaced by 2 and the text ends as "06/2": a one-digit day and no year, read as
  // 2000.
  EXPECT_EQ(again.Run("05{BS}61{LEFT}2{ENTER}", [&] { EditDate(again.c, d, Column, Row); }), -1);
  EXPECT_EQ(d, Date(2000, 6, 2));
  EXPECT_TRUE(again.Sounds().empty());
}

// Years 0 to 79 get 2000 added and 80 to 99 get 1900, so 79 becomes 2079 and 80 becomes 1980. A
// date already in the field is edited as text: two Backspaces turn 05/03/1989 into 05/03/19, and
// 90 completes 1990.
TEST(EditDate, ConvertsTheTypedTextWithItsYearRules) {
  struct Case { CalendarDate start; const char* keys; CalendarDate expected; };
  const Case cases[] = {
      {{}, "010189{ENTER}", Date(1989, 1, 1)},
      {{}, "010107{ENTER}", Date(2007, 1, 1)},
      {{}, "010179{ENTER}", Date(2079, 1, 1)},
      {{}, "010180{ENTER}", Date(1980, 1, 1)},
      {{}, "0101{ENTER}", Date(2000, 1, 1)},      // no year
      {{}, "0101199{ENTER}", Date(199, 1, 1)},    // 100 and above kept as typed
      {{}, "{ENTER}", {}},
      {{}, "00000000{ENTER}", {}},
      {{}, "05{BS}{ENTER}", {}},                 // "0": nothing but zeros
      {Date(1989, 5, 3), "{ENTER}", Date(1989, 5, 3)},
      {Date(1989, 5, 3), "{BS}{BS}90{DOWN}", Date(1990, 5, 3)},
      {Date(1989, 5, 3), "{F2}{ENTER}", {}},
      {Date(1989, 5, 3), "{CTRL-Y}1231{ENTER}", Date(2000, 12, 31)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.keys);
    ConsoleRig r;
    CalendarDate d = k.start;
    EXPECT_EQ(r.Run(k.keys, [&] { EditDate(r.c, d, Column, Row); }), -1);
    EXPECT_EQ(d, k.expected);
    EXPECT_EQ(r.c.fieldStep, 2);
    EXPECT_TRUE(r.Sounds().empty());
    EXPECT_EQ(r.Cells(Column, Row, 10), FormatDate(k.expected));
  }
}

TEST(EditDate, ValidatesWhenMovingForward) {
  struct Case { const char* digits; const char* message; };
  const Case cases[] = {
      {"02291988", nullptr}, {"02292000", nullptr},
      {"02291989", "INVALID DAY"}, {"02291900", "INVALID DAY"},
      {"02281989", nullptr}, {"04311989", "INVALID DAY"}, {"04301989", nullptr},
      {"01321989", "INVALID DAY"}, {"01001989", "INVALID DAY"}, {"12311989", nullptr},
      {"13011989", "INVALID MONTH"}, {"00151989", "INVALID MONTH"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.digits);
    ConsoleRig r;
    r.c.fieldStep = 4;
    CalendarDate d;
    int status = r.Run(std::string(k.digits) + "{ENTER}", [&] { EditDate(r.c, d, Column, Row); });
    if (k.message == nullptr) {
      EXPECT_EQ(status, -1);
      EXPECT_TRUE(d.IsSet());
      EXPECT_EQ(r.c.fieldStep, 5);
      EXPECT_TRUE(r.Sounds().empty());
    } else {
      EXPECT_EQ(status, 0);  // waiting at the error's pause
      // The message is centred from column (80 - length) / 2, with one blank fewer in front of it:
      // 13 characters start at column 33, after 32 blanks.
      EXPECT_EQ(r.t.RowText(23), std::string(size_t(80 - strlen(k.message)) / 2 - 1, ' ') + k.message);
      EXPECT_EQ(r.Sounds(), std::vector<Sound>{Beep});
    }
  }
}

TEST(EditDate, AfterTheErrorTheFieldIsEditedAgain) {
  ConsoleRig r;
  r.c.fieldStep = 4;
  CalendarDate d;
  // Esc at the pause does not leave the field either.
  EXPECT_EQ(r.Run("04311989{ENTER}{ESC}", [&] { EditDate(r.c, d, Column, Row); }), 0);
  EXPECT_EQ(r.c.fieldStep, 4);
  EXPECT_EQ(r.Cursor(), std::make_pair(Column + 10, Row));
  EXPECT_EQ(r.Cells(Column, Row, 10), "04/31/1989");
  EXPECT_EQ(r.t.RowText(23), "");

  ConsoleRig fixed;
  fixed.c.fieldStep = 4;
  // The space ends the pause. Four Backspaces remove the year, the fifth takes the slash and the
  // 1, the sixth the 3. That leaves "04/", and 301989 completes April 30.
  EXPECT_EQ(fixed.Run("04311989{ENTER} {BS}{BS}{BS}{BS}{BS}{BS}301989{ENTER}",
                      [&] { EditDate(fixed.c, d, Column, Row); }),
            -1);
  EXPECT_EQ(d, Date(1989, 4, 30));
  EXPECT_EQ(fixed.c.fieldStep, 5);
}

// F2 empties the field first. The old date does not come back when the new text is invalid: the
// variable ends up unset, silently, with the MM/DD/YYYY template on screen.
TEST(EditDate, LeavingBackwardOrWithEscFromAnInvalidDateLeavesNoDate) {
  struct Case { const char* keys; int16_t fieldStep; };
  const Case cases[] = {{"13{UP}", 3}, {"1301{ESC}", FieldEscape}, {"02301989{ESC}", FieldEscape}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.keys);
    ConsoleRig r;
    r.c.fieldStep = 4;
    CalendarDate d = Date(1989, 5, 3);
    EXPECT_EQ(r.Run(std::string("{F2}") + k.keys, [&] { EditDate(r.c, d, Column, Row); }), -1);
    EXPECT_FALSE(d.IsSet());
    EXPECT_EQ(r.c.fieldStep, k.fieldStep);
    EXPECT_TRUE(r.Sounds().empty());
    EXPECT_EQ(r.t.RowText(23), "");
    EXPECT_EQ(r.Cells(Column, Row, 10), "MM/DD/YYYY");
  }
}

TEST(EditDate, CursorKeysDoNothingAndOtherKeysBuzz) {
  ConsoleRig r;
  CalendarDate d;
  EXPECT_EQ(r.Run("05{HOME}{RIGHT}{END}{DEL}1{PGUP}{PGDN}{F7}{F8}{INS}/a5{ENTER}",
                  [&] { EditDate(r.c, d, Column, Row); }),
            -1);
  EXPECT_EQ(d, Date(2000, 5, 15));
  // The seven are PgUp, PgDn, F7, F8, Ins, the typed slash and the letter. Home, Right, End and
  // Del are ignored without a sound.
  EXPECT_EQ(r.Buzzes(), 7);
  EXPECT_EQ(r.Sounds().size(), 7u);
}

TEST(EditDate, BackspaceOnAnEmptyFieldBuzzes) {
  ConsoleRig r;
  CalendarDate d;
  EXPECT_EQ(r.Run("{BS}{LEFT}{ENTER}", [&] { EditDate(r.c, d, Column, Row); }), -1);
  EXPECT_EQ(r.Buzzes(), 2);
  EXPECT_FALSE(d.IsSet());
}

}  // namespace
}  // namespace tf
