// The critical-error window over a busy screen: its frame and texts for a disk, a
// printer and an allocation-table fault, Enter putting the screen back exactly, Esc
// closing what is open and ending the program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "tests/console/console_rig.h"
#include "tests/support/watching_keyboard.h"

namespace tf {
namespace {

constexpr uint8_t ScreenAttr = 0x4F;  // what the program had drawn, white on red
constexpr uint8_t WindowAttr = 0x17;  // its colours at the fault: textColour 7 on blue

struct CriticalRig : ConsoleRig {
  CriticalRig() : keys(t.dos, t.keyboard) {
    t.dos.keyboard = &keys;
    InstallCriticalErrorHandler(c);
    // A full screen of text, a narrower window with the cursor inside it.
    Screen& sc = t.dos.screen;
    sc.textAttr = ScreenAttr;
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) sc.At(column, row) = Cell{uint8_t('a' + (row + column) % 26), ScreenAttr};
    }
    SetWindow(sc, 3, 2, 78, 22);
    GotoXY(sc, 11, 6);
    sc.textAttr = WindowAttr;
    before = sc;
  }
  // The 48 columns inside the frame on rows 9-13.
  std::vector<std::string> Inside(const Screen& s) const {
    std::vector<std::string> rows;
    for (int row = 9; row <= 13; ++row) rows.push_back(RowBytes(s, row).substr(16, 48));
    return rows;
  }
  WatchingKeyboard keys;
  Screen before;
};

std::vector<std::string> Lines(std::initializer_list<std::string> texts) {
  std::vector<std::string> rows;
  for (const std::string& t : texts) rows.push_back(PadRight(t, ' ', 48));
  return rows;
}

const std::string Please = "       Please correct the problem, then";
const std::string PressEnter = "       press Enter to try again";
const std::string OrEsc = "          or Esc   to exit the program.  ";

bool SameCells(const Screen& a, const Screen& b) { return a.cells == b.cells; }

TEST(CriticalErrorWindow, MissingDriveFolderShowsTheLetterCodeAndMessageThenRetries) {
  CriticalRig r;
  const std::string folder = r.t.MapDrive('B');
  ::rmdir(folder.c_str());
  r.keys.Before(2, [&] { std::filesystem::create_directory(folder); });  // before Enter
  FileHandle h;
  EXPECT_EQ(r.Run("x{F1}{ENTER}", [&] { EXPECT_EQ(DosOpen(r.t.dos, "B:LEDGER.TFD", OpenMode::ReadOnly, h).code, DosFileNotFound); }), -1);

  ASSERT_EQ(r.keys.seen.size(), 4u);  // x, the two bytes of F1, Enter
  const Screen& window = r.keys.seen[0];
  const std::string rule(16, '\xCD');
  EXPECT_EQ(RowBytes(window, 8).substr(15, 50), "\xC9" + rule + " Critical Error " + rule + "\xBB");
  for (int row = 9; row <= 13; ++row) {
    EXPECT_EQ(RowBytes(window, row)[15], '\xBA') << row;
    EXPECT_EQ(RowBytes(window, row)[64], '\xBA') << row;
  }
  EXPECT_EQ(RowBytes(window, 14).substr(15, 50), "\xC8" + std::string(48, '\xCD') + "\xBC");
  // Six lines in a five-row window: the empty first one has scrolled away.
  EXPECT_EQ(r.Inside(window), Lines({"There is a disk error on drive B.     Code: 2",
                                     "No disk is in the drive, or the door is open.", Please, PressEnter, OrEsc}));
  // Around the frame the program's screen stands as it was.
  EXPECT_EQ(RowBytes(window, 8).substr(0, 15), RowBytes(r.before, 8).substr(0, 15));
  EXPECT_EQ(RowBytes(window, 7), RowBytes(r.before, 7));
  EXPECT_EQ(window.At(16, 8).attr, WindowAttr);
  EXPECT_EQ(window.At(34, 8).attr, 0x1F);  // the title emphasised
  EXPECT_EQ(window.At(47, 8).attr, 0x1F);
  EXPECT_EQ(window.At(30, 11).attr, WindowAttr);
  // It waits in its text window, the cursor after the last text.
  EXPECT_EQ((std::vector<int>{window.window.left, window.window.top, window.window.right, window.window.bottom}),
            (std::vector<int>{17, 9, 64, 13}));
  EXPECT_EQ(std::make_pair(window.cursorColumn, window.cursorRow), std::make_pair(17 + int(OrEsc.size()), 13));

  // Keys other than Enter and Esc change nothing and make no sound but the bell.
  EXPECT_TRUE(SameCells(r.keys.seen[1], window));
  EXPECT_TRUE(SameCells(r.keys.seen[3], window));
  EXPECT_EQ(r.Sounds(), (std::vector<Sound>{{896, 484}}));

  // After Enter: cells, cursor, window and colours as before.
  const Screen& after = r.t.dos.screen;
  EXPECT_TRUE(SameCells(after, r.before));
  EXPECT_EQ(std::make_pair(after.cursorColumn, after.cursorRow), std::make_pair(13, 7));
  EXPECT_EQ(after.window.left, 3);
  EXPECT_EQ(after.window.top, 2);
  EXPECT_EQ(after.window.right, 78);
  EXPECT_EQ(after.window.bottom, 22);
  EXPECT_EQ(after.textAttr, WindowAttr);
}

