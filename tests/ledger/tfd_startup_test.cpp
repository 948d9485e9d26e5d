// TFD from its first screen to the main menu: settings file, title, data drive,
// verification and the processing date.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ledger/data_files.h"
#include "ledger/ledger.h"
#include "tests/support/ledger/ledger_fixture.h"
#include "tests/support/watching_keyboard.h"

namespace tf {
namespace {

// Drives the start-up sequence in process on a simulated machine: keys are queued first, the
// program runs to its end, and then screen rows, colour attributes, tones and host file bytes are
// compared. When the queued keys run out the run ends with status 0 and the screen stays as it
// was, so the number of keys a test supplies decides where the program stops. RunTfdWith works on
// the shared fixture f; cases that need a different drive, control record or injected failure
// build a local fixture and call RunToEnd themselves. The later tests skip RunTfd and call the
// data-file functions directly, after SetDataFileNames has given the files their names.
class TfdStartUp : public ::testing::Test {
 protected:
  LedgerFixture f;
  // Runs TFD itself on the fixture's machine with the given keys; returns the status.
  int RunTfdWith(std::string_view keys) {
    // The keys have to be queued before the run, because RunToEnd returns only once the program
    // has ended.
    f.t.Keys(keys);
    return RunToEnd(f.t.dos, [&] { RunTfd(f.t.dos); });
  }
  // Picks out the tones of frequency 456, the one the refusals in these tests sound, so that a
  // tone of another frequency does not disturb a count.
  std::vector<ToneRecord> Beeps() const {
    std::vector<ToneRecord> beeps;
    for (const ToneRecord& t : f.t.speaker.tones)
      if (t.frequency == 456) beeps.push_back(t);
    return beeps;
  }
};

TEST_F(TfdStartUp, TitleScreenCellForCell) {
  EXPECT_EQ(RunTfdWith(""), 0);  // the keys end at the title pause
  // Row is indexed from 0 as a string while AttrAt and ScreenLine count columns from 1, so offset
  // 28 is column 29, the cell whose colour is checked below.
  EXPECT_EQ(f.t.Row(1).substr(28, 20), std::string(20, '\xc4'));
  EXPECT_EQ(f.t.RowText(3), ScreenLine({{29, "     TALLYFOLD"}}));
  EXPECT_EQ(f.t.RowText(6), ScreenLine({{29, "    Version 1.11"}}));
  EXPECT_EQ(f.t.Row(8).substr(28, 20), std::string(20, '\xc4'));
  EXPECT_EQ(f.t.RowText(13), std::string(79, '\xcd'));
  EXPECT_EQ(f.t.RowText(24), ScreenLine({{26, "PRESS SPACE BAR TO CONTINUE"}}));
  // Product name and version in the bright form of light grey on blue; rules plain.
  EXPECT_EQ(f.t.AttrAt(34, 3), 0x1f);
  // The text starts at column 29 with four blanks, so the V stands at 33 and the version number at
  // 41. The high digit of an attribute is the background and the low one the foreground: 0x1f is
  // 0x17 plus the brightness bit 8.
  EXPECT_EQ(f.t.AttrAt(41, 6), 0x1f);
  EXPECT_EQ(f.t.AttrAt(29, 1), 0x17);
}

TEST_F(TfdStartUp, EscAtTheTitleEndsAtOnceWithoutFarewell) {
  EXPECT_EQ(RunTfdWith("{ESC}"), 0);
  EXPECT_EQ(f.t.RowText(3), ScreenLine({{29, "     TALLYFOLD"}}));
}

TEST_F(TfdStartUp, DriveWithoutDataFilesIsReportedAndTheProgramEnds) {
  struct Case { const char* name; std::vector<const char*> files; };
  // The second case has two of the three ledger files, which shows that a single missing file is
  // enough for the refusal.
  for (const Case& c : {Case{"empty drive", {}}, Case{"no index", {"SCR.TFD", "LEDGER.TFD"}}}) {
    LedgerFixture g;
    const std::string d = g.t.MapDrive('D');
    for (const char* name : c.files) WriteHostFile(d + "/" + name, std::string(199, '\0'));
    // The drive is typed in lower case, and the screen row checked below shows it as a capital D.
    g.t.Keys(" d{ENTER}");
    EXPECT_EQ(RunToEnd(g.t.dos, [&] { RunTfd(g.t.dos); }), 0) << c.name;
    EXPECT_EQ(g.t.RowText(5), ScreenLine({{9, "On which drive do you keep your data files?"}, {54, "D"}})) << c.name;
    EXPECT_EQ(g.t.RowText(7), ScreenLine({{9, "DATA FILES NOT FOUND ON DRIVE D"}})) << c.name;
    EXPECT_EQ(g.t.RowText(9), ScreenLine({{9, "If you have not run the TFDSTART program to create them,"}}));
    EXPECT_EQ(g.t.RowText(10), ScreenLine({{9, "do so before running the TFD program.  If you have created"}}));
    EXPECT_EQ(g.t.RowText(11), ScreenLine({{9, "them, select the right disk."}}));
    // Stops the test here if no tone was recorded, since back() on an empty vector is undefined.
    ASSERT_FALSE(g.t.speaker.tones.empty());
    EXPECT_EQ(g.t.speaker.tones.back().frequency, 456);
    // The journal is created when missing, so its absence shows that the program gave up before
    // opening it.
    EXPECT_FALSE(HostFileExists(d + "/TRANJRNL.TFD"));
  }
}

TEST_F(TfdStartUp, ADataDriveWhoseFolderIsGoneShowsTheCriticalErrorWindow) {
  LedgerFixture g;
  const std::string d = g.t.MapDrive('D');
  // The drive stays mapped while its host folder is removed, which gives a disk error instead of a
  // drive that merely lacks the files.
  ASSERT_EQ(::rmdir(d.c_str()), 0);
  WatchingKeyboard keys(g.t.dos, g.t.keyboard);
  // The watcher stands between the program and the fixture's keyboard: keys still come from
  // g.t.Keys, but the screen is kept at each key wait.
  g.t.dos.keyboard = &keys;
  keys.Before(3, [&] { ::mkdir(d.c_str(), 0755); });  // the window's key: the disk is back
  g.t.Keys(" d{ENTER}{ENTER}");
  EXPECT_EQ(RunToEnd(g.t.dos, [&] { RunTfd(g.t.dos); }), 0);
  // Key waits are numbered from 0: space, d, Enter, then the window's Enter as number 3. Four
  // waits in total mean that the retry found the recreated, empty folder and ended without asking
  // for another key.
  ASSERT_EQ(keys.seen.size(), 4u);
  // The window's text begins at offset 16, and 45 is the full length of this line: 33 characters
  // of message, five blanks and seven for the code.
  EXPECT_EQ(RowBytes(keys.seen[3], 9).substr(16, 45), "There is a disk error on drive D.     Code: 2");
  EXPECT_EQ(RowBytes(keys.seen[3], 10).substr(16, 45), "No disk is in the drive, or the door is open.");
  EXPECT_EQ(g.t.RowText(7), ScreenLine({{9, "DATA FILES NOT FOUND ON DRIVE D"}}));
  EXPECT_EQ(g.t.RowText(9), ScreenLine({{9, "If you have not run the TFDSTART program to create them,"}}));
}

TEST_F(TfdStartUp, DriveLetterRules) {
  // A digit and a comma beep and ask again; the up arrow asks again; Enter on an empty
  // field proposes the current drive.
  EXPECT_EQ(RunTfdWith(" 5{ENTER}{BS},{ENTER}{BS}{UP}{ENTER}"), 0);
  // One beep belongs to the 5 and one to the comma; the up arrow and the empty field add none.
  EXPECT_EQ(Beeps().size(), 2u);
  EXPECT_EQ(f.t.RowText(2), ScreenLine({{33, "SYSTEM DATES"}}));
}

TEST_F(TfdStartUp, SystemDatesScreenShowsTheFiveDates) {
  EXPECT_EQ(RunTfdWith(" {ENTER}"), 0);
  EXPECT_EQ(f.t.RowText(2), ScreenLine({{33, "SYSTEM DATES"}}));
  EXPECT_EQ(f.t.RowText(3), ScreenLine({{25, "Hillside Community Services"}}));
  EXPECT_EQ(f.t.RowText(5), ScreenLine({{15, "Last processing date:"}, {50, " 7/15/1989"}}));
  EXPECT_EQ(f.t.RowText(8), ScreenLine({{15, "Beginning of fiscal year:"}, {50, " 1/ 1/1989"}}));
  EXPECT_EQ(f.t.RowText(10), ScreenLine({{15, "Beginning of current period:"}, {50, " 7/ 1/1989"}}));
  EXPECT_EQ(f.t.RowText(12), ScreenLine({{15, "End of current period:"}, {50, " 7/31/1989"}}));
  EXPECT_EQ(f.t.RowText(14), ScreenLine({{15, "End of fiscal year:"}, {50, "12/31/1989"}}));
  EXPECT_EQ(f.t.RowText(17), ScreenLine({{15, "Please enter the"}}));
  // The proposal is the last processing date, zero-filled for editing, whereas the dates listed
  // above it are padded with blanks. Both forms take ten columns from column 50.
  EXPECT_EQ(f.t.RowText(18), ScreenLine({{17, "current processing date     ==>"}, {50, "07/15/1989"}}));
}

TEST_F(TfdStartUp, AcceptedDateIsStoredAndLeadsToTheMainMenu) {
  const std::string configBefore = HostFileExists(f.File("CONFIG.TFD")) ? f.t.FileBytes("CONFIG.TFD") : "";
  // F2 comes before the digits because the field already holds the proposed date. July 31 is the
  // last day of the period and is still accepted.
  EXPECT_EQ(RunTfdWith(" {ENTER}{F2}07311989{ENTER}"), 0);
  EXPECT_EQ(f.t.RowText(2), ScreenLine({{34, "MAIN MENU"}}));
  EXPECT_EQ(f.ReadControl().lastProcessingDate, (CalendarDate{1989, 7, 31}));
  // CONFIG.TFD now names the drive and the colours in force.
  const std::string config = f.t.FileBytes("CONFIG.TFD");
  ASSERT_EQ(config.size(), 128u);
  // The explicit length 6 is needed because the literal contains zero bytes, at the first of which
  // a plain conversion would stop. The C is a separate literal because \x01C would be read as the
  // single hex escape 0x1C. Bytes 0 and 2 hold background 1 and foreground 7, which together make
  // the attribute 0x17 of the title's rules.
  EXPECT_EQ(config.substr(0, 6), std::string("\x01\x00\x07\x00\x01" "C", 6));
  EXPECT_EQ(config.substr(6), std::string(122, '\0'));
}

TEST_F(TfdStartUp, ProcessingDateRules) {
  struct Case {
    const char* name;
    CalendarDate last;
    const char* typed;
    // Empty for a date that is accepted. Otherwise its size sets both the number of spaces typed
    // and the number of error beeps expected.
    std::vector<std::string> messages;
  };
  const std::string early = "DATE MAY NOT BE EARLIER THAN LAST PROCESSING DATE";
  const std::string beforePeriod = "DATE MAY NOT BE EARLIER THAN BEGINNING OF CURRENT PERIOD";
  const std::string late = "DATE MAY NOT BE LATER THAN END OF CURRENT PERIOD";
  // With July as the period, August 1 is too late and July 10 falls before the last date of July
  // 15. Both rules can fail together only if the last date lies beyond the period: after August
  // 15, August 1 is too early and too late at once. A last date of zeros stands for a first run,
  // where the start of the period is the lower limit. Both ends of the period are accepted.
  for (const Case& c : {
           Case{"after the period", {1989, 7, 15}, "08011989", {late}},
           Case{"before the last date, inside the period", {1989, 7, 15}, "07101989", {early}},
           Case{"first run, before the period", {0, 0, 0}, "06301989", {beforePeriod}},
           Case{"both rules fail", {1989, 8, 15}, "08011989", {early, late}},
           Case{"end of the period", {1989, 7, 15}, "07311989", {}},
           Case{"first run, start of the period", {0, 0, 0}, "07011989", {}},
       }) {
    LedgerFixture g;
    ControlRecord r = JulyControlRecord();
    r.lastProcessingDate = c.last;
    g.WriteControl(r);
    std::string keys = std::string(" {ENTER}{F2}") + c.typed + "{ENTER}";
    // Each message pauses until a space is typed, so a date that breaks two rules needs two spaces
    // before it is asked for again.
    for (size_t i = 0; i < c.messages.size(); ++i) keys += " ";
    g.t.Keys(keys);
    // Taken after WriteControl, so that the comparison covers what the program itself writes and
    // not the preparation of the case.
    const std::string before = g.t.FileBytes("SCR.TFD");
    EXPECT_EQ(RunToEnd(g.t.dos, [&] { RunTfd(g.t.dos); }), 0) << c.name;
    if (c.messages.empty()) {
      EXPECT_EQ(g.t.RowText(2), ScreenLine({{34, "MAIN MENU"}})) << c.name;
      // An accepted date is stored in the control file, so the check below for unchanged bytes
      // applies to refused dates only.
      continue;
    }
    // The last message stays on row 23 until its pause; the date is asked again after.
    EXPECT_EQ(g.t.FileBytes("SCR.TFD"), before) << c.name;
    int errorBeeps = 0;
    for (const ToneRecord& t : g.t.speaker.tones) errorBeeps += t.frequency == 456;
    EXPECT_EQ(errorBeeps, int(c.messages.size())) << c.name;
  }
}

TEST_F(TfdStartUp, RefusalMessageIsCentredOnRow23) {
  EXPECT_EQ(RunTfdWith(" {ENTER}{F2}08011989{ENTER}"), 0);  // keys end at the message's pause
  const std::string message = "DATE MAY NOT BE LATER THAN END OF CURRENT PERIOD";
  // The message has 48 characters, so it starts at column (80 - 48) / 2 = 16, which leaves 15
  // blanks before it and 17 after.
  EXPECT_EQ(f.t.RowText(23), ScreenLine({{int(80 - message.size()) / 2, message}}));
  EXPECT_EQ(f.t.RowText(24), ScreenLine({{26, "PRESS SPACE BAR TO CONTINUE"}}));
}

TEST_F(TfdStartUp, EscAtTheDateChangesNoDataFile) {
  const std::string before = f.t.FileBytes("SCR.TFD");
  // A valid new date is typed in full before Esc, so the unchanged control file shows that the
  // date is stored on Enter and not while it is being typed.
  EXPECT_EQ(RunTfdWith(" {ENTER}{F2}07201989{ESC}"), 0);
  EXPECT_EQ(f.t.FileBytes("SCR.TFD"), before);
  EXPECT_FALSE(HostFileExists(f.File("TRANJRNL.TFD")));
}

TEST_F(TfdStartUp, MonochromeDisplayIgnoresStoredColoursAndStoresMonochromeOnes) {
  LedgerFixture g;  // the fixture's display is colour; build a monochrome machine alike
  // The new machine has a data folder of its own, so the ledger files are copied over from the
  // colour fixture before the run.
  TestDos mono(true);
  for (const char* name : {"SCR.TFD", "LEDGER.TFD", "INDEX.TFD"})
    WriteHostFile(mono.File(name), g.t.FileBytes(name));
  // Stores background 4 and foreground 14, which a colour display would show as 0x4e. The
  // monochrome run has to use 0x07 instead and write 0 and 7 back, leaving the last two bytes as
  // they were.
  WriteHostFile(mono.File("CONFIG.TFD"), std::string("\x04\x00\x0e\x00\x01" "C", 6) + std::string(122, '\0'));
  mono.Keys(" {ENTER}{ENTER}");
  EXPECT_EQ(RunToEnd(mono.dos, [&] { RunTfd(mono.dos); }), 0);
  EXPECT_EQ(mono.AttrAt(34, 2), 0x07);
  EXPECT_EQ(mono.FileBytes("CONFIG.TFD").substr(0, 6), std::string("\x00\x00\x07\x00\x01" "C", 6));
}

TEST_F(TfdStartUp, StoredColoursApplyOnAColourDisplay) {
  WriteHostFile(f.File("CONFIG.TFD"), std::string("\x04\x00\x0e\x00\x01" "C", 6) + std::string(122, '\0'));
  EXPECT_EQ(RunTfdWith(" "), 0);
  // Background 4 and foreground 14 combine to 4 * 16 + 14 = 0x4e.
  EXPECT_EQ(f.t.AttrAt(29, 1), 0x4e);
  EXPECT_EQ(f.t.RowText(5), ScreenLine({{9, "On which drive do you keep your data files?"}, {54, "C"}}));
}

TEST_F(TfdStartUp, FailedRewriteOfTheSettingsFileNamesItsOwnError) {
  struct Case { FaultInjectingFileSystem::Op op; int code; };
  for (const Case& k : {Case{FaultInjectingFileSystem::Op::Create, DosAccessDenied},
                        Case{FaultInjectingFileSystem::Op::Write, DosDiskWriteError}}) {
    LedgerFixture g;
    // Makes the first create or the first write of the settings file fail. The keys go no further
    // than the drive question, so the error status also shows that the file is rewritten before a
    // date is needed; otherwise the run would end with 0.
    g.t.files->FailNth(k.op, "CONFIG.TFD", 1, DosResult{k.code});
    g.t.Keys(" {ENTER}");
    EXPECT_EQ(RunToEnd(g.t.dos, [&] { RunTfd(g.t.dos); }), k.code);
    EXPECT_EQ(g.t.RowText(24), "Runtime error " + std::to_string(k.code) + ": I/O error on CONFIG.TFD");
  }
}

TEST_F(TfdStartUp, JournalIsCreatedEmptyWhenMissing) {
  SetDataFileNames(f.ledger.files, 'C');
  EXPECT_FALSE(HostFileExists(f.File("TRANJRNL.TFD")));
  OpenJournal(f.ledger);
  // Closed before the file is examined from the host side, so that the check sees its final state.
  CloseJournal(f.ledger);
  ASSERT_TRUE(HostFileExists(f.File("TRANJRNL.TFD")));
  EXPECT_EQ(f.t.FileBytes("TRANJRNL.TFD"), "");
}

TEST_F(TfdStartUp, JournalThatCanBeNeitherOpenedNorCreatedEndsTheProgram) {
  SetDataFileNames(f.ledger.files, 'C');
  // Both failures are needed: a failed open alone would lead to the journal being created. The
  // message then reports the create step, with code 5 for access denied.
  f.t.files->FailNth(FaultInjectingFileSystem::Op::Open, "TRANJRNL.TFD", 1, DosResult{DosAccessDenied});
  f.t.files->FailNth(FaultInjectingFileSystem::Op::Create, "TRANJRNL.TFD", 1, DosResult{DosAccessDenied});
  f.t.Keys(" ");
  EXPECT_EQ(RunToEnd(f.t.dos, [&] { OpenJournal(f.ledger); }), 0);
  EXPECT_EQ(f.t.RowText(22), ScreenLine({{24, "REWRITE -- IORESULT = 5"}}));
  EXPECT_FALSE(HostFileExists(f.File("TRANJRNL.TFD")));
}

TEST_F(TfdStartUp, FreeSpaceRuleRefusesBelow2048Bytes) {
  SetDataFileNames(f.ledger.files, 'C');
  // Tests both sides of the limit: exactly 2048 bytes is enough, one byte less is refused.
  f.t.files->SetDiskFree(2048);
  EXPECT_TRUE(EnoughSpaceOnDataDrive(f.ledger));
  f.t.files->SetDiskFree(2047);
  f.t.Keys(" ");
  // Starts as true so that a false afterwards proves that the function returned. Had the run ended
  // inside it, the assignment would not have happened and the test would fail.
  bool enough = true;
  RunToEnd(f.t.dos, [&] { enough = EnoughSpaceOnDataDrive(f.ledger); });
  EXPECT_FALSE(enough);
  ASSERT_FALSE(f.t.speaker.tones.empty());
  EXPECT_EQ(f.t.speaker.tones.front().frequency, 456);
}

TEST_F(TfdStartUp, AccountFilesOpenRecountsAccountsAndReportsMissingFiles) {
  f.AddAccount("100000", "Cash");
  SetDataFileNames(f.ledger.files, 'C');
  OpenAccountFiles(f.ledger);
  // Two, because a new fixture already contains the clearing account.
  EXPECT_EQ(f.ledger.control.accountsUsed, 2);
  EXPECT_TRUE(f.ledger.files.accountFilesOpen);
  CloseAccountFiles(f.ledger);
  EXPECT_FALSE(f.ledger.files.accountFilesOpen);

  struct Case { const char* file; const char* message; };
  for (const Case& c : {Case{"LEDGER.TFD", "CAN'T OPEN LEDGER FILE!"}, Case{"INDEX.TFD", "CAN'T OPEN INDEX FILE!"},
                        Case{"SCR.TFD", "CAN'T OPEN SYSTEM CONTROL FILE!"}}) {
    LedgerFixture g;
    SetDataFileNames(g.ledger.files, 'C');
    // Each file gets a fresh fixture, so one injected failure and its message cannot carry over to
    // the next case. The program ends with status 0 even though the open failed.
    g.t.files->FailNth(FaultInjectingFileSystem::Op::Open, c.file, 1, DosResult{DosAccessDenied});
    EXPECT_EQ(RunToEnd(g.t.dos, [&] { OpenAccountFiles(g.ledger); }), 0) << c.file;
    EXPECT_EQ(g.t.RowText(23), ScreenLine({{24, c.message}}));
  }
}

}  // namespace
}  // namespace tf
