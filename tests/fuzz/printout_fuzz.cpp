// Printer bytes (a printout file, or a printer command's job), mutated: read as lptview
// reads them. Any bytes are a printout; the pages are the same however the bytes come
// in chunks, no page holds more than a sheet, and each page's text can be made.
#include "tests/fuzz/fuzz_machine.h"
#include "printout/printout.h"

namespace tf {
namespace {

bool SamePages(const std::vector<PrintedPage>& a, const std::vector<PrintedPage>& b) {
  if (a.size() != b.size()) return false;
  for (size_t p = 0; p < a.size(); ++p) {
    if (a[p].lines.size() != b[p].lines.size()) return false;
    for (size_t l = 0; l < a[p].lines.size(); ++l) {
      const PrintedLine& x = a[p].lines[l];
      const PrintedLine& y = b[p].lines[l];
      if (x.size() != y.size()) return false;
      for (size_t c = 0; c < x.size(); ++c)
        if (x[c].byte != y[c].byte || x[c].compressed != y[c].compressed) return false;
    }
  }
  return true;
}

// The bytes in chunks whose lengths the first byte of the input picks (1 to 16).
std::vector<PrintedPage> ReadInChunks(std::string_view bytes, size_t chunk) {
  std::vector<PrintedPage> pages;
  PrintoutReader reader([&](const PrintedPage& page) { pages.push_back(page); });
  for (size_t at = 0; at < bytes.size(); at += chunk) reader.Read(bytes.substr(at, chunk));
  reader.Finish();
  return pages;
}

}  // namespace
}  // namespace tf

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tf;
  if (size == 0) return 0;
  const size_t chunk = size_t(data[0] % 16) + 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::vector<PrintedPage> whole = ReadPrintout(bytes);
  Require(SamePages(whole, ReadInChunks(bytes, chunk)), "the pages do not depend on how the bytes come");
  for (const PrintedPage& page : whole) {
    Require(page.lines.size() <= size_t(PrintedPageLines), "a page holds a sheet's lines at most");
    for (const PrintedLine& line : page.lines) Require(line.size() <= PrintedLineLimit, "a line holds its limit");
    Require(!PageText(page).empty(), "every page has its text, its form feed at least");
  }
  return 0;
}
