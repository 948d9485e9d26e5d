// The PC text screen as plain data: 80 x 25 cells of a code page 437 byte and an
// attribute byte, a cursor, a text window and a border colour. Every change goes
// through the writer functions below, in the manner of the BIOS/CRT services.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tf {

constexpr int ScreenColumns = 80;
constexpr int ScreenRows = 25;

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

// Window corners are absolute, 1-based and inclusive, as in the CRT unit.
struct TextWindow {
  int left = 1, top = 1, right = ScreenColumns, bottom = ScreenRows;
};

struct Screen {
  std::array<Cell, ScreenColumns * ScreenRows> cells{};
  int cursorColumn = 1;  // absolute, 1-based
  int cursorRow = 1;
  TextWindow window{};
  uint8_t textAttr = 0x07;  // foreground bits 0-3, background bits 4-6, blink bit 7
  uint8_t border = 0;
  bool cursorVisible = true;
  uint64_t revision = 0;  // grows with every change, so a backend redraws only when needed

  Cell& At(int column, int row) { return cells[(row - 1) * ScreenColumns + (column - 1)]; }
  const Cell& At(int column, int row) const { return cells[(row - 1) * ScreenColumns + (column - 1)]; }
};

// Window-relative cursor placement and query (1-based), as GotoXY/WhereX/WhereY.
void GotoXY(Screen& s, int column, int row);
int WhereX(const Screen& s);
int WhereY(const Screen& s);
// Sets the window; invalid corners leave it unchanged. The cursor goes to its top left.
void SetWindow(Screen& s, int left, int top, int right, int bottom);
void FullScreenWindow(Screen& s);
// Writes bytes at the cursor in textAttr, wrapping and scrolling inside the window.
// Control bytes 7 (bell: ignored here, the caller sounds it), 8, 10 and 13 act as on a
// teletype; every other byte is a glyph.
void WriteText(Screen& s, std::string_view bytes);
void WriteLine(Screen& s, std::string_view bytes = {});  // text, then CR LF
void ClearToEndOfLine(Screen& s);                       // to the window's right edge
void ClearWindow(Screen& s);                            // cursor to the window's top left
void ScrollWindowUp(Screen& s);
void SetTextColour(Screen& s, int colour);      // 0-15; 16 and up add blink
void SetTextBackground(Screen& s, int colour);  // 0-7
void LowVideo(Screen& s);                       // clears the intensity bit
void SetBorder(Screen& s, int colour);

// Row text of the screen (absolute row 1-25) as code page 437 bytes, and as UTF-8.
std::string RowBytes(const Screen& s, int row);
std::string RowUtf8(const Screen& s, int row);
std::string ScreenUtf8(const Screen& s);  // 25 lines, each ended by '\n', trailing blanks left off
// What stays in a terminal when a full-screen program ends, as the PC's screen kept it
// for the prompt: the rows above the cursor and the text left of it, each line ended
// by '\n' without its trailing blanks, in UTF-8 or in ASCII stand-ins.
std::string ScreenTextToCursor(const Screen& s, bool utf8);

// Code page 437 byte to Unicode code point (all 256 codes; 0-31 as the PC glyphs).
char32_t Cp437ToUnicode(uint8_t byte);
std::string Cp437ToUtf8(std::string_view bytes);

}  // namespace tf
