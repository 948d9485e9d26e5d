// Menu entries 9 and 10: the control record shown as the program holds it, and printed
// as SCR.TFD holds it.
#include "tests/startup/startup_rig.h"

namespace tf {
namespace {

// SCR.TFD says 7 accounts; the ledger holds two (the clearing account and Cash). An
// entry on the accounts recounts them in memory and, saving nothing, writes nothing.
class StartupControlInformation : public ::testing::Test {
 protected:
  StartupControlInformation() {
    f.AddAccount("100000", "Cash");
    ControlRecord r = JulyControlRecord();
    r.accountsUsed = 7;
    f.WriteControl(r);
    DateBack(f.File("SCR.TFD"));
  }
  int Run(std::string_view keys) { return RunStartupWith(f.t, " {ENTER}6{ENTER}{ESC}" + std::string(keys)); }
  std::string AccountsUsedRow(const std::string& count) { return ScreenLine({{17, "Number used"}, {45, count}}); }
  LedgerFixture f;
};

TEST_F(StartupControlInformation, TheScreenShowsTheRecordInMemory) {
  Run("9{ENTER}");  // the keys end at the pause
  EXPECT_EQ(f.t.RowText(2), ScreenLine({{23, "SYSTEM CONTROL INFORMATION"}}));
  EXPECT_EQ(f.t.RowText(5), ScreenLine({{17, "Current processing date"}, {45, " 7/15/1989"}}));
  EXPECT_EQ(f.t.RowText(9), ScreenLine({{17, "End of fiscal year"}, {45, "12/31/1989"}}));
  EXPECT_EQ(f.t.RowText(11).substr(0, 40), ScreenLine({{15, "Data files are on drive"}, {39, "C;"}}));
  EXPECT_EQ(f.t.RowText(15), AccountsUsedRow("    2"));
}

TEST_F(StartupControlInformation, TheListingPrintsTheRecordOfTheFile) {
  const int64_t before = ModifiedNs(f.File("SCR.TFD"));
  Run("10{ENTER}9{ENTER}");
  const std::string& printed = f.t.printer.data;
  EXPECT_NE(printed.find("\r\nLedger accounts\r\n  Maximum number of accounts  32000\r\n"
                         "  Number used                     7\r\n  Number left                 31993\r\n"),
            std::string::npos) << printed;
  EXPECT_NE(printed.find("\r\nData files are on drive C\r\n"), std::string::npos) << printed;
  EXPECT_TRUE(printed.ends_with("\f")) << printed;
  EXPECT_EQ(f.t.RowText(15), AccountsUsedRow("    7"));  // as read for the listing
  EXPECT_EQ(ModifiedNs(f.File("SCR.TFD")), before);      // read, not written
}

}  // namespace
}  // namespace tf
