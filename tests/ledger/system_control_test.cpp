// Main-menu choice 8: its menu, the printer set-up's skips and code tables, the
// organisation form, the control-information page, and SCR.TFD left alone unless a
// completed form changed something.
#include <gtest/gtest.h>

#include "ledger/system_control.h"
#include "tests/support/ledger/ledger_fixture.h"

namespace tf {
namespace {

// Offsets in the 199-byte record: compressedPrint 42, compressOnCodes 43 (length byte
// and four codes), the last slack byte of organizationName's 30 places.
constexpr size_t CompressedAt = 42, OnCodesAt = 43, NameSlackAt = 53 + 30;
const std::string OffCells = "{ENTER}{ENTER}{ENTER}{ENTER}";

struct SystemControl {
  explicit SystemControl(bool compressed = true) {
    ControlRecord r = JulyControlRecord();
    r.compressedPrint = compressed;
    r.maxAccounts = 500;
    r.accountsUsed = 120;
    r.journalCapacity = 2000;
    r.journalEntriesUsed = 35;
    r.lastTransactionNumber = 17;
    f.WriteControl(r);
    // A byte no encoding of the record would write: any rewrite of it shows.
    std::string bytes = f.t.FileBytes("SCR.TFD");
    bytes[NameSlackAt] = 'Q';
    WriteHostFile(f.File("SCR.TFD"), bytes);
    stored = bytes;
  }
  int Run(std::string_view keys) {
    f.t.Keys(keys);
    return RunToEnd(f.t.dos, [&] { MaintainSystemControl(f.ledger); });
  }
  std::pair<int, int> Cursor() const { return {f.t.dos.screen.cursorColumn, f.t.dos.screen.cursorRow}; }
  LedgerFixture f;
  std::string stored;
};

TEST(SystemControlMenu, ShowsItsChoicesAndEscReturns) {
  SystemControl s;
  EXPECT_EQ(s.Run("{ESC}"), -1);
  s.Run("");
  const std::pair<int, const char*> lines[] = {
      {2, "VIEW/CHANGE SYSTEM CONTROL INFORMATION"}, {5, "Please select:"},
      {7, "1    Organization information"},          {9, "2    Printer setup"},
      {11, "3    Dates and control information (view only)"},
      {13, "ESC  Return to Main Menu"},
  };
  for (const auto& [row, text] : lines)
    EXPECT_EQ(s.f.t.RowText(row), ScreenLine({{row == 2 ? 22 : 17, text}})) << row;
  EXPECT_EQ(s.f.t.FileBytes("SCR.TFD"), s.stored);
}

TEST(SystemControlPrinter, WithoutCompressedPrintTheCodesAreSkippedBothWays) {
  // Where the cursor waits: a field's first and last column, and its row.
  struct Case { std::string keys; int first, last, row; };
  const Case cases[] = {
      {"2{ENTER}{ENTER}", 29, 29, 21},     // Enter on NO: the form-feed question
      {"2{ENTER}{ENTER}{UP}", 68, 68, 5},  // up from there: the first field again
      {"2{ENTER}Y", 13, 15, 10},           // YES: the first on code's three places
  };
  for (const Case& c : cases) {
    SystemControl s(false);
    s.Run(c.keys);
    const auto [column, row] = s.Cursor();
    EXPECT_EQ(row, c.row) << c.keys;
    EXPECT_TRUE(column >= c.first && column <= c.last) << c.keys << " column " << column;
    EXPECT_EQ(s.f.t.RowText(2), ScreenLine({{34, "PRINTER SETUP"}}));
  }
}

TEST(SystemControlPrinter, CodesAreStoredClosedUpAndShownInTheirCells) {
  SystemControl s;
  EXPECT_EQ(s.Run("2{ENTER}{ENTER}{F2}27{ENTER}0{ENTER}15{ENTER}0{ENTER}" + OffCells + "{ENTER} {ESC}"), -1);
  const std::string file = s.f.t.FileBytes("SCR.TFD");
  EXPECT_EQ(file.substr(OnCodesAt, 5), std::string("\x02\x1b\x0f\x00\x00", 5));  // 27 and 15
  EXPECT_EQ(file[CompressedAt], '\x01');

  s.Run("2{ENTER}");  // shown again: 27, 15, 0, 0
  EXPECT_EQ(s.f.t.RowText(10), ScreenLine({{10, "==>      ==>      ==>      ==>"},
                                           {13, " 27"}, {22, " 15"}, {31, "  0"}, {40, "  0"}}));
}

TEST(SystemControlFiles, NothingChangedOrEscLeavesScrTfdAsItWas) {
  const std::string cases[] = {
      "1{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}{ENTER} {ESC}",              // organisation, space bar
      "1{ENTER}{F2}Typed then dropped{ESC}{ESC}",                              // organisation, Esc
      "2{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}" + OffCells + "{ENTER} {ESC}",  // printer, space bar
      "2{ENTER}N{ENTER}Y{UP}{UP}Y{ENTER}{F2}27{ENTER}{ESC}{ESC}",              // printer changed, then Esc
      "3{ENTER} {ESC}",                                                        // the view-only page
  };
  for (const std::string& keys : cases) {
    SystemControl s;
    EXPECT_EQ(s.Run(keys), -1) << keys;
    EXPECT_EQ(s.f.t.FileBytes("SCR.TFD"), s.stored) << keys;
    EXPECT_EQ(s.f.t.RowText(2), ScreenLine({{22, "VIEW/CHANGE SYSTEM CONTROL INFORMATION"}})) << keys;
  }
}

TEST(SystemControlFiles, ACompletedOrganisationChangeIsWritten) {
  SystemControl s;
  EXPECT_EQ(s.Run("1{ENTER}{ENTER}{ENTER}{ENTER}{ENTER}{F2}987654321{ENTER}{ENTER} {ESC}"), -1);
  EXPECT_EQ(s.f.ReadControl().federalEmployerId, "987654321");
  EXPECT_EQ(s.f.ReadControl().organizationName, "Hillside Community Services");
}

TEST(SystemControlInformation, ShowsTheStoredDatesDriveAndCounts) {
  SystemControl s;
  s.Run("3{ENTER}");
  auto row = [&](int r) { return s.f.t.RowText(r); };
  EXPECT_EQ(row(2), ScreenLine({{23, "SYSTEM CONTROL INFORMATION"}}));
  EXPECT_EQ(row(4), ScreenLine({{15, "Dates"}}));
  EXPECT_EQ(row(5), ScreenLine({{17, "Current processing date"}, {45, " 7/15/1989"}}));
  EXPECT_EQ(row(6), ScreenLine({{17, "Beginning of fiscal year"}, {45, " 1/ 1/1989"}}));
  EXPECT_EQ(row(7), ScreenLine({{17, "Beginning of current period"}, {45, " 7/ 1/1989"}}));
  EXPECT_EQ(row(8), ScreenLine({{17, "End of current period"}, {45, " 7/31/1989"}}));
  EXPECT_EQ(row(9), ScreenLine({{17, "End of fiscal year"}, {45, "12/31/1989"}}));
  const std::string drive = row(11);
  EXPECT_TRUE(drive.starts_with(ScreenLine({{15, "Data files are on drive"}, {39, "C; "}}))) << drive;
  EXPECT_TRUE(drive.ends_with(" bytes are free.")) << drive;
  EXPECT_EQ(row(13), ScreenLine({{15, "Ledger accounts"}}));
  // As stored: 120 used of 500, not the one account the ledger really holds.
  EXPECT_EQ(row(14), ScreenLine({{17, "Maximum number of accounts"}, {45, "  500"}}));
  EXPECT_EQ(row(15), ScreenLine({{17, "Number used"}, {45, "  120"}}));
  EXPECT_EQ(row(16), ScreenLine({{17, "Number left"}, {45, "  380"}}));
  EXPECT_EQ(row(18), ScreenLine({{15, "Transaction Journal entries"}}));
  EXPECT_EQ(row(19), ScreenLine({{17, "Maximum number allowed"}, {45, " 2000"}}));
  EXPECT_EQ(row(20), ScreenLine({{17, "Number used"}, {45, "   35"}}));
  EXPECT_EQ(row(21), ScreenLine({{17, "Number left"}, {45, " 1965"}}));
  EXPECT_EQ(row(22), ScreenLine({{17, "Last transaction number"}, {45, "   17"}}));
}

}  // namespace
}  // namespace tf
