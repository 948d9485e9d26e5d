// Writing cells straight into the text page, as the program wrote video memory:
// the cursor does not move and nothing wraps or scrolls.
#include "ioprobe/ioprobe.h"

namespace tf {

namespace {

constexpr int AlertHz = 500;
// 9 and 2 timer ticks at 18.2 a second.
constexpr int AlertMs = 9 * 1000 / 18.2;
constexpr int BuzzMs = 2 * 1000 / 18.2;

void PutCell(Probe& p, int row, int column, uint8_t ch, uint8_t attr) {
  if (row < 0 || row >= ScreenRows || column < 0 || column >= ScreenColumns) return;
  p.dos.screen.At(column + 1, row + 1) = Cell{ch, attr};
}

void Frame(Probe& p, int top, int left, int bottom, int right, const uint8_t (&box)[6], uint8_t attr) {
  // box: top left, top right, bottom left, bottom right, horizontal, vertical
  for (int c = left + 1; c < right; ++c) {
    PutCell(p, top, c, box[4], attr);
    PutCell(p, bottom, c, box[4], attr);
  }
  for (int r = top + 1; r < bottom; ++r) {
    PutCell(p, r, left, box[5], attr);
    PutCell(p, r, right, box[5], attr);
  }
  PutCell(p, top, left, box[0], attr);
  PutCell(p, top, right, box[1], attr);
  PutCell(p, bottom, left, box[2], attr);
  PutCell(p, bottom, right, box[3], attr);
  ++p.dos.screen.revision;
}

}  // namespace

uint8_t Attribute(int foreground, int background) {
  // The attribute holds eight backgrounds; a brighter one keeps its low bits, as the
  // text-colour services of the time did.
  return static_cast<uint8_t>((foreground & 0x0F) | ((background & 0x07) << 4));
}

void WriteAt(Probe& p, int row, int column, std::string_view text, int foreground, int background) {
  const uint8_t attr = Attribute(foreground, background);
  for (size_t i = 0; i < text.size(); ++i) {
    PutCell(p, row, column + static_cast<int>(i), static_cast<uint8_t>(text[i]), attr);
  }
  ++p.dos.screen.revision;
}

void FillArea(Probe& p, int top, int left, int bottom, int right, int foreground, int background) {
  const uint8_t attr = Attribute(foreground, background);
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) PutCell(p, r, c, ' ', attr);
  }
  ++p.dos.screen.revision;
}

void DoubleFrame(Probe& p, int top, int left, int bottom, int right, int foreground, int background) {
  static constexpr uint8_t box[6] = {201, 187, 200, 188, 205, 186};
  Frame(p, top, left, bottom, right, box, Attribute(foreground, background));
}

void SingleFrame(Probe& p, int top, int left, int bottom, int right, int foreground, int background) {
  static constexpr uint8_t box[6] = {218, 191, 192, 217, 196, 179};
  Frame(p, top, left, bottom, right, box, Attribute(foreground, background));
}

void ClearWholeScreen(Probe& p, int foreground, int background) {
  FillArea(p, 0, 0, ScreenRows - 1, ScreenColumns - 1, foreground, background);
  p.dos.screen.textAttr = Attribute(foreground, background);
  GotoXY(p.dos.screen, 1, 1);
}

SavedScreen SaveScreen(const Probe& p) { return p.dos.screen.cells; }

void RestoreScreen(Probe& p, const SavedScreen& saved) {
  p.dos.screen.cells = saved;
  ++p.dos.screen.revision;
}

void Alert(Probe& p) { SoundTone(p.dos, AlertHz, AlertMs); }

void Buzz(Probe& p) { SoundTone(p.dos, AlertHz, BuzzMs); }

void CursorToThePromptsPlace(Probe& p) { GotoXY(p.dos.screen, 1, ScreenRows); }

int ReadProbeKey(Probe& p) {
  int key = ReadKeyByte(p.dos);
  if (key == 0) key = ReadKeyByte(p.dos);
  p.lastKey = key;
  return key;
}

}  // namespace tf
