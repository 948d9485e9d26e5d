// The parameter menu: key help, the highlighted option, and the keys that start a test.
#include "ioprobe/ioprobe.h"

namespace tf {

namespace {

constexpr int HelpColumn = 44;
constexpr int HelpWidth = 33;
// One less than the lines drawn, so the selection wraps at 6 and never rests on the seventh.
constexpr int OptionCount = 6;

void ShowParameterMissing(Probe& p) {
  const std::string message = "YOU MUST GIVE A VALUE FOR ALL PARAMETERS ! Press Any Key...";
  WriteAt(p, 15, 6, message, 15, 1);
  Alert(p);
  ReadProbeKey(p);
  WriteAt(p, 15, 6, std::string(message.size(), ' '), 15, 1);
}

// Changes attributes only, leaving the label's characters alone. Screen::At counts from 1, hence
// the extra 1 on the column and row.
void SetHighlight(Probe& p, int option, int foreground, int background) {
  Screen& s = p.dos.screen;
  for (int column = 4; column <= 31; ++column) s.At(column + 1, option + 6 + 1).attr = Attribute(foreground, background);
  ++s.revision;
}

// The old selection is kept as previous, so its highlight is removed when option 1 takes over.
void EnterMenu(Probe& p) {
  p.previous = p.selected;
  p.selected = 1;
  ShowKeyHelp(p);
  HighlightSelection(p);
}

}  // namespace

void ClearHelpPanel(Probe& p) {
  for (int row = 7; row <= 15; ++row) WriteAt(p, row, HelpColumn, std::string(HelpWidth, ' '), 11, 1);
}

void ShowKeyHelp(Probe& p) {
  ClearHelpPanel(p);
  WriteAt(p, 8, 45, "<ESC> = Exit to system", 10, 1);
  WriteAt(p, 9, 45, "<F1> = Start Testing", 10, 1);
  WriteAt(p, 10, 45, "<F2> = Start Multi-Station Test", 10, 1);
  WriteAt(p, 11, 45, "<\x18> & <\x19> = Select Menu Option", 10, 1);
  WriteAt(p, 12, 45, "<ENTER> = Enter Data For Option", 10, 1);
}

// Background 12 keeps only its low three bits in Attribute, so the selected line gets 4 with
// foreground 15, attribute 0x4F.
void HighlightSelection(Probe& p) {
  if (p.previous != p.selected) SetHighlight(p, p.previous, 0, 7);
  SetHighlight(p, p.selected, 15, 12);
}

bool ParametersGiven(const ProbeParameters& params) {
  return params.recordSize > 0 && params.repetitions > 0 && params.io > 0 && params.file > 0 &&
         params.manipulation > 0;
}

// Returns only when a test is to start. Each entry redraws the key help, because a run clears that
// panel.
void RunMenu(Probe& p) {
  EnterMenu(p);
  for (;;) {
    const int key = ReadProbeKey(p);
    switch (key) {
      case KeyEscape:
        // Ends the program, so control does not fall into the Enter case.
        EndIoprobe(p);
      case KeyEnter:
        EditOption(p, p.selected);
        ShowKeyHelp(p);
        break;
      case KeyUpArrow:
      case KeyUpDigit:
        p.previous = p.selected;
        p.selected = p.selected == 1 ? OptionCount : p.selected - 1;
        HighlightSelection(p);
        break;
      case KeyDownArrow:
      case KeyDownDigit:
        p.previous = p.selected;
        p.selected = p.selected == OptionCount ? 1 : p.selected + 1;
        HighlightSelection(p);
        break;
      case KeyF1:
      case KeyF2:
        // Checked for both keys before any waiting, so a station lacking a value neither gives nor
        // answers the start signal.
        if (!ParametersGiven(p.params)) {
          ShowParameterMissing(p);
          EnterMenu(p);
          break;
        }
        // F1 starts at once; F2 starts when the signal is seen or given, and Escape during the
        // wait comes back to the menu.
        if (key == KeyF1 || WaitForAllStations(p)) return;
        EnterMenu(p);
        break;
      default:
        Buzz(p);
    }
  }
}

}  // namespace tf
