// Printer bytes are gathered a page at a time and handed to LPT1 at every page and
// before every wait for a key, so a long report costs a few hundred writes, and what
// is printed is out before the user is asked anything. Each report is a print job of
// its own, so a printer that fails it prints it again whole.
#include "reports/printer_output.h"

#include "console/console.h"

namespace tf {

namespace {

constexpr std::string_view LineEnd = "\r\n";

void WriteLineEnds(Reports& r, int count) {
  for (int i = 0; i < count; ++i) r.pending += LineEnd;
}

bool FormFeedNewPage(const Reports& r) { return FlagBitSet(r.ledger.control.printerFlags, FormFeedNewPageBit); }

}  // namespace

void FlushPrinter(Reports& r) {
  if (r.pending.empty()) return;
  // A printer fault went through the critical-error handler already; the reports do
  // not check the printer.
  PrinterWrite(r.ledger.con.dos, r.pending);
  r.pending.clear();
}

bool EndPrintJob(Reports& r) {
  FlushPrinter(r);
  return PrinterEndJob(r.ledger.con.dos).ok();
}

void PrintAsJob(Reports& r, ReportEntry print) {
  print(r);
  EndPrintJob(r);
}

void StartReport(Reports& r, std::function<void()> header) {
  r.page = PageCount{};
  r.pageHeader = std::move(header);
}

void PrintLine(Reports& r, std::string_view text, int advance) {
  if (r.page.linesUsed > LastBodyLine && r.pageHeader) r.pageHeader();
  r.pending += text;
  WriteLineEnds(r, advance);
  r.page.linesUsed = int16_t(r.page.linesUsed + advance);
}

void EjectPage(Reports& r) {
  if (FormFeedNewPage(r))
    r.pending += '\f';
  else
    WriteLineEnds(r, PageLines - r.page.linesUsed);
  FlushPrinter(r);
}

void PrintPageHeader(Reports& r, const std::vector<std::string>& lines) {
  r.page.pageNumber = int16_t(r.page.pageNumber + 1);
  if (r.page.pageNumber > 1) EjectPage(r);
  for (size_t i = 0; i < lines.size(); ++i) {
    r.pending += lines[i];
    if (i == 0) r.pending += FixedText(r.page.pageNumber, 6, 0);
    r.pending += LineEnd;
  }
  r.page.linesUsed = int16_t(lines.size());
}

void SendCompressOn(Reports& r) {
  if (r.ledger.control.compressedPrint) r.pending += r.ledger.control.compressOnCodes;
}

void SendCompressOff(Reports& r) {
  if (r.ledger.control.compressedPrint) r.pending += r.ledger.control.compressOffCodes;
  FlushPrinter(r);
}

bool StopAfterKey(Reports& r, bool resendCodes) {
  Console& c = r.ledger.con;
  if (ReadKeyByte(c.dos) != KeyEsc) return false;
  FlushPrinter(r);
  WriteAt(c, "STOP NOW? (Y/N)", 9, 7);
  ErrorBeep(c);
  uint8_t stop = 0;
  AskYesNo(c, stop, 25, 7);
  if (stop) {
    r.reportsCancelled = true;
    return true;
  }
  ClearLineFrom(c, 9, 7);
  if (resendCodes) SendCompressOn(r);
  return false;
}

void ShowPrintingMessage(Reports& r, std::string_view message, std::string_view note) {
  Console& c = r.ledger.con;
  ClearScreen(c);
  WriteAt(c, message, 9, 3);
  WriteAt(c, note, 9, 5);
}

}  // namespace tf
