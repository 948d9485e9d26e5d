// The title, the main screen's frames and texts, and the seven menu lines.
#include <cstdio>

#include "ioprobe/ioprobe.h"

namespace tf {

namespace {

constexpr int MenuColumn = 4;
// From column 4 a line of 37 cells ends at column 40, just inside the frame's right edge at 41.
constexpr int MenuLineWidth = 37;
constexpr int TitleWaitMs = 4000;

// Each label is 28 characters, filling columns 4 to 31, the same cells SetHighlight recolours; a
// new width must be changed in both places. The seventh line only continues the sixth option and
// has no value.
constexpr const char* MenuLabels[7] = {
    " REPEAT TESTING <YES - NO>  ", " RECORD SIZE  <1 - 32767>   ", " REPETITIONS  <1 - 10000>   ",
    " I/O <1=READ 2=WRITE 3=ALT> ", " FILE <1=SEQUENTIAL 2=OVL>  ", " RECORD MANIPULATION STYLE  ",
    " <1=INC 2=DEC 3=RAND 4=STD> ",
};

}  // namespace

void ShowTitleScreen(Probe& p) {
  ClearWholeScreen(p, 15, 0);
  WriteText(p.dos.screen, "\n\n\n\n                         IOPROBE.EXE v1.2  06-15-1989");
  Delay(p.dos, TitleWaitMs);
}

// Must run before DrawMainScreen and ShowEnvironmentLine, which read the colours chosen here.
// Without a display object the default set is used.
void ChooseColours(Probe& p) {
  p.colours = p.dos.display && p.dos.display->IsMonochrome() ? ProbeColours{0, 15, 7, 7} : ProbeColours{};
}

// Later calls overwrite cells of earlier ones, so the fill comes before the frames and the title
// text after them.
void DrawMainScreen(Probe& p) {
  const ProbeColours& c = p.colours;
  ClearWholeScreen(p, 11, c.background);
  FillArea(p, 2, 1, 21, 78, 15, 1);
  DoubleFrame(p, 2, 1, 21, 78, 14, c.frame);
  SingleFrame(p, 3, 3, 5, 76, 4, 1);
  SingleFrame(p, 6, 3, 14, 41, c.frame, 7);
  WriteAt(p, 4, 4, "     IOPROBE - THE NETWORK & STANDALONE FILE I/O PERFORMANCE TESTER     ", 0, 7);
  p.dos.screen.cursorVisible = false;
}

void ShowEnvironmentLine(Probe& p) {
  const ProbeColours& c = p.colours;
  WriteAt(p, 0, 3, "IOPROBE.EXE v1.2 06-15-1989", c.frame, 5);
  if (p.station.ipxAnswers) {
    WriteAt(p, 1, 12, "Operating Environment|  " + p.station.serverRevision, c.frame, c.background);
  } else {
    WriteAt(p, 1, 10, "Operating Environment|  MS-DOS / MS-DOS Compatible Network", c.frame, c.background);
  }
}

// Options count from 1. Label, bar and space take 30 cells, leaving 7 for the value; the padding
// wipes a longer old value, as when 32767 becomes 1.
std::string MenuLine(int option, std::string_view value) {
  std::string line = MenuLabels[option - 1];
  line += '\xdd';
  line += ' ';
  line += value;
  line.resize(MenuLineWidth, ' ');
  return line;
}

std::string ValueText(const ProbeParameters& params, int option) {
  switch (option) {
    case 1:
      return params.repeat ? "YES" : "NO";
    case 2:
      return std::to_string(params.recordSize);
    case 3:
      return std::to_string(params.repetitions);
    case 4:
      return std::to_string(params.io);
    case 5:
      return std::to_string(params.file);
    case 6:
      return std::to_string(params.manipulation);
    default:
      return "";
  }
}

// Puts every parameter back to its default before drawing, so a later call would discard what the
// user entered. Option 1 lands on row 7.
void ShowMenuLines(Probe& p) {
  p.params = ProbeParameters{};
  for (int option = 1; option <= 7; ++option) {
    WriteAt(p, option + 6, MenuColumn, MenuLine(option, ValueText(p.params, option)), 0, 7);
  }
}

}  // namespace tf
