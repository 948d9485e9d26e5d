// A printed report as the rows of an HTML table: the printer's bytes cut into pages and
// lines, each line into cells (runs of characters parted by two blanks or more) that
// keep the column they were printed at, so the page lines up as the paper does and each
// row can be checked against the printed line.
#pragma once
#include <cstddef>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tf {

struct ReportCell {
  int column = 0;         // of its first character, from 0
  int width = 0;          // in characters
  std::string_view text;  // UTF-8, held by the PrintedReport
};
struct ReportLine {
  std::span<const ReportCell> cells;  // held by the PrintedReport
};
struct ReportPage {
  std::vector<ReportLine> lines;
};

// A report's pages, read as a vector of them. It holds what its lines and cells point
// into, apart from itself so that moving the report moves none of it; it is not copied.
struct PrintedReport {
  struct Held {
    std::string printed;                 // every line's characters, printer codes left out
    std::vector<ReportCell> cells;       // every line's, in turn
    std::deque<std::string> converted;   // the UTF-8 of the cells that are not plain ASCII
  };
  std::vector<ReportPage> pages;
  std::unique_ptr<Held> held = std::make_unique<Held>();

  size_t size() const { return pages.size(); }
  bool empty() const { return pages.empty(); }
  const ReportPage& operator[](size_t i) const { return pages[i]; }
  std::vector<ReportPage>::const_iterator begin() const { return pages.begin(); }
  std::vector<ReportPage>::const_iterator end() const { return pages.end(); }
};

// CR LF ends a line and FF starts a page; the printer's control codes (the compressed
// print codes given, ESC with the byte after it, any other byte below 32) are left out; code page 437 becomes UTF-8.
PrintedReport ReportPages(std::string_view printerBytes, const std::vector<std::string>& printerCodes);
// The line as printed, without its printer codes or trailing blanks.
std::string ReportLineText(const ReportLine& line);
// A figure as the reports print it ("1,234.56", "-7,116.66") in cents.
bool ReportAmountCents(std::string_view text, long long& cents);

// One <table class="report"> holding every page as a <tbody>; each cell spans the
// columns of the page's grid it was printed over and tells its column in data-c.
void AppendReportTable(std::string& html, const PrintedReport& pages);

}  // namespace tf
