// The error window over the screen, kept until Esc.
#include "ioprobe/ioprobe.h"

namespace tf {

namespace {

// Draws a window with the two lines chosen by the error number, waits for Esc and then restores
// the screen saved at the start, so the caller finds its display as it was.
struct ErrorText {
  const char* first;
  const char* second;
};

// Indexed by ProbeError, so the order must follow its values: 2, ErrorWriteFirst, picks the third
// entry.
constexpr ErrorText ErrorTexts[] = {
    {"DISK I/O ERROR (UNDETERMINED ERROR)", "TESTING WILL BE TERMINATED"},
    {"DISK I/O ERROR (OUT OF DISK SPACE)", "TESTING WILL BE TERMINATED"},
    {"YOU MUST PERFORM A WRITE OPERATION", "BEFORE ATTEMPTING A READ OPERATION"},
    {"UNABLE TO ACCESS THE TEST FILE", "TESTING WILL BE TERMINATED"},
    {"CANNOT CREATE THE TEST FILE", "TESTING WILL BE TERMINATED"},
};

}  // namespace

void ShowErrorWindow(Probe& p, int error) {
  const SavedScreen saved = SaveScreen(p);
  // This offset area goes first; the window then covers all but its edge.
  FillArea(p, 5, 14, 13, 69, 7, 0);
  FillArea(p, 4, 13, 12, 67, 15, 4);
  for (int row = 5; row <= 12; ++row) WriteAt(p, row, 13, std::string(54, ' '), 15, 4);
  SingleFrame(p, 4, 13, 12, 67, 15, 4);
  SingleFrame(p, 5, 15, 11, 65, 15, 4);
  const ErrorText& text = ErrorTexts[error];
  WriteAt(p, 7, 20, text.first, 10, 4);
  WriteAt(p, 8, 20, text.second, 10, 4);
  WriteAt(p, 10, 20, "PRESS <ESC> TO CONTINUE . . .", 10, 4);
  Alert(p);
  while (ReadProbeKey(p) != KeyEscape) {
  }
  RestoreScreen(p, saved);
}

}  // namespace tf
