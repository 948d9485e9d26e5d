// Printer bytes read back as pages, and the lptview tool on a real printout of tfd.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "console/dates.h"
#include "store/records.h"
#include "tests/support/binary_run.h"
#include "tests/support/test_dos.h"
#include "printout/printout.h"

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

// Each page as text with the compressed characters marked, to compare readings.
std::string Described(const std::vector<PrintedPage>& pages) {
  std::string out;
  for (const PrintedPage& page : pages) {
    for (const PrintedLine& line : page.lines) {
      for (const PrintedChar& c : line) out += c.compressed ? std::string{'^', char(c.byte)} : std::string{char(c.byte)};
      out += '|';
    }
    out += "\f";
  }
  return out;
}

TEST(PrintoutReader, BytesInChunksSplitAnywhereGiveTheSamePages) {
  std::string bytes = "\x0f" "Wide header\r\n\x12" "a\x1b\x0f" "b\x1b" "Mc\r\n\fsecond\rS\r\n";
  for (int i = 0; i < 70; ++i) bytes += "line\r\n";
  bytes += "\x1b";  // an escape as the very last byte takes nothing with it
  const std::string whole = Described(ReadPrintout(bytes));
  for (size_t cut = 0; cut <= bytes.size(); ++cut) {
    std::vector<PrintedPage> pages;
    PrintoutReader reader([&](const PrintedPage& p) { pages.push_back(p); });
    reader.Read(std::string_view(bytes).substr(0, cut));
    reader.Read(std::string_view(bytes).substr(cut));
    reader.Finish();
    EXPECT_EQ(Described(pages), whole) << "cut at " << cut;
  }
  std::vector<PrintedPage> bytewise;
  PrintoutReader reader([&](const PrintedPage& p) { bytewise.push_back(p); });
  for (char ch : bytes) reader.Read(std::string_view(&ch, 1));
  reader.Finish();
  EXPECT_EQ(Described(bytewise), whole);
  EXPECT_EQ(ReadPrintout(bytes).size(), 3u);  // up to the form feed, 66 lines, the rest
}

TEST(PrintoutReader, EachPageGoesOutAsSoonAsItIsComplete) {
  int pages = 0;
  PrintoutReader reader([&](const PrintedPage&) { ++pages; });
  reader.Read("one\r\n");
  EXPECT_EQ(pages, 0);
  reader.Read("\f");
  EXPECT_EQ(pages, 1);
  for (int i = 0; i < 66; ++i) reader.Read("x\r\n");
  EXPECT_EQ(pages, 2);  // the 66th line ends the page without a form feed
  reader.Finish();
  EXPECT_EQ(pages, 2);  // nothing printed since
}

TEST(PrintoutReader, ALineKeepsWhatTheCarriageHolds) {
  const std::string bytes = std::string(PrintedLineLimit + 100, 'x') + "\ry\r\n";
  const std::vector<PrintedPage> pages = ReadPrintout(bytes);
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_EQ(pages[0].lines.size(), 1u);
  EXPECT_EQ(TextOf(pages[0].lines[0]), "y" + std::string(PrintedLineLimit - 1, 'x'));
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

// The sample ledger in `dir` and tfd printing its trial balance to `printer` (a
// DOS_LPT1 value): title, drive, processing date, choice 2, the trial balance; the keys
// end at the menu afterwards, which ends tfd as a hang-up would.
int PrintSampleTrialBalance(const TempDir& dir, const std::string& printer) {
  if (std::system(("'" + BinDir() + "/makeledger' --sample '" + dir.path() + "' >/dev/null").c_str()) != 0) return -1;
  std::string keys = " {ENTER}{ENTER}2{ENTER}y";
  for (int field = 2; field <= 13; ++field) keys += "{ENTER}";
  WriteHostFile(dir.File("keys.txt"), keys + " ");
  return std::system(("cd '" + dir.path() + "' && DOS_KEYS=keys.txt DOS_LPT1=\"" + printer +
                      "\" DOS_CLOCK=1990-01-05T09:05:00 '" + BinDir() + "/tfd' >/dev/null 2>&1")
                         .c_str());
}

TEST(Lptview, TheTrialBalanceOfTheSampleLedgerAsTextAndAsPdf) {
  TempDir dir;
  ASSERT_EQ(PrintSampleTrialBalance(dir, "report.prn"), 0);
  const std::string cd = "cd '" + dir.path() + "' && ";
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

TEST(Lptview, AsThePrinterCommandItTurnsTheJobItIsGivenIntoOnePdf) {
  TempDir dir;
  ASSERT_EQ(PrintSampleTrialBalance(dir, "|'" + BinDir() + "/lptview' --pdf - > printed.pdf"), 0);
  ASSERT_EQ(PrintSampleTrialBalance(dir, "report.prn"), 0);  // the same bytes, to compare with
  size_t feeds = 0;
  for (char ch : ReadHostFile(dir.File("report.prn"))) feeds += ch == '\f';
  const std::string info = Output("cd '" + dir.path() + "' && pdfinfo printed.pdf");
  EXPECT_NE(info.find("Pages:           " + std::to_string(feeds) + "\n"), std::string::npos) << info;
  EXPECT_NE(Output("cd '" + dir.path() + "' && pdftotext printed.pdf -").find("TRIAL BALANCE"), std::string::npos);
}

TEST(Lptview, UsageAndUnreadableInput) {
  EXPECT_EQ(WEXITSTATUS(std::system(("'" + BinDir() + "/lptview' 2>/dev/null").c_str())), 2);
  EXPECT_EQ(WEXITSTATUS(std::system(("'" + BinDir() + "/lptview' --text /nonexistent/x.prn 2>/dev/null").c_str())), 2);
}

class LptviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    run.program = BinaryPath("lptview");
    if (run.program.empty()) GTEST_SKIP() << "TF_BIN_DIR is set by ctest";
    run.directory = dir.path();
  }
  BinaryOutcome Run(std::vector<std::string> args, const std::string& input = {}, const std::string& outputTo = {}) {
    run.args = std::move(args);
    run.input = input;
    run.outputTo = outputTo;
    return RunBinary(run);
  }
  TempDir dir;
  BinaryRun run;
};

