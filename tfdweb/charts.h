// The pictures of the web view, drawn on the server as inline SVG: the budget against
// the actual for each service program and funding source, read off the variance
// reports' own totals lines, and the totals of each class of accounts.
#pragma once
#include <string>
#include <vector>

#include "tfdweb/report_table.h"

namespace tf {

// The four totals of one part of a variance report, in cents.
struct VarianceFigures {
  long long periodActual = 0, periodBudget = 0, yearActual = 0, yearBudget = 0;
};
struct VarianceGroup {
  std::string label;  // "Service Program 1", "Funding Source 02", "All"
  VarianceFigures revenues, expenses;
};

// Each program's or source's TOTAL REVENUES and TOTAL EXPENSES lines, the grand totals
// last (labelled "All").
std::vector<VarianceGroup> VarianceGroups(const PrintedReport& report);

struct ChartBar {
  std::string label;  // UTF-8, not yet escaped
  long long cents = 0;
  std::string kind;  // "actual" or "budget": its colour
};
// A bar chart of the bars in groups: each bar's length is its figure on one scale, and
// each <rect> tells its figure in data-cents.
std::string BarChartSvg(const std::string& title, const std::vector<std::vector<ChartBar>>& groups,
                        const std::vector<std::string>& groupLabels);

// The charts of one variance report: revenues and expenses, actual against budget, for
// the current period and for the year to date.
std::string VarianceChartsHtml(const std::string& heading, const std::vector<VarianceGroup>& groups);

}  // namespace tf
