// What tfd and tfdstart leave for standard error once they have ended: the folder a
// drive letter led to when no ledger was there or it was in use, and the year-end
// close as the way on from the last period of the year. The screens stay as they are.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "ledger/data_files.h"
#include "ledger/end_of_run_notes.h"
#include "reports/reports.h"
#include "startup/tfdstart.h"
#include "tests/support/ledger/ledger_fixture.h"

namespace tf {
namespace {

std::string RealFolder(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  std::string text = real ? real : path;
  std::free(real);
  return text;
}

TEST(EndOfRunNotes, TheDataFolderNoteSaysWhereTheProgramLookedAndHowToLookElsewhere) {
  struct Case {
    const char* name;
    DataFolderTrouble trouble;
    DriveFolders drives;
    const char* note;
  } cases[] = {
      {"drive C without a ledger", DataFolderTrouble::NotFound, {'C', "/home/ann/src", "/home/ann/src"},
       "no ledger (SCR.TFD, LEDGER.TFD, INDEX.TFD) in /home/ann/src, drive C: start tfd in the ledger's folder or "
       "name it with DOS_DRIVE_C=FOLDER (or DOS_DRIVE_D=FOLDER and answer D); tfdstart makes a new ledger"},
      {"another letter without a ledger", DataFolderTrouble::NotFound, {'D', "/mnt/office", "/home/ann"},
       "no ledger (SCR.TFD, LEDGER.TFD, INDEX.TFD) in /mnt/office, drive D: name the ledger's folder with "
       "DOS_DRIVE_D=FOLDER, or answer C for /home/ann; tfdstart makes a new ledger"},
      {"a letter that is no folder", DataFolderTrouble::NotFound, {'E', "", "/home/ann"},
       "drive E is no folder, so it holds no ledger: name the ledger's folder with DOS_DRIVE_E=FOLDER, or answer "
       "C for /home/ann; tfdstart makes a new ledger"},
      {"drive C in use", DataFolderTrouble::InUse, {'C', "/home/ann/books", "/home/ann/books"},
       "the ledger in /home/ann/books, drive C, is open in another program or station; run this program again "
       "once that one has ended, or work on another ledger: name its folder with DOS_DRIVE_C=FOLDER (or "
       "DOS_DRIVE_D=FOLDER and answer D)"},
      {"another letter in use", DataFolderTrouble::InUse, {'D', "/mnt/office", "/home/ann"},
       "the ledger in /mnt/office, drive D, is open in another program or station; run this program again once "
       "that one has ended, or work on another ledger: name its folder with DOS_DRIVE_D=FOLDER, or answer C for "
       "/home/ann"},
  };
  for (const Case& c : cases) EXPECT_EQ(DataFolderNote(c.trouble, c.drives), c.note) << c.name;
}

TEST(EndOfRunNotes, TfdWithoutALedgerKeepsItsScreenAndNotesTheFolderItSearched) {
  TestDos t;  // drive C is an empty folder
  const std::string d = t.MapDrive('D');
  const std::string c = RealFolder(t.driveC.path());
  struct Case {
    const char* keys;
    std::string note;
  } cases[] = {
      {" {ENTER}", DataFolderNote(DataFolderTrouble::NotFound, {'C', c, c})},
      {" d{ENTER}", DataFolderNote(DataFolderTrouble::NotFound, {'D', RealFolder(d), c})},
      {" e{ENTER}", DataFolderNote(DataFolderTrouble::NotFound, {'E', "", c})},
  };
  for (const Case& k : cases) {
    TestDos run;
    run.posix->SetDriveRoot('C', t.driveC.path());
    run.posix->SetDriveRoot('D', d);
    run.Keys(k.keys);
    EXPECT_EQ(RunToEnd(run.dos, [&] { RunTfd(run.dos); }), 0) << k.keys;
    EXPECT_EQ(run.RowText(9), ScreenLine({{9, "If you have not run the TFDSTART program to create them,"}})) << k.keys;
    EXPECT_EQ(run.dos.endNotes.Text("tfd"), "tfd: " + k.note + "\n") << k.keys;
  }
  EXPECT_NE(cases[0].note.find(" in " + c + ", drive C"), std::string::npos);
}

TEST(EndOfRunNotes, TfdAndTfdstartRefusedBesideAnotherProgramNoteTheLedgersFolder) {
  LedgerFixture f;
  LedgerStation other(f);  // a writer on another station holds the ledger
  HeldLock writer;
  bool undone = false;
  ASSERT_EQ(TakeDataFiles(other.t.dos, "C:SCR.TFD", FileLock::Exclusive, writer, undone), DataAccess::Granted);
  const std::string c = RealFolder(f.t.driveC.path());
  const std::string note = DataFolderNote(DataFolderTrouble::InUse, {'C', c, c});
  EXPECT_NE(note.find("the ledger in " + c + ", drive C, is open"), std::string::npos);

  f.t.Keys(" {ENTER}");
  EXPECT_EQ(RunToEnd(f.t.dos, [&] { RunTfd(f.t.dos); }), 0);
  EXPECT_EQ(f.t.RowText(7), ScreenLine({{9, "DATA FILES IN USE ON DRIVE C"}}));
  EXPECT_EQ(f.t.dos.endNotes.Text(""), note + "\n");

  f.t.dos.endNotes = {};
  f.t.Keys(" {ENTER}");
  EXPECT_EQ(RunToEnd(f.t.dos, [&] { RunStartup(f.t.dos); }), 0);
  EXPECT_EQ(f.t.RowText(7), ScreenLine({{9, "DATA FILES IN USE ON DRIVE C"}}));
  EXPECT_EQ(f.t.dos.endNotes.Text(""), note + "\n");
}

TEST(EndOfRunNotes, ARunOnItsLedgerLeavesNoNote) {
  LedgerFixture f;
  f.t.Keys(" {ENTER}{ENTER}{ESC}y");
  EXPECT_EQ(RunToEnd(f.t.dos, [&] { RunTfd(f.t.dos); }), -1);  // the farewell
  EXPECT_EQ(f.t.RowText(5), ScreenLine({{9, "Thank you for using the Tallyfold program."}}));
  EXPECT_EQ(f.t.dos.endNotes.Text("tfd"), "");
}

// The fixture's year 1989 in its last period, December.
struct LastPeriodLedger {
  LastPeriodLedger() {
    ControlRecord r = f.ReadControl();
    r.periodStart = {1989, 12, 1};
    r.periodEnd = {1989, 12, 31};
    r.lastProcessingDate = {1989, 12, 15};
    f.WriteControl(r);
    f.AddAccount("100000", "Cash in bank", Real6(650.0));
    f.AddAccount("300000", "Fund balance", Real6(250.0));
    f.AddAccount("500000", "Donations", Real6(1000.0), Real6(2000.0), Real6(200.0));
    f.AddAccount("600000", "Rent", Real6(600.0), Real6(1200.0), Real6(100.0));
  }
  int RunTfd(std::string_view keys) {
    f.t.Keys(keys);
    return RunToEnd(f.t.dos, [&] { tf::RunTfd(f.t.dos, ReportMenuActions()); });
  }
  LedgerFixture f;
};

const std::string YearEndNote =
    "the current period ends with the fiscal year (12/31/1989), so no period close can follow it: close the year "
    "with choice 4, \"Close books -- end of year\", which starts the new year and its first period";

// Title, drive C, the processing date as it stands, then choice 3.
const std::string ToPeriodClose = " {ENTER}{ENTER}3{ENTER}";

TEST(EndOfRunNotes, APeriodCloseRefusedInTheLastPeriodKeepsItsMessageAndNotesTheYearEndClose) {
  struct Case {
    const char* date;
    std::string message;
  } cases[] = {
      {"01311990", "DATE MAY NOT BE LATER THAN END OF CURRENT YEAR"},
      {"12311989", "DATE MAY NOT BE EARLIER THAN BEGINNING OF NEXT PERIOD"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.date);
    LastPeriodLedger p;
    const std::string scr = p.f.t.FileBytes("SCR.TFD");
    EXPECT_EQ(p.RunTfd(ToPeriodClose + k.date + "{ENTER}"), 0);  // the keys end at the message
    EXPECT_EQ(p.f.t.RowText(23), ScreenLine({{(80 - int(k.message.size())) / 2, k.message}}));
    EXPECT_EQ(p.f.t.dos.endNotes.Text("tfd"), "tfd: " + YearEndNote + "\n");
    EXPECT_EQ(p.f.t.FileBytes("SCR.TFD"), scr);
  }
}

TEST(EndOfRunNotes, ARefusalInAnEarlierPeriodNotesNothing) {
  LedgerFixture f;  // July 1989: August and on are still to come
  f.t.Keys(ToPeriodClose + "01311990{ENTER} {ESC}{ESC}y");
  EXPECT_EQ(RunToEnd(f.t.dos, [&] { RunTfd(f.t.dos); }), -1);
  EXPECT_EQ(f.t.RowText(5), ScreenLine({{9, "Thank you for using the Tallyfold program."}}));
  EXPECT_EQ(f.t.dos.endNotes.Text("tfd"), "");
}

TEST(EndOfRunNotes, TheYearEndCloseDoneAfterTheRefusalTakesTheNoteBack) {
  LastPeriodLedger p;
  // The refusal and Esc back to the menu; choice 4 with the journal not printed first,
  // the new year's dates, the last chance, the journal printout not confirmed as
  // legible and its pause; the printouts run while the keys wait; then quit.
  EXPECT_EQ(p.RunTfd(ToPeriodClose + "01311990{ENTER} {ESC}" +
                     "4{ENTER}{ENTER}01311990{ENTER}12311990{ENTER} {WAIT} {WAIT}n {WAIT}{ESC}y"),
            -1);
  EXPECT_EQ(p.f.t.RowText(5), ScreenLine({{9, "Thank you for using the Tallyfold program."}}));
  EXPECT_EQ(p.f.ReadControl().fiscalYearEnd, (CalendarDate{1990, 12, 31}));
  EXPECT_EQ(p.f.t.dos.endNotes.Text("tfd"), "");
}

}  // namespace
}  // namespace tf
