// A printed report as the rows of an HTML table: the printer's bytes cut into pages and
// lines, each line into cells (runs of characters parted by two blanks or more) that
// keep the column they were printed at, so the page lines up as the paper does and each
// row can be checked against the printed line.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace tf {

struct ReportCell {
  int column = 0;    // of its first character, from 0
  int width = 0;     // in characters
  std::string text;  // UTF-8
};
struct ReportLine {
  std::vector<ReportCell> cells;
};
struct ReportPage {
  std::vector<ReportLine> lines;
};

// CR LF ends a line and FF starts a page; the printer's control codes (the compressed
// print codes given, ESC with the byte after it, any other byte below 32) are left out; code page 437 becomes UTF-8.
std::vector<ReportPage> ReportPages(std::string_view printerBytes, const std::vector<std::string>& printerCodes);
// The line as printed, without its printer codes or trailing blanks.
std::string ReportLineText(const ReportLine& line);
// A figure as the reports print it ("1,234.56", "-7,116.66") in cents.
bool ReportAmountCents(std::string_view text, long long& cents);

// One <table class="report"> holding every page as a <tbody>; each cell spans the
// columns of the page's grid it was printed over and tells its column in data-c.
void AppendReportTable(std::string& html, const std::vector<ReportPage>& pages);

}  // namespace tf