TEST_F(LptviewTest, AnInputThatCannotBeReadIsNamedWithStatus2) {
  std::filesystem::create_directory(dir.File("reports"));
  struct Case {
    std::string input;
    std::string reason;
  };
  // /proc/self/mem opens, but its first page cannot be read.
  for (const Case& c : {Case{"reports", "Is a directory"}, Case{"missing.prn", "No such file or directory"},
                        Case{"/proc/self/mem", "Input/output error"}}) {
    for (const std::vector<std::string>& mode : {std::vector<std::string>{"--text"},
                                                 std::vector<std::string>{"--pdf", "out.pdf"}}) {
      std::vector<std::string> args = mode;
      args.push_back(c.input);
      const BinaryOutcome o = Run(args);
      EXPECT_EQ(o.status, 2) << c.input << " " << mode[0];
      EXPECT_EQ(o.errors, "lptview: " + c.input + ": " + c.reason + "\n") << mode[0];
    }
    if (c.input != "/proc/self/mem") {
      EXPECT_FALSE(HostFileExists(dir.File("out.pdf"))) << c.input;
    }
  }
}

TEST_F(LptviewTest, AnOutputThatCannotBeWrittenIsNamedWithStatus1) {
  WriteHostFile(dir.File("report.prn"), "TRIAL BALANCE\r\n\f");
  struct Case {
    std::vector<std::string> args;
    std::string outputTo;
    std::string errors;
  };
  for (const Case& c : {Case{{"--text", "report.prn"}, "/dev/full", "standard output: No space left on device"},
                        Case{{"--pdf", "-", "report.prn"}, "/dev/full", "standard output: No space left on device"},
                        Case{{"--pdf", "/dev/full", "report.prn"}, "", "/dev/full: No space left on device"},
                        Case{{"--pdf", "no/such/folder.pdf", "report.prn"}, "", "no/such/folder.pdf: No such file or directory"}}) {
    const BinaryOutcome o = Run(c.args, {}, c.outputTo);
    EXPECT_EQ(o.status, 1) << c.errors;
    EXPECT_EQ(o.errors, "lptview: " + c.errors + "\n");
  }
}

// The output is never the printout it reads (whatever the path) nor a file of the
// books in the folder: the refusal names it, status 2, every file as it was.
TEST_F(LptviewTest, AnOutputThatIsItsInputOrAFileOfTheBooksIsRefused) {
  const std::string printout = "TRIAL BALANCE\r\n\f";
  WriteHostFile(dir.File("LPT1.PRN"), printout);
  WriteHostFile(dir.File("SCR.TFD"), "control record");
  std::filesystem::create_symlink("LPT1.PRN", dir.File("link.pdf"));
  std::filesystem::create_hard_link(dir.File("LPT1.PRN"), dir.File("hard.pdf"));
  std::filesystem::create_hard_link(dir.File("SCR.TFD"), dir.File("control.pdf"));
  struct Case {
    std::vector<std::string> args;
    const char* refusal;
  };
  const Case cases[] = {
      {{"--pdf", "LPT1.PRN", "LPT1.PRN"}, "it is the input"},
      {{"--pdf", "link.pdf", "LPT1.PRN"}, "it is the input"},
      {{"--pdf", "hard.pdf", "LPT1.PRN"}, "it is the input"},
      {{"--pdf", "SCR.TFD", "LPT1.PRN"}, "it is SCR.TFD of the books"},
      {{"--pdf", "control.pdf", "LPT1.PRN"}, "it is SCR.TFD of the books"},
  };
  for (const Case& c : cases) {
    const BinaryOutcome o = Run(c.args);
    EXPECT_EQ(o.status, 2) << c.args[1];
    EXPECT_NE(o.errors.find(std::string("lptview: ") + c.args[1] + ": " + c.refusal), std::string::npos) << o.errors;
  }
  const std::string appendToInput = "cd '" + dir.path() + "' && '" + run.program +
                                    "' --text LPT1.PRN >> hard.pdf 2>/dev/null";
  EXPECT_EQ(WEXITSTATUS(std::system(appendToInput.c_str())), 2);
  EXPECT_EQ(ReadHostFile(dir.File("LPT1.PRN")), printout);
  EXPECT_EQ(ReadHostFile(dir.File("SCR.TFD")), "control record");
}

