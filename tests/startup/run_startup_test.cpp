// TFDSTART from the title to the closing note: a first run on an empty drive, the
// drive question, an existing ledger, the refusal after postings, the settings file.
#include <unistd.h>

#include <map>

#include "tests/startup/startup_rig.h"

namespace tf {
namespace {

// Drives the startup program with scripted keys and then looks at what it left: screen rows, file
// bytes, modification times and tones. A run whose keys are used up simply ends, so a test can
// stop the script at the screen it wants to inspect. Together the tests fix the order of a run:
// title, drive question, then the dates of a new ledger or the menu of an existing one, and the
// closing note. Where existing ledger files must stay untouched their times are compared as well,
// because a rewrite with equal bytes would not show otherwise.
const char* const ClosingNote[] = {
    "NOTE --",
    "You may run the Startup program again to continue entering",
    "ledger accounts, but once you post transactions you may NOT",
    "run it again.",
};

// The note takes rows 5 to 8, one for each entry of ClosingNote; the loop's 4 has to follow if
// lines are added.
void ExpectClosingNote(const TestDos& t) {
  for (int i = 0; i < 4; ++i) EXPECT_EQ(t.RowText(5 + i), ClosingNote[i]) << "row " << 5 + i;
}

TEST(FirstRun, CreatesTheSeededLedgerAndEndsWithTheNote) {
  TestDos t;
  EXPECT_EQ(RunStartupWith(t, FirstRunKeys() + "{ESC}y"), 0);
  ExpectClosingNote(t);

  EXPECT_EQ(ControlBytesOf(t.FileBytes("SCR.TFD")), SeededJulyControl().b);

  // Record 0 is a header as long as an account record and repeats that length, 66, at offset 12.
  // With the clearing account that makes 2 x 66 = 132 bytes.
  Bytes ledgerHeader(66);
  ledgerHeader.I32(0, -1).I32(4, 0).I32(8, 0).I16(12, 66);
  // Each text starts with a length byte: the six digits at offset 4 take 7 bytes, which puts the
  // title at 11.
  Bytes clearing(66);
  clearing.Text(4, "400000").Text(11, "Interfund Clearing Account").Text(40, "C");
  const std::string ledger = t.FileBytes("LEDGER.TFD");
  ASSERT_EQ(ledger.size(), 132u);
  EXPECT_EQ(ledger.substr(0, 66), ledgerHeader.b);
  EXPECT_EQ(WithoutTextTails(ledger.substr(66), AccountTexts), clearing.b);

  Bytes indexHeader(725);
  indexHeader.I32(0, -1).I32(4, 0).I32(8, 1).I16(12, 725);
  // The 20 bytes are the used part of the page: a count byte, three 4-byte numbers, and a length
  // byte with six digits. What follows in the 725-byte page is not compared.
  Bytes page(20);  // one item: record 1 under "400000", no children
  page.U8(0, 1).I32(1, 0).I32(5, 1).I32(9, 0).Text(13, "400000");
  const std::string index = t.FileBytes("INDEX.TFD");
  ASSERT_EQ(index.size(), 1450u);
  EXPECT_EQ(index.substr(0, 725), indexHeader.b);
  EXPECT_EQ(index.substr(725, 20), page.b);

  EXPECT_EQ(t.FileBytes("CONFIG.TFD"), ConfigFile(1, 7, 'C'));
  EXPECT_FALSE(HostFileExists(t.File("TRANJRNL.TFD")));
  EXPECT_TRUE(t.dos.hangUpHooks.empty());  // nothing of the finished run is left behind
}

TEST(FirstRun, TitleScreenCellForCell) {
  TestDos t;
  EXPECT_EQ(RunStartupWith(t, ""), 0);  // the keys end at the title's pause
  const std::string rule(19, '\xc4');
  EXPECT_EQ(t.RowText(1), ScreenLine({{29, rule}}));
  EXPECT_EQ(t.RowText(3), ScreenLine({{29, "     TALLYFOLD"}}));
  EXPECT_EQ(t.RowText(5), ScreenLine({{29, "  STARTUP PROGRAM"}}));
  EXPECT_EQ(t.RowText(6), ScreenLine({{29, "   Version 1.11"}}));
  EXPECT_EQ(t.RowText(8), ScreenLine({{29, rule}}));
  EXPECT_EQ(t.RowText(13), std::string(79, '\xcd'));
  EXPECT_EQ(t.RowText(24), ScreenLine({{26, "PRESS SPACE BAR TO CONTINUE"}}));
  EXPECT_EQ(t.AttrAt(29, 1), 0x17);  // light grey on blue
  // The columns follow from the leading blanks: the text starts at 29, so five blanks put the
  // first letter of row 3 at 34. 0x1f is 0x17 with the intensity bit, 8, added.
  EXPECT_EQ(t.AttrAt(34, 3), 0x1f);  // emphasised
  EXPECT_EQ(t.AttrAt(31, 5), 0x1f);
  EXPECT_EQ(t.AttrAt(32, 6), 0x1f);
  EXPECT_FALSE(HostFileExists(t.File("CONFIG.TFD")));
}

TEST(FirstRun, RunsEndedEarlyLeaveNoFileAtAll) {
  struct Case { const char* name; std::string keys; };
  // The last case takes JulyDateKeys without its final key, the one that answers the pause, and
  // puts Esc in its place.
  for (const Case& c : {Case{"Esc at the title", "{ESC}"}, Case{"Esc at the drive", " {ESC}"},
                        Case{"Esc on the dates screen", " {ENTER}01011989{ENTER}{ESC}"},
                        Case{"Esc at the dates' pause", " {ENTER}" + std::string(JulyDateKeys, 0, JulyDateKeys.size() - 1) + "{ESC}"}}) {
    TestDos t;
    EXPECT_EQ(RunStartupWith(t, c.keys), 0) << c.name;
    for (const char* name : {"CONFIG.TFD", "SCR.TFD", "LEDGER.TFD", "INDEX.TFD", "TRANJRNL.TFD"})
      EXPECT_FALSE(HostFileExists(t.File(name))) << c.name << ": " << name;
  }
}

TEST(DriveQuestion, PromptAndEnterTakesTheCurrentDrive) {
  TestDos t;
  EXPECT_EQ(RunStartupWith(t, " "), 0);
  EXPECT_EQ(t.RowText(5), ScreenLine({{9, "On which drive do you want your data files? "}, {54, "_"}}));
  // The refusal leaves the question on the screen, with the drive Enter took.
  LedgerFixture f;
  ControlRecord r = JulyControlRecord();
  r.lastTransactionNumber = 1;
  f.WriteControl(r);
  EXPECT_EQ(RunStartupWith(f.t, " {ENTER}"), 0);
  EXPECT_EQ(f.t.RowText(5), ScreenLine({{9, "On which drive do you want your data files? "}, {54, "C"}}));
}

TEST(DriveQuestion, NonLettersBeepAndTheLetterIsUpperCased) {
  TestDos t;
  const std::string d = t.MapDrive('D');
  // A digit and a comma beep; the up arrow asks again without a beep; d is drive D.
  EXPECT_EQ(RunStartupWith(t, std::string(" 5{ENTER}{BS},{ENTER}{BS}d{UP}{ENTER}") + std::string(JulyDateKeys) + "{ESC}y"), 0);
  // The two beeps are the digit's and the comma's; a count of 3 would mean that the up arrow or
  // the small d had beeped too.
  EXPECT_EQ(CountTones(t, 456), 2);
  EXPECT_TRUE(HostFileExists(d + "/SCR.TFD"));
  EXPECT_TRUE(HostFileExists(d + "/LEDGER.TFD"));
  EXPECT_TRUE(HostFileExists(d + "/INDEX.TFD"));
  EXPECT_FALSE(HostFileExists(t.File("SCR.TFD")));
  EXPECT_EQ(t.FileBytes("CONFIG.TFD"), ConfigFile(1, 7, 'D'));  // CONFIG.TFD stays in the current directory
}

TEST(DriveQuestion, ProposesTheDriveOfTheSettingsFile) {
  TestDos t;
  const std::string d = t.MapDrive('D');
  WriteHostFile(t.File("CONFIG.TFD"), ConfigFile(1, 7, 'D'));
  EXPECT_EQ(RunStartupWith(t, " "), 0);
  EXPECT_EQ(t.RowText(5), ScreenLine({{9, "On which drive do you want your data files? "}, {54, "D"}}));
}

TEST(SettingsFile, ColoursAreTakenOnAColourDisplayOnly) {
  struct Case { const char* name; bool monochrome; std::string config; uint8_t titleAttr; std::string written; };
  std::string garbage = ConfigFile(99, -3, '#');
  garbage[4] = '\x07';  // a damaged length: only one character counts
  // A screen attribute is 16 times the background plus the foreground: 4 and 14 give 0x4e. On a
  // monochrome display 0 and 7 replace the file's colours, also in the file written back; 99 and
  // -3 fall back to 1 and 7, hence 0x17.
  for (const Case& c : {
           Case{"colour display", false, ConfigFile(4, 14, 'C'), 0x4e, ConfigFile(4, 14, 'C')},
           Case{"monochrome display", true, ConfigFile(4, 14, 'C'), 0x07, ConfigFile(0, 7, 'C')},
           Case{"colours out of range", false, garbage, 0x17, ConfigFile(1, 7, 'C')},
       }) {
    TestDos t(c.monochrome);
    WriteHostFile(t.File("CONFIG.TFD"), c.config);
    // "#" is proposed for the damaged file and refused; Backspace leaves C to be taken.
    const std::string drive = c.config[5] == '#' ? "{ENTER}{BS}{ENTER}" : "{ENTER}";
    t.Keys(" ");
    t.Keys(drive);
    t.Keys(JulyDateKeys);
    EXPECT_EQ(RunStartupWith(t, "{ESC}y"), 0) << c.name;
    EXPECT_EQ(t.FileBytes("CONFIG.TFD"), c.written) << c.name;
    ExpectClosingNote(t);
    EXPECT_EQ(t.AttrAt(1, 5), c.titleAttr) << c.name;  // the note is written in the colours in force
  }
}

TEST(SettingsFile, ShortFileIsReportedAndNothingIsCreated) {
  TestDos t;
  WriteHostFile(t.File("CONFIG.TFD"), std::string(10, '\x01'));
  // The keys would carry a whole first run to its end, so the missing SCR.TFD shows that the run
  // stopped at the settings file.
  const int status = RunStartupWith(t, FirstRunKeys() + "{ESC}y");
  EXPECT_NE(status, -1);
  EXPECT_NE(t.RowText(24).find("CONFIG.TFD"), std::string::npos) << t.RowText(24);
  EXPECT_FALSE(HostFileExists(t.File("SCR.TFD")));
  EXPECT_EQ(t.FileBytes("CONFIG.TFD"), std::string(10, '\x01'));
}

class ExistingLedger : public ::testing::Test {
 protected:
  LedgerFixture f;
  // Sets the files' times back, so that a write during the test shows in ModifiedNs even if it
  // comes at once. Files that do not exist are passed over.
  void DateBackAll() {
    for (const char* name : {"SCR.TFD", "LEDGER.TFD", "INDEX.TFD", "CONFIG.TFD"})
      if (HostFileExists(f.t.File(name))) DateBack(f.t.File(name));
  }
};

TEST_F(ExistingLedger, GoesStraightToTheMenuWithItsControlRecord) {
  EXPECT_EQ(RunStartupWith(f.t, " {ENTER}"), 0);  // the keys end at the menu
  EXPECT_EQ(f.t.RowText(2), ScreenLine({{34, "STARTUP MENU"}}));
  EXPECT_EQ(ControlBytesOf(f.t.FileBytes("SCR.TFD")), FixtureControl().b);
  // The settings are written once the control record has been accepted, before any menu choice; a
  // short record or posted transactions leave them unwritten.
  EXPECT_EQ(f.t.FileBytes("CONFIG.TFD"), ConfigFile(1, 7, 'C'));
  EXPECT_EQ(f.AllAccounts().size(), 1u);
}

TEST_F(ExistingLedger, AfterPostingsTheProgramRefusesAndWritesNothing) {
  ControlRecord r = JulyControlRecord();
  r.lastTransactionNumber = 12;
  f.WriteControl(r);
  // These are valid settings for the drive chosen, so a rewrite could give the same bytes and only
  // the modification time would tell.
  WriteHostFile(f.t.File("CONFIG.TFD"), ConfigFile(2, 15, 'C'));
  DateBackAll();
  std::map<std::string, std::pair<std::string, int64_t>> before;
  for (const char* name : {"SCR.TFD", "LEDGER.TFD", "INDEX.TFD", "CONFIG.TFD"})
    before[name] = {f.t.FileBytes(name), ModifiedNs(f.t.File(name))};

  EXPECT_EQ(RunStartupWith(f.t, " {ENTER}{ESC}y"), 0);
  EXPECT_EQ(f.t.RowText(7), ScreenLine({{9, "TRANSACTIONS HAVE BEEN POSTED."}}));
  EXPECT_EQ(f.t.RowText(8), ScreenLine({{9, "YOU MAY NOT RUN THE STARTUP PROGRAM NOW."}}));
  EXPECT_EQ(CountTones(f.t, 456), 1);
  for (const auto& [name, kept] : before) {
    EXPECT_EQ(f.t.FileBytes(name), kept.first) << name;
    EXPECT_EQ(ModifiedNs(f.t.File(name)), kept.second) << name;
  }
  EXPECT_FALSE(HostFileExists(f.t.File("TRANJRNL.TFD")));
}

TEST_F(ExistingLedger, WithoutAnIndexTheLedgerIsMadeAfresh) {
  // Header, clearing account and Cash make 3 x 66 = 198 bytes, the size checked below while the
  // dates are still to be entered.
  f.AddAccount("100000", "Cash", Real6(5000.0));
  ::unlink(f.t.File("INDEX.TFD").c_str());
  EXPECT_EQ(RunStartupWith(f.t, " {ENTER}"), 0);  // the dates screen of a new ledger
  EXPECT_EQ(f.t.RowText(3), ScreenLine({{33, "DATES"}}));
  EXPECT_EQ(f.t.FileBytes("LEDGER.TFD").size(), 198u);  // nothing is touched before the dates are in

  // The first run stopped at the dates; this one completes them, and only then are the old files
  // replaced.
  LedgerFixture g;
  g.AddAccount("100000", "Cash", Real6(5000.0));
  ::unlink(g.t.File("INDEX.TFD").c_str());
  EXPECT_EQ(RunStartupWith(g.t, FirstRunKeys() + "{ESC}y"), 0);
  EXPECT_EQ(ControlBytesOf(g.t.FileBytes("SCR.TFD")), SeededJulyControl().b);  // the old record is gone
  EXPECT_EQ(g.t.FileBytes("LEDGER.TFD").size(), 132u);  // truncated: header and the clearing account
  const std::vector<AccountRecord> accounts = g.AllAccounts();
  ASSERT_EQ(accounts.size(), 1u);
  EXPECT_EQ(accounts[0].accountNumber, "400000");
}

TEST_F(ExistingLedger, ShortControlFileIsReportedAndNothingIsWritten) {
  WriteHostFile(f.t.File("SCR.TFD"), std::string(50, '\0'));
  const int status = RunStartupWith(f.t, " {ENTER}{ESC}y");
  EXPECT_NE(status, -1);
  EXPECT_NE(f.t.RowText(24).find("C:SCR.TFD"), std::string::npos) << f.t.RowText(24);
  EXPECT_EQ(f.t.FileBytes("SCR.TFD"), std::string(50, '\0'));
  EXPECT_FALSE(HostFileExists(f.t.File("CONFIG.TFD")));
}

TEST_F(ExistingLedger, KeysRunningOutInADialogEndQuietlyWithFilesClosed) {
  DateBackAll();
  const int64_t before = ModifiedNs(f.t.File("SCR.TFD"));
  const std::string bytes = f.t.FileBytes("SCR.TFD");
  // The count is compared with the one before the run, not with zero, so hooks set outside the run
  // do not matter.
  const size_t hooks = f.t.dos.hangUpHooks.size();
  EXPECT_EQ(RunStartupWith(f.t, " {ENTER}3{ENTER}{F2}Half typed"), 0);
  EXPECT_EQ(f.t.RowText(2), ScreenLine({{25, "ORGANIZATION INFORMATION"}}));
  EXPECT_EQ(f.t.FileBytes("SCR.TFD"), bytes);
  EXPECT_EQ(ModifiedNs(f.t.File("SCR.TFD")), before);
  EXPECT_EQ(f.t.dos.hangUpHooks.size(), hooks);  // the run's hooks went with it
}

}  // namespace
}  // namespace tf
