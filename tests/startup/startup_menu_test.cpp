// The STARTUP MENU on an existing ledger and its entries 1-4: colours, dates,
// organisation and printer.
#include "tests/startup/startup_rig.h"

namespace tf {
namespace {

// Opens the startup menu on a ledger without postings, works through its first four entries, and
// checks the screen, the control record on disk and the settings file. Expected records start from
// the fixture's bytes and change only the fields an entry should touch, so another altered byte
// fails the test too. The program keeps the control record in memory and a saving entry writes all
// of it; tests of Esc therefore go on to save through an entry, which would carry a cancelled
// value to disk. In the keys F2 empties a field and Enter alone keeps its value.
class StartupMenu : public ::testing::Test {
 protected:
  LedgerFixture f;
  // Title and drive C: the menu of the fixture's ledger, then the keys given.
  int Run(std::string_view keys) { return RunStartupWith(f.t, std::string(" {ENTER}") + std::string(keys)); }
  std::string Control() { return ControlBytesOf(f.t.FileBytes("SCR.TFD")); }
};

TEST_F(StartupMenu, ShowsItsScreen) {
  EXPECT_EQ(Run(""), 0);
  auto at = [](int column, const char* text) { return ScreenLine({{column, text}}); };
  const std::string expected[] = {
      at(28, "TALLYFOLD"),
      at(34, "STARTUP MENU"),
      "",
      at(22, "Please select:"),
      "",
      at(22, "1    Change colors"),
      at(22, "2    Change dates"),
      at(22, "3    Enter organization information"),
      at(22, "4    Set up your printer"),
      "",
      at(22, "5    Add ledger accounts"),
      at(22, "6    Change ledger accounts"),
      at(22, "7    Delete ledger accounts"),
      "",
      at(22, "8    Print trial balance"),
      at(22, "9    Display system control information"),
      at(22, "10   Print system control information"),
      "",
      at(22, "ESC  Exit the program"),
      "",
      ScreenLine({{22, "==>"}, {27, "__"}}),
  };
  for (int row = 1; row <= 21; ++row) EXPECT_EQ(f.t.RowText(row), expected[row - 1]) << "row " << row;
}

TEST_F(StartupMenu, QuitQuestionNoReturnsToTheChoice) {
  EXPECT_EQ(Run("{ESC}n"), 0);
  // Answering n clears the question and shows the choice field again with its underscores; while
  // the question is open the field is blank, as the second run checks.
  EXPECT_EQ(f.t.RowText(23), "");
  EXPECT_EQ(f.t.RowText(21), ScreenLine({{22, "==>"}, {27, "__"}}));

  LedgerFixture g;
  EXPECT_EQ(RunStartupWith(g.t, " {ENTER}{ESC}"), 0);  // the keys end at the question
  EXPECT_EQ(g.t.RowText(21), ScreenLine({{22, "==>"}}));
  EXPECT_EQ(g.t.RowText(23), ScreenLine({{27, "QUIT NOW? (Y/N)"}}));

  LedgerFixture h;
  // A choice out of range and the up arrow ask again; then the quit is confirmed.
  EXPECT_EQ(RunStartupWith(h.t, " {ENTER}11{ENTER}{UP}{ESC}n{ESC}y"), 0);
  EXPECT_EQ(h.t.RowText(5), "NOTE --");
}

TEST_F(StartupMenu, ColoursAreChangedAndKeptWithTheDrive) {
  // Backspace removes the background 1, 0 takes its place, Enter keeps the foreground 7 and y
  // confirms; 0 x 16 + 7 is the 0x07 checked below.
  EXPECT_EQ(Run("1{ENTER}{BS}0{ENTER}{ENTER}y"), 0);  // keys end at the menu shown again
  EXPECT_EQ(f.t.RowText(2), ScreenLine({{34, "STARTUP MENU"}}));
  EXPECT_EQ(f.t.FileBytes("CONFIG.TFD"), ConfigFile(0, 7, 'C'));
  EXPECT_EQ(f.t.AttrAt(28, 1), 0x07);
}

TEST_F(StartupMenu, ChangedDatesAreWrittenWithTheRestOfTheRecord) {
  EXPECT_EQ(Run("2{ENTER}{ENTER}{F2}08011989{ENTER}{F2}08311989{ENTER}{ENTER} {ESC}y"), 0);
  Bytes expected = FixtureControl();
  // Offsets 12 and 18 hold the start and end of the period. The processing date at 0 is set to the
  // period start on saving, so it moves to August without being typed.
  expected.Date(0, 1989, 8, 1).Date(12, 1989, 8, 1).Date(18, 1989, 8, 31);
  EXPECT_EQ(Control(), expected.b);
}

TEST_F(StartupMenu, EscOnTheDatesRestoresThemAndWritesNothing) {
  DateBack(f.t.File("SCR.TFD"));
  const int64_t before = ModifiedNs(f.t.File("SCR.TFD"));
  EXPECT_EQ(Run("2{ENTER}{F2}02011989{ENTER}{ESC}{ESC}y"), 0);
  EXPECT_EQ(Control(), FixtureControl().b);
  EXPECT_EQ(ModifiedNs(f.t.File("SCR.TFD")), before);

  // The dates in memory were restored too: saving them unchanged writes the old ones.
  LedgerFixture g;
  // The four Enters accept the dates as they stand, so a typed 02/01/1989 still in memory would be
  // saved here.
  EXPECT_EQ(RunStartupWith(g.t, " {ENTER}2{ENTER}{F2}02011989{ENTER}{ESC}2{ENTER}{ENTER}{ENTER}{ENTER}{ENTER} {ESC}y"), 0);
  Bytes expected = FixtureControl();
  expected.Date(0, 1989, 7, 1);  // the processing date becomes the period start
  EXPECT_EQ(ControlBytesOf(g.t.FileBytes("SCR.TFD")), expected.b);
}

TEST_F(StartupMenu, OrganizationScreenShowsTheStoredTexts) {
  ControlRecord r = JulyControlRecord();
  r.addressLines = {"12 Elm Street", "Suite 4", "Springfield"};
  r.federalEmployerId = "123456789";
  r.stateTaxId = "ST-99";
  f.WriteControl(r);
  EXPECT_EQ(Run("3{ENTER}"), 0);
  EXPECT_EQ(f.t.RowText(2), ScreenLine({{25, "ORGANIZATION INFORMATION"}}));
  // The name has 27 characters in a field of 30, and the field being edited shows its free places
  // as underscores; the other fields show only their text.
  EXPECT_EQ(f.t.RowText(5), ScreenLine({{9, "Name:"}, {19, "Hillside Community Services___"}}));
  EXPECT_EQ(f.t.RowText(7), ScreenLine({{9, "Address:"}, {19, "12 Elm Street"}}));
  EXPECT_EQ(f.t.RowText(9), ScreenLine({{9, "Address:"}, {19, "Suite 4"}}));
  EXPECT_EQ(f.t.RowText(11), ScreenLine({{9, "Address:"}, {19, "Springfield"}}));
  EXPECT_EQ(f.t.RowText(14), ScreenLine({{9, "Federal Employer ID Number:"}, {37, "123456789"}}));
  EXPECT_EQ(f.t.RowText(16), ScreenLine({{9, "State Tax or ID Number:"}, {37, "ST-99"}}));
}

TEST_F(StartupMenu, OrganizationTextsAreStoredAsTyped) {
  // The tenth digit of the federal number does not fit its nine places.
  EXPECT_EQ(Run("3{ENTER}{F2}New Hope Shelter{ENTER}12 Elm Street{ENTER}Suite 4{ENTER}Springfield{ENTER}"
                "1234567890{ENTER}ST-99{ENTER} {ESC}y"), 0);
  Bytes expected = FixtureControl();
  // The four texts lie 31 bytes apart: a length byte and 30 characters each.
  expected.Text(53, "New Hope Shelter").Text(84, "12 Elm Street").Text(115, "Suite 4").Text(146, "Springfield");
  // The federal number has 10 bytes, a length byte and nine digits, so the 0 typed tenth is
  // dropped and does not run into the text at 187.
  expected.Text(177, "123456789").Text(187, "ST-99");
  EXPECT_EQ(Control(), ControlBytesOf(expected.b));
}

TEST_F(StartupMenu, EscOnTheOrganizationScreenKeepsTheOldTexts) {
  DateBack(f.t.File("SCR.TFD"));
  const int64_t before = ModifiedNs(f.t.File("SCR.TFD"));
  // Esc, then a save of the printer screen writes the record from memory.
  EXPECT_EQ(Run("3{ENTER}{F2}Typed then dropped{ESC}4{ENTER}N{ENTER} {ESC}y"), 0);
  // Shows that the printer screen did save; otherwise the unchanged name on disk would prove
  // nothing.
  EXPECT_NE(ModifiedNs(f.t.File("SCR.TFD")), before);
  Bytes expected = FixtureControl();
  expected.U8(42, 0);  // compressed print NO
  EXPECT_EQ(Control(), expected.b);
}

TEST_F(StartupMenu, PrinterScreenShowsTheStoredSettings) {
  EXPECT_EQ(Run("4{ENTER}"), 0);
  const std::string arrows = "==>      ==>      ==>      ==>";
  EXPECT_EQ(f.t.RowText(2), ScreenLine({{31, "SET UP YOUR PRINTER"}}));
  EXPECT_EQ(f.t.RowText(4), ScreenLine({{10, "This program prints reports that are 132 columns wide.  Are"}}));
  EXPECT_EQ(f.t.RowText(5), ScreenLine({{10, "you using an 80-column printer in compressed print mode? "}, {68, "YES"}}));
  EXPECT_EQ(f.t.RowText(7), ScreenLine({{10, "COMPRESSED PRINT ON"}}));
  EXPECT_EQ(f.t.RowText(8), ScreenLine({{10, "Enter up to four control codes to turn compressed print on:"}}));
  // The arrows repeat every 9 columns, so the three-wide code fields start right after them at 13,
  // 22, 31 and 40.
  EXPECT_EQ(f.t.RowText(10), ScreenLine({{10, arrows}, {13, " 15"}, {22, "  0"}, {31, "  0"}, {40, "  0"}}));
  EXPECT_EQ(f.t.RowText(13), ScreenLine({{10, "COMPRESSED PRINT OFF"}}));
  EXPECT_EQ(f.t.RowText(14), ScreenLine({{10, "Enter up to four control codes to turn compressed print off:"}}));
  EXPECT_EQ(f.t.RowText(16), ScreenLine({{10, arrows}, {13, " 18"}, {22, "  0"}, {31, "  0"}, {40, "  0"}}));
  EXPECT_EQ(f.t.RowText(19), ScreenLine({{10, "NEW PAGE METHOD"}}));
  EXPECT_EQ(f.t.RowText(20), ScreenLine({{10, "Does the Form Feed code (12, or control-L) make your printer"}}));
  EXPECT_EQ(f.t.RowText(21), ScreenLine({{10, "go to a new page?"}, {29, "YES"}}));
}

TEST_F(StartupMenu, PrinterSettings) {
  const std::string offCells = "{ENTER}{ENTER}{ENTER}{ENTER}";
  // Y and N take effect without Enter, and N at the first question skips the eight code cells. The
  // record is written only if a value differs from the stored one when the screen is completed, so
  // a case that comes back to the old values expects written to be false.
  struct Case {
    const char* name;
    std::string keys;  // from field 1 to the end of the screen
    bool written;
    std::string on, off;
    bool compressed;
    unsigned flags;
  };
  // Zero cells are dropped and the other codes close up: 27, 0, 15, 0 is stored as the two bytes
  // 1b 0f. A number over 255 keeps its low byte, so 300 becomes 300 - 256 = 44, the comma.
  const Case cases[] = {
      {"27, 0, 15 close up", "{ENTER}{F2}27{ENTER}0{ENTER}15{ENTER}{ENTER}" + offCells + "{ENTER} ", true,
       "\x1b\x0f", "\x12", true, 1},
      {"all on cells 0", "{ENTER}{F2}{ENTER}{ENTER}{ENTER}{ENTER}" + offCells + "{ENTER} ", true, "", "\x12", true, 1},
      {"a value keeps its low byte", "{ENTER}{F2}300{ENTER}{ENTER}{ENTER}{ENTER}" + offCells + "{ENTER} ", true, ",",
       "\x12", true, 1},
      {"off codes and no form feed", "{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}{F2}27{ENTER}72{ENTER}{ENTER}{ENTER}N ", true,
       "\x0f", "\x1b\x48", true, 0},
      {"no compressed print skips the codes", "NN ", true, "\x0f", "\x12", false, 0},
      {"up from the form feed goes to the first field", "N{UP}Y{ENTER}{ENTER}{ENTER}{ENTER}" + offCells + "{ENTER} ", false,
       "\x0f", "\x12", true, 1},
      {"nothing changed", "{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}" + offCells + "{ENTER} ", false, "\x0f", "\x12", true, 1},
      {"changed, then Esc", "{ENTER}{F2}27{ENTER}{ESC}", false, "\x0f", "\x12", true, 1},
  };
  for (const Case& c : cases) {
    LedgerFixture g;
    DateBack(g.t.File("SCR.TFD"));
    const int64_t before = ModifiedNs(g.t.File("SCR.TFD"));
    EXPECT_EQ(RunStartupWith(g.t, " {ENTER}4{ENTER}" + c.keys), 0) << c.name;  // keys end at the menu
    EXPECT_EQ(g.t.RowText(2), ScreenLine({{34, "STARTUP MENU"}})) << c.name;
    EXPECT_EQ(ModifiedNs(g.t.File("SCR.TFD")) != before, c.written) << c.name;
    Bytes expected = FixtureControl();
    // A 1 in byte 30 means form feed YES, and byte 42 is the compressed print answer. The texts at
    // 43 and 48 are five bytes apart, a length byte and four codes.
    expected.U8(30, c.flags).U8(42, c.compressed ? 1 : 0).Text(43, c.on).Text(48, c.off);
    EXPECT_EQ(ControlBytesOf(g.t.FileBytes("SCR.TFD")), ControlBytesOf(expected.b)) << c.name;
  }
}

TEST_F(StartupMenu, EscOnThePrinterScreenRestoresTheRecordInMemory) {
  // Entry 2 writes the whole record from memory: the cancelled code must not be in it.
  EXPECT_EQ(Run("4{ENTER}{ENTER}{F2}27{ENTER}{ESC}2{ENTER}{ENTER}{ENTER}{ENTER}{ENTER} {ESC}y"), 0);
  Bytes expected = FixtureControl();
  // Saving the dates unchanged still moves the processing date to the period start; nothing else
  // in the record may differ.
  expected.Date(0, 1989, 7, 1);
  EXPECT_EQ(Control(), expected.b);
}

}  // namespace
}  // namespace tf
