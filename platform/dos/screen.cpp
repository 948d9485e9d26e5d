// The text screen writer: every change to a Screen goes through here, so the
// revision count tells a backend exactly when to redraw.
#include "platform/dos/screen.h"

#include <algorithm>

#include "platform/dos/cp437.h"

namespace tf {

namespace {

// Text flows from WriteText byte by byte into small helpers: PutGlyph stores a cell and wraps,
// LineFeed steps down or scrolls, FillRow blanks part of a row. They all work on the Screen passed
// in, whose cursor and window are absolute; GotoXY, WhereX and WhereY convert to and from
// window-relative positions. These helpers leave the revision to the public writers, and a
// position or window refused by a bounds check does not raise it. The row and screen readers
// ignore the window and take whole rows of the screen.
bool ValidWindow(int left, int top, int right, int bottom) {
  return left >= 1 && top >= 1 && right <= ScreenColumns && bottom <= ScreenRows && left <= right &&
         top <= bottom;
}

// Keeps the column, so a new line needs a carriage return as well. On the window's last row the
// text moves up and the cursor stays.
void LineFeed(Screen& s) {
  if (s.cursorRow < s.window.bottom) {
    ++s.cursorRow;
  } else {
    ScrollWindowUp(s);
  }
}

void PutGlyph(Screen& s, uint8_t ch) {
  // A cursor left outside the window (by direct assignment) is brought back first,
  // so a write never lands outside the cells.
  if (s.cursorColumn < s.window.left || s.cursorColumn > s.window.right) s.cursorColumn = s.window.left;
  if (s.cursorRow < s.window.top || s.cursorRow > s.window.bottom) s.cursorRow = s.window.top;
  s.At(s.cursorColumn, s.cursorRow) = Cell{ch, s.textAttr};
  // The wrap follows the last column at once instead of waiting for the next glyph: a glyph put at
  // column 80, row 25 of the full screen scrolls immediately and ends up in row 24.
  if (++s.cursorColumn > s.window.right) {
    s.cursorColumn = s.window.left;
    LineFeed(s);
  }
}

void FillRow(Screen& s, int fromColumn, int toColumn, int row) {
  for (int c = fromColumn; c <= toColumn; ++c) s.At(c, row) = Cell{' ', s.textAttr};
}

}  // namespace

void GotoXY(Screen& s, int column, int row) {
  // In a window with left 11 and top 6, column 3 and row 2 give the absolute position 13, 7.
  int absColumn = s.window.left + column - 1;
  int absRow = s.window.top + row - 1;
  if (column < 1 || row < 1 || absColumn > s.window.right || absRow > s.window.bottom) return;
  s.cursorColumn = absColumn;
  s.cursorRow = absRow;
  ++s.revision;
}

int WhereX(const Screen& s) { return s.cursorColumn - s.window.left + 1; }
int WhereY(const Screen& s) { return s.cursorRow - s.window.top + 1; }

void SetWindow(Screen& s, int left, int top, int right, int bottom) {
  if (!ValidWindow(left, top, right, bottom)) return;
  s.window = TextWindow{left, top, right, bottom};
  s.cursorColumn = left;
  s.cursorRow = top;
  ++s.revision;
}

void FullScreenWindow(Screen& s) { SetWindow(s, 1, 1, ScreenColumns, ScreenRows); }

void WriteText(Screen& s, std::string_view bytes) {
  for (char c : bytes) {
    // Plain char may be signed; as an unsigned byte, codes from 128 up keep their value as glyphs.
    auto b = static_cast<uint8_t>(c);
    switch (b) {
      case 7:
        break;
      case 8:
        // Backspace moves without erasing and stops at the window's left edge, so it does not
        // climb to the row above.
        if (s.cursorColumn > s.window.left) --s.cursorColumn;
        break;
      case 10:
        LineFeed(s);
        break;
      case 13:
        s.cursorColumn = s.window.left;
        break;
      default:
        PutGlyph(s, b);
    }
  }
  ++s.revision;
}

void WriteLine(Screen& s, std::string_view bytes) {
  WriteText(s, bytes);
  WriteText(s, "\r\n");
}

void ClearToEndOfLine(Screen& s) {
  int from = s.cursorColumn < s.window.left ? s.window.left : s.cursorColumn;
  if (s.cursorRow >= 1 && s.cursorRow <= ScreenRows) FillRow(s, from, s.window.right, s.cursorRow);
  ++s.revision;
}

void ClearWindow(Screen& s) {
  for (int r = s.window.top; r <= s.window.bottom; ++r) FillRow(s, s.window.left, s.window.right, r);
  s.cursorColumn = s.window.left;
  s.cursorRow = s.window.top;
  ++s.revision;
}

void ScrollWindowUp(Screen& s) {
  // Going from the top down, each row is read before it is overwritten. A window one row high
  // skips the loop and is just blanked.
  for (int r = s.window.top; r < s.window.bottom; ++r) {
    for (int c = s.window.left; c <= s.window.right; ++c) s.At(c, r) = s.At(c, r + 1);
  }
  FillRow(s, s.window.left, s.window.right, s.window.bottom);
  ++s.revision;
}

void SetTextColour(Screen& s, int colour) {
  // Colour 30 is 14 plus blink: 30 & 0x0F gives 0x0E, and the blink bit makes it 0x8E. The
  // background bits are kept in the next line.
  uint8_t fore = static_cast<uint8_t>(colour & 0x0F) | (colour > 15 ? 0x80 : 0);
  s.textAttr = static_cast<uint8_t>((s.textAttr & 0x70) | fore);
  ++s.revision;
}

void SetTextBackground(Screen& s, int colour) {
  s.textAttr = static_cast<uint8_t>((s.textAttr & 0x8F) | ((colour & 7) << 4));
  ++s.revision;
}

void LowVideo(Screen& s) {
  s.textAttr &= static_cast<uint8_t>(~0x08);
  ++s.revision;
}

void SetBorder(Screen& s, int colour) {
  s.border = static_cast<uint8_t>(colour & 0x0F);
  ++s.revision;
}

std::string RowBytes(const Screen& s, int row) {
  std::string out;
  if (row < 1 || row > ScreenRows) return out;
  out.reserve(ScreenColumns);
  for (int c = 1; c <= ScreenColumns; ++c) out.push_back(static_cast<char>(s.At(c, row).ch));
  return out;
}

std::string RowUtf8(const Screen& s, int row) { return Cp437ToUtf8(RowBytes(s, row)); }

std::string ScreenUtf8(const Screen& s) {
  // Trailing blanks are left off each line, as a terminal capture shows them.
  std::string out;
  for (int r = 1; r <= ScreenRows; ++r) {
    std::string line = RowUtf8(s, r);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line;
    out += '\n';
  }
  return out;
}

std::string ScreenTextToCursor(const Screen& s, bool utf8) {
  const int lastRow = std::clamp(s.cursorRow, 1, ScreenRows);
  std::string out;
  for (int r = 1; r <= lastRow; ++r) {
    std::string bytes = RowBytes(s, r);
    // The prompt takes the cursor's place: on the cursor row only what stands before it.
    if (r == lastRow) bytes.resize(size_t(std::clamp(s.cursorColumn - 1, 0, ScreenColumns)));
    while (!bytes.empty() && (bytes.back() == ' ' || bytes.back() == '\0')) bytes.pop_back();
    // A cursor row with nothing before the cursor adds no line, while a blank row above it still
    // adds an empty one.
    if (r == lastRow && bytes.empty()) break;
    if (utf8) {
      out += Cp437ToUtf8(bytes);
    } else {
      for (char ch : bytes) out += Cp437ToAscii(uint8_t(ch));
    }
    out += '\n';
  }
  return out;
}

}  // namespace tf
