// TFD's main menu, the quit question, the farewell and the shared ledger services.
#include <gtest/gtest.h>

#include "ledger/data_files.h"
#include "ledger/ledger.h"
#include "tests/support/ledger/ledger_fixture.h"

namespace tf {
namespace {

// Title, drive C, the proposed processing date: the keys that reach the main menu.
constexpr std::string_view ToMenu = " {ENTER}{ENTER}";

// Holds one fresh ledger for each test. A test that needs a second run makes another
// LedgerFixture, since a run goes on until the program ends or its keys run out.
class MainMenu : public ::testing::Test {
 protected:
  LedgerFixture f;
  // Queues the keys that lead to the main menu ahead of the test's own, so keys start at the
  // menu's choice. The result is 0 when the run stops inside the program, as when the keys run
  // out, and -1 when RunTfd returns by itself.
  int Run(std::string_view keys) {
    f.t.Keys(ToMenu);
    f.t.Keys(keys);
    return RunToEnd(f.t.dos, [&] { RunTfd(f.t.dos); });
  }
};

TEST_F(MainMenu, ShowsItsScreen) {
  EXPECT_EQ(Run(""), 0);
  auto at = [](int column, const std::string& text) { return ScreenLine({{column, text}}); };
  const std::string expected[] = {
      at(27, "TALLYFOLD"),
      at(34, "MAIN MENU"),
      at(25, "Hillside Community Services"),
      "",
      at(18, "Please select:"),
      "",
      at(18, "1    Post ledger accounts"),
      at(18, "2    Print reports"),
      at(18, "3    Close books -- end of period"),
      at(18, "4    Close books -- end of year"),
      "",
      at(18, "5    Add ledger accounts"),
      at(18, "6    Delete ledger accounts"),
      at(18, "7    View ledger accounts, change title & budget"),
      "",
      at(18, "8    View/change system control information"),
      at(18, "9    Change colors"),
      "",
      at(18, "ESC  Exit the program"),
      "",
      ScreenLine({{18, "==>"}, {23, "_"}}),
  };
  // Screen rows count from 1 and the array from 0: row 21 is compared with expected[20], the
  // prompt line.
  for (int row = 1; row <= 21; ++row) EXPECT_EQ(f.t.RowText(row), expected[row - 1]) << "row " << row;
}

// Three runs stop at three points: back at the choice after N, at the open question, and after the
// farewell.
TEST_F(MainMenu, QuitQuestionNoReturnsToTheChoiceAndYesSaysFarewell) {
  EXPECT_EQ(Run("{ESC}n"), 0);
  EXPECT_EQ(f.t.RowText(23), "");
  EXPECT_EQ(f.t.RowText(21), ScreenLine({{18, "==>"}, {23, "_"}}));
  EXPECT_EQ(f.t.RowText(7), ScreenLine({{18, "1    Post ledger accounts"}}));

  LedgerFixture g;
  g.t.Keys(ToMenu);
  g.t.Keys("{ESC}");
  EXPECT_EQ(RunToEnd(g.t.dos, [&] { RunTfd(g.t.dos); }), 0);
  EXPECT_EQ(g.t.RowText(23), ScreenLine({{31, "QUIT NOW? (Y/N)"}}));

  LedgerFixture h;
  h.t.Keys(ToMenu);
  // The first y comes after N has closed the question, so it is typed at the menu's choice and
  // must not quit. That no key remains at the end shows that the second Esc and y were still read.
  h.t.Keys("{ESC}ny{ESC}y");
  EXPECT_EQ(RunToEnd(h.t.dos, [&] { RunTfd(h.t.dos); }), -1);  // an orderly end: main returns 0
  EXPECT_EQ(h.t.RowText(5), ScreenLine({{9, "Thank you for using the Tallyfold program."}}));
  EXPECT_EQ(h.t.RowText(7), ScreenLine({{9, "Don't forget to back up your data files!"}}));
  EXPECT_EQ(h.t.keyboard.Remaining(), 0u);
}

// The field must be empty again after both attempts. The posting menu differs: there a refused 7
// stays in its field.
TEST_F(MainMenu, ZeroOutOfRangeAndUpArrowAskAgain) {
  EXPECT_EQ(Run("0{ENTER}{UP}"), 0);
  EXPECT_EQ(f.t.RowText(21), ScreenLine({{18, "==>"}, {23, "_"}}));
  EXPECT_EQ(f.t.RowText(2), ScreenLine({{34, "MAIN MENU"}}));
  // Nothing was refused with a sound: the choice is simply asked again.
  for (const ToneRecord& t : f.t.speaker.tones) EXPECT_NE(t.frequency, 456);
}

// The name's field covers columns 24 to 53, and an odd blank goes to the right. "Hillside
// Community Services" has 27 letters and blanks, so 3 are missing, 1 goes on the left and the name
// starts in column 25; "Food Bank" starts in 24 + 10 = 34.
TEST_F(MainMenu, OrganisationNameIsCentredInThirtyColumns) {
  ControlRecord r = JulyControlRecord();
  r.organizationName = std::string(30, 'N');
  f.WriteControl(r);
  EXPECT_EQ(Run(""), 0);
  // Row is indexed from 0, so position 23 is screen column 24.
  EXPECT_EQ(f.t.Row(3).substr(23, 30), std::string(30, 'N'));
  r.organizationName = "Food Bank";  // 21 columns missing: 10 on the left
  f.WriteControl(r);
  LedgerFixture g;
  g.WriteControl(r);
  g.t.Keys(ToMenu);
  RunToEnd(g.t.dos, [&] { RunTfd(g.t.dos); });
  EXPECT_EQ(g.t.RowText(3), ScreenLine({{34, "Food Bank"}}));
}

TEST_F(MainMenu, ColourChoiceRunsTheColourDialog) {
  EXPECT_EQ(Run("9{ENTER}"), 0);
  EXPECT_EQ(f.t.RowText(1), ScreenLine({{34, "CHANGE COLORS"}}));
}

// Checks the accepted values directly, then runs each fatal case in a ledger of its own. Fund 19
// is the last valid one and 20 the first refused.
TEST(LedgerServices, ProgramAndFundConversion) {
  LedgerFixture f;
  EXPECT_EQ(ProgramOfDigit(f.ledger, '7'), 7);
  EXPECT_EQ(FundOfText(f.ledger, "07"), 7);
  EXPECT_EQ(FundOfText(f.ledger, "19"), 19);

  struct Case { std::function<void(Ledger&)> call; const char* message; };
  for (const Case& c : {Case{[](Ledger& l) { ProgramOfDigit(l, 'x'); }, "FATAL CONVERSION ERROR -- PGM x"},
                        Case{[](Ledger& l) { FundOfText(l, "1a"); }, "FATAL CONVERSION ERROR -- FUND 1a"},
                        // Funds index tables of 20; a damaged number must not reach past them.
                        Case{[](Ledger& l) { FundOfText(l, "20"); }, "FATAL CONVERSION ERROR -- FUND 20"},
                        Case{[](Ledger& l) { AccountNotFoundFatal(l, "612345"); },
                             "FATAL ERROR -- ACCT # NOT FOUND -- 612345"}}) {
    LedgerFixture g;
    SetDataFileNames(g.ledger.files, 'C');
    // The files are opened first so that the check after the call can show that the fatal ending
    // closed them.
    OpenAccountFiles(g.ledger);
    // 0 and not -1: the call did not come back to its caller but ended the program.
    EXPECT_EQ(RunToEnd(g.t.dos, [&] { c.call(g.ledger); }), 0) << c.message;
    EXPECT_EQ(g.t.RowText(24), ScreenLine({{9, c.message}}));
    EXPECT_FALSE(g.ledger.files.accountFilesOpen);
    // Calling back() on an empty list is undefined, so the test stops here if no tone was sounded.
    ASSERT_FALSE(g.t.speaker.tones.empty());
    EXPECT_EQ(g.t.speaker.tones.back().frequency, 456);
  }
}

// A Y or N in either case gives fieldStep 2, Esc counts as no but is told apart by FieldEscape,
// and the up arrow gives Unanswered with step 0. Enter and the down arrow without an answer leave
// the question open, so the y after them still counts.
TEST(LedgerServices, SaveChangesPromptAnswers) {
  struct Case { const char* keys; uint8_t answer; int16_t fieldStep; };
  for (const Case& c : {Case{"y", 1, 2}, Case{"N", 0, 2}, Case{"{ESC}", 0, FieldEscape},
                        Case{"{ENTER}{DOWN}y", 1, 2}, Case{"{UP}", Unanswered, 0}}) {
    TestDos t;
    Console con(t.dos);
    SetStandardTerminators(con);
    t.Keys(c.keys);
    uint8_t answer = 0;
    RunToEnd(t.dos, [&] { SaveChangesPrompt(con, answer); });
    EXPECT_EQ(answer, c.answer) << c.keys;
    EXPECT_EQ(con.fieldStep, c.fieldStep) << c.keys;
    // The prompt must clear its row whichever way it is left.
    EXPECT_EQ(t.RowText(24), "") << c.keys;
  }
}

// No keys are queued, so the run stops while the question is still on the screen. Its 55
// characters fill columns 9 to 63, and the three-column answer field starts at 65 after one blank.
TEST(LedgerServices, SaveChangesPromptText) {
  TestDos t;
  Console con(t.dos);
  SetStandardTerminators(con);
  uint8_t answer = 0;
  RunToEnd(t.dos, [&] { SaveChangesPrompt(con, answer); });
  EXPECT_EQ(t.RowText(24), ScreenLine({{9, "Do you wish to save this information? (Y/N or up arrow)"}, {65, "___"}}));
}

TEST(LedgerServices, HangUpWritesPendingControlRecordAndClosesTheFiles) {
  LedgerFixture f;
  InstallLedgerHangUpHook(f.ledger);
  SetDataFileNames(f.ledger.files, 'C');
  OpenAccountFiles(f.ledger);
  // These counters change in memory only; the test passes only if the hang-up carries them into
  // SCR.TFD.
  f.ledger.control.journalEntriesUsed = 3;
  f.ledger.control.lastTransactionNumber = 2;
  f.ledger.controlUnsaved = true;
  // With no key queued, the first read finds the keyboard at its end, which counts as the hang-up
  // and runs the installed hook.
  EXPECT_EQ(RunToEnd(f.t.dos, [&] { ReadKeyByte(f.t.dos); }), 0);
  EXPECT_FALSE(f.ledger.files.accountFilesOpen);
  EXPECT_EQ(f.ReadControl().journalEntriesUsed, 3);
  EXPECT_EQ(f.ReadControl().lastTransactionNumber, 2);
}

}  // namespace
}  // namespace tf
