// Yes/no answers.
#include "tests/console/console_rig.h"

namespace tf {
namespace {

// Checks the two yes/no prompts. EditYesNo is a form field: Y or N stores the answer and moves on
// at once without Enter, and the field step follows the ending key. While the flag is Unanswered,
// Enter and Down buzz; once it holds 0 or 1 they accept it. Up and Esc leave the flag as it was.
TEST(EditYesNo, AnUnansweredFlagIsLeftOnlyWithAnAnswerUpOrEsc) {
  struct Case { uint8_t start; const char* keys; uint8_t flag; int16_t fieldStep; int buzzes; const char* shown; };
  const Case cases[] = {
      {Unanswered, "{ENTER}{DOWN}y", 1, 6, 2, "YES"},
      {Unanswered, "{CTRL-X}N", 0, 6, 1, "NO "},
      {Unanswered, "{UP}", Unanswered, 4, 0, "___"},
      {Unanswered, "{ESC}", Unanswered, FieldEscape, 0, "___"},
      {0, "{ENTER}", 0, 6, 0, "NO "},
      {1, "{DOWN}", 1, 6, 0, "YES"},
      {1, "n", 0, 6, 0, "NO "},
      {0, "Y", 1, 6, 0, "YES"},
      {1, "x {PGUP}{PGDN}{F7}{F8}{INS}{UP}", 1, 4, 7, "YES"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.keys);
    ConsoleRig r;
    r.c.fieldStep = 5;
    uint8_t flag = k.start;
    EXPECT_EQ(r.Run(k.keys, [&] { EditYesNo(r.c, flag, 40, 12); }), -1);
    EXPECT_EQ(flag, k.flag);
    EXPECT_EQ(r.c.fieldStep, k.fieldStep);
    EXPECT_EQ(r.Buzzes(), k.buzzes);
    EXPECT_EQ(r.Cells(40, 12, 3), k.shown);
  }
}

TEST(EditYesNo, PutsTheCursorOnTheAnswer) {
  ConsoleRig r;
  uint8_t flag = Unanswered;
  EXPECT_EQ(r.Run("", [&] { EditYesNo(r.c, flag, 40, 12); }), 0);
  EXPECT_EQ(r.Cells(40, 12, 3), "___");
  EXPECT_EQ(r.Cursor(), std::make_pair(40, 12));
}

// Unlike EditYesNo, this prompt has no way out but an answer: Enter and Esc buzz like a wrong
// letter, and the field step stays at 3.
TEST(AskYesNo, WaitsForYOrNAndLeavesTheFieldStep) {
  struct Case { const char* keys; uint8_t flag; int buzzes; const char* shown; };
  const Case cases[] = {{"{ENTER}{ESC}xn", 0, 3, "NO "}, {"y", 1, 0, "YES"}, {"N", 0, 0, "NO "}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.keys);
    ConsoleRig r;
    r.c.fieldStep = 3;
    WriteAt(r.c, "XXX", 60, 2);
    uint8_t flag = Unanswered;
    EXPECT_EQ(r.Run(k.keys, [&] { AskYesNo(r.c, flag, 60, 2); }), -1);
    EXPECT_EQ(flag, k.flag);
    EXPECT_EQ(r.c.fieldStep, 3);
    EXPECT_EQ(r.Buzzes(), k.buzzes);
    EXPECT_EQ(r.Cells(60, 2, 3), k.shown);
  }
  ConsoleRig waiting;
  WriteAt(waiting.c, "XXX", 60, 2);
  uint8_t flag = 0;
  EXPECT_EQ(waiting.Run("", [&] { AskYesNo(waiting.c, flag, 60, 2); }), 0);
  // The flag already holds 0, yet the cells are blank instead of "NO ": the old value is not
  // shown, and the XXX written before is wiped.
  EXPECT_EQ(waiting.Cells(60, 2, 3), "   ");
  EXPECT_EQ(waiting.Cursor(), std::make_pair(60, 2));
}

}  // namespace
}  // namespace tf