// The new PDF takes the old one's place only when whole: past a size limit the old
// PDF stays byte for byte, with no half-written file beside it.
TEST_F(LptviewTest, APdfCutShortLeavesTheOldOneAsItWas) {
  std::string printout;
  for (int page = 0; page < 60; ++page) printout += "PAGE " + std::to_string(page) + "\r\n\f";
  WriteHostFile(dir.File("report.prn"), printout);
  std::filesystem::create_directory(dir.File("out"));
  const std::string old(5000, 'o');
  WriteHostFile(dir.File("out/report.pdf"), old);
  const std::string command = "cd '" + dir.path() + "' && ulimit -f 16 && '" + run.program +
                              "' --pdf out/report.pdf report.prn 2> err.txt";
  EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 1);
  EXPECT_NE(ReadHostFile(dir.File("err.txt")).find("lptview: out/report.pdf: File too large"), std::string::npos)
      << ReadHostFile(dir.File("err.txt"));
  EXPECT_TRUE(ReadHostFile(dir.File("out/report.pdf")) == old);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("out")), {}), 1);
  EXPECT_EQ(Run({"--pdf", "out/report.pdf", "report.prn"}).status, 0);
  EXPECT_EQ(ReadHostFile(dir.File("out/report.pdf")).substr(0, 5), "%PDF-");
}

TEST_F(LptviewTest, WithoutAFileItReadsWhatIsPipedOrRedirectedToItElseLpt1Prn) {
  WriteHostFile(dir.File("LPT1.PRN"), "FROM THE FILE\r\n\f");
  WriteHostFile(dir.File("job.prn"), "REDIRECTED\r\n\f");
  const BinaryOutcome piped = Run({"--text"}, "FROM THE PIPE\r\n\f");
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.output, "FROM THE PIPE\n\f");
  const std::string cd = "cd '" + dir.path() + "' && '" + run.program + "' --text ";
  EXPECT_EQ(Output(cd + "< job.prn"), "REDIRECTED\n\f");
  EXPECT_EQ(Output(cd + "< /dev/null"), "FROM THE FILE\n\f");
}

