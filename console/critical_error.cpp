// The critical-error window: what failed in plain words over the saved screen, Enter
// to try the operation again, Esc to end the program. Esc first closes what the
// program has open, as a hang-up does, so a fault on one device does not also cost
// the store's cached pages and headers on the others.
#include <string>

#include "console/console.h"

namespace tf {

namespace {

constexpr int FrameLeft = 16, FrameTop = 8, FrameRight = 65, FrameBottom = 14;
constexpr int FrameInner = FrameRight - FrameLeft - 1;  // 48
constexpr int FatCode = 13;

void DrawFrame(Console& c) {
  Screen& sc = c.dos.screen;
  SetWindow(sc, FrameLeft, FrameTop, FrameRight, FrameBottom);
  ClearWindow(sc);
  FullScreenWindow(sc);
  const std::string rule(16, '\xCD');
  GotoXY(sc, FrameLeft, FrameTop);
  WriteText(sc, "\xC9" + rule + " ");
  EmphasisOn(c);
  WriteText(sc, "Critical Error");
  EmphasisOff(c);
  WriteText(sc, " " + rule + "\xBB");
  for (int row = FrameTop + 1; row < FrameBottom; ++row) {
    WriteAt(c, "\xBA", FrameLeft, row);
    WriteAt(c, "\xBA", FrameRight, row);
  }
  WriteAt(c, "\xC8" + std::string(FrameInner, '\xCD') + "\xBC", FrameLeft, FrameBottom);
}

void WriteExplanation(Screen& sc, const CriticalErrorInfo& info) {
  if (info.diskError) {
    WriteLine(sc);
    WriteLine(sc, "There is a disk error on drive " + std::string(1, char('A' + info.drive)) + ".     Code: " +
                      std::to_string(info.code));
    WriteLine(sc, CriticalErrorMessage(info.code));
  } else if (info.characterDevice) {
    WriteText(sc, "There is a problem with the printer, " + info.deviceName.substr(0, 8));
    WriteLine(sc);
    WriteLine(sc);
  } else {
    WriteLine(sc, "Disk error has occurred");
    WriteLine(sc, "Probable cause: " + std::string(CriticalErrorMessage(FatCode)));
  }
  WriteLine(sc, "       Please correct the problem, then");
  WriteLine(sc, "       press Enter to try again");
  WriteText(sc, "          or Esc   to exit the program.  ");
}

// Enter or Esc; every other key, an extended one whole, is passed over in silence.
int ReadEnterOrEsc(Dos& dos) {
  for (;;) {
    const int key = ReadKeyByte(dos);
    if (key == 0) {
      ReadKeyByte(dos);
    } else if (key == KeyEnter || key == KeyEsc) {
      return key;
    }
  }
}

CriticalAction HandleCriticalError(Console& c, const CriticalErrorInfo& info) {
  Dos& dos = c.dos;
  // On the way out nobody can answer; the operation fails and the closing goes on.
  if (dos.hangUpHooksRunning) return CriticalAction::Fail;
  const Screen saved = dos.screen;
  Screen& sc = dos.screen;
  FullScreenWindow(sc);
  DrawFrame(c);
  SetWindow(sc, FrameLeft + 1, FrameTop + 1, FrameRight - 1, FrameBottom - 1);
  Bell(c);
  WriteExplanation(sc, info);
  const int key = ReadEnterOrEsc(dos);
  FullScreenWindow(sc);
  if (key == KeyEsc) {
    GotoXY(sc, 1, 24);
    RunHangUpHooks(dos);
    EndProgram(0);
  }
  // Cells, cursor, window and colours as the interrupted code left them.
  const uint64_t revision = sc.revision;
  sc = saved;
  sc.revision = revision + 1;
  return CriticalAction::Retry;
}

}  // namespace

std::string_view CriticalErrorMessage(int code) {
  static constexpr std::string_view Messages[] = {
      "The disk is write protected.",
      "Unknown unit",
      "No disk is in the drive, or the door is open.",
      "Unknown command",
      "CRC data error; the disk has a bad spot.",
      "Bad request structure length",
      "Seek error; the disk drive is not working.",
      "Unknown type of disk",
      "The disk is not formatted properly.",
      "The printer is out of paper.",
      "Can't write to the disk.",
      "Can't read the disk.",
      "General failure",
      "Bad file alloction table",
  };
  return code >= 0 && code < int(std::size(Messages)) ? Messages[code] : "Unknown";
}

void InstallCriticalErrorHandler(Console& c) {
  c.dos.criticalErrorHandler = [&c](const CriticalErrorInfo& info) { return HandleCriticalError(c, info); };
}

}  // namespace tf
