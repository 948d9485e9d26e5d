// Editing one menu option: its help text in the panel, then the value typed into its
// field until it is one the option accepts.
#include "ioprobe/ioprobe.h"

namespace tf {

namespace {

// Shows an option's help, blanks its field, reads an answer and stores it in p.params only once it
// is accepted; the field is then redrawn from the parameters. Option 1 takes a single key, the
// others go through TypeNumber and the limits from RuleOf. There is no way to cancel: the loops
// end only with an accepted value. WriteAt takes 0-based row and column, GotoXY 1-based column and
// row, hence the added ones.
constexpr int FieldColumn = 34;
constexpr int FieldWidth = 7;  // to the end of the 37-character menu line
constexpr int KeyBackspace = 8;

struct HelpText {
  std::string title;
  std::vector<std::string> lines;  // the first follows the title on its row
};

const HelpText& HelpOf(int option) {
  static const HelpText texts[6] = {
      {"REPEAT TESTING:",
       {"Enter Yes or", "No. A Yes will cause testing to", "be repeated until any key is",
        "pressed. Then when the current", "running test finishes the repeat", "testing will discontinue. A No",
        "will only run the test once."}},
      {"RECORD SIZE:",
       {"Enter a number", "between 1 and 32767. This is", "the buffer size each time data", "is writen to the disk.",
        "EX: 512, 2048, 4096, 32767"}},
      {"REPETITIONS:",
       {"Enter a number", "from 1 to 10000. This is the", "number of times the record will",
        "be writen to the disk.", "EX: 100, 500, 1000, 2000."}},
      {"I/O:",
       {"Enter an appropriate", "number. This is the method for", "accessing the disk. <1> = Read",
        "the data, <2> = Write the data", "<3> = Alternate (Read & Write)."}},
      {"FILE:",
       {"Enter an appropriate", "number. This determins how the", "file will be handled. <1> =   ",
        "Sequential (file will increase", "in size with each record).     ", "<2> = Overlay (file is size of ",
        "largest record. Over writes    ", "each previous record).         "}},
      {"RECORD MANIPULATION:",
       {"Enter an", "appropriate number. This is", "used to alter the record size", "during file access. <1> =",
        "Increment from 1 to RECORD SIZE", "<2> = Decrement from RECORD", "SIZE to 1, <3> = Random numbers",
        "<4> = Steady (same RECORD SIZE)"}},
  };
  // The option must be 1 to 6; nothing here checks it before it indexes the table.
  return texts[option - 1];
}

void ShowOptionHelp(Probe& p, int option) {
  const HelpText& help = HelpOf(option);
  ClearHelpPanel(p);
  WriteAt(p, 7, 45, help.title, p.colours.helpTitle, 1);
  for (size_t i = 0; i < help.lines.size(); ++i) {
    // The first line starts one space after the title: "I/O:" has 4 characters, so its text begins
    // at column 50. The other lines start at 45.
    const int column = i == 0 ? 45 + static_cast<int>(help.title.size()) + 1 : 45;
    WriteAt(p, 7 + static_cast<int>(i), column, help.lines[i], p.colours.helpText, 1);
  }
}

// Options 1 to 6 lie on rows 7 to 12, counted from 0.
int FieldRow(int option) { return option + 6; }

void BlankField(Probe& p, int option) {
  WriteAt(p, FieldRow(option), FieldColumn, std::string(FieldWidth, ' '), 0, 7);
  GotoXY(p.dos.screen, FieldColumn + 1, FieldRow(option) + 1);
}

void ShowField(Probe& p, int option) {
  std::string text = ValueText(p.params, option);
  // Padding to the full width overwrites whatever was typed; a longer value would be cut to 7
  // characters.
  text.resize(FieldWidth, ' ');
  WriteAt(p, FieldRow(option), FieldColumn, text, 0, 7);
}

void EditRepeat(Probe& p) {
  for (;;) {
    const int key = ReadProbeKey(p);
    if (key == 'Y' || key == 'y' || key == 'N' || key == 'n') {
      // The key is not echoed; the answer appears when EditOption calls ShowField.
      p.params.repeat = key == 'Y' || key == 'y';
      return;
    }
    Buzz(p);
  }
}

// Digits typed into the field until Enter; -1 when none were typed.
int TypeNumber(Probe& p, int option, int digits) {
  std::string typed;
  for (;;) {
    const int key = ReadProbeKey(p);
    // -1 lies below the low limit of every rule, so Enter on an empty field is refused like a
    // number out of range. At most five digits are typed, so stoi gets no more than 99999 and
    // cannot overflow an int.
    if (key == KeyEnter) return typed.empty() ? -1 : std::stoi(typed);
    // With nothing typed, Backspace fails this test and ends in the buzz below.
    if (key == KeyBackspace && !typed.empty()) {
      typed.pop_back();
      WriteAt(p, FieldRow(option), FieldColumn + static_cast<int>(typed.size()), " ", 0, 7);
    } else if (key >= '0' && key <= '9' && static_cast<int>(typed.size()) < digits) {
      // The digit is written before it is appended, because the size so far is its offset in the
      // field. Backspace does the reverse: it shortens the text first, then blanks the cell at the
      // new size.
      WriteAt(p, FieldRow(option), FieldColumn + static_cast<int>(typed.size()), std::string(1, char(key)), 0, 7);
      typed.push_back(static_cast<char>(key));
    } else {
      Buzz(p);
      continue;
    }
    GotoXY(p.dos.screen, FieldColumn + static_cast<int>(typed.size()) + 1, FieldRow(option) + 1);
  }
}

// The digit limit applies while typing, the inclusive range after Enter; the member pointer lets
// one editor store into any of the int parameters.
struct NumberRule {
  int digits, low, high;
  int ProbeParameters::*value;
};

NumberRule RuleOf(int option) {
  switch (option) {
    case 2:
      return {5, 1, MaxRecordSize, &ProbeParameters::recordSize};
    case 3:
      return {5, 1, MaxRepetitions, &ProbeParameters::repetitions};
    case 4:
      return {1, 1, 3, &ProbeParameters::io};
    case 5:
      return {1, 1, 4, &ProbeParameters::file};
    default:
      return {1, 1, 4, &ProbeParameters::manipulation};
  }
}

void EditNumber(Probe& p, int option) {
  const NumberRule rule = RuleOf(option);
  for (;;) {
    const int value = TypeNumber(p, option, rule.digits);
    // The digit count alone does not keep the range: 40000 fits the five digits of the record size
    // but exceeds 32767, so it is refused, the field is blanked and typing starts again.
    if (value >= rule.low && value <= rule.high) {
      p.params.*rule.value = value;
      return;
    }
    Alert(p);
    BlankField(p, option);
  }
}

}  // namespace

void EditOption(Probe& p, int option) {
  ShowOptionHelp(p, option);
  BlankField(p, option);
  // The cursor shows only while a value is being entered; BlankField has already put it at the
  // field's start.
  p.dos.screen.cursorVisible = true;
  if (option == 1) {
    EditRepeat(p);
  } else {
    EditNumber(p, option);
  }
  p.dos.screen.cursorVisible = false;
  ShowField(p, option);
}

}  // namespace tf
