// The title, the main screen, the menu keys and option editing.
#include <gmock/gmock.h>

#include "tests/ioprobe/probe_rig.h"

namespace tf {
namespace {

// A display that keeps the screen as the first wait showed it (the title's).
class FirstScreenDisplay : public Display {
 public:
  void Present(const Screen& s) override {
    if (!taken) first = s, taken = true;
  }
  bool IsMonochrome() const override { return false; }
  Screen first;
  bool taken = false;
};

std::string Label(int option) {
  static const char* labels[] = {" REPEAT TESTING <YES - NO>  ", " RECORD SIZE  <1 - 32767>   ",
                                 " REPETITIONS  <1 - 10000>   ", " I/O <1=READ 2=WRITE 3=ALT> ",
                                 " FILE <1=SEQUENTIAL 2=OVL>  ", " RECORD MANIPULATION STYLE  ",
                                 " <1=INC 2=DEC 3=RAND 4=STD> "};
  return labels[option - 1];
}

// Label, the half block, a space and the value, 37 characters in all.
std::string MenuLineOf(int option, const std::string& value) {
  std::string line = Label(option) + "\xdd " + value;
  return line + std::string(37 - line.size(), ' ');
}

TEST(IoprobeScreen, TitleShowsFirstInWhiteOnBlack) {
  ProbeRig r;
  FirstScreenDisplay display;
  r.t.dos.display = &display;
  r.Run("");
  ASSERT_TRUE(display.taken);
  const std::string title = "IOPROBE.EXE v1.2  06-15-1989";
  EXPECT_EQ(RowBytes(display.first, 5).substr(25, title.size()), title);
  EXPECT_EQ(display.first.At(26, 5).attr, ProbeRig::Colour(15, 0));
  EXPECT_EQ(RowBytes(display.first, 4), std::string(80, ' '));
}

TEST(IoprobeScreen, MainScreenFramesTextsAndMenuInColour) {
  ProbeRig r;
  r.Run("");
  // Double frame rows 2-21, columns 1-78, 14 on the frame colour 11.
  EXPECT_EQ(r.Text(2, 1, 1), "\xc9");
  EXPECT_EQ(r.Text(2, 78, 1), "\xbb");
  EXPECT_EQ(r.Text(21, 1, 1), "\xc8");
  EXPECT_EQ(r.Text(21, 78, 1), "\xbc");
  EXPECT_EQ(r.Text(10, 1, 1), "\xba");
  EXPECT_EQ(r.Attr(2, 1), ProbeRig::Colour(14, 11));
  // Single frames: rows 3-5 x 3-76 in 4 on 1, rows 6-14 x 3-41 in 11 on 7.
  EXPECT_EQ(r.Text(3, 3, 1) + r.Text(5, 76, 1), "\xda\xd9");
  EXPECT_EQ(r.Attr(3, 3), ProbeRig::Colour(4, 1));
  EXPECT_EQ(r.Text(6, 41, 1) + r.Text(14, 3, 1) + r.Text(10, 41, 1), "\xbf\xc0\xb3");
  EXPECT_EQ(r.Attr(14, 3), ProbeRig::Colour(11, 7));
  // Inside the big frame: 15 on 1; outside it: 11 on the background 5.
  EXPECT_EQ(r.Attr(17, 60), ProbeRig::Colour(15, 1));
  EXPECT_EQ(r.Attr(23, 70), ProbeRig::Colour(11, 5));

  EXPECT_EQ(r.Text(4, 4, 72), "     IOPROBE - THE NETWORK & STANDALONE FILE I/O PERFORMANCE TESTER     ");
  EXPECT_EQ(r.Attr(4, 4), ProbeRig::Colour(0, 7));
  EXPECT_EQ(r.Text(0, 3, 27), "IOPROBE.EXE v1.2 06-15-1989");
  EXPECT_EQ(r.Attr(0, 3), ProbeRig::Colour(11, 5));
  // No shell: the plain DOS line at column 10.
  EXPECT_EQ(r.RowText(1), std::string(10, ' ') + "Operating Environment|  MS-DOS / MS-DOS Compatible Network");

  const char* defaults[] = {"NO", "512", "1000", "2", "1", "4", ""};
  for (int option = 1; option <= 7; ++option) {
    EXPECT_EQ(r.Text(option + 6, 4, 37), MenuLineOf(option, defaults[option - 1])) << option;
  }
  EXPECT_EQ(r.Attr(12, 40), ProbeRig::Colour(0, 7));

  EXPECT_EQ(r.Text(8, 45, 22), "<ESC> = Exit to system");
  EXPECT_EQ(r.Text(9, 45, 20), "<F1> = Start Testing");
  EXPECT_EQ(r.Text(10, 45, 31), "<F2> = Start Multi-Station Test");
  EXPECT_EQ(r.Text(11, 45, 30), "<\x18> & <\x19> = Select Menu Option");
  EXPECT_EQ(r.Text(12, 45, 31), "<ENTER> = Enter Data For Option");
  EXPECT_EQ(r.Attr(8, 45), ProbeRig::Colour(10, 1));
  // Option 1 highlighted over its label only: 15 on 12 (red, the attribute's
  // backgrounds being eight).
  EXPECT_EQ(r.Attr(7, 4), ProbeRig::Colour(15, 12));
  EXPECT_EQ(r.Attr(7, 31), ProbeRig::Colour(15, 12));
  EXPECT_EQ(r.Attr(7, 32), ProbeRig::Colour(0, 7));
  EXPECT_EQ(r.testFileSizeAtEnd, 0);  // created empty at start
  EXPECT_FALSE(r.HostFile("TESTFILE.001"));  // and gone with the hang-up
}

TEST(IoprobeScreen, MonochromeColourSet) {
  ProbeRig r(true);
  r.Run("");
  EXPECT_EQ(r.Attr(2, 1), ProbeRig::Colour(14, 0));    // frame colour 0
  EXPECT_EQ(r.Attr(0, 3), ProbeRig::Colour(0, 5));     // frame colour on 5
  EXPECT_EQ(r.Attr(1, 10), ProbeRig::Colour(0, 7));    // frame colour on the background 7
  EXPECT_EQ(r.Attr(14, 3), ProbeRig::Colour(0, 7));
  EXPECT_EQ(r.Attr(23, 70), ProbeRig::Colour(11, 7));
}

struct MoveCase {
  const char* keys;
  int selected;
};

TEST(IoprobeMenu, ArrowsAndTheirDigitsMoveTheHighlightWithWrapping) {
  const MoveCase cases[] = {
      {"{UP}", 6}, {"8", 6}, {"{DOWN}", 2}, {"2", 2}, {"{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}{DOWN}", 1},
      {"{UP}{UP}{DOWN}", 6}, {"22222{DOWN}", 1},
  };
  for (const MoveCase& c : cases) {
    ProbeRig r;
    r.Run(c.keys);
    for (int option = 1; option <= 6; ++option) {
      const uint8_t want = option == c.selected ? ProbeRig::Colour(15, 12) : ProbeRig::Colour(0, 7);
      EXPECT_EQ(r.Attr(option + 6, 10), want) << c.keys << " option " << option;
    }
  }
}

TEST(IoprobeMenu, OtherKeysBuzz) {
  ProbeRig r;
  r.Run("x{LEFT}");
  EXPECT_EQ(r.Tones(BuzzMs), 2);
}

TEST(IoprobeMenu, EscDeletesTheTestFileAndLeavesTheScreenForTheTerminal) {
  ProbeRig r;
  EXPECT_EQ(r.Run("{ESC}"), 0);
  EXPECT_FALSE(r.HostFile("TESTFILE.001"));
  EXPECT_EQ(r.RowText(0), "   IOPROBE.EXE v1.2 06-15-1989");
  EXPECT_EQ(r.t.dos.screen.cursorRow, 25);
  EXPECT_EQ(r.t.dos.screen.cursorColumn, 1);
}

TEST(IoprobeEdit, RecordSizeHelpAndRangeChecks) {
  ProbeRig r;
  // Stop inside the field, after two refused values and part of a good one.
  r.Run("{DOWN}{ENTER}{ENTER}0{ENTER}32768{ENTER}123456{BS}9");
  const std::vector<std::string> help = {"RECORD SIZE: Enter a number", "between 1 and 32767. This is",
                                         "the buffer size each time data", "is writen to the disk.",
                                         "EX: 512, 2048, 4096, 32767"};
  for (size_t i = 0; i < help.size(); ++i) EXPECT_EQ(r.Text(7 + int(i), 45, help[i].size()), help[i]);
  EXPECT_EQ(r.Attr(7, 45), ProbeRig::Colour(14, 1));  // the title in the help-title colour
  EXPECT_EQ(r.Attr(7, 58), ProbeRig::Colour(10, 1));  // the rest in the help-text colour
  EXPECT_EQ(r.Text(12, 45, 31), std::string(31, ' '));
  // Three refusals: nothing, 0, 32768; a sixth digit buzzes.
  EXPECT_EQ(r.Tones(AlertMs), 3);
  EXPECT_EQ(r.Tones(BuzzMs), 1);
  EXPECT_EQ(r.Text(8, 34, 7), "12349  ");
}

TEST(IoprobeEdit, AcceptedValuesRewriteOnlyTheirField) {
  ProbeRig r;
  r.Run("{ENTER}q{CTRL-Y}y2{ENTER}32767{ENTER}{DOWN}{DOWN}{DOWN}{ENTER}3{ENTER}{DOWN}{ENTER}4{ENTER}");
  EXPECT_EQ(r.Text(7, 4, 37), MenuLineOf(1, "YES"));
  EXPECT_EQ(r.Text(8, 4, 37), MenuLineOf(2, "32767"));
  EXPECT_EQ(r.Text(11, 4, 37), MenuLineOf(5, "3"));
  EXPECT_EQ(r.Text(12, 4, 37), MenuLineOf(6, "4"));
  EXPECT_EQ(r.Tones(BuzzMs), 2);  // "q" and Ctrl-Y at the yes-or-no field
  EXPECT_EQ(r.Text(8, 45, 22), "<ESC> = Exit to system");  // key help back after editing
}

TEST(IoprobeEdit, SingleDigitFieldsTakeOneDigitInRange) {
  ProbeRig r;
  r.Run("222{ENTER}4{ENTER}12{ENTER}");
  // 4 is out of range for I/O; "12" keeps its first digit only.
  EXPECT_EQ(r.Tones(AlertMs), 1);
  EXPECT_EQ(r.Tones(BuzzMs), 1);
  EXPECT_EQ(r.Text(10, 4, 37), MenuLineOf(4, "1"));
}

}  // namespace
}  // namespace tf
