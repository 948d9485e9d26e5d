// Menu entries 9 and 10: the control record shown as the program holds it, and printed
// as SCR.TFD holds it.
#include "tests/startup/startup_rig.h"

namespace tf {
namespace {

// A first run counts the clearing account in memory; SCR.TFD keeps the 0 it was
// created with until an operation on the accounts writes it.
TEST(StartupControlInformation, TheScreenShowsTheRecordInMemory) {
  TestDos t;
  RunStartupWith(t, FirstRunKeys() + "9{ENTER}");  // the keys end at the pause
  EXPECT_EQ(t.RowText(2), ScreenLine({{23, "SYSTEM CONTROL INFORMATION"}}));
  EXPECT_EQ(t.RowText(5), ScreenLine({{17, "Current processing date"}, {45, " 7/ 1/1989"}}));
  EXPECT_EQ(t.RowText(9), ScreenLine({{17, "End of fiscal year"}, {45, "12/31/1989"}}));
  EXPECT_EQ(t.RowText(11).substr(0, 40), ScreenLine({{15, "Data files are on drive"}, {39, "C;"}}));
  EXPECT_EQ(t.RowText(15), ScreenLine({{17, "Number used"}, {45, "    1"}}));
  EXPECT_EQ(ControlBytesOf(t.FileBytes("SCR.TFD")), SeededJulyControl().b);
}

TEST(StartupControlInformation, TheListingPrintsTheRecordOfTheFile) {
  TestDos t;
  RunStartupWith(t, FirstRunKeys() + "10{ENTER}9{ENTER}");
  const std::string& printed = t.printer.data;
  EXPECT_NE(printed.find("\r\nData files are on drive C\r\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find("\r\n  Number used                     0\r\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find("\r\n  Beginning of current period  7/ 1/1989\r\n"), std::string::npos) << printed;
  EXPECT_TRUE(printed.ends_with("\f")) << printed;
  EXPECT_EQ(t.RowText(15), ScreenLine({{17, "Number used"}, {45, "    0"}}));  // as read for the listing
  EXPECT_EQ(ControlBytesOf(t.FileBytes("SCR.TFD")), SeededJulyControl().b);  // read, not written
}

}  // namespace
}  // namespace tf
