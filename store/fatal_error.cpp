// The fatal store error: a tone, MORVELT.ERR in the current directory, the framed
// error window, a key, and the end of the program. A change to the books under way is
// undone; cached pages and headers not yet written are dropped, and the files are let
// go unwritten.
#include <string>

#include "platform/dos/dos.h"
#include "changes/rollback.h"
#include "store/store_internal.h"

namespace tf {

namespace {

constexpr std::string_view ErrorFileName = "MORVELT.ERR";
constexpr std::string_view Description = ": Run MVBuild without the /E- option for debugging info.";
constexpr int WindowLeft = 5, WindowTop = 18, WindowRight = 75, WindowBottom = 23;

// The figures are not padded: 9:05:07 is written as 9:5:7. The File and Record lines appear only
// when the caller names a file.
std::string ErrorFileText(Dos& dos, int code, const RecordFile* file, int32_t recordNumber) {
  const DosDateTime t = dos.clock->Now();
  std::string text = "Fennic Fatal Error generated at  " + std::to_string(t.hour) + ":" +
                     std::to_string(t.minute) + ":" + std::to_string(t.second) + " " +
                     std::to_string(t.month) + "/" + std::to_string(t.day) + "/" +
                     std::to_string(t.year) + "\r\n";
  text += "\r\n";
  text += "Error " + std::to_string(code) + std::string(Description) + "\r\n";
  text += "\r\n";
  if (file != nullptr) {
    text += "File: " + file->name + "\r\n";
    text += "Record: " + std::to_string(recordNumber) + "\r\n";
  }
  return text;
}

// True only when the file was created, took every byte and closed without error. A short write
// counts as failure, and the close is tried even after a failed write so that the handle is not
// kept.
bool WriteErrorFile(Dos& dos, const std::string& text) {
  FileHandle h;
  if (!DosCreate(dos, ErrorFileName, h).ok()) return false;
  size_t put = 0;
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  const bool written = DosWrite(dos, h, 0, bytes, put).ok() && put == text.size();
  const bool closed = DosClose(dos, h).ok();
  return written && closed;
}

void WriteAtXY(Screen& sc, int column, int row, std::string_view text) {
  GotoXY(sc, column, row);
  WriteText(sc, text);
}

void DrawErrorWindow(Screen& sc, int code, bool fileWritten) {
  FullScreenWindow(sc);
  SetTextBackground(sc, 0);
  SetTextColour(sc, 15);
  SetWindow(sc, WindowLeft, WindowTop, WindowRight, WindowBottom);
  ClearWindow(sc);
  // Positions count from the current window, so the full screen is set again before the frame is
  // drawn at screen coordinates.
  FullScreenWindow(sc);
  const int inner = WindowRight - WindowLeft - 1;
  WriteAtXY(sc, WindowLeft, WindowTop, "\xC9" + std::string(size_t(inner), '\xCD') + "\xBB");
  for (int row = WindowTop + 1; row < WindowBottom; ++row) {
    WriteAtXY(sc, WindowLeft, row, "\xBA");
    WriteAtXY(sc, WindowRight, row, "\xBA");
  }
  WriteAtXY(sc, WindowLeft, WindowBottom, "\xC8" + std::string(size_t(inner), '\xCD') + "\xBC");
  const std::string_view title = " Fennic Error ";
  const int width = WindowRight - WindowLeft + 1;
  // The title's 14 characters in a width of 71 leave (71 - 14) / 2 = 28, so it starts at column 5
  // + 28 = 33, over the top border.
  WriteAtXY(sc, WindowLeft + (width - int(title.size())) / 2, WindowTop, title);

  // From here positions count inside the frame: the window spans columns 7 to 73, the 67 of
  // textWidth, and its row 2 is screen row 20. The 36-character note starts at (67 - 36) / 2 + 1 =
  // 16.
  SetWindow(sc, WindowLeft + 2, WindowTop + 1, WindowRight - 2, WindowBottom - 1);
  WriteAtXY(sc, 2, 2, std::to_string(code) + std::string(Description));
  const std::string_view note =
      fileWritten ? "See MORVELT.ERR for more information" : "Could not create error file MORVELT.ERR";
  const int textWidth = WindowRight - WindowLeft - 3;
  WriteAtXY(sc, (textWidth - int(note.size())) / 2 + 1, 4, note);
}

}  // namespace

void StoreFatalError(Store& s, int code, const RecordFile* file, int32_t recordNumber) {
  Dos& dos = s.dos;
  s.fatalErrorActive = true;
  s.storeOK = false;
  s.storeError = int16_t(code);
  // A change to the books under way is undone before anything else is written, so
  // that the error file is not taken for part of it.
  if (dos.rollback) dos.rollback->Abandon();
  if (s.fatalErrorReport) {
    ForgetStoreFiles(s);
    EndProgram(s.fatalErrorReport(code, file, recordNumber));
  }
  SoundTone(dos, 220, 200);
  const bool fileWritten = WriteErrorFile(dos, ErrorFileText(dos, code, file, recordNumber));
  DrawErrorWindow(dos.screen, code, fileWritten);
  ForgetStoreFiles(s);
  ReadKeyByte(dos);
  Screen& sc = dos.screen;
  FullScreenWindow(sc);
  LowVideo(sc);
  GotoXY(sc, 1, 24);
  ClearToEndOfLine(sc);
  // A disk that took no more failed the change under way (undone above): a script
  // learns it from the status, as from a posting's "Runtime error 101".
  EndProgram(code == DosDiskWriteError ? DosDiskWriteError : 0);
}

}  // namespace tf
