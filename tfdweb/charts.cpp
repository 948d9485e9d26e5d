/*
 * Turns the totals lines of a printed variance report into figures in cents and draws them as
 * inline SVG bar charts. VarianceGroups walks the pages once, pairing each revenues total with the
 * expenses total that follows it under the group label then in force. VarianceChartsHtml takes
 * such groups and has BarChartSvg draw them twice, once for the period and once for the year.
 * Nothing is kept between calls; the results are plain values and strings.
 */
#include "tfdweb/charts.h"

#include <algorithm>
#include <cstdlib>

#include "tfdweb/html.h"

namespace tf {

namespace {

// "For Service Program  1" or "For Funding Source  02" in the page's heading.
std::string GroupLabel(const ReportPage& page) {
  // Only the first four lines count as heading, so the same words further down a page can't change
  // the label.
  for (size_t i = 0; i < std::min<size_t>(page.lines.size(), 4); ++i) {
    const auto& cells = page.lines[i].cells;
    // Written as c + 1 < size because the value sits in the next cell; size() - 1 would wrap round
    // on a line without cells.
    for (size_t c = 0; c + 1 < cells.size(); ++c)
      if (cells[c].text == "For Service Program" || cells[c].text == "For Funding Source")
        return std::string(cells[c].text.substr(4)) + " " + std::string(cells[c + 1].text);
  }
  return {};
}

// The line's words: "TOTAL", "REVENUES", then the period's actual, budget, variance
// and its per cent, the year's the same, and what remains. Wide figures are parted by
// one blank only, so the words are read off the line, not off its cells.
bool ReadTotals(const ReportLine& line, VarianceFigures& f) {
  std::vector<std::string> words;
  const std::string text = ReportLineText(line);
  for (size_t at = 0; at < text.size();) {
    const size_t start = text.find_first_not_of(' ', at);
    if (start == std::string::npos) break;
    // The last word has no blank after it, so find gives npos; the clamp to the text's size ends
    // the loop.
    const size_t end = std::min(text.find(' ', start), text.size());
    words.push_back(text.substr(start, end - start));
    at = end;
  }
  // Words 4 and 5, the period's variance and per cent, are skipped. The size test must come first,
  // as it guards the indexing. On false, f may be partly filled, so callers go by the result
  // alone.
  return words.size() >= 8 && ReportAmountCents(words[2], f.periodActual) &&
         ReportAmountCents(words[3], f.periodBudget) && ReportAmountCents(words[6], f.yearActual) &&
         ReportAmountCents(words[7], f.yearBudget);
}

}  // namespace

std::vector<VarianceGroup> VarianceGroups(const PrintedReport& report) {
  std::vector<VarianceGroup> groups;
  std::string label;
  VarianceGroup current;
  bool haveRevenues = false;
  for (const ReportPage& page : report) {
    // A page without a group heading keeps the label of the page before, so a group may run over
    // several pages.
    if (std::string l = GroupLabel(page); !l.empty()) label = l;
    for (const ReportLine& line : page.lines) {
      if (line.cells.empty()) continue;
      const std::string_view first = line.cells[0].text;
      if (first == "GRAND TOTALS") label = "All";
      if (first.starts_with("TOTAL REVENUES")) {
        // A revenues line that can't be read clears the flag, and the expenses line after it then
        // adds no group.
        haveRevenues = ReadTotals(line, current.revenues);
      } else if (first.starts_with("TOTAL EXPENSES") && haveRevenues && ReadTotals(line, current.expenses)) {
        current.label = label;
        groups.push_back(current);
        current = {};
        haveRevenues = false;
      }
    }
  }
  return groups;
}

namespace {

constexpr int BarHeight = 14, BarGap = 3, GroupGap = 14, LabelWidth = 230, PlotWidth = 460, FigureWidth = 110;

}  // namespace

std::string BarChartSvg(const std::string& title, const std::vector<std::vector<ChartBar>>& groups,
                        const std::vector<std::string>& groupLabels) {
  // Starts at 1, not 0, so that a chart whose figures are all zero doesn't divide by zero below.
  long long most = 1;
  size_t bars = 0;
  for (const auto& g : groups)
    for (const ChartBar& b : g) {
      most = std::max(most, std::llabs(b.cents));
      ++bars;
    }
  // Must match the steps of y below: 17 for each bar, 28 for each group, and 30 for the margins,
  // 20 of it above the first group.
  const int height = 30 + int(bars) * (BarHeight + BarGap) + int(groups.size()) * (GroupGap + BarHeight);
  const int width = LabelWidth + PlotWidth + FigureWidth;
  std::string svg = "<figure>\n<figcaption>" + HtmlEscape(title) + "</figcaption>\n<svg class=\"chart\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                    std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " +
                    std::to_string(width) + " " + std::to_string(height) + "\" role=\"img\" data-scale=\"" +
                    std::to_string(most) + "\">\n<title>" + HtmlEscape(title) + "</title>\n";
  int y = 20;
  for (size_t g = 0; g < groups.size(); ++g) {
    y += GroupGap;
    svg += "<text class=\"group\" x=\"0\" y=\"" + std::to_string(y + BarHeight - 3) + "\">" +
           HtmlEscape(g < groupLabels.size() ? groupLabels[g] : "") + "</text>\n";
    y += BarHeight;
    for (const ChartBar& b : groups[g]) {
      // Lengths in hundredths of a unit, so a figure is read back off its bar closely.
      const long long length = std::llabs(b.cents) * PlotWidth * 100 / most;
      // The two decimals are written digit by digit to keep a leading zero: 10000 cents on a scale
      // of 30000 gives 15333, so "153.33", and a length of 5 gives "0.05".
      const std::string w = std::to_string(length / 100) + "." + std::to_string(length % 100 / 10) +
                            std::to_string(length % 10);
      svg += "<text class=\"label\" x=\"" + std::to_string(LabelWidth - 6) + "\" y=\"" +
             std::to_string(y + BarHeight - 3) + "\">" + HtmlEscape(b.label) + "</text>";
      // The width comes from the absolute figure, so a negative bar also runs rightwards; only its
      // class and its figures tell the sign.
      svg += "<rect class=\"" + b.kind + (b.cents < 0 ? " negative" : "") + "\" x=\"" + std::to_string(LabelWidth) +
             "\" y=\"" + std::to_string(y) + "\" width=\"" + w + "\" height=\"" + std::to_string(BarHeight) +
             "\" data-cents=\"" + std::to_string(b.cents) + "\"><title>" + HtmlEscape(b.label) + ": " +
             MoneyText(b.cents) + "</title></rect>";
      svg += "<text class=\"figure\" x=\"" + std::to_string(width - 4) + "\" y=\"" +
             std::to_string(y + BarHeight - 3) + "\">" + MoneyText(b.cents) + "</text>\n";
      y += BarHeight + BarGap;
    }
  }
  svg += "</svg>\n</figure>\n";
  return svg;
}

std::string VarianceChartsHtml(const std::string& heading, const std::vector<VarianceGroup>& groups) {
  std::string html = "<section class=\"charts\">\n<h3>" + HtmlEscape(heading) + "</h3>\n";
  struct Span {
    const char* name;
    long long VarianceFigures::*actual;
    long long VarianceFigures::*budget;
  };
  // Member pointers let one loop body serve both spans. Each chart finds its own scale, so bar
  // lengths can't be compared between the two.
  for (const Span span : {Span{"current period", &VarianceFigures::periodActual, &VarianceFigures::periodBudget},
                          Span{"year to date", &VarianceFigures::yearActual, &VarianceFigures::yearBudget}}) {
    std::vector<std::vector<ChartBar>> bars;
    std::vector<std::string> labels;
    for (const VarianceGroup& g : groups) {
      bars.push_back({{"Revenues, actual", g.revenues.*span.actual, "actual"},
                      {"Revenues, budgeted", g.revenues.*span.budget, "budget"},
                      {"Expenses, actual", g.expenses.*span.actual, "actual"},
                      {"Expenses, budgeted", g.expenses.*span.budget, "budget"}});
      labels.push_back(g.label);
    }
    html += BarChartSvg(heading + ", " + span.name, bars, labels);
  }
  html += "</section>\n";
  return html;
}

}  // namespace tf
