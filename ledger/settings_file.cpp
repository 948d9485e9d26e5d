// CONFIG.TFD and the data-drive question, shared by TFD and TFDSTART.
#include "console/colours.h"
#include "ledger/book_change.h"
#include "ledger/data_files.h"

namespace tf {

namespace {
constexpr const char* ConfigFileName = "CONFIG.TFD";
}  // namespace

void ReadConfigFile(Ledger& l) {
  Dos& dos = l.con.dos;
  PlayBackSettingsFile(l);
  if (!FileExists(dos, ConfigFileName)) return;
  FileHandle h;
  const DosResult opened = DosOpen(dos, ConfigFileName, OpenMode::ReadOnly, h);
  if (!opened.ok()) IoErrorFatal(l.con, opened.code, ConfigFileName);
  ConfigBytes bytes{};
  const int code = ReadPlainRecord(dos, h, 0, bytes);
  DosClose(dos, h);
  if (code != DosOK) IoErrorFatal(l.con, code, ConfigFileName);
  l.config = DecodeConfigRecord(bytes);
  // Colours out of range come from a damaged file; the defaults stay then.
  const bool coloursInRange = l.config.backgroundColour >= 0 && l.config.backgroundColour <= 7 &&
                              l.config.textColour >= 0 && l.config.textColour <= 15;
  if (!l.con.monochrome && coloursInRange) {
    l.con.backgroundColour = l.config.backgroundColour;
    l.con.textColour = l.config.textColour;
    ApplyColours(l.con);
  }
}

void WriteDriveConfig(Ledger& l) {
  l.config.backgroundColour = l.con.backgroundColour;
  l.config.textColour = l.con.textColour;
  l.config.dataDrive = l.files.dataDrive;
  // Rewritten in place, it would be left empty by a crash between emptying and writing.
  BookChange change = BookChange::ForSettingsFile(l);
  if (int code = WriteConfigFile(l.con, l.config); code != 0) IoErrorFatal(l.con, code, ConfigFileName);
  change.Commit();
}

char AskDataDrive(Ledger& l, std::string_view question) {
  Console& c = l.con;
  std::string drive = l.config.dataDrive;
  ClearScreen(c);
  WriteAt(c, question, 9, 5);
  for (;;) {
    c.fieldStep = 1;
    EditText(c, drive, 1, 54, 5);
    if (drive.empty()) drive = std::string(1, CurrentDriveLetter(c));
    drive = UpperText(drive);
    WriteAt(c, drive, 54, 5);
    if (c.fieldStep == FieldEscape) EndProgram(0);
    if (c.fieldStep < 2) continue;
    if (drive[0] < 'A' || drive[0] > 'Z') {
      ErrorBeep(c);
      continue;
    }
    return drive[0];
  }
}

}  // namespace tf
