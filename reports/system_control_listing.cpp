// The system control listing: organisation, dates, data drive, account and journal
// counts and the printer settings, as the ControlRecord in memory holds them.
#include "console/dates.h"
#include "reports/printer_output.h"
#include "reports/report_header.h"

namespace tf {

namespace {

// Five places and no decimals for each count, so that figures under one another line up.
std::string Count(int value) { return FixedText(value, 5, 0); }

// Each stored code as a number in three places and two blanks.
std::string CodeNumbers(const std::string& codes) {
  std::string text;
  // The cast keeps codes above 127 positive where char is signed: byte 200 would otherwise print
  // as -56. An empty string of codes gives empty text.
  for (char code : codes) text += FixedText(uint8_t(code), 3, 0) + "  ";
  return text;
}

void PrintOrganization(Reports& r, const ControlRecord& c) {
  PrintLine(r, "Organization", 1);
  PrintLine(r, "  Name     " + c.organizationName, 1);
  // One line for each element, blank ones included, so the length of this block follows the size
  // of addressLines.
  for (const std::string& address : c.addressLines) PrintLine(r, "  Address  " + address, 1);
  PrintLine(r, "", 1);
  PrintLine(r, "  Federal Employer ID Number  " + c.federalEmployerId, 1);
  PrintLine(r, "  State Tax or ID Number      " + c.stateTaxId, 2);
}

void PrintDates(Reports& r, const ControlRecord& c) {
  PrintLine(r, "Dates", 1);
  PrintLine(r, "  Current processing date     " + FormatDate(c.lastProcessingDate), 1);
  PrintLine(r, "  Beginning of fiscal year    " + FormatDate(c.fiscalYearStart), 1);
  PrintLine(r, "  Beginning of current period " + FormatDate(c.periodStart), 1);
  PrintLine(r, "  End of current period       " + FormatDate(c.periodEnd), 1);
  PrintLine(r, "  End of fiscal year          " + FormatDate(c.fiscalYearEnd), 2);
}

void PrintCounts(Reports& r, const ControlRecord& c) {
  PrintLine(r, "Ledger accounts", 1);
  PrintLine(r, "  Maximum number of accounts  " + Count(c.maxAccounts), 1);
  PrintLine(r, "  Number used                 " + Count(c.accountsUsed), 1);
  // The number left is worked out here, not stored: 500 allowed and 120 used give 380. Use beyond
  // the maximum comes out negative.
  PrintLine(r, "  Number left                 " + Count(c.maxAccounts - c.accountsUsed), 2);
  PrintLine(r, "Transaction journal entries", 1);
  PrintLine(r, "  Maximum number allowed      " + Count(c.journalCapacity), 1);
  PrintLine(r, "  Number used                 " + Count(c.journalEntriesUsed), 1);
  PrintLine(r, "  Number left                 " + Count(c.journalCapacity - c.journalEntriesUsed), 1);
  PrintLine(r, "  Last transaction number     " + Count(c.lastTransactionNumber), 2);
}

void PrintPrinterSettings(Reports& r, const ControlRecord& c) {
  PrintLine(r, "Printer", 1);
  // The code strings are listed only while compressed print is on; codes still held with the mode
  // off do not appear.
  if (c.compressedPrint) {
    PrintLine(r, "  Uses compressed print mode?   YES", 1);
    PrintLine(r, "  Initialization:               " + CodeNumbers(c.compressOnCodes), 1);
    PrintLine(r, "    Reset:                      " + CodeNumbers(c.compressOffCodes), 1);
  } else {
    PrintLine(r, "  Uses compressed print mode?    NO", 1);
  }
  // This setting is a bit of printerFlags, independent of compressed print, so it is listed in
  // either case.
  PrintLine(r, FlagBitSet(c.printerFlags, FormFeedNewPageBit) ? "  Form Feed for new page?       YES"
                                                                : "  Form Feed for new page?        NO",
            1);
}

}  // namespace

// Prints r.ledger.control as it stands and loads nothing itself, so the caller must have read the
// record beforehand.
void PrintSystemControl(Reports& r) {
  const ControlRecord& c = r.ledger.control;
  ShowPrintingMessage(r, "Printing System Control Record", "Be sure your printer is turned on");
  const ReportHeader header = BuildReportHeader(r, ReportKind::SystemControl);
  StartReport(r, [&r, &header] { PrintPageHeader(r, {header.line1, header.line2, ""}); });
  PrintOrganization(r, c);
  PrintDates(r, c);
  PrintLine(r, "Data files are on drive " + r.ledger.files.dataDrive, 2);
  PrintCounts(r, c);
  PrintPrinterSettings(r, c);
  EjectPage(r);
  // The page header callback refers to the local header, so it is dropped before that object goes
  // out of scope.
  r.pageHeader = nullptr;
}

}  // namespace tf