CriticalErrorInfo Disk(int drive, int code) { return {true, drive, code, false, ""}; }
CriticalErrorInfo Device(std::string name) { return {false, 0, CriticalWriteFault, true, std::move(name)}; }

TEST(CriticalErrorWindow, TextsForEachKindOfFaultAndTheMessageTable) {
  struct Case {
    CriticalErrorInfo info;
    std::vector<std::string> inside;
  } cases[] = {
      {Device("LPT1"), Lines({"There is a problem with the printer, LPT1", "", Please, PressEnter, OrEsc})},
      {Device("PRINTER12"), Lines({"There is a problem with the printer, PRINTER1", "", Please, PressEnter, OrEsc})},
      {{false, 2, 7, false, ""},
       Lines({"Disk error has occurred", "Probable cause: Bad file alloction table", Please, PressEnter, OrEsc})},
      {Disk(2, CriticalWriteProtect),
       Lines({"There is a disk error on drive C.     Code: 0", "The disk is write protected.", Please, PressEnter, OrEsc})},
      {Disk(0, CriticalWriteFault),
       Lines({"There is a disk error on drive A.     Code: 10", "Can't write to the disk.", Please, PressEnter, OrEsc})},
      {Disk(25, CriticalReadFault),
       Lines({"There is a disk error on drive Z.     Code: 11", "Can't read the disk.", Please, PressEnter, OrEsc})},
      {Disk(3, 14), Lines({"There is a disk error on drive D.     Code: 14", "Unknown", Please, PressEnter, OrEsc})},
  };
  for (const Case& c : cases) {
    CriticalRig r;
    EXPECT_EQ(r.Run("{ENTER}", [&] { EXPECT_EQ(r.t.dos.criticalErrorHandler(c.info), CriticalAction::Retry); }), -1);
    ASSERT_EQ(r.keys.seen.size(), 1u);
    EXPECT_EQ(r.Inside(r.keys.seen[0]), c.inside) << c.inside[0];
    EXPECT_TRUE(SameCells(r.t.dos.screen, r.before));
  }
  const std::pair<int, std::string_view> messages[] = {
      {1, "Unknown unit"}, {3, "Unknown command"}, {4, "CRC data error; the disk has a bad spot."},
      {5, "Bad request structure length"}, {6, "Seek error; the disk drive is not working."},
      {8, "The disk is not formatted properly."}, {12, "General failure"}, {13, "Bad file alloction table"},
      {-1, "Unknown"}};
  for (const auto& [code, text] : messages) EXPECT_EQ(CriticalErrorMessage(code), text) << code;
}

TEST(CriticalErrorWindow, EscClosesWhatIsOpenThenEndsWithZero) {
  CriticalRig r;
  std::vector<CriticalAction> duringClosing;
  std::pair<int, int> cursorWhenClosing;
  r.t.dos.hangUpHooks.push_back([&] {
    cursorWhenClosing = r.Cursor();
    // The failing device again while the files close: it fails at once, no second window.
    duringClosing.push_back(r.t.dos.criticalErrorHandler(Disk(1, CriticalNotReady)));
  });
  EXPECT_EQ(r.Run("a{ESC}{ENTER}", [&] { r.t.dos.criticalErrorHandler(Device("LPT1")); ADD_FAILURE(); }), 0);
  EXPECT_EQ(duringClosing, std::vector<CriticalAction>{CriticalAction::Fail});
  EXPECT_EQ(cursorWhenClosing, std::make_pair(1, 24));
  EXPECT_EQ(r.keys.seen.size(), 2u);  // "a" passed over, Esc taken, Enter never read
  EXPECT_EQ(r.Inside(r.t.dos.screen)[0], PadRight("There is a problem with the printer, LPT1", ' ', 48));
}

}  // namespace
}  // namespace tf
