// The CHANGE COLORS dialog and the settings file that keeps its choice.
#include "console/colours.h"

#include "platform/dos/dos.h"

namespace tf {

namespace {

// Runs a full-screen dialog that edits the background and text colours in the Console itself,
// tries them out on the screen, and writes an accepted change to the settings file. Control
// follows c.fieldStep: 1 edits the background, 2 the text, 3 asks for approval, 4 accepts, and
// FieldEscape cancels. The Console's colours therefore hold unapproved values while the loop runs,
// and cancelling must put the old ones back.
constexpr const char* ConfigFileName = "CONFIG.TFD";

const char* const ColourTable[] = {
    "DARK COLORS       BRIGHT COLORS",
    "--------------    -------------------",
    "0 - Black         8  - Dark Grey",
    "1 - Blue          9  - Bright Blue",
    "2 - Green         10 - Bright Green",
    "3 - Cyan          11 - Bright Cyan",
    "4 - Red           12 - Bright Red",
    "5 - Magenta       13 - Bright Magenta",
    "6 - Brown         14 - Yellow",
    "7 - Light Grey    15 - White",
};

// The DOS code of a result, 0 when it succeeded (a failed critical error is code + 19).
int CodeOf(const DosResult& r) {
  if (r.ok()) return 0;
  // The DOS code wins when both are set; with no DOS code, a critical error of 2 gives 21.
  return r.code != DosOK ? r.code : r.critical + 19;
}

// Writes the record; the DOS code of the first failure, 0 when it was written.
int WriteConfigRecord(Console& c, const ConfigRecord& config) {
  ConfigBytes bytes = EncodeConfigRecord(config);
  FileHandle h;
  int code = CodeOf(DosCreate(c.dos, ConfigFileName, h));
  if (code != 0) return code;
  size_t put = 0;
  code = CodeOf(DosWrite(c.dos, h, 0, bytes, put));
  // A short write that reports success still counts as a failure.
  if (code == 0 && put != bytes.size()) code = DosDiskWriteError;
  // Closed even after a failed write, whose code is still the one returned.
  int closed = CodeOf(DosClose(c.dos, h));
  return code != 0 ? code : closed;
}

void EditColourField(Console& c, int field) {
  // The positions match those where ShowColourScreen prints the values, so each is edited in
  // place.
  if (field == 1) EditInteger(c, c.backgroundColour, 1, 52, 20);
  else EditInteger(c, c.textColour, 2, 51, 21);
}

// Field 3: the colours tried out on the whole screen, and the question.
void ConfirmColours(Console& c) {
  // Applied before the redraw, so that the screen is cleared and drawn in the trial colours.
  ApplyColours(c);
  ShowColourScreen(c);
  WriteAt(c, "Is this OK? (Y/N)", 28, 23);
  uint8_t answer = 0;
  EditYesNo(c, answer, 50, 23);
  // Only a forward move takes the answer: yes gives 4 and ends the loop, anything else returns to
  // field 1. A backward move keeps its own step.
  if (c.fieldStep != FieldEscape && c.fieldStep > c.previousFieldStep) c.fieldStep = answer == 1 ? 4 : 1;
  ClearLineFrom(c, 28, 23);
}

}  // namespace

void ShowColourScreen(Console& c) {
  ClearScreen(c);
  WriteAt(c, "CHANGE COLORS", 34, 1);
  WriteAt(c, "Please enter your choice of colors or", 22, 3);
  WriteAt(c, "press ESC to cancel.", 22, 4);
  int row = 6;
  for (const char* line : ColourTable) WriteAt(c, line, 22, row++);
  ReverseVideo(c);
  WriteAt(c, "This is reverse video", 22, 17);
  NormalVideo(c);
  EmphasisOn(c);
  WriteAt(c, "This is emphasized", 22, 18);
  EmphasisOff(c);
  WriteAt(c, "Background color (0-7):", 28, 20);
  WriteIntAt(c, c.backgroundColour, 1, 52, 20);
  WriteAt(c, "Text color (0-15):", 28, 21);
  WriteIntAt(c, c.textColour, 2, 51, 21);
}

void ChangeColours(Console& c, ConfigRecord& config) {
  ShowColourScreen(c);
  if (c.monochrome) {
    ShowError(c, "YOU CANNOT CHANGE COLORS ON A MONOCHROME MONITOR");
    return;
  }
  const int16_t oldBackground = c.backgroundColour, oldText = c.textColour;
  c.fieldStep = 1;
  while (c.fieldStep >= 1 && c.fieldStep <= 3) {
    if (c.fieldStep == 3) ConfirmColours(c);
    else EditColourField(c, c.fieldStep);
    if (c.fieldStep == FieldEscape) break;
    if (c.fieldStep <= 0) c.fieldStep = 1;
    if (c.backgroundColour < 0 || c.backgroundColour > 7) {
      ErrorBeep(c);
      c.fieldStep = 1;
    } else if ((c.textColour < 0 || c.textColour > 15) && c.fieldStep > 2) {
      ErrorBeep(c);
      c.fieldStep = 2;
    }
    // Steps beyond 4 return to the question.
    if (c.fieldStep > 4) c.fieldStep = 3;
  }
  if (c.fieldStep == FieldEscape) {
    c.backgroundColour = oldBackground;
    c.textColour = oldText;
    // The question may already have put the trial colours on the screen.
    ApplyColours(c);
  } else if (c.backgroundColour != oldBackground || c.textColour != oldText) {
    config.backgroundColour = c.backgroundColour;
    config.textColour = c.textColour;
    if (int code = WriteConfigRecord(c, config); code != 0) IoErrorFatal(c, code, ConfigFileName);
  }
  c.fieldStep = 1;
}

int WriteConfigFile(Console& c, const ConfigRecord& config) { return WriteConfigRecord(c, config); }

}  // namespace tf
