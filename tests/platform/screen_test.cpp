/*
 * Drives the text screen through free functions on a Screen and checks the resulting cells,
 * cursor, attribute and revision. Rows and columns start at 1, and two coordinate systems meet
 * here: GotoXY, WhereX and WhereY count from the window's corner, while At, Cells, cursorColumn
 * and cursorRow count from the screen's. SetWindow also moves the cursor to the new window's top
 * left, so the tests that write inside a window set it first and place the cursor after.
 */
#include <gtest/gtest.h>

#include "platform/dos/screen.h"

namespace tf {
namespace {

// Both columns are inclusive, so 9 to 12 gives four characters. A fromColumn of 0 would wrap to a
// huge offset and make substr throw.
std::string Cells(const Screen& s, int fromColumn, int toColumn, int row) {
  return RowBytes(s, row).substr(static_cast<size_t>(fromColumn - 1), static_cast<size_t>(toColumn - fromColumn + 1));
}

// A screen full of '.' so that every cell a write should not touch shows.
Screen Dotted() {
  Screen s;
  for (Cell& c : s.cells) c = Cell{'.', 0x07};
  return s;
}

// Columns 10 to 20 hold 11 characters, so A to K fill row 5 and LMNO goes on at column 10 of row
// 6. The cursor then stands at screen column 14, which is 14 - 10 + 1 = 5 in the window.
TEST(ScreenTest, WritesWrapAtTheWindowEdgeAndStayInside) {
  Screen s = Dotted();
  SetWindow(s, 10, 5, 20, 7);
  WriteText(s, "ABCDEFGHIJKLMNO");
  EXPECT_EQ(Cells(s, 9, 21, 5), ".ABCDEFGHIJK.");
  EXPECT_EQ(Cells(s, 9, 21, 6), ".LMNO........");
  EXPECT_EQ(WhereX(s), 5);
  EXPECT_EQ(WhereY(s), 2);
  EXPECT_EQ(s.cursorColumn, 14);
}

// The window has three rows, so the third line feed scrolls and "1" is lost. The row that comes in
// at the bottom is blank across the window, hence spaces after the 4 but still a dot in column 21.
TEST(ScreenTest, LineFeedAtTheBottomScrollsOnlyTheWindow) {
  Screen s = Dotted();
  SetWindow(s, 10, 5, 20, 7);
  WriteText(s, "1\r\n2\r\n3\r\n4");
  EXPECT_EQ(Cells(s, 9, 12, 4), "....");
  EXPECT_EQ(Cells(s, 9, 12, 5), ".2..");  // rows moved up as they were
  EXPECT_EQ(Cells(s, 9, 12, 6), ".3..");
  EXPECT_EQ(Cells(s, 9, 12, 7), ".4  ");
  EXPECT_EQ(Cells(s, 9, 12, 8), "....");
  EXPECT_EQ(Cells(s, 21, 21, 7), ".");
}

// The cursor moves on as soon as the glyph is drawn, not when the next one comes, so the X is
// already a row higher when the call returns.
TEST(ScreenTest, AGlyphInTheBottomRightCellScrollsTheScreen) {
  Screen s;
  GotoXY(s, 80, 25);
  WriteText(s, "X");
  EXPECT_EQ(s.At(80, 24).ch, 'X');
  EXPECT_EQ(s.At(80, 25).ch, ' ');
  EXPECT_EQ(s.cursorColumn, 1);
  EXPECT_EQ(s.cursorRow, 25);
}

TEST(ScreenTest, ControlBytesActAsOnATeletype) {
  struct Case {
    const char* text;
    const char* row;
  } cases[] = {
      {"AB\bC", "AC  "},    // back one column, then overwrite
      {"\b\bA", "A   "},    // backspace stops at the window's left column
      {"A\aB", "AB  "},     // the bell is not drawn
      {"ABC\rX", "XBC "},   // carriage return to the left column
      {"\x01\x1B\xDB", "\x01\x1B\xDB "},  // other control codes are glyphs
  };
  for (const Case& c : cases) {
    Screen s;
    WriteText(s, c.text);
    EXPECT_EQ(Cells(s, 1, 4, 1), c.row) << "text " << testing::PrintToString(std::string(c.text));
  }
  Screen s;
  SetWindow(s, 5, 3, 30, 10);
  WriteText(s, "AB\nC");
  EXPECT_EQ(s.At(5, 3).ch, 'A');
  EXPECT_EQ(s.At(7, 4).ch, 'C');  // line feed keeps the column
}

// Window position 4, 2 is screen column 13, row 6, so the clear covers columns 13 to 20.
// Background 4 and colour 15 combine to 0x4F.
TEST(ScreenTest, ClearingUsesTheCurrentAttributeWithinTheWindow) {
  Screen s = Dotted();
  SetWindow(s, 10, 5, 20, 7);
  SetTextBackground(s, 4);
  SetTextColour(s, 15);
  GotoXY(s, 4, 2);
  ClearToEndOfLine(s);
  EXPECT_EQ(Cells(s, 9, 21, 6), "....        .");
  EXPECT_EQ(s.At(13, 6).attr, 0x4F);
  EXPECT_EQ(s.At(12, 6).attr, 0x07);
  EXPECT_EQ(s.At(21, 6).attr, 0x07);
  EXPECT_EQ(WhereX(s), 4);  // the cursor stays

  ClearWindow(s);
  for (int row = 5; row <= 7; ++row) EXPECT_EQ(Cells(s, 9, 21, row), ".           .");
  EXPECT_EQ(s.At(20, 7).attr, 0x4F);
  EXPECT_EQ(Cells(s, 9, 21, 8), ".............");
  EXPECT_EQ(s.cursorColumn, 10);
  EXPECT_EQ(s.cursorRow, 5);
}

// Colour 30 is 14 plus 16, and the 16 lands in bit 7: 0x1E becomes 0x9E. A background change
// leaves that bit alone, while the next plain colour clears it. LowVideo drops bit 3, taking 0x1C
// to 0x14.
TEST(ScreenTest, ColoursSetTheirBitsOfTheAttribute) {
  Screen s;  // 0x07
  SetTextBackground(s, 1);
  EXPECT_EQ(s.textAttr, 0x17);
  SetTextColour(s, 14);
  EXPECT_EQ(s.textAttr, 0x1E);
  SetTextColour(s, 14 + 16);
  EXPECT_EQ(s.textAttr, 0x9E);
  SetTextBackground(s, 9);  // only bits 4-6
  EXPECT_EQ(s.textAttr, 0x9E);
  SetTextColour(s, 3);
  EXPECT_EQ(s.textAttr, 0x13);
  SetTextColour(s, 12);
  LowVideo(s);
  EXPECT_EQ(s.textAttr, 0x14);
  WriteText(s, "A");
  EXPECT_EQ(s.At(1, 1).attr, 0x14);
}

TEST(ScreenTest, CursorPlacementIsWindowRelativeAndIgnoresBadPositions) {
  Screen s;
  SetWindow(s, 17, 9, 64, 13);
  EXPECT_EQ(s.cursorColumn, 17);
  EXPECT_EQ(s.cursorRow, 9);
  GotoXY(s, 2, 3);
  EXPECT_EQ(s.cursorColumn, 18);
  EXPECT_EQ(s.cursorRow, 11);
  GotoXY(s, 49, 1);  // one past the right edge
  GotoXY(s, 0, 1);
  GotoXY(s, 1, 6);
  EXPECT_EQ(WhereX(s), 2);
  EXPECT_EQ(WhereY(s), 3);

  // A rejected window leaves the old one wholly in place, with no clipping to the screen's edge.
  SetWindow(s, 30, 1, 20, 5);  // left beyond right
  SetWindow(s, 1, 1, 81, 25);
  SetWindow(s, 0, 1, 80, 25);
  EXPECT_EQ(s.window.left, 17);
  EXPECT_EQ(s.window.bottom, 13);
  FullScreenWindow(s);
  EXPECT_EQ(s.window.right, 80);
  EXPECT_EQ(s.cursorRow, 1);
}

TEST(ScreenTest, EveryChangeMovesTheRevisionOn) {
  Screen s;
  uint64_t seen = s.revision;
  // Each call takes the current revision as the new baseline, so an expectation covers only the
  // operation just before it.
  auto changed = [&] {
    bool moved = s.revision > seen;
    seen = s.revision;
    return moved;
  };
  WriteText(s, "A");
  EXPECT_TRUE(changed());
  GotoXY(s, 5, 5);
  EXPECT_TRUE(changed());
  // Row 5 is blank already, yet the clear still counts as a change.
  ClearToEndOfLine(s);
  EXPECT_TRUE(changed());
  SetTextColour(s, 3);
  EXPECT_TRUE(changed());
  SetBorder(s, 1);
  EXPECT_TRUE(changed());
  ScrollWindowUp(s);
  EXPECT_TRUE(changed());
}

TEST(ScreenTest, RowsReadBackAsBytesAndUtf8) {
  Screen s;
  WriteText(s, "\xC9\xCD\xBB Total");
  EXPECT_EQ(RowBytes(s, 1).size(), 80u);
  // The three box characters take three bytes each in UTF-8, so 9 + 6 gives the 15 compared.
  EXPECT_EQ(RowUtf8(s, 1).substr(0, 15), "╔═╗ Total");
  std::string all = ScreenUtf8(s);
  EXPECT_EQ(all.substr(0, all.find('\n')), "╔═╗ Total");
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 25);
  EXPECT_EQ(all.substr(all.find('\n') + 1), std::string(24, '\n'));
}

// What a terminal keeps at the end: rows above the cursor, and on the cursor row the
// text left of it, so the prompt takes the cursor's place.
TEST(ScreenTest, TextToTheCursorEndsWhereThePromptGoes) {
  Screen s;
  GotoXY(s, 3, 1);
  WriteText(s, "\xC9\xCD Top");
  GotoXY(s, 1, 3);
  WriteText(s, "Error 5 ");
  GotoXY(s, 1, 4);
  WriteText(s, "below");
  struct Case { int column, row; bool utf8; std::string text; };
  // Column 9 is just past "Error 5 ", whose trailing blank is dropped; column 4 keeps "Err". At
  // column 1 the cursor row adds nothing, not even a line end.
  for (const Case& c : {Case{9, 3, true, "  ╔═ Top\n\nError 5\n"}, Case{1, 3, true, "  ╔═ Top\n\n"},
                        Case{4, 3, false, "  += Top\n\nErr\n"}, Case{1, 1, true, ""}}) {
    s.cursorColumn = c.column;
    s.cursorRow = c.row;
    EXPECT_EQ(ScreenTextToCursor(s, c.utf8), c.text) << c.column << "," << c.row;
  }
}

}  // namespace
}  // namespace tf
