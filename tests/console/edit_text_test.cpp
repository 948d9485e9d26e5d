// The text field editor.
#include "tests/console/console_rig.h"

namespace tf {
namespace {

// Drives EditText with scripted keys and checks the text, the buzzes, the field step and the cells
// on screen. The cursor starts behind the last character, and typed characters are inserted at the
// cursor as long as the width allows. This constant has exactly 28 characters, so in a field of
// width 28 there is no room until something is deleted.
const std::string Full28 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ12";

TEST(EditText, EditsWithInsertAndTheEditingKeys) {
  struct Case { std::string text; int width; const char* keys; std::string expected; int buzzes; };
  const Case cases[] = {
      // A full field refuses a character but still takes Del, Backspace and clear.
      {Full28, 28, "x{ENTER}", Full28, 1},
      {Full28, 28, "{HOME}{DEL}x{ENTER}", "x" + Full28.substr(1), 0},
      {Full28, 28, "{BS}x{ENTER}", Full28.substr(0, 27) + "x", 0},
      {Full28, 28, "{F2}new{ENTER}", "new", 0},
      {Full28, 28, "{CTRL-Y}{ENTER}", "", 0},
      {"abc", 10, "{LEFT}{LEFT}X{ENTER}", "aXbc", 0},
      {"abc", 10, "{HOME}{RIGHT}{DEL}{ENTER}", "ac", 0},
      {"abc", 10, "{HOME}{END}d{ENTER}", "abcd", 0},
      {"abc", 10, "{CTRL-A}{CTRL-G}{CTRL-D}{CTRL-S}{ENTER}", "bc", 0},
      {"abc", 10, "{RIGHT}{DEL}{ENTER}", "abc", 2},
      {"", 5, "{LEFT}{BS}{DEL}{ENTER}", "", 3},
      {"abc", 10, "{PGUP}{PGDN}{F7}{F8}{INS}{F1}{CTRL-B}{ENTER}", "abc", 7},
      {"a", 10, " ~{ENTER}", "a ~", 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.keys);
    ConsoleRig r;
    std::string text = k.text;
    EXPECT_EQ(r.Run(k.keys, [&] { EditText(r.c, text, k.width, 5, 7); }), -1);
    EXPECT_EQ(text, k.expected);
    EXPECT_EQ(r.Buzzes(), k.buzzes);
    // Comparing the total with the buzz count shows that no other kind of sound was made.
    EXPECT_EQ(r.Sounds().size(), size_t(k.buzzes));
    EXPECT_EQ(r.c.fieldStep, 2);
    // The finished field shows the text and blanks, no underscores.
    EXPECT_EQ(r.Cells(5, 7, k.width), PadRight(k.expected, ' ', k.width));
  }
}

// The cursor starts at offset 3, Left moves it to 2 and the inserted X brings it back to 3, hence
// column 20 + 3. The ninth cell lies outside the width of 8 and stays blank.
TEST(EditText, ShowsUnderscoresAndKeepsTheCursorAtThePositionWhileEditing) {
  ConsoleRig r;
  std::string text = "abc";
  EXPECT_EQ(r.Run("{LEFT}X", [&] { EditText(r.c, text, 8, 20, 3); }), 0);
  EXPECT_EQ(r.Cells(20, 3, 9), "abXc____ ");
  EXPECT_EQ(r.Cursor(), std::make_pair(23, 3));
}

TEST(EditText, EndingKeysMoveTheFieldStep) {
  struct Case { const char* keys; int16_t expected; };
  const Case cases[] = {{"{DOWN}", 4}, {"{UP}", 2}, {"{ESC}", FieldEscape}, {"{CTRL-E}", 2}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.keys);
    ConsoleRig r;
    r.c.fieldStep = 3;
    std::string text = "abc";
    // The z is typed first to show that an edit is kept whichever key ends the field, Esc
    // included.
    EXPECT_EQ(r.Run(std::string("z") + k.keys, [&] { EditText(r.c, text, 8, 1, 1); }), -1);
    EXPECT_EQ(r.c.fieldStep, k.expected);
    EXPECT_EQ(r.c.previousFieldStep, 3);
    EXPECT_EQ(text, "abcz");
  }
}

}  // namespace
}  // namespace tf
