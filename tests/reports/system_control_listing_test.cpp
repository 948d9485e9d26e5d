// The system control listing, byte for byte from its table of lines: labels of 30
// columns with the values after them, counts in five places, the printer settings
// with each code in three places and two blanks.
#include <gtest/gtest.h>

#include "tests/reports/report_fixture.h"

namespace tf {
namespace {

std::string Header() {
  return Line({{1, "Hillside Community Services"}, {63, "Page"}, Ending(72, "1")}) + CRLF +
         Line({{1, "12-3456789"}, {28, "SYSTEM CONTROL INFORMATION"}, {59, TestRunStamp}}) + CRLF + CRLF;
}

std::string Organization(const std::string& name, const std::string (&address)[3], const std::string& federal,
                         const std::string& state) {
  return "Organization" + CRLF + "  Name     " + name + CRLF + "  Address  " + address[0] + CRLF + "  Address  " +
         address[1] + CRLF + "  Address  " + address[2] + CRLF + CRLF + "  Federal Employer ID Number  " + federal +
         CRLF + "  State Tax or ID Number      " + state + CRLF + CRLF;
}

// The July 1989 dates of the test ledger, on drive C.
const std::string DatesAndDrive = "Dates" + CRLF + "  Current processing date      7/15/1989" + CRLF +
                                  "  Beginning of fiscal year     1/ 1/1989" + CRLF +
                                  "  Beginning of current period  7/ 1/1989" + CRLF +
                                  "  End of current period        7/31/1989" + CRLF +
                                  "  End of fiscal year          12/31/1989" + CRLF + CRLF +
                                  "Data files are on drive C" + CRLF + CRLF;

// 500 accounts allowed and 3 in the ledger; 2,000 journal entries with 7 used.
const std::string Counts = "Ledger accounts" + CRLF + "  Maximum number of accounts    500" + CRLF +
                           "  Number used                     3" + CRLF + "  Number left                   497" +
                           CRLF + CRLF + "Transaction journal entries" + CRLF +
                           "  Maximum number allowed       2000" + CRLF + "  Number used                     7" +
                           CRLF + "  Number left                  1993" + CRLF +
                           "  Last transaction number        42" + CRLF + CRLF;

struct Listing : ReportLedger {
  Listing() {
    Add("100100", "Cash", "D", 0);
    Add("612305", "Rent", "D", 0);
    ChangeControl([](ControlRecord& c) {
      c.maxAccounts = 500;
      c.accountsUsed = 99;  // recounted when the files open
      c.journalCapacity = 2000;
      c.journalEntriesUsed = 7;
      c.addressLines = {"12 Elm Street", "Suite 4", "Springfield"};
      c.stateTaxId = "ST-0042";
      c.compressOnCodes = "\x1b\x0f";
      c.compressOffCodes = "\x12";
    });
  }
  std::string Print() { return ReportLedger::Print(PrintSystemControl); }
};

TEST(SystemControlListing, PrintsEveryPartOfTheControlRecord) {
  Listing p;
  const std::string expected =
      Header() +
      Organization("Hillside Community Services", {"12 Elm Street", "Suite 4", "Springfield"}, "123456789",
                   "ST-0042") +
      DatesAndDrive + Counts + "Printer" + CRLF + "  Uses compressed print mode?   YES" + CRLF +
      "  Initialization:                27   15  " + CRLF +  // a blank, 27, three blanks, 15, two blanks
      "    Reset:                       18  " + CRLF + "  Form Feed for new page?       YES" + CRLF + "\f";
  EXPECT_EQ(p.Print(), expected);  // no compressed-print codes around it
  EXPECT_EQ(p.f.t.RowText(3), Line({{9, "Printing System Control Record"}}));
  EXPECT_EQ(p.f.t.RowText(5), Line({{9, "Be sure your printer is turned on"}}));
}

TEST(SystemControlListing, WithoutCompressedPrintOrFormFeedAndWithEmptyTexts) {
  Listing p;
  p.ChangeControl([](ControlRecord& c) {
    c.compressedPrint = false;  // the codes stay stored but are not listed
    ClearFlagBit(c.printerFlags, FormFeedNewPageBit);
    c.organizationName = "";
    c.addressLines = {};
    c.federalEmployerId = "";
    c.stateTaxId = "";
  });
  const std::string header = Line({{63, "Page"}, Ending(72, "1")}) + CRLF +
                             Line({{1, "-"}, {28, "SYSTEM CONTROL INFORMATION"}, {59, TestRunStamp}}) + CRLF + CRLF;
  const std::string body = Organization("", {"", "", ""}, "", "") + DatesAndDrive + Counts + "Printer" + CRLF +
                           "  Uses compressed print mode?    NO" + CRLF + "  Form Feed for new page?        NO" + CRLF;
  // 3 header lines and 32 of the body; line ends fill the page to 66 lines.
  EXPECT_EQ(p.Print(), header + body + Lines(66 - 3 - 32));
}

}  // namespace
}  // namespace tf
