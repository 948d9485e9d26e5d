// Terminal output: the 80 x 25 cells, their PC colours and the cursor, redrawn only
// when the screen's revision moved on. Key decoding is in terminal_keys.cpp.
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include "platform/host/terminal.h"

#include <curses.h>
#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstring>

#include "platform/dos/cp437.h"

namespace tf {

namespace {

// PC colour number (0-7) to the curses colour of the same look.
constexpr short CursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN, COLOR_CYAN,
                                   COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

}  // namespace

const char* const TooSmallWayOut = "Ctrl-C ends the program; what was saved is kept";

std::unique_ptr<TerminalDisplay> TerminalDisplay::Open(bool forceMonochrome, std::string& error) {
  std::setlocale(LC_ALL, "");
  std::unique_ptr<TerminalDisplay> d(new TerminalDisplay());
  d->utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  d->term_ = newterm(nullptr, stdout, stdin);
  if (!d->term_) {
    const char* term = getenv("TERM");
    error = std::string("cannot use the terminal (TERM=") + (term ? term : "") + ")";
    return nullptr;
  }
  set_term(d->term_);
  d->active_ = true;
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  set_escdelay(25);

  bool colour = has_colors() && !forceMonochrome && start_color() == OK && COLORS >= 8 && COLOR_PAIRS >= 65;
  d->monochrome_ = !colour;
  if (colour) {
    d->sixteenColours_ = COLORS >= 16 && COLOR_PAIRS >= 129;
    for (int bg = 0; bg < 8; ++bg) {
      for (int fg = 0; fg < (d->sixteenColours_ ? 16 : 8); ++fg) {
        short fore = static_cast<short>(CursesColour[fg & 7] + (fg & 8 ? 8 : 0));
        int pair = d->sixteenColours_ ? 1 + fg + bg * 16 : 1 + fg + bg * 8;
        init_pair(static_cast<short>(pair), fore, CursesColour[bg]);
      }
    }
  }
  return d;
}

TerminalDisplay::~TerminalDisplay() { Restore(); }

void TerminalDisplay::Restore() {
  if (!term_) return;
  if (active_) {
    curs_set(1);
    endwin();
    active_ = false;
  }
  delscreen(term_);
  term_ = nullptr;
  // Back on the normal screen the last one would vanish; its text stays readable
  // above the shell's prompt.
  std::fputs(ScreenTextToCursor(last_, utf8_).c_str(), stdout);
  std::fflush(stdout);
}

void TerminalDisplay::Present(const Screen& screen) {
  last_ = screen;
  if (!active_ || (!dirty_ && screen.revision == drawnRevision_)) return;
  Draw();
}

void TerminalDisplay::Redraw() {
  if (!active_) return;
  dirty_ = true;
  Draw();
}

// How a cell's attribute byte looks: a colour pair, or on a monochrome display the
// MDA's looks (reverse for dark-on-light, underline for foreground 1, blank for 0/0).
void TerminalDisplay::CellLook(uint8_t attr, unsigned& attrs, short& pair) const {
  int fg = attr & 0x0F, bg = (attr >> 4) & 7;
  attrs = (attr & 0x80) ? A_BLINK : A_NORMAL;
  pair = 0;
  if (!monochrome_) {
    if (sixteenColours_) {
      pair = static_cast<short>(1 + fg + bg * 16);
    } else {
      pair = static_cast<short>(1 + (fg & 7) + bg * 8);
      if (fg & 8) attrs |= A_BOLD;
    }
    return;
  }
  if (fg & 8) attrs |= A_BOLD;
  if (bg != 0 && (fg & 7) == 0) attrs |= A_REVERSE;
  if (bg == 0 && (fg & 7) == 1) attrs |= A_UNDERLINE;
  if (bg == 0 && (fg & 7) == 0) attrs |= A_INVIS;
}

void TerminalDisplay::DrawTooSmall(int rows, int columns) {
  erase();
  std::string lines[3] = {"Please make this terminal at least 80 x 25",
                          "(now " + std::to_string(columns) + " x " + std::to_string(rows) + ")",
                          TooSmallWayOut};
  for (int i = 0; i < 3; ++i) {
    std::string& text = lines[i];
    if (static_cast<int>(text.size()) > columns) text.resize(static_cast<size_t>(columns > 0 ? columns : 0));
    int y = rows / 2 - 1 + i;
    int x = (columns - static_cast<int>(text.size())) / 2;
    if (y >= 0 && y < rows) mvaddstr(y, x < 0 ? 0 : x, text.c_str());
  }
  curs_set(0);
  refresh();
}

void TerminalDisplay::Draw() {
  int rows = 0, columns = 0;
  getmaxyx(stdscr, rows, columns);
  tooSmall_ = rows < ScreenRows || columns < ScreenColumns;
  if (tooSmall_) {
    DrawTooSmall(rows, columns);
    dirty_ = true;  // the cells must be drawn in full once it is large enough
    return;
  }
  if (dirty_) erase();
  cchar_t line[ScreenColumns];
  for (int r = 1; r <= ScreenRows; ++r) {
    for (int c = 1; c <= ScreenColumns; ++c) {
      const Cell& cell = last_.At(c, r);
      // Without UTF-8 the terminal gets ASCII stand-ins rather than bytes it cannot show.
      wchar_t glyph[2] = {utf8_ ? static_cast<wchar_t>(Cp437ToUnicode(cell.ch)) : wchar_t(Cp437ToAscii(cell.ch)), 0};
      unsigned attrs = 0;
      short pair = 0;
      CellLook(cell.attr, attrs, pair);
      setcchar(&line[c - 1], glyph, attrs, pair, nullptr);
    }
    mvadd_wchnstr(r - 1, 0, line, ScreenColumns);
  }
  int column = last_.cursorColumn < 1 ? 1 : (last_.cursorColumn > ScreenColumns ? ScreenColumns : last_.cursorColumn);
  int row = last_.cursorRow < 1 ? 1 : (last_.cursorRow > ScreenRows ? ScreenRows : last_.cursorRow);
  curs_set(last_.cursorVisible ? 1 : 0);
  move(row - 1, column - 1);
  refresh();
  dirty_ = false;
  drawnRevision_ = last_.revision;
}

}  // namespace tf
