// Printer bytes read back as pages, and the lptview tool on a real printout of tfd.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>

#include "console/dates.h"
#include "store/records.h"
#include "tests/support/test_dos.h"
#include "tools/printout.h"

namespace tf {
namespace {

std::string TextOf(const PrintedLine& line) {
  std::string s;
  for (const PrintedChar& c : line) s += char(c.byte);
  return s;
}

TEST(Printout, PagesEndAtAFormFeedOrAfterSixtySixLines) {
  std::string bytes = "one\r\ntwo\r\n\f";
  for (int i = 0; i < 66; ++i) bytes += "x\r\n";  // a page of line ends, no form feed
  bytes += "last\r\n\f\x12";                      // the codes after the last page print nothing
  const std::vector<PrintedPage> pages = ReadPrintout(bytes);
  ASSERT_EQ(pages.size(), 3u);
  ASSERT_EQ(pages[0].lines.size(), 2u);
  EXPECT_EQ(TextOf(pages[0].lines[1]), "two");
  EXPECT_EQ(pages[1].lines.size(), 66u);
  ASSERT_EQ(pages[2].lines.size(), 1u);
  EXPECT_EQ(TextOf(pages[2].lines[0]), "last");
  EXPECT_EQ(ReadPrintout("\x0f\f\x12").size(), 1u);  // a form feed alone ejects a blank sheet
  EXPECT_TRUE(ReadPrintout("").empty());
}

TEST(Printout, CompressCodesMarkTheCharactersAndOtherCodesAreDropped) {
  const std::vector<PrintedPage> pages = ReadPrintout("a\x0f" "b\x12" "c\x1b" "Md\x1b\x0f" "e\x07\r\nxy\rZ\r\n");
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_EQ(pages[0].lines.size(), 2u);
  const PrintedLine& first = pages[0].lines[0];
  EXPECT_EQ(TextOf(first), "abcde");  // ESC M went with its escape, the bell was dropped
  const bool compressed[] = {false, true, false, false, true};
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i].compressed, compressed[i]) << i;
  EXPECT_EQ(TextOf(pages[0].lines[1]), "Zy");  // CR returns to the start of the line
}

TEST(Printout, TextHasEachPageEndedByAFormFeed) {
  EXPECT_EQ(PrintoutText(ReadPrintout("Page 1  \r\n\r\n\r\n\fPage \x9c" "2\r\n")), "Page 1\n\fPage £2\n\f");
}

std::string BinDir() {
  const char* dir = std::getenv("TF_BIN_DIR");
  return dir ? dir : "build/bin";
}

std::string Output(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
  pclose(p);
  return out;
}

TEST(Lptview, TheTrialBalanceOfTheSampleLedgerAsTextAndAsPdf) {
  TempDir dir;
  ASSERT_EQ(std::system(("'" + BinDir() + "/makeledger' --sample '" + dir.path() + "' >/dev/null").c_str()), 0);
  // Title, drive, processing date, choice 2, the trial balance; the keys end at the
  // menu afterwards, which ends tfd as a hang-up would.
  std::string keys = " {ENTER}{ENTER}2{ENTER}y";
  for (int field = 2; field <= 13; ++field) keys += "{ENTER}";
  WriteHostFile(dir.File("keys.txt"), keys + " ");
  const std::string cd = "cd '" + dir.path() + "' && ";
  ASSERT_EQ(std::system((cd + "DOS_KEYS=keys.txt DOS_LPT1=report.prn DOS_CLOCK=1990-01-05T09:05:00 '" + BinDir() +
                         "/tfd' >/dev/null 2>&1").c_str()),
            0);
  const std::string printed = ReadHostFile(dir.File("report.prn"));
  // The compress code, then the three header lines from the ledger's control record.
  const std::string scr = ReadHostFile(dir.File("SCR.TFD"));
  const ControlRecord c = DecodeControlRecord(std::span(reinterpret_cast<const uint8_t*>(scr.data()), ControlRecordSize));
  const std::string line1 = c.organizationName + std::string(122 - c.organizationName.size(), ' ') + "Page     1";
  const std::string id = c.federalEmployerId.substr(0, 2) + "-" + c.federalEmployerId.substr(2);
  const std::string line2 = id + std::string(59 - id.size(), ' ') + "TRIAL BALANCE" + std::string(46, ' ') + "1/5/90  9:05";
  const std::string effective = "Eff. date: " + FormatDate(c.lastProcessingDate);
  const std::string last = "Last Tran: " + std::to_string(c.lastTransactionNumber);
  const std::string line3 = effective + std::string(132 - effective.size() - last.size(), ' ') + last;
  EXPECT_TRUE(printed.starts_with("\x0f" + line1 + "\r\n" + line2 + "\r\n" + line3 + "\r\n\r\n")) << printed.substr(0, 400);
  size_t feeds = 0;
  for (char ch : printed) feeds += ch == '\f';
  ASSERT_GE(feeds, 2u);  // the sample ledger's trial balance is more than one page

  const std::string text = Output(cd + "'" + BinDir() + "/lptview' --text report.prn");
  EXPECT_NE(text.find("Riverbend Community Services"), std::string::npos) << text;
  EXPECT_NE(text.find("TRIAL BALANCE                                              1/5/90  9:05\n"), std::string::npos);
  EXPECT_NE(text.find("400000  Interfund Clearing Account"), std::string::npos);
  EXPECT_EQ(text.find('\x0f'), std::string::npos);  // the compress codes are gone

  ASSERT_EQ(std::system((cd + "'" + BinDir() + "/lptview' --pdf report.pdf report.prn").c_str()), 0);
  const std::string info = Output(cd + "pdfinfo report.pdf");
  EXPECT_NE(info.find("Pages:           " + std::to_string(feeds) + "\n"), std::string::npos) << info;
  EXPECT_NE(info.find("612 x 792 pts (letter)"), std::string::npos) << info;
  const std::string pdfText = Output(cd + "pdftotext report.pdf -");
  EXPECT_NE(pdfText.find("TRIAL BALANCE"), std::string::npos) << pdfText;
  EXPECT_NE(pdfText.find("Interfund Clearing Account"), std::string::npos);
}

TEST(Lptview, UsageAndUnreadableInput) {
  EXPECT_EQ(WEXITSTATUS(std::system(("'" + BinDir() + "/lptview' 2>/dev/null").c_str())), 2);
  EXPECT_EQ(WEXITSTATUS(std::system(("'" + BinDir() + "/lptview' --text /nonexistent/x.prn 2>/dev/null").c_str())), 2);
}

}  // namespace
}  // namespace tf
