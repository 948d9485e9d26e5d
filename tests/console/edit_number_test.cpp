// The integer and amount field editors.
#include "tests/console/console_rig.h"

namespace tf {
namespace {

struct IntegerCase {
  int16_t start;
  int width;
  const char* keys;
  int16_t expected;
  int buzzes;
};

TEST(EditInteger, TakesDigitsAndOneLeadingMinusWithinTheWidthAndRange) {
  const IntegerCase cases[] = {
      {0, 5, "32768{ENTER}", 3276, 1},  // 32768 would not fit an int16
      {0, 5, "32767{ENTER}", 32767, 0},
      {0, 5, "99999{ENTER}", 9999, 1},
      {4, 5, "3276{ENTER}", 4327, 1},   // 43276 is refused as well
      {3276, 5, "{HOME}0{ENTER}", 3276, 0},
      {0, 5, "-1234{ENTER}", -1234, 0},
      {0, 5, "-12345{ENTER}", -1234, 1},  // the width is full
      {5, 5, "{HOME}-{ENTER}", -5, 0},
      {5, 5, "-{ENTER}", 5, 1},            // minus only at the start
      {-5, 5, "{HOME}-{ENTER}", -5, 1},    // only one minus
      {-5, 5, "{HOME}7{ENTER}", -5, 1},    // no digit in front of the minus
      {-5, 5, "{HOME}{DEL}7{ENTER}", 75, 0},
      {12, 2, "{HOME}-{ENTER}", 12, 1},    // no room for the minus
      {0, 2, "-5{ENTER}", -5, 0},
      {0, 5, "-{ENTER}", 0, 0},
      {77, 5, "{F2}{ENTER}", 0, 0},
      {1, 1, "8{ENTER}", 1, 1},
      {1, 1, "{BS}8{ENTER}", 8, 0},
      {12, 5, "a.{PGUP}{PGDN}{F7}{F8}{INS}{ENTER}", 12, 7},
  };
  for (const IntegerCase& k : cases) {
    SCOPED_TRACE(std::to_string(k.start) + " " + k.keys);
    ConsoleRig r;
    int16_t value = k.start;
    EXPECT_EQ(r.Run(k.keys, [&] { EditInteger(r.c, value, k.width, 10, 4); }), -1);
    EXPECT_EQ(value, k.expected);
    EXPECT_EQ(r.Buzzes(), k.buzzes);
    EXPECT_EQ(r.Sounds().size(), size_t(k.buzzes));
    EXPECT_EQ(r.c.fieldStep, 2);
  }
}

TEST(EditInteger, ShowsTheValueWithoutZerosWhileEditingAndRightAlignedAfter) {
  ConsoleRig r;
  int16_t value = 0;
  EXPECT_EQ(r.Run("", [&] { EditInteger(r.c, value, 5, 10, 4); }), 0);
  EXPECT_EQ(r.Cells(10, 4, 5), "_____");
  EXPECT_EQ(r.Cursor(), std::make_pair(10, 4));

  ConsoleRig typed;
  value = 0;
  EXPECT_EQ(typed.Run("32768", [&] { EditInteger(typed.c, value, 5, 10, 4); }), 0);
  EXPECT_EQ(typed.Cells(10, 4, 5), "3276_");
  EXPECT_EQ(typed.Cursor(), std::make_pair(14, 4));

  ConsoleRig done;
  value = 0;
  EXPECT_EQ(done.Run("42{ENTER}", [&] { EditInteger(done.c, value, 5, 10, 4); }), -1);
  EXPECT_EQ(done.Cells(10, 4, 6), "   42 ");
}

struct AmountCase {
  double start;
  const char* keys;
  double expected;
  std::vector<Sound> sounds;
};

TEST(EditAmount, KeepsSixDigitsBeforeThePointAndTwoAfterInWidthNine) {
  const AmountCase cases[] = {
      {0, ".{ENTER}", 0, {}},
      {0, "-{ENTER}", 0, {}},
      {0, "-.{ENTER}", 0, {}},
      {0, ".5{ENTER}", 0.5, {}},
      {0, "-.5{ENTER}", -0.5, {}},
      {0, "12.{ENTER}", 12, {}},
      {0, "1234567{ENTER}", 123456, {Buzz}},
      {0, "123456.789{ENTER}", 123456.78, {Buzz}},
      {0, "1.5.{ENTER}", 1.5, {}},                       // a second point is ignored
      {0, "12345{HOME}.{ENTER}", 12345, {}},             // too many digits after it: ignored
      {0, "123{LEFT}{LEFT}.{ENTER}", 1.23, {}},
      {0, "5-{ENTER}", 5, {Buzz}},
      {0, "5{HOME}-{ENTER}", -5, {}},
      {0, "123456{HOME}-{ENTER}", 123456, {Buzz}},        // no room for the sign
      {0, "-5{HOME}7{ENTER}", -5, {Buzz}},               // no digit in front of the minus
      {0, "-5{HOME}-{ENTER}", -5, {Buzz}},
      {0, "-5{HOME}.{ENTER}", -5, {Buzz}},               // nor a point
      {123456.5, "{HOME}9{ENTER}", 123456.5, {Buzz}},    // integer part full
      {123456.5, "{END}7{ENTER}", 123456.57, {}},
      {12.5, "{ENTER}", 12.5, {}},
      {-0.5, "{ENTER}", -0.5, {}},
      {12.5, "a{PGUP}{PGDN}{F7}{F8}{INS}{ENTER}", 12.5, {Buzz, Buzz, Buzz, Buzz, Buzz, Buzz}},
      // Deleting the point leaves seven integer digits: the field is cleared.
      {123456.5, "{HOME}{END}{LEFT}{LEFT}{DEL}{ENTER}", 0, {Beep}},
      // A value that cannot be shown starts as an empty field, with the error beep.
      {1234567.0, "{ENTER}", 0, {Beep}},
      {1234567.0, "42{ENTER}", 42, {Beep}},
  };
  for (const AmountCase& k : cases) {
    SCOPED_TRACE(std::to_string(k.start) + " " + k.keys);
    ConsoleRig r;
    Real6 value(k.start);
    EXPECT_EQ(r.Run(k.keys, [&] { EditAmount(r.c, value, 9, 2, 30, 8); }), -1);
    EXPECT_EQ(value, Real6(k.expected));
    EXPECT_EQ(r.Sounds(), k.sounds);
    EXPECT_EQ(r.c.fieldStep, 2);
    EXPECT_EQ(r.Cells(30, 8, 9), FixedText(Real6(k.expected).value(), 9, 2));
  }
}

TEST(EditAmount, ShowsTheAmountWithoutTrailingZerosWhileEditing) {
  struct Case { double start; const char* shown; int cursorColumn; };
  const Case cases[] = {
      {0, "_________", 30}, {12.5, "12.5_____", 34}, {100, "100______", 33},
      {-0.5, "-0.5_____", 34}, {0.25, ".25______", 33}, {1234567, "_________", 30},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.shown);
    ConsoleRig r;
    Real6 value(k.start);
    EXPECT_EQ(r.Run("", [&] { EditAmount(r.c, value, 9, 2, 30, 8); }), 0);
    EXPECT_EQ(r.Cells(30, 8, 9), k.shown);
    EXPECT_EQ(r.Cursor(), std::make_pair(k.cursorColumn, 8));
  }
}

TEST(EditAmount, WritesTheValueWithItsDecimalsWhenDone) {
  ConsoleRig r;
  Real6 value;
  EXPECT_EQ(r.Run("-.5{UP}", [&] { EditAmount(r.c, value, 9, 2, 30, 8); }), -1);
  EXPECT_EQ(r.Cells(30, 8, 10), "    -0.50 ");
  EXPECT_EQ(r.c.fieldStep, 0);
}

}  // namespace
}  // namespace tf
