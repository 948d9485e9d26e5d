// Printer bytes as a person reads them: pages of lines of characters, each character
// in normal (10 to the inch) or compressed (17 to the inch) print.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace tf {

constexpr int PrintedPageLines = 66;

struct PrintedChar {
  unsigned char byte;  // code page 437
  bool compressed;
};
using PrintedLine = std::vector<PrintedChar>;
struct PrintedPage {
  std::vector<PrintedLine> lines;
};

// Splits the bytes into pages: a line ends at LF (CR returns to the start of the
// line), a page at a form feed or after 66 lines. SI (and ESC SI) switch compressed
// print on, DC2 off; every other control byte is dropped, and an ESC with the byte
// after it. Bytes after the last page that print nothing make no page.
std::vector<PrintedPage> ReadPrintout(std::string_view bytes);

// Plain UTF-8 text: each page's lines without their trailing blank lines, each page
// ended by a form feed.
std::string PrintoutText(const std::vector<PrintedPage>& pages);

// A PDF of letter pages, one per printed page, in a fixed-pitch font at 6 lines to the
// inch; false with a message when the file cannot be written.
bool WritePrintoutPdf(const std::vector<PrintedPage>& pages, const std::string& path, std::string& error);

}  // namespace tf
