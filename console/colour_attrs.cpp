// Display kind and the text attributes drawn from the colour settings.
#include "console/console.h"

namespace tf {

void DetectDisplay(Console& c) {
  // A monochrome display stands for BIOS video mode 7. Ctrl-Break needs no switching
  // off here: the platform never turns it into an interrupt of the program.
  c.monochrome = c.dos.display != nullptr && c.dos.display->IsMonochrome();
  c.backgroundColour = c.monochrome ? 0 : 1;
  c.textColour = 7;
  c.videoSegment = c.monochrome ? 0xB000 : 0xB800;
  ApplyColours(c);
}

void ApplyColours(Console& c) {
  // Masked as the BIOS attribute bits would take them, whatever a damaged
  // CONFIG.TFD may have supplied.
  SetTextBackground(c.dos.screen, c.backgroundColour & 7);
  SetBorder(c.dos.screen, c.backgroundColour & 7);
  SetTextColour(c.dos.screen, c.textColour & 15);
}

void ReverseVideo(Console& c) {
  SetTextColour(c.dos.screen, c.backgroundColour & 15);
  SetTextBackground(c.dos.screen, c.textColour & 7);
}

void NormalVideo(Console& c) {
  SetTextColour(c.dos.screen, c.textColour & 15);
  SetTextBackground(c.dos.screen, c.backgroundColour & 7);
}

void EmphasisOn(Console& c) {
  int colour = c.textColour & 15;
  SetTextColour(c.dos.screen, colour < 8 ? colour + 8 : colour - 8);
}

void EmphasisOff(Console& c) { SetTextColour(c.dos.screen, c.textColour & 15); }

}  // namespace tf
