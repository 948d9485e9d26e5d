// Printer bytes as a person reads them: pages of lines of characters, each character
// in normal (10 to the inch) or compressed (17 to the inch) print.
//
// The road for any tool that shows printed bytes (lptview, a report's --pdf):
//
//   PdfPrintout pdf(out);                                   // or a sink of your own
//   PrintoutReader reader([&](const PrintedPage& p) { pdf.AddPage(p); });
//   reader.Read(chunk); ... reader.Read(chunk);              // the bytes, as they come
//   reader.Finish();
//   std::string error;
//   if (!pdf.Finish(error)) ...                              // then close `out`
//
// Any bytes at all are a printout: nothing here fails on its input, and memory stays
// that of one page (at most PrintedPageLines lines of PrintedLineLimit characters)
// whatever the input's length.
#pragma once
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tf {

constexpr int PrintedPageLines = 66;
// The characters a line keeps; later ones fall past the carriage and are dropped.
constexpr size_t PrintedLineLimit = 512;

struct PrintedChar {
  unsigned char byte;  // code page 437
  bool compressed;
};
using PrintedLine = std::vector<PrintedChar>;
struct PrintedPage {
  std::vector<PrintedLine> lines;
};

using PageSink = std::function<void(const PrintedPage&)>;

// Splits the bytes into pages: a line ends at LF (CR returns to the start of the
// line), a page at a form feed or after 66 lines. SI (and ESC SI) switch compressed
// print on, DC2 off; every other control byte is dropped, and an ESC with the byte
// after it. Bytes after the last page that print nothing make no page. The bytes may
// come in chunks split anywhere (inside an ESC sequence too): the pages are the same.
class PrintoutReader {
 public:
  explicit PrintoutReader(PageSink sink) : sink_(std::move(sink)) {}
  // Each page goes to the sink as soon as it is complete.
  void Read(std::string_view bytes);
  // The end of the bytes: the last page, when anything was printed or fed on it.
  void Finish();

 private:
  void Put(unsigned char byte);
  void EndLine();
  void EndPage();

  PageSink sink_;
  PrintedPage page_;
  PrintedLine line_;
  size_t column_ = 0;
  bool compressed_ = false;
  bool escape_ = false;       // an ESC was the last byte read; the next one goes with it
  bool pageTouched_ = false;  // something was printed or fed on the current page
};

// All the pages of a whole printout at once (for small inputs and tests).
std::vector<PrintedPage> ReadPrintout(std::string_view bytes);

// Plain UTF-8 text of one page: its lines without trailing blanks, its trailing blank
// lines dropped, ended by a form feed.
std::string PageText(const PrintedPage& page);
std::string PrintoutText(const std::vector<PrintedPage>& pages);

// The layout of a PDF page: letter paper, the printed page of 66 lines at 6 to the
// inch (and 80 columns at 10 to the inch) scaled to fit within the margins a printer
// needs (94%), centred across the sheet.
constexpr double PdfPageWidth = 612, PdfPageHeight = 792;  // points
// A third of an inch at least on every side: the text keeps clear of the quarter inch
// that most printers cannot reach, the tops and tails of its letters included.
constexpr double PdfMargin = 24;

// A PDF written to `out` page by page as the pages come, in a fixed-pitch font
// (DejaVu Sans Mono). `out` stays open: its owner closes it (CloseOutput).
class PdfPrintout {
 public:
  explicit PdfPrintout(std::FILE* out);
  ~PdfPrintout();
  PdfPrintout(const PdfPrintout&) = delete;
  PdfPrintout& operator=(const PdfPrintout&) = delete;
  void AddPage(const PrintedPage& page);
  // Ends the document; false with a message when it could not be made or written.
  bool Finish(std::string& error);

 private:
  struct Drawing;
  std::unique_ptr<Drawing> drawing_;
};

// The pages that `feed` reads into the reader, as a PDF on `out`, which it then closes
// (standard output too: `what` names it in messages). False when the PDF could not be
// made or written, said on standard error as "PROGRAM: WHAT: REASON".
bool WritePdfAndClose(std::FILE* out, std::string_view program, std::string_view what,
                      const std::function<void(PrintoutReader&)>& feed);
// The same, leaving `out` open for its owner (a file that replaces another once whole):
// false when the PDF could not be made, said as above.
bool WritePdf(std::FILE* out, std::string_view program, std::string_view what,
              const std::function<void(PrintoutReader&)>& feed);

}  // namespace tf
