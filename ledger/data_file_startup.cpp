/*
 * Takes a run from the title screen to a chosen data drive and an accepted processing date saved
 * in SCR.TFD. StartUpDataFiles sets the order: the drive gives the file names, the names let the
 * files be checked and opened, and the control record read from them feeds the counter check and
 * the date dialogue. The dialogue edits the date inside l.control, so the screen, the rules and
 * the save all work on that one record. Esc at the title or at the date ends the program instead
 * of returning.
 */
#include "console/dates.h"
#include "ledger/book_change.h"
#include "ledger/data_files.h"
#include "ledger/end_of_run_notes.h"

namespace tf {

namespace {

[[noreturn]] void ReportDataFilesMissing(Ledger& l) {
  Console& c = l.con;
  WriteAt(c, "DATA FILES NOT FOUND ON DRIVE " + l.files.dataDrive, 9, 7);
  WriteAt(c, "If you have not run the TFDSTART program to create them,", 9, 9);
  WriteAt(c, "do so before running the TFD program.  If you have created", 9, 10);
  WriteAt(c, "them, select the right disk.", 9, 11);
  WriteLine(c.dos.screen);
  WriteLine(c.dos.screen);
  ErrorBeep(c);
  // Has to come before EndProgram, which does not return.
  NoteDataFolder(l, DataFolderTrouble::NotFound);
  EndProgram(0);
}

void ShowSystemDates(Ledger& l) {
  Console& c = l.con;
  const ControlRecord& r = l.control;
  ClearScreen(c);
  WriteAt(c, "SYSTEM DATES", 33, 2);
  WriteAt(c, CentreText(r.organizationName, 30), 24, 3);
  // The date is held by reference, which is sound because each one is a field of l.control and
  // outlives the loop.
  struct Line { const char* label; int row; const CalendarDate& date; };
  for (const Line& line : {Line{"Last processing date:", 5, r.lastProcessingDate},
                           Line{"Beginning of fiscal year:", 8, r.fiscalYearStart},
                           Line{"Beginning of current period:", 10, r.periodStart},
                           Line{"End of current period:", 12, r.periodEnd},
                           Line{"End of fiscal year:", 14, r.fiscalYearEnd}}) {
    WriteAt(c, line.label, 15, line.row);
    ShowDate(c, line.date, 50, line.row);
  }
  WriteAt(c, "Please enter the", 15, 17);
  WriteAt(c, "current processing date     ==>", 17, 18);
}

// Both rules are checked and every one that fails is shown.
bool ProcessingDateAccepted(Ledger& l, const CalendarDate& oldDate) {
  const ControlRecord& r = l.control;
  const CalendarDate& date = r.lastProcessingDate;
  bool accepted = true;
  // A year of 0 is taken as no earlier processing date, and the start of the period becomes the
  // lower limit instead. CompareDates gives 2 when its first date is the earlier and 1 when it is
  // the later; equal dates pass, so the same day can be entered again.
  if (oldDate.year != 0) {
    if (CompareDates(date, oldDate) == 2) {
      ShowError(l.con, "DATE MAY NOT BE EARLIER THAN LAST PROCESSING DATE");
      accepted = false;
    }
  } else if (CompareDates(date, r.periodStart) == 2) {
    ShowError(l.con, "DATE MAY NOT BE EARLIER THAN BEGINNING OF CURRENT PERIOD");
    accepted = false;
  }
  if (CompareDates(date, r.periodEnd) == 1) {
    ShowError(l.con, "DATE MAY NOT BE LATER THAN END OF CURRENT PERIOD");
    accepted = false;
  }
  return accepted;
}

void EnterProcessingDate(Ledger& l) {
  Console& c = l.con;
  // A copy, because EditDate overwrites the field in l.control; a reference would compare the new
  // date with itself.
  const CalendarDate oldDate = l.control.lastProcessingDate;
  do {
    do {
      c.fieldStep = 1;
      EditDate(c, l.control.lastProcessingDate, 50, 18);
      if (c.fieldStep == FieldEscape) EndProgram(0);
    } while (c.fieldStep <= 1);
  } while (!ProcessingDateAccepted(l, oldDate));
}

}  // namespace

void StartUpDataFiles(Ledger& l) {
  Console& c = l.con;
  ReadConfigFile(l);
  c.fieldStep = 1;
  ShowTitleScreen(c);
  PauseForSpace(c);
  if (c.fieldStep == FieldEscape) EndProgram(0);

  SetDataFileNames(l.files, AskDataDrive(l, "On which drive do you keep your data files?"));
  WriteAt(c, "Verifying data ... ", 9, 7);
  HoldDataFiles(l);
  if (!DataFilesExist(l)) ReportDataFilesMissing(l);

  LedgerFiles& f = l.files;
  const DosResult opened = DosOpen(c.dos, f.controlFileName, OpenMode::ReadWrite, f.controlFile);
  if (!opened.ok()) IoErrorFatal(c, opened.code, f.controlFileName);
  ReadControlRecord(l);
  // Compares l.control with the journal, so it needs the record just read.
  RefuseDamagedCounters(l);
  WriteDriveConfig(l);

  ShowSystemDates(l);
  EnterProcessingDate(l);
  // Writes through the SCR.TFD handle opened above, which is why the close comes after it.
  SaveControlRecord(l);
  DosClose(c.dos, f.controlFile);
  // Only SCR.TFD was opened here; OpenAccountFiles opens it again together with the ledger and the
  // index.
  f.accountFilesOpen = false;
  c.fieldStep = 1;
}

}  // namespace tf
