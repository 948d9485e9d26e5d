// Printer bytes as pages, and the pages as text (the PDF is printout_pdf.cpp's, apart
// so that a program that only reads the pages never links cairo).
#include "printout/printout.h"

#include "platform/dos/cp437.h"
#include "platform/dos/screen.h"

namespace tf {

namespace {

// Gathers characters into a line and lines into a page, and hands each finished page to the sink
// before starting the next. Column, print pitch and a pending escape live in the reader, so they
// carry over from one Read call to the next. The text functions work on finished pages and ignore
// the pitch.
constexpr unsigned char FormFeed = 12, LineFeed = 10, CarriageReturn = 13;
constexpr unsigned char CompressOn = 0x0f, CompressOff = 0x12, Escape = 0x1b;

std::string Utf8Of(const PrintedLine& line) {
  std::string out;
  for (const PrintedChar& c : line) AppendUtf8(out, Cp437ToUnicode(c.byte));
  return out;
}

}  // namespace

// A carriage return only moves column_ back, so later bytes replace what stands there: "AB", CR,
// "C" leaves "CB". column_ never passes line_.size(), so appending leaves no gap.
void PrintoutReader::Put(unsigned char byte) {
  pageTouched_ = true;
  if (column_ >= PrintedLineLimit) return;
  if (column_ < line_.size())
    line_[column_] = {byte, compressed_};
  else
    line_.push_back({byte, compressed_});
  ++column_;
}

void PrintoutReader::EndLine() {
  page_.lines.push_back(std::move(line_));
  line_.clear();
  column_ = 0;
  pageTouched_ = true;
  // EndPage clears pageTouched_ again, so input that stops right after the 66th line feed gets no
  // extra empty page from Finish.
  if (page_.lines.size() >= size_t(PrintedPageLines)) EndPage();
}

void PrintoutReader::EndPage() {
  if (!line_.empty()) page_.lines.push_back(std::move(line_));
  line_.clear();
  column_ = 0;
  // The sink only borrows the page: its lines are cleared next, so one that keeps it must copy, as
  // ReadPrintout does.
  sink_(page_);
  page_.lines.clear();
  pageTouched_ = false;
}

void PrintoutReader::Read(std::string_view bytes) {
  for (const char ch : bytes) {
    const unsigned char b = static_cast<unsigned char>(ch);
    if (escape_) {
      escape_ = false;
      if (b == CompressOn) compressed_ = true;
      continue;
    }
    switch (b) {
      case LineFeed: EndLine(); break;
      case CarriageReturn: column_ = 0; break;
      case FormFeed: EndPage(); break;
      case CompressOn: compressed_ = true; break;
      case CompressOff: compressed_ = false; break;
      case Escape: escape_ = true; break;
      default:
        if (b >= 32 && b != 127) Put(b);
        break;
    }
  }
}

void PrintoutReader::Finish() {
  if (pageTouched_ || !line_.empty()) EndPage();
}

std::vector<PrintedPage> ReadPrintout(std::string_view bytes) {
  std::vector<PrintedPage> pages;
  PrintoutReader reader([&pages](const PrintedPage& page) { pages.push_back(page); });
  reader.Read(bytes);
  reader.Finish();
  return pages;
}

std::string PageText(const PrintedPage& page) {
  std::string out;
  size_t used = page.lines.size();
  while (used > 0 && page.lines[used - 1].empty()) --used;
  for (size_t i = 0; i < used; ++i) {
    std::string text = Utf8Of(page.lines[i]);
    // For a text of blanks only, the search gives npos, and npos + 1 wraps to 0, so everything is
    // erased.
    text.erase(text.find_last_not_of(' ') + 1);
    out += text + "\n";
  }
  return out + "\f";
}

std::string PrintoutText(const std::vector<PrintedPage>& pages) {
  std::string out;
  for (const PrintedPage& page : pages) out += PageText(page);
  return out;
}

}  // namespace tf
