/*
 * Turns a report's printer bytes and a web page's HTML into plain values that tests can compare:
 * lines of text, amounts in cents and chart bars. Pages are read with regular expressions fitted
 * to the exact markup, so an element written otherwise is passed over without an error. TableLines
 * passes its cell texts through UnescapeHtml, and VarianceTotals its figures through PrintedCents.
 */
#include "tests/tfdweb/web_checks.h"

#include <cstring>
#include <regex>

namespace tf {

std::vector<std::string> PrintedLines(const std::string& bytes) {
  std::string text;
  for (const char c : bytes)
    if (c != '\x0f' && c != '\x12' && c != '\f') text.push_back(c);
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    // For a line of blanks alone find_last_not_of gives npos, and npos + 1 wraps to 0, so the line
    // is emptied but still counted.
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(line);
    // After a last line without CR LF this lands beyond the text and ends the loop; a text ending
    // in CR LF gets no extra empty line.
    at = end + 2;
  }
  return lines;
}

// Goes through the text once and does not read its own output again, so "&amp;lt;" becomes "&lt;"
// and not "<".
std::string UnescapeHtml(const std::string& html) {
  static const std::pair<const char*, const char*> references[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
  std::string out;
  for (size_t i = 0; i < html.size();) {
    bool replaced = false;
    for (const auto& [from, to] : references) {
      if (html.compare(i, std::strlen(from), from) == 0) {
        out += to;
        i += std::strlen(from);
        replaced = true;
        break;
      }
    }
    if (!replaced) out.push_back(html[i++]);
  }
  return out;
}

std::vector<std::string> TableLines(const std::string& html) {
  std::vector<std::string> lines;
  const size_t table = html.find("<table class=\"report\">");
  if (table == std::string::npos) return lines;
  const std::string body = html.substr(table, html.find("</table>", table) - table);
  // A dot matches no line break, so a row's cells must stand on one line of the page to be found.
  static const std::regex row("<tr[^>]*>(.*?)</tr>");
  static const std::regex cell(R"re(<td[^>]* data-c="(\d+)">([^<]*)</td>)re");
  for (auto r = std::sregex_iterator(body.begin(), body.end(), row); r != std::sregex_iterator(); ++r) {
    const std::string cells = (*r)[1];
    std::string line;
    for (auto c = std::sregex_iterator(cells.begin(), cells.end(), cell); c != std::sregex_iterator(); ++c) {
      const size_t column = std::stoul((*c)[1]);
      // Columns count characters; the texts here are UTF-8.
      size_t shown = 0;
      // Bytes of the form 10xxxxxx continue a character and are not counted: "£5" is three bytes
      // but two characters, so a cell at column 4 gets two blanks before it.
      for (const char ch : line) shown += (uint8_t(ch) & 0xC0) != 0x80;
      if (column > shown) line.append(column - shown, ' ');
      line += UnescapeHtml((*c)[2]);
    }
    lines.push_back(line);
  }
  return lines;
}

// Dropping the point gives cents only because figures carry two decimals: "-1,234.56" becomes
// "-123456". A figure without digits makes stoll throw.
long long PrintedCents(const std::string& figure) {
  std::string digits;
  for (const char c : figure)
    if (c != ',' && c != '.') digits.push_back(c);
  return std::stoll(digits);
}

std::vector<PrintedTotals> VarianceTotals(const std::string& bytes) {
  std::vector<PrintedTotals> totals;
  // The two fields between the pairs of amounts are matched but not captured, so groups 2 to 5 are
  // the four figures.
  static const std::regex line(
      R"(TOTAL (REVENUES|EXPENSES) +(-?[\d,]+\.\d\d) +(-?[\d,]+\.\d\d) +\S+ +\S+ +(-?[\d,]+\.\d\d) +(-?[\d,]+\.\d\d))");
  for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), line); it != std::sregex_iterator(); ++it)
    totals.push_back({(*it)[1], {PrintedCents((*it)[2]), PrintedCents((*it)[3]), PrintedCents((*it)[4]),
                                 PrintedCents((*it)[5])}});
  return totals;
}

std::vector<DrawnBar> ChartBars(const std::string& html) {
  std::vector<DrawnBar> bars;
  static const std::regex svg(R"re(<svg class="chart"[^>]* data-scale="(\d+)">)re");
  static const std::regex rect(R"re(<rect [^>]*width="([\d.]+)"[^>]* data-cents="(-?\d+)")re");
  auto charts = std::sregex_iterator(html.begin(), html.end(), svg);
  for (auto c = charts; c != std::sregex_iterator(); ++c) {
    // Bars are searched for only up to this chart's closing tag, so each gets the scale of its own
    // chart.
    const size_t from = size_t(c->position()), to = html.find("</svg>", from);
    const std::string chart = html.substr(from, to - from);
    for (auto r = std::sregex_iterator(chart.begin(), chart.end(), rect); r != std::sregex_iterator(); ++r)
      bars.push_back({std::stoll((*r)[2]), std::stod((*r)[1]), std::stoll((*c)[1])});
  }
  return bars;
}

BinaryOutcome RunTool(const std::string& program, const std::vector<std::string>& args, const std::string& clock) {
  BinaryRun run;
  run.program = BinaryPath(program);
  run.args = args;
  run.environment = {{"DOS_CLOCK", clock}};
  return RunBinary(run);
}

}  // namespace tf