// The pages of a PDF, as pdfinfo counts them.
int PdfPages(const std::string& path) {
  const std::string info = Output("pdfinfo '" + path + "' 2>/dev/null");
  const size_t at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

TEST_F(LptviewTest, ADashForThePdfIsStandardOutputAndTheInputMayComeFromAPipe) {
  const BinaryOutcome o = Run({"--pdf", "-", "-"}, "TRIAL BALANCE\r\n\fPage 2\r\n\f");
  EXPECT_EQ(o.status, 0) << o.errors;
  EXPECT_EQ(o.errors, "");
  EXPECT_TRUE(o.output.starts_with("%PDF-")) << o.output.substr(0, 20);
  EXPECT_FALSE(HostFileExists(dir.File("-")));
  WriteHostFile(dir.File("piped.pdf"), o.output);
  EXPECT_EQ(PdfPages(dir.File("piped.pdf")), 2);
  EXPECT_NE(Output("pdftotext '" + dir.File("piped.pdf") + "' -").find("TRIAL BALANCE"), std::string::npos);
}

struct WordBox {
  double xMin, yMin, xMax, yMax;
};

// The words of each page of a PDF with their boxes, read back by pdftotext -bbox.
std::vector<std::vector<WordBox>> WordBoxes(const std::string& path) {
  const std::string html = Output("pdftotext -bbox '" + path + "' - 2>/dev/null");
  std::vector<std::vector<WordBox>> pages;
  for (size_t at = html.find("<page "); at != std::string::npos; at = html.find("<page ", at + 1)) {
    pages.emplace_back();
    const size_t end = html.find("</page>", at);
    for (size_t w = html.find("<word ", at); w < end; w = html.find("<word ", w + 1)) {
      WordBox b{};
      if (std::sscanf(html.c_str() + w, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"", &b.xMin, &b.yMin,
                      &b.xMax, &b.yMax) == 4) {
        pages.back().push_back(b);
      }
    }
  }
  return pages;
}

TEST_F(LptviewTest, EveryPdfPageKeepsItsSixtySixLinesWithinThePrintersMargins) {
  // Full pages: 66 lines of 80 columns in normal print, and of 132 in compressed print.
  std::string bytes;
  for (int row = 1; row <= 66; ++row) bytes += std::string(80, 'W') + "\r\n";
  bytes += "\x0f";
  for (int row = 1; row <= 66; ++row) bytes += std::string(132, 'M') + "\r\n";
  bytes += "\x12";
  WriteHostFile(dir.File("full.prn"), bytes);
  ASSERT_EQ(Run({"--pdf", "full.pdf", "full.prn"}).status, 0);
  EXPECT_EQ(PdfPages(dir.File("full.pdf")), 2);
  const std::vector<std::vector<WordBox>> pages = WordBoxes(dir.File("full.pdf"));
  ASSERT_EQ(pages.size(), 2u);
  constexpr double Width = 612, Height = 792, Quarter = 18;  // letter, and the quarter inch a printer cannot reach
  for (size_t p = 0; p < pages.size(); ++p) {
    ASSERT_EQ(pages[p].size(), 66u) << "page " << p + 1;  // each line one word, all on its page
    for (size_t row = 0; row < pages[p].size(); ++row) {
      const WordBox& b = pages[p][row];
      EXPECT_GE(b.xMin, Quarter) << p << "/" << row;
      EXPECT_GE(b.yMin, Quarter) << p << "/" << row;
      EXPECT_LE(b.xMax, Width - Quarter) << p << "/" << row;
      EXPECT_LE(b.yMax, Height - Quarter) << p << "/" << row;
      if (row > 0) {
        EXPECT_GT(b.yMin, pages[p][row - 1].yMin) << p << "/" << row;  // in order down the page
      }
    }
  }
  // The compressed lines are the wider, as 132 at 17 to the inch against 80 at 10.
  const double normal = pages[0][0].xMax - pages[0][0].xMin, compressed = pages[1][0].xMax - pages[1][0].xMin;
  EXPECT_NEAR(compressed / normal, (132.0 / 17) / (80.0 / 10), 0.02);
}

// Runs lptview with `args`, feeding it `total` bytes of `pattern` repeated through a
// pipe, its output thrown away; gives its exit status and its peak resident memory.
struct PeakRun {
  int status = -1;
  long peakKilobytes = 0;
};
PeakRun RunOverAPipe(const std::string& program, const std::vector<std::string>& args, const std::string& pattern,
                     size_t total) {
  int in[2];
  if (pipe2(in, O_CLOEXEC) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], STDIN_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    // Under the address sanitizer freed memory waits in a quarantine of 256 MB: a
    // small one keeps the measure the program's own.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string options = std::string(asan != nullptr ? asan : "") + ":quarantine_size_mb=1";
    setenv("ASAN_OPTIONS", options.c_str(), 1);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(in[0]);
  std::string chunk;
  while (chunk.size() < (1u << 20)) chunk += pattern;
  signal(SIGPIPE, SIG_IGN);
  for (size_t sent = 0; sent < total;) {
    const ssize_t put = write(in[1], chunk.data(), std::min(chunk.size(), total - sent));
    if (put <= 0) break;
    sent += size_t(put);
  }
  close(in[1]);
  PeakRun r;
  int wstatus = 0;
  rusage usage{};
  if (wait4(pid, &wstatus, 0, &usage) == pid) {
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    r.peakKilobytes = usage.ru_maxrss;
  }
  return r;
}

TEST_F(LptviewTest, MemoryStaysBoundedWhateverTheLengthOfTheInput) {
  // Each input is several times the bound, which holding it whole would pass.
  constexpr long BoundKilobytes = 64 * 1024;
  struct Case {
    std::vector<std::string> args;
    std::string pattern;
    size_t bytes;
  };
  const std::string line = "100001  Checking - First Bank            12,345.67      \r\n";
  for (const Case& c : {Case{{"--text", "-"}, std::string(1, '\0'), size_t(256) << 20},     // prints nothing
                        Case{{"--text", "-"}, line, size_t(48) << 20},                        // 12,000 pages
                        Case{{"--text", "-"}, "x", size_t(64) << 20},                         // one endless line
                        Case{{"--pdf", "-", "-"}, line + "\x0f" + line + "\x12", size_t(24) << 20}}) {
    const PeakRun r = RunOverAPipe(run.program, c.args, c.pattern, c.bytes);
    EXPECT_EQ(r.status, 0) << c.args[0] << " " << c.pattern.size();
    EXPECT_LT(r.peakKilobytes, BoundKilobytes) << c.args[0] << " " << c.pattern.size();
  }
}

}  // namespace
}  // namespace tf
