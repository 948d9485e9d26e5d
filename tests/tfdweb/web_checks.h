// What the web view's tests read off its pages and off the tools they are held against,
// each read its own way, so that a page is checked against the printed text and not
// against the code that drew it.
#pragma once
#include <string>
#include <vector>

#include "tests/support/binary_run.h"
#include "tests/support/web_view.h"

namespace tf {

// The lines of tfdreport's text: its printer codes (SI, DC2, FF) left out, CR LF as
// line ends, trailing blanks dropped.
std::vector<std::string> PrintedLines(const std::string& printerBytes);
// The rows of a report page's table, each rebuilt as a line: every cell's text (its
// character references undone) at the column its data-c gives.
std::vector<std::string> TableLines(const std::string& html);
std::string UnescapeHtml(const std::string& html);

// The TOTAL REVENUES and TOTAL EXPENSES lines of a variance report, in order: for each,
// the current period's actual and budget and the year's actual and budget, in cents.
struct PrintedTotals {
  std::string what;  // "REVENUES" or "EXPENSES"
  long long figures[4];
};
std::vector<PrintedTotals> VarianceTotals(const std::string& printerBytes);
// The bars of the charts in a page, in order: data-cents and width, and the scale of
// each chart they are in.
struct DrawnBar {
  long long cents;
  double width;
  long long scale;
};
std::vector<DrawnBar> ChartBars(const std::string& html);
// "1,234.56" in cents.
long long PrintedCents(const std::string& figure);

BinaryOutcome RunTool(const std::string& program, const std::vector<std::string>& args, const std::string& clock);

}  // namespace tf
